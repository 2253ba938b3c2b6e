#include "app/OptionsFrm.h"

#include "app/BackgroundPicture.h"
#include "app/CalendarAreaEditor.h"
#include "app/CalendarState.h"
#include "app/ColorScheme.h"
#include "app/DisplayState.h"
#include "app/FormRegistry.h"
#include "app/GridEditValues.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/OptionsControls.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "app/WinMain.h"
#include "platform/core/DateSerial.h"
#include "platform/core/ProgramFolder.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/winmsg/WinMessage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <memory>

TOptionsFrm* OptionsFrm = nullptr;

namespace {

// Sets FUpdating for a scope and puts back what it was on every way out.
class UpdatingGuard {
public:
    explicit UpdatingGuard(TOptionsFrm* form) : m_form(form), m_was(form->FUpdating) { m_form->FUpdating = true; }
    ~UpdatingGuard() { m_form->FUpdating = m_was; }
    UpdatingGuard(const UpdatingGuard&) = delete;
    UpdatingGuard& operator=(const UpdatingGuard&) = delete;

private:
    TOptionsFrm* m_form;
    bool m_was;
};

// No metafiles: nothing on this platform can draw them.
const QString kPictureFilter = QStringLiteral(
    "All (*.png;*.gif;*.dib;*.rle;*.jpeg;*.jpe;*.jpg;*.jfif;*.ico;*.bmp) (*.bmp *.png *.gif *.dib *.jpeg *.jpg);;"
    "Bitmap images (*.bmp) (*.bmp);;"
    "Portable network graphic images (*.png) (*.png);;"
    "CompuServe images (*.gif) (*.gif);;"
    "Device-independent bitmaps (*.dib) (*.dib);;"
    "JPEG images (*.jpeg) (*.jpeg);;"
    "JPG images (*.jpg) (*.jpg)");

// The 40 colours of the pop-up grid, 5 rows of 8.
constexpr TColor kGridColors[40] = {0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
                                    0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
                                    0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x999999,
                                    0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
                                    0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF};

bool isRegistrableHotkey(const QString& text) {
    return !text.isEmpty() && text != QStringLiteral("Ctrl+Alt+");
}

int todaySerial() {
    return static_cast<int>(qv::toDateSerial(QDateTime(QDate::currentDate(), QTime(0, 0))));
}

} // namespace

void ShowFontInEdit(TButtonEdit* Edit, const TFont& Font) {
    if (!Edit)
        return;
    Edit->setText(Font.family() + QStringLiteral(", ") + QString::number(Font.pointSize()));
    QFont shown = Edit->lineEdit()->font();
    shown.setFamily(Font.family());
    shown.setBold(Font.bold());
    shown.setItalic(Font.italic());
    shown.setUnderline(Font.underline());
    shown.setStrikeOut(Font.strikeOut());
    Edit->lineEdit()->setFont(shown);
    QPalette pal = Edit->lineEdit()->palette();
    const QColor c = qv::toQColor(Font.Color);
    pal.setColor(QPalette::Text, c.isValid() ? c : QGuiApplication::palette().color(QPalette::Text));
    Edit->lineEdit()->setPalette(pal);
}

TOptionsFrm::TOptionsFrm(QWidget* parent) : QDialog(parent) {
    OptionsFrm = this;
    setObjectName(QStringLiteral("OptionsFrm"));
    setWindowTitle(QStringLiteral("Options"));
    buildControls();
    connectHandlers();
    FormCreate();
}

TOptionsFrm::~TOptionsFrm() {
    FormDestroy();
    if (OptionsFrm == this)
        OptionsFrm = nullptr;
}

void TOptionsFrm::buildControls() {
    setupUi(this);
    resize(576, 640); // the layout widens it where fonts or languages need more
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
    setPalette(pal);
    WeekDayBoxes = {workDayBox1, workDayBox2, workDayBox3, workDayBox4, workDayBox5, workDayBox6, workDayBox7};
    pageTree->expandAll();
    TabCalendarPBCalendar->setTag(1);
    const QStringList families = QFontDatabase::families();
    for (QComboBox* names : {captionFontCombo, recordFontCombo})
        names->addItems(families);

    // The colour pop-up shared by the seven colour boxes.
    dxBarPopupMenuHighlightColor = new QMenu(this);
    dxBarPopupMenuHighlightColor->setObjectName(QStringLiteral("dxBarPopupMenuHighlightColor"));
    auto* gridAction = new QWidgetAction(dxBarPopupMenuHighlightColor);
    auto* gridWidget = new QWidget;
    gridWidget->setObjectName(QStringLiteral("ColorGrid"));
    auto* cells = new QGridLayout(gridWidget);
    cells->setSpacing(2);
    for (int i = 0; i < 40; ++i) {
        auto* cell = new QToolButton(gridWidget);
        cell->setObjectName(QStringLiteral("ColorCell%1").arg(i));
        cell->setFixedSize(16, 16);
        const QColor c = qv::toQColor(kGridColors[i]);
        cell->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(c.name()));
        const TColor color = kGridColors[i];
        connect(cell, &QToolButton::clicked, this, [this, color] {
            dxBarPopupMenuHighlightColor->close();
            colorChosen(color, true);
        });
        cells->addWidget(cell, i / 8, i % 8);
    }
    gridAction->setDefaultWidget(gridWidget);
    dxBarPopupMenuHighlightColor->addAction(gridAction);
    dxBarButtonColorNone = dxBarPopupMenuHighlightColor->addAction(QStringLiteral("None"));
    dxBarButtonColorNone->setObjectName(QStringLiteral("dxBarButtonColorNone"));
    dxBarButtonColorNone->setCheckable(true);
    dxBarButtonFontMoreColors = dxBarPopupMenuHighlightColor->addAction(QStringLiteral("More Colors..."));
    dxBarButtonFontMoreColors->setObjectName(QStringLiteral("dxBarButtonFontMoreColors"));
}

void TOptionsFrm::connectHandlers() {
    connect(okButton, &QPushButton::clicked, this, [this] { cxButton1Click(okButton); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    connect(applyButton, &QPushButton::clicked, this, [this] { cxButton3Click(); });

    // Mark changed.
    for (QCheckBox* box :
         {runAtLoginBox, showSplashBox, openAtRunBox, confirmDeleteBox, trayOnCloseBox, trayOnMinimizeBox,
          autoCheckUpdatesBox, completionFieldBox, addBackgroundBox, noteBackgroundColorBox, noteBackgroundPictureBox})
        connect(box, &QCheckBox::toggled, this, [this] { cxCheckBox1PropertiesChange(); });
    connect(hotkeyEdit, &QLineEdit::textChanged, this, [this] { cxCheckBox1PropertiesChange(); });
    connect(proxyAddressEdit, &QLineEdit::textChanged, this, [this] { cxCheckBox1PropertiesChange(); });
    for (QSpinBox* s : {proxyPortSpin, paddingTopSpin, paddingBottomSpin, paddingLeftSpin, paddingRightSpin})
        connect(s, &QSpinBox::valueChanged, this, [this] { cxCheckBox1PropertiesChange(); });
    for (QComboBox* c : {startFormatCombo, endFormatCombo, notePicturePositionCombo})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { cxCheckBox1PropertiesChange(); });

    // Preview and mark changed.
    for (QCheckBox* box : WeekDayBoxes)
        connect(box, &QCheckBox::toggled, this, [this] { cxRadioButton1Click(); });
    for (QRadioButton* r : {noBackgroundRadio, pictureRadio, picturesFolderRadio})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                cxRadioButton1Click();
        });
    for (QSpinBox* s : {cellSpacingSpin, cellBordersSpin, cellTransparencySpin, borderTransparencySpin})
        connect(s, &QSpinBox::valueChanged, this, [this] { cxRadioButton1Click(); });
    for (QCheckBox* box : {captionShadowedBox, captionBoldBox, captionItalicBox, captionUnderlineBox, recordShadowedBox,
                           recordBoldBox, recordItalicBox, recordUnderlineBox})
        connect(box, &QCheckBox::toggled, this, [this] { cxRadioButton1Click(); });
    for (QComboBox* c : {captionFontCombo, captionSizeCombo, recordFontCombo, recordSizeCombo})
        connect(c, &QComboBox::currentTextChanged, this, [this] { cxRadioButton1Click(); });

    connect(picturePathEdit, &TButtonEdit::editValueChanged, this, [this] {
        {
            UpdatingGuard updating(this);
            pictureRadio->setChecked(true);
        }
        cxRadioButton1Click();
    });
    connect(picturesFolderEdit, &TButtonEdit::editValueChanged, this, [this] {
        {
            UpdatingGuard updating(this);
            if (DesktopServices* desktop = qv::app::desktop())
                desktop->LoadPicturesFolder(picturesFolderEdit->text());
            picturesFolderRadio->setChecked(true);
        }
        cxRadioButton1Click();
    });
    connect(currentPictureCombo, &QComboBox::activated, this, [this](int index) {
        FFolderPictureIndex = index;
        {
            UpdatingGuard updating(this);
            picturesFolderRadio->setChecked(true);
        }
        cxRadioButton1Click();
    });
    connect(picturePositionCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (FUpdating)
            return;
        drawPreview();
        markChanged();
    });
    connect(changePictureBox, &QCheckBox::toggled, this, [this] {
        if (FUpdating)
            return;
        FChangerTime = -700000.0;
        FRestartChanger = true;
        markChanged();
    });
    connect(changeIntervalSpin, &QSpinBox::valueChanged, this, [this] {
        if (FUpdating)
            return;
        if (!changePictureBox->isChecked())
            changePictureBox->setChecked(true);
        FChangerTime = -700000.0;
        FRestartChanger = true;
        markChanged();
    });
    connect(changeIntervalUnitCombo, &QComboBox::currentIndexChanged, this, [this] { cxComboBox2PropertiesChange(); });
    for (QRadioButton* r : {primaryMonitorRadio, secondaryMonitorRadio})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (!on || FUpdating)
                return;
            if (DesktopServices* desktop = qv::app::desktop())
                desktop->LayoutPreviewArea(false);
            cxRadioButton1Click();
        });
    for (QRadioButton* r : {cellSkinRadio, cellImageRadio, cellColorRadio})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                cxRadioButton7Click();
        });
    connect(cellSkinCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (FUpdating)
            return;
        {
            UpdatingGuard updating(this);
            cellSkinRadio->setChecked(true);
            cxRadioButton7Click();
        }
        cxRadioButton1Click();
    });
    connect(cellImageEdit, &TButtonEdit::editValueChanged, this, [this] {
        {
            UpdatingGuard updating(this);
            cellImageRadio->setChecked(true);
            cxRadioButton7Click();
        }
        cxRadioButton1Click();
    });
    connect(weekNumbersBox, &QCheckBox::toggled, this, [this] {
        if (!FUpdating)
            cxRadioButton1Click();
    });
    connect(drawShadowsBox, &QCheckBox::toggled, this, [this] { cxCheckBox16PropertiesChange(); });
    for (QSpinBox* s : {shadowHorizontalSpin, shadowVerticalSpin, shadowTransparencySpin})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (FUpdating)
                return;
            if (drawShadowsBox->isChecked())
                cxRadioButton1Click();
            else
                markChanged();
        });
    connect(startFieldBox, &QCheckBox::toggled, this, [this](bool on) {
        startFormatCombo->setEnabled(on);
        cxCheckBox1PropertiesChange();
    });
    connect(endFieldBox, &QCheckBox::toggled, this, [this](bool on) {
        endFormatCombo->setEnabled(on);
        cxCheckBox1PropertiesChange();
    });
    connect(useProxyBox, &QCheckBox::toggled, this, [this] { cxCheckBox32PropertiesChange(); });
    connect(addBackgroundBox, &QCheckBox::clicked, this, [this] { cxCheckBox15Click(); });
    connect(noteBackgroundPictureBox, &QCheckBox::clicked, this, [this] {
        if (isVisible() && noteBackgroundPictureBox->isChecked() && noteBackgroundPictureEdit->text().isEmpty())
            cxButtonEdit7PropertiesButtonClick();
    });
    connect(noteBackgroundPictureEdit, &TButtonEdit::textChanged, this, [this] {
        if (!isVisible())
            return;
        if (!noteBackgroundPictureBox->isChecked())
            noteBackgroundPictureBox->setChecked(true);
        cxCheckBox1PropertiesChange();
    });

    connect(picturePathEdit, &TButtonEdit::buttonClicked, this,
            [this] { cxButtonEdit1PropertiesButtonClick(picturePathEdit); });
    connect(cellImageEdit, &TButtonEdit::buttonClicked, this,
            [this] { cxButtonEdit1PropertiesButtonClick(cellImageEdit); });
    connect(picturesFolderEdit, &TButtonEdit::buttonClicked, this, [this] { cxButtonEdit2PropertiesButtonClick(); });
    connect(noteBackgroundPictureEdit, &TButtonEdit::buttonClicked, this,
            [this] { cxButtonEdit7PropertiesButtonClick(); });
    for (TButtonEdit* e : {defaultFontEdit, calendarFontEdit, recordsListFontEdit})
        connect(e, &TButtonEdit::buttonClicked, this, [this, e] { cxButtonEdit6PropertiesButtonClick(e); });

    for (TColorComboBox* c : {cellColorCombo, shadowColorCombo, captionColorCombo, holidayColorCombo, recordColorCombo,
                              desktopColorCombo, noteBackgroundColorCombo})
        connect(c, &TColorComboBox::popupRequested, this, [this, c] { cxColorComboBox6PropertiesInitPopup(c); });
    connect(dxBarButtonColorNone, &QAction::triggered, this, [this] { colorChosen(clNone, false); });
    connect(dxBarButtonFontMoreColors, &QAction::triggered, this, [this] {
        if (!FActiveColorCombo)
            return;
        bool ok = false;
        const QColor chosen = qv::getColor(qv::toQColor(FActiveColorCombo->colorValue()), this, {}, &ok);
        if (ok)
            colorChosen(qv::fromQColor(chosen), true);
    });

    hotkeyEdit->installEventFilter(this);

    connect(pageTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        const QTreeWidgetItem* parent = item->parent();
        const int absolute = parent ? parent->indexOfChild(item) + 1 : 0;
        pageStack->setCurrentIndex(absolute <= 1 ? 0 : absolute - 1);
    });
    for (TOptionsPaintBox* box : {TabCalendarPBCalendar, TabCalendarPBGrid}) {
        connect(box, &TOptionsPaintBox::clicked, this, [this, box] { selectCalendarSwitch(box); });
        connect(box, &TOptionsPaintBox::mouseEntered, this, [box] {
            if (box->tag() == 0) {
                box->setTag(2);
                box->update();
            }
        });
        connect(box, &TOptionsPaintBox::mouseLeft, this, [box] {
            if (box->tag() == 2) {
                box->setTag(0);
                box->update();
            }
        });
    }
    connect(optionsTabs, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = optionsTabs->property("previousIndex").toInt();
        optionsTabs->setProperty("previousIndex", index);
        CalendarAreaPB->setVisible(index == 1);
        const bool keep = (previous == 2 && index == 3) || (previous == 3 && index == 2);
        if (!keep && !FUpdating)
            drawPreview();
    });
}

void TOptionsFrm::FormCreate() {
    FFolderPictureCount = 0;
    FFolderPictureIndex = -1;
    FFolderThread = nullptr;
    FHotkeyAtom = 0;
    FSettingWallpaper = false;
    FChangerTime = -700000.0;
    FRestartChanger = false;

    new qv::ApplicationHook([this](qv::Message& msg, bool& handled) { AppMessage(msg, handled); }, this);
    qv::app::registerForm(this, qv::app::FormRank::OptionsFrm, [this] { ApplyLanguage(); });
    RegisterColorSchemeWindow(QStringLiteral("OptionsFrm"), this, [this] { ApplyColorScheme(); });
    nameControls();

    FIsWin9x = false;
    FIsWin7OrLater = true;
    UpdatingGuard updating(this);

    const QDate today = QDate::currentDate();
    ShownYear = today.year();
    ShownMonth = today.month();
    ShownDay = today.day();

    WriteProgramInfo();
    // The locale's week as a start; the desktop part may refine it.
    const QLocale locale;
    FWeekStartsSunday = locale.firstDayOfWeek() == Qt::Sunday;
    for (int d = 0; d < 7; ++d)
        FDayNames[d] = locale.dayName(d + 1, QLocale::LongFormat);
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->LoadLocaleWeekInfo();
    InitWeekDayCaptions();

    FTextEditorFont = DefaultDialogFont();
    FCalendarFont = DefaultDialogFont();
    FRecordsListFont = DefaultDialogFont();

    pageStack->setCurrentIndex(0);
    calendarSwitchStack->setCurrentIndex(0);

    const QList<qv::app::MonitorInfo> monitors = qv::app::currentMonitors();
    primaryMonitorRadio->setEnabled(monitors.size() == 2);
    secondaryMonitorRadio->setEnabled(monitors.size() == 2);

    FillCellSkinList();

    try {
        FFirstRun = InitDefaultOptions();
        LoadAllOptions();
    } catch (const qv::RegistryError& e) {
        // The settings file refused a write: go on with what the controls hold.
        qv::messageBox(QString::fromLocal8Bit(e.what()), MB_OK | MB_ICONWARNING);
    }

    for (TColorComboBox* c :
         {desktopColorCombo, captionColorCombo, holidayColorCombo, recordColorCombo, cellColorCombo, shadowColorCombo})
        c->setColorStyle(true);

    cxCheckBox15Click();
    cxRadioButton7Click(false);
    cxCheckBox16PropertiesChange();
    cxCheckBox32PropertiesChange();
    startFormatCombo->setEnabled(startFieldBox->isChecked());
    endFormatCombo->setEnabled(endFieldBox->isChecked());

    if (DesktopServices* desktop = qv::app::desktop()) {
        if (isRegistrableHotkey(hotkeyEdit->text()))
            desktop->RegisterGlobalHotkey(hotkeyEdit->text());
        desktop->LayoutPreviewArea(FFirstRun);
    }
    changerEnabling();
    InstallCalendarAreaEditor(this);

    applyButton->setEnabled(false);
}

void TOptionsFrm::changerEnabling() {
    const bool folder = picturesFolderRadio->isChecked();
    changePictureBox->setEnabled(folder);
    changeIntervalSpin->setEnabled(changePictureBox->isEnabled());
    changeIntervalUnitCombo->setEnabled(changePictureBox->isEnabled());
    if (!folder)
        changePictureBox->setChecked(false);
}

void TOptionsFrm::FormDestroy() {
    DesktopServices* desktop = qv::app::desktop();
    if (FHotkeyAtom != 0 && desktop)
        desktop->UnregisterGlobalHotkey();
    FHotkeyAtom = 0;
    if (FDesktopCalendarShown && desktop)
        LeaveDesktop();
    StopFolderThumbnails();
}

void TOptionsFrm::LeaveDesktop() {
    // The calendar leaves the desktop with the program, and so does every trace of ours, so that
    // a later start of this program folder or another finds the user's settings, never our
    // picture. No more changes are handled.
    FSettingWallpaper = true;
    const QString background = GetBackgroundPictureFile(false);
    qv::WallpaperBackend* backend = qv::wallpaperBackend();
    DesktopServices* desktop = qv::app::desktop();
    if (backend && backend->showsPixels() && desktop) {
        // The bare root: the background without the calendar, then no name of ours beside it.
        desktop->UpdateDesktopWallpaper(background, false, false);
        backend->forgetOurs();
        return;
    }
    // A desktop that reads the picture by name is handed the user's own picture.
    qv::leaveWallpaper(background, FBackgroundPicturePosition);
}

void TOptionsFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TOptionsFrm::FormShow() {
    ModalDialogActive = true;
    drawPreview();
    ApplyColorScheme();
    UpdatingGuard updating(this);
    pageTree->expandAll();
    if (QTreeWidgetItem* root = pageTree->topLevelItem(0)) {
        pageTree->setCurrentItem(root->child(0));
        pageTree->scrollToItem(root);
    }
    pageStack->setCurrentIndex(0);
    runAtLoginBox->setChecked(qv::app::desktop() && qv::app::desktop()->IsRunAtStartup());
    applyButton->setEnabled(false);
}

void TOptionsFrm::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TOptionsFrm::closeEvent(QCloseEvent* event) {
    // The close button: the same as Cancel.
    QDialog::closeEvent(event);
}

void TOptionsFrm::FormClose() {
    ModalDialogActive = false;
    if (applyButton->isEnabled()) {
        UpdatingGuard updating(this);
        try {
            LoadAllOptions();
        } catch (const qv::RegistryError& e) {
            qv::messageBox(QString::fromLocal8Bit(e.what()), MB_OK | MB_ICONWARNING);
        }
        FRestartChanger = false;
    }
    applyButton->setEnabled(false);
}

void TOptionsFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(HelpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

int TOptionsFrm::HelpContext() const {
    const int outer = optionsTabs->currentIndex();
    return outer == 0 ? 4 + pageStack->currentIndex() : 7 + outer;
}

bool TOptionsFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == hotkeyEdit) {
        if (event->type() == QEvent::KeyPress)
            return cxTextEdit1KeyDown(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::KeyRelease) {
            cxTextEdit1KeyUp();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TOptionsFrm::cxTextEdit1KeyDown(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        hotkeyEdit->clear();
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        hotkeyEdit->setText(QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1));
    } else if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Return ||
               key == Qt::Key_Enter) {
        return false; // leave the dialog's own keys alone
    } else {
        QString text = QStringLiteral("Ctrl+Alt+");
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
            text.append(QChar(key));
        hotkeyEdit->setText(text);
    }
    return true;
}

void TOptionsFrm::cxTextEdit1KeyUp() {
    if (hotkeyEdit->text() == QStringLiteral("Ctrl+Alt+"))
        hotkeyEdit->clear();
}

QCheckBox* TOptionsFrm::weekDayBox(int dayOfWeek) const {
    // Sunday-first screens show Sunday first; otherwise Monday first and Sunday last.
    const int slot = FWeekStartsSunday ? dayOfWeek : (dayOfWeek + 6) % 7;
    return WeekDayBoxes[slot];
}

QString TOptionsFrm::CellSkinName(int index) const {
    return index >= 0 && index < cellSkinCombo->count() ? cellSkinCombo->itemText(index) : QString();
}

void TOptionsFrm::SetDialogBackground(int mode, const QString& picture) {
    UpdatingGuard updating(this);
    if (mode == 1) {
        picturePathEdit->setText(picture);
        pictureRadio->setChecked(true);
    } else {
        noBackgroundRadio->setChecked(true);
    }
}

void TOptionsFrm::SetDialogDesktopColor(TColor color) {
    desktopColorCombo->setColorValue(color);
}

void TOptionsFrm::SetDialogPicturePosition(int position) {
    UpdatingGuard updating(this);
    picturePositionCombo->setCurrentIndex(position);
}

int TOptionsFrm::CurrentPage() const {
    return optionsTabs->currentIndex();
}

int TOptionsFrm::FolderPictureIndexOf(const QString& name) const {
    return currentPictureCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TOptionsFrm::SetDialogCellMode(int mode) {
    UpdatingGuard updating(this);
    (mode == 0 ? cellSkinRadio : mode == 1 ? cellImageRadio : cellColorRadio)->setChecked(true);
}

void TOptionsFrm::InitWeekDayCaptions() {
    const QLocale locale;
    for (int d = 0; d < 7; ++d) {
        // QLocale counts Monday 1 .. Sunday 7.
        const QString name = locale.dayName(d == 0 ? 7 : d, QLocale::LongFormat).left(50);
        weekDayBox(d)->setText(name);
    }
    hotkeyEdit->clear();
    noteBackgroundPictureEdit->setText({});
    noteBackgroundColorCombo->setColorValue(clNone);
    noteBackgroundColorCombo->setColorStyle(false);
}

void TOptionsFrm::FillCellSkinList() {
    cellSkinCombo->clear();
    cellSkinCombo->addItem(QStringLiteral("Use program skin"));
    // The installed skins, one data file each, by name; a user's own file is not offered.
    const QDir skins(qv::programPath(QStringLiteral("Skins")));
    for (const QFileInfo& file : skins.entryInfoList({QStringLiteral("*.skin")}, QDir::Files, QDir::Name)) {
        if (file.completeBaseName().compare(QStringLiteral("UserSkin"), Qt::CaseInsensitive) != 0)
            cellSkinCombo->addItem(file.completeBaseName());
    }
    cellSkinCombo->setCurrentIndex(0);
}

void TOptionsFrm::ApplyColorScheme() {
    const QColor content = paletteColor(PaletteContentColor);
    const QColor shadow = paletteColor(PaletteShadowColor);
    if (content.isValid()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, content);
        setPalette(pal);
    }
    if (shadow.isValid()) {
        QPalette pal = MyDrawPanel1->palette();
        pal.setColor(QPalette::Window, shadow);
        MyDrawPanel1->setPalette(pal);
        MyDrawPanel1->setAutoFillBackground(true);
    }
    QPalette tree = pageTree->palette();
    tree.setColor(QPalette::Base, cxLookAndFeelController1.NativeStyle || !content.isValid()
                                      ? QGuiApplication::palette().color(QPalette::Base)
                                      : content);
    pageTree->setPalette(tree);
}

void TOptionsFrm::markChanged() {
    applyButton->setEnabled(true);
}

void TOptionsFrm::cxCheckBox1PropertiesChange() {
    if (FUpdating)
        return;
    markChanged();
}

void TOptionsFrm::drawPreview() {
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->DrawOptionsPreview(noBackgroundRadio->isChecked() ? QString() : GetBackgroundPictureFile(true),
                                    optionsTabs->currentIndex());
}

void TOptionsFrm::cxRadioButton1Click() {
    if (FUpdating)
        return;
    drawPreview();
    {
        UpdatingGuard updating(this);
        changerEnabling();
    }
    markChanged();
}

void TOptionsFrm::cxComboBox2PropertiesChange() {
    static const int ranges[4][2] = {{5, 59}, {1, 59}, {1, 23}, {1, 100}};
    const int unit = changeIntervalUnitCombo->currentIndex();
    if (!FUpdating) {
        if (!changePictureBox->isChecked())
            changePictureBox->setChecked(true);
        FChangerTime = -700000.0;
        FRestartChanger = true;
        markChanged();
    }
    if (unit >= 0 && unit < 4) {
        UpdatingGuard updating(this);
        changeIntervalSpin->setRange(ranges[unit][0], ranges[unit][1]);
    }
}

void TOptionsFrm::cxRadioButton7Click(bool setShadows) {
    const bool skin = cellSkinRadio->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cellBordersSpin, borderTransparencySpin, cellBordersLabel,
                                                      borderTransparencyLabel})
        w->setEnabled(!skin);
    {
        UpdatingGuard updating(this);
        if (skin || setShadows)
            drawShadowsBox->setChecked(!skin);
        drawShadowsBox->setEnabled(!skin);
        cxCheckBox16PropertiesChange();
    }
    if (!FUpdating)
        cxRadioButton1Click();
}

void TOptionsFrm::cxCheckBox16PropertiesChange() {
    const bool on = drawShadowsBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{shadowHorizontalLabel, shadowVerticalLabel, shadowColorLabel,
                                                      shadowTransparencyLabel, shadowHorizontalSpin, shadowVerticalSpin,
                                                      shadowTransparencySpin, shadowColorCombo})
        w->setEnabled(on);
    if (!FUpdating)
        cxRadioButton1Click();
}

void TOptionsFrm::cxCheckBox15Click() {
    const bool on = addBackgroundBox->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{noteBackgroundColorBox, noteBackgroundPictureBox, notePicturePositionCombo,
                                         noteBackgroundColorCombo, noteBackgroundPictureEdit, notePicturePositionLabel})
        w->setEnabled(on);
}

void TOptionsFrm::cxCheckBox32PropertiesChange() {
    const bool on = useProxyBox->isChecked();
    proxyAddressEdit->setEnabled(on);
    proxyPortSpin->setEnabled(on);
    if (!FUpdating)
        markChanged();
}

void TOptionsFrm::selectCalendarSwitch(TOptionsPaintBox* box) {
    if (box->tag() == 1)
        return;
    TOptionsPaintBox* other = box == TabCalendarPBCalendar ? TabCalendarPBGrid : TabCalendarPBCalendar;
    box->setTag(1);
    if (other->tag() == 1)
        other->setTag(0);
    calendarSwitchStack->setCurrentIndex(box == TabCalendarPBCalendar ? 0 : 1);
    box->update();
    other->update();
}

bool TOptionsFrm::ValidateOptions() {
    const auto missing = [](const QString& path) { return path.isEmpty() || !QFileInfo(path).isFile(); };
    const QString notFound = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message2"),
                                             QStringLiteral("File not found."));
    if (pictureRadio->isChecked() || picturesFolderRadio->isChecked()) {
        const QString picture = GetBackgroundPictureFile(true);
        if (missing(picture)) {
            qv::messageBox(notFound + QStringLiteral(" (") + picture + QStringLiteral(")"), MB_OK | MB_ICONWARNING);
            optionsTabs->setCurrentWidget(desktopTab);
            return false;
        }
    }
    if (cellImageRadio->isChecked() && missing(cellImageEdit->text())) {
        qv::messageBox(notFound + QStringLiteral(" (") + cellImageEdit->text() + QStringLiteral(")"),
                       MB_OK | MB_ICONWARNING);
        optionsTabs->setCurrentWidget(calendarTab);
        return false;
    }
    if (addBackgroundBox->isChecked() && noteBackgroundPictureBox->isChecked() &&
        noteBackgroundPictureEdit->text().isEmpty()) {
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Options message4"),
                                       QStringLiteral("Please select a picture file for Background.")),
                       MB_OK | MB_ICONWARNING);
        optionsTabs->setCurrentWidget(generalTab);
        if (QTreeWidgetItem* root = pageTree->topLevelItem(0))
            pageTree->setCurrentItem(root->child(2));
        return false;
    }
    return true;
}

void TOptionsFrm::ApplyGridColumns(bool mainGrid, bool dayList) {
    EntryViewServices* views = qv::app::entryViews();
    if (!views)
        return;
    EntryViewServices::Columns columns;
    columns.title = titleFieldBox->isChecked();
    columns.start = startFieldBox->isChecked();
    columns.end = endFieldBox->isChecked();
    columns.completion = completionFieldBox->isChecked();
    views->ShowGridColumns(mainGrid, dayList, columns);
}

void TOptionsFrm::cxButton1Click(QObject* Sender) {
    const bool isApply = Sender == applyButton;
    okButton->setFocus();
    if (!applyButton->isEnabled()) {
        if (!isApply)
            done(QDialog::Accepted);
        return;
    }
    if (!ValidateOptions())
        return;
    if (useProxyBox->isChecked() && proxyAddressEdit->text().trimmed().isEmpty() && proxyPortSpin->value() == 0) {
        UpdatingGuard updating(this);
        useProxyBox->setChecked(false);
        cxCheckBox32PropertiesChange();
    }
    DesktopServices* desktop = qv::app::desktop();
    if (desktop) {
        if (FHotkeyAtom != 0)
            desktop->UnregisterGlobalHotkey();
        if (isRegistrableHotkey(hotkeyEdit->text()))
            desktop->RegisterGlobalHotkey(hotkeyEdit->text());
        desktop->SetRunAtStartup(runAtLoginBox->isChecked());
    }
    ApplyGridColumns(true, true);
    ApplyGridFonts(true, true);
    if (FRestartChanger && changePictureBox->isChecked() && desktop)
        desktop->ScheduleNextWallpaperChange();
    FRestartChanger = false;
    try {
        SaveAllOptions();
    } catch (const qv::RegistryError& e) {
        qv::messageBox(QString::fromLocal8Bit(e.what()), MB_OK | MB_ICONWARNING);
        return;
    }
    if (desktop)
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
    if (MainWindowServices* main = qv::app::mainWindow()) {
        main->SaveWindowSettings();
        if (autoCheckUpdatesBox->isChecked() && static_cast<int>(FLastUpdateCheck) != todaySerial())
            main->EnableUpdateTimer();
    }
    SaveToolbarLayout();
    if (EditorServices* editor = qv::app::editor())
        editor->SaveSearchSettings();
    if (PrintServices* print = qv::app::print())
        print->SavePrintSettings();
    applyButton->setEnabled(false);
    if (!isApply)
        done(QDialog::Accepted);
}

void TOptionsFrm::cxButton2Click() {
    done(QDialog::Rejected);
}

void TOptionsFrm::cxButton3Click() {
    cxButton1Click(applyButton);
}

void TOptionsFrm::cxButtonEdit1PropertiesButtonClick(TButtonEdit* edit) {
    if (FUpdating)
        return;
    const QString chosen = qv::getOpenFileName(this, {}, edit->text(), kPictureFilter);
    if (!chosen.isEmpty())
        edit->setValueByUser(chosen);
}

void TOptionsFrm::cxButtonEdit2PropertiesButtonClick() {
    if (FUpdating)
        return;
    const QString chosen = qv::getExistingDirectory(this, {}, picturesFolderEdit->text());
    if (chosen.isEmpty())
        return;
    picturesFolderEdit->setValueByUser(chosen);
    picturesFolderEdit->lineEdit()->setFocus();
    picturesFolderEdit->lineEdit()->end(false);
}

void TOptionsFrm::cxButtonEdit7PropertiesButtonClick() {
    const QString current = noteBackgroundPictureEdit->text();
    const QString start = current.isEmpty() ? qv::programPath(QStringLiteral("Background")) : current;
    const QString chosen = qv::getOpenFileName(this, {}, start, kPictureFilter);
    if (!chosen.isEmpty())
        noteBackgroundPictureEdit->setValueByUser(chosen);
}

void TOptionsFrm::cxButtonEdit6PropertiesButtonClick(TButtonEdit* edit) {
    TFont& member = edit == defaultFontEdit    ? FTextEditorFont
                    : edit == calendarFontEdit ? FCalendarFont
                                               : FRecordsListFont;
    // Only the notes' default font offers effects and a colour; the others keep plain text.
    const bool effects = edit == defaultFontEdit;
    QColor colour = qv::toQColor(member.Color);
    if (!colour.isValid())
        colour = QGuiApplication::palette().color(QPalette::Text);
    const QColor start = colour;
    bool ok = false;
    const QFont chosen = qv::getFont(
        &ok, member, this, {}, effects ? &colour : nullptr,
        AddColon(GetLanguageText(QStringLiteral("Common"), QStringLiteral("Color"), QStringLiteral("Color"))));
    if (!ok)
        return;
    const TColor before = member.Color;
    const int charset = member.Charset;
    static_cast<QFont&>(member) = chosen;
    member.Charset = charset;
    member.Color = before;
    if (effects) {
        // The window-text colour stays itself unless another colour was chosen.
        if (colour != start)
            member.Color = qv::fromQColor(colour);
    } else {
        member.setUnderline(false);
        member.setStrikeOut(false);
    }
    ShowFontInEdit(edit, member);
    cxCheckBox1PropertiesChange();
}

void TOptionsFrm::cxColorComboBox6PropertiesInitPopup(TColorComboBox* combo) {
    FActiveColorCombo = combo;
    const bool noteBackground = combo == noteBackgroundColorCombo;
    dxBarButtonColorNone->setVisible(noteBackground);
    dxBarButtonColorNone->setChecked(noteBackground && combo->colorValue() == clNone);
    combo->setFocus();
    dxBarPopupMenuHighlightColor->popup(combo->mapToGlobal(QPoint(0, combo->height())));
}

void TOptionsFrm::colorChosen(TColor color, bool colorStyle) {
    TColorComboBox* combo = FActiveColorCombo;
    if (!combo)
        return;
    combo->setColorValue(color);
    combo->setColorStyle(colorStyle && color != clNone);
    if (combo == noteBackgroundColorCombo) {
        if (noteBackgroundColorBox->isChecked())
            cxCheckBox1PropertiesChange();
        else
            noteBackgroundColorBox->setChecked(true);
    } else if (combo == cellColorCombo) {
        {
            UpdatingGuard updating(this);
            cellColorRadio->setChecked(true);
            cxRadioButton7Click();
        }
        cxRadioButton1Click();
    } else if (combo == shadowColorCombo) {
        if (drawShadowsBox->isChecked())
            cxRadioButton1Click();
        else
            cxCheckBox1PropertiesChange();
    } else {
        cxRadioButton1Click();
    }
}

void TOptionsFrm::AppMessage(qv::Message& Msg, bool& Handled) {
    MainWindowServices* main = qv::app::mainWindow();
    if (FHotkeyAtom != 0 && Msg.message == WM_HOTKEY && Msg.wParam == static_cast<quintptr>(FHotkeyAtom)) {
        if (main)
            main->dxBarButtonOpenCalendar();
        Handled = true;
    } else if (Msg.message == WM_ACTIVATE_INSTANCE) {
        if (main)
            main->dxBarButtonOpenCalendar();
        Handled = true;
    } else if (Msg.message == WM_CLOSE_INSTANCE) {
        // Without a main window there are no window settings to save.
        if (main)
            main->dxBarButtonExit();
        else
            ApplicationTerminate();
        Handled = true;
    } else if (Msg.message == WM_GRID_EDIT) {
        Handled = true;
        if (Msg.wParam != 1)
            return; // not ours to touch
        std::unique_ptr<TEditAppGridValues> values(reinterpret_cast<TEditAppGridValues*>(Msg.lParam));
        if (!values)
            return;
        if (EntryViewServices* grid = qv::app::entryViews()) {
            grid->hideGridInplaceEditor(values->HideEditAccept);
            if (!values->IsNewRow) {
                grid->postGridCurrentRow();
                QCoreApplication::processEvents();
            }
        }
        if (values->Apply && qv::app::store())
            qv::app::store()->UpdateEntry(*values);
    }
}

void TOptionsFrm::AppSettingChange(int /*Flag*/, const QString& /*Section*/) {
    if (FSettingWallpaper)
        return; // our own wallpaper change
    const int firstCount = qv::app::currentMonitors().size();
    QList<qv::app::MonitorInfo> monitors = qv::app::currentMonitors();
    if (QWidget* palette = qv::app::paletteWindow())
        palette->move(qv::app::virtualDesktop(monitors).right() + 1, palette->y());
    monitors = qv::app::currentMonitors();

    qv::app::SavedDisplayState saved;
    saved.primaryWidth = FPrimaryWidth;
    saved.primaryHeight = FPrimaryHeight;
    saved.secondaryWidth = FSecondaryWidth;
    saved.secondaryHeight = FSecondaryHeight;
    saved.secondaryLeft = FSecondaryLeft;
    saved.secondaryTop = FSecondaryTop;
    saved.primaryMonitor = FPrimaryMonitor;
    QSize screenSize;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        screenSize = screen->size();
    const bool changed = qv::app::displayChanged(firstCount, monitors, saved, screenSize);
    if (monitors.size() != firstCount) {
        FUpdating = true;
        if (monitors.size() == 2) {
            primaryMonitorRadio->setEnabled(true);
            secondaryMonitorRadio->setEnabled(true);
        } else {
            primaryMonitorRadio->setChecked(true);
            FShowOnPrimaryMonitor = true;
            primaryMonitorRadio->setEnabled(false);
            secondaryMonitorRadio->setEnabled(false);
        }
        FUpdating = false;
    }

    const TColor rememberedColor = FDesktopBackgroundColor;
    const bool applyWasEnabled = applyButton->isEnabled();
    UpdatingGuard updating(this);
    DesktopServices* desktop = qv::app::desktop();
    if (!desktop)
        return;
    desktop->ImportDesktopWallpaperSettings();

    const int count = monitors.size();
    const bool recompose = FWallpaperFile != qv::programPath(QStringLiteral("Quorvel.bmp")) || changed ||
                           (!FWallpaperStretched && count != 2) || (!FWallpaperTiled && count == 2) ||
                           FDesktopColor != rememberedColor;
    if (recompose) {
        desktop->LayoutPreviewArea(false);
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, true);
        desktop->DrawOptionsPreview(GetBackgroundPictureFile(true), optionsTabs->currentIndex());
        SaveBackgroundSettings();
        if (!applyWasEnabled)
            applyButton->setEnabled(false);
    }
}

void TOptionsFrm::WMQueryEndSession() {
    if (qv::app::desktop())
        LeaveDesktop();
    FDesktopCalendarShown = false; // the plain background is already there
    ApplicationTerminate();
}
