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
    WeekDayBoxes = {cxCheckBox19, cxCheckBox20, cxCheckBox21, cxCheckBox22, cxCheckBox23, cxCheckBox24, cxCheckBox25};
    cxTreeView1->expandAll();
    TabCalendarPBCalendar->setTag(1);
    const QStringList families = QFontDatabase::families();
    for (QComboBox* names : {cxFontNameComboBox1, cxFontNameComboBox2})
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
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(cxButton1); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });

    // Mark changed.
    for (QCheckBox* box : {cxCheckBox1, cxCheckBox2, cxCheckBox3, cxCheckBox6, cxCheckBox4, cxCheckBox29, cxCheckBox31,
                           cxCheckBox33, cxCheckBox15, cxCheckBox17, cxCheckBox18})
        connect(box, &QCheckBox::toggled, this, [this] { cxCheckBox1PropertiesChange(); });
    connect(cxTextEdit1, &QLineEdit::textChanged, this, [this] { cxCheckBox1PropertiesChange(); });
    connect(cxTextEdit2, &QLineEdit::textChanged, this, [this] { cxCheckBox1PropertiesChange(); });
    for (QSpinBox* s : {cxSpinEdit13, cxSpinEdit9, cxSpinEdit10, cxSpinEdit11, cxSpinEdit12})
        connect(s, &QSpinBox::valueChanged, this, [this] { cxCheckBox1PropertiesChange(); });
    for (QComboBox* c : {cxComboBox5, cxComboBox7, cxComboBox8})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { cxCheckBox1PropertiesChange(); });

    // Preview and mark changed.
    for (QCheckBox* box : WeekDayBoxes)
        connect(box, &QCheckBox::toggled, this, [this] { cxRadioButton1Click(); });
    for (QRadioButton* r : {cxRadioButton1, cxRadioButton2, cxRadioButton3})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                cxRadioButton1Click();
        });
    for (QSpinBox* s : {cxSpinEdit2, cxSpinEdit3, cxSpinEdit4, cxSpinEdit5})
        connect(s, &QSpinBox::valueChanged, this, [this] { cxRadioButton1Click(); });
    for (QCheckBox* box :
         {cxCheckBox7, cxCheckBox8, cxCheckBox9, cxCheckBox10, cxCheckBox11, cxCheckBox12, cxCheckBox13, cxCheckBox14})
        connect(box, &QCheckBox::toggled, this, [this] { cxRadioButton1Click(); });
    for (QComboBox* c : {cxFontNameComboBox1, cxComboBox4, cxFontNameComboBox2, cxComboBox6})
        connect(c, &QComboBox::currentTextChanged, this, [this] { cxRadioButton1Click(); });

    connect(cxButtonEdit1, &TButtonEdit::editValueChanged, this, [this] {
        {
            UpdatingGuard updating(this);
            cxRadioButton2->setChecked(true);
        }
        cxRadioButton1Click();
    });
    connect(cxButtonEdit2, &TButtonEdit::editValueChanged, this, [this] {
        {
            UpdatingGuard updating(this);
            if (DesktopServices* desktop = qv::app::desktop())
                desktop->LoadPicturesFolder(cxButtonEdit2->text());
            cxRadioButton3->setChecked(true);
        }
        cxRadioButton1Click();
    });
    connect(cxPopupEdit1, &QComboBox::activated, this, [this](int index) {
        FFolderPictureIndex = index;
        {
            UpdatingGuard updating(this);
            cxRadioButton3->setChecked(true);
        }
        cxRadioButton1Click();
    });
    connect(cxComboBox3, &QComboBox::currentIndexChanged, this, [this] {
        if (FUpdating)
            return;
        drawPreview();
        markChanged();
    });
    connect(cxCheckBox5, &QCheckBox::toggled, this, [this] {
        if (FUpdating)
            return;
        FChangerTime = -700000.0;
        FRestartChanger = true;
        markChanged();
    });
    connect(cxSpinEdit1, &QSpinBox::valueChanged, this, [this] {
        if (FUpdating)
            return;
        if (!cxCheckBox5->isChecked())
            cxCheckBox5->setChecked(true);
        FChangerTime = -700000.0;
        FRestartChanger = true;
        markChanged();
    });
    connect(cxComboBox2, &QComboBox::currentIndexChanged, this, [this] { cxComboBox2PropertiesChange(); });
    for (QRadioButton* r : {cxRadioButton4, cxRadioButton5})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (!on || FUpdating)
                return;
            if (DesktopServices* desktop = qv::app::desktop())
                desktop->LayoutPreviewArea(false);
            cxRadioButton1Click();
        });
    for (QRadioButton* r : {cxRadioButton7, cxRadioButton8, cxRadioButton9})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                cxRadioButton7Click();
        });
    connect(cxComboBox9, &QComboBox::currentIndexChanged, this, [this] {
        if (FUpdating)
            return;
        {
            UpdatingGuard updating(this);
            cxRadioButton7->setChecked(true);
            cxRadioButton7Click();
        }
        cxRadioButton1Click();
    });
    connect(cxButtonEdit3, &TButtonEdit::editValueChanged, this, [this] {
        {
            UpdatingGuard updating(this);
            cxRadioButton8->setChecked(true);
            cxRadioButton7Click();
        }
        cxRadioButton1Click();
    });
    connect(cxCheckBox30, &QCheckBox::toggled, this, [this] {
        if (!FUpdating)
            cxRadioButton1Click();
    });
    connect(cxCheckBox16, &QCheckBox::toggled, this, [this] { cxCheckBox16PropertiesChange(); });
    for (QSpinBox* s : {cxSpinEdit6, cxSpinEdit7, cxSpinEdit8})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (FUpdating)
                return;
            if (cxCheckBox16->isChecked())
                cxRadioButton1Click();
            else
                markChanged();
        });
    connect(cxCheckBox27, &QCheckBox::toggled, this, [this](bool on) {
        cxComboBox5->setEnabled(on);
        cxCheckBox1PropertiesChange();
    });
    connect(cxCheckBox28, &QCheckBox::toggled, this, [this](bool on) {
        cxComboBox7->setEnabled(on);
        cxCheckBox1PropertiesChange();
    });
    connect(cxCheckBox32, &QCheckBox::toggled, this, [this] { cxCheckBox32PropertiesChange(); });
    connect(cxCheckBox15, &QCheckBox::clicked, this, [this] { cxCheckBox15Click(); });
    connect(cxCheckBox18, &QCheckBox::clicked, this, [this] {
        if (isVisible() && cxCheckBox18->isChecked() && cxButtonEdit7->text().isEmpty())
            cxButtonEdit7PropertiesButtonClick();
    });
    connect(cxButtonEdit7, &TButtonEdit::textChanged, this, [this] {
        if (!isVisible())
            return;
        if (!cxCheckBox18->isChecked())
            cxCheckBox18->setChecked(true);
        cxCheckBox1PropertiesChange();
    });

    connect(cxButtonEdit1, &TButtonEdit::buttonClicked, this,
            [this] { cxButtonEdit1PropertiesButtonClick(cxButtonEdit1); });
    connect(cxButtonEdit3, &TButtonEdit::buttonClicked, this,
            [this] { cxButtonEdit1PropertiesButtonClick(cxButtonEdit3); });
    connect(cxButtonEdit2, &TButtonEdit::buttonClicked, this, [this] { cxButtonEdit2PropertiesButtonClick(); });
    connect(cxButtonEdit7, &TButtonEdit::buttonClicked, this, [this] { cxButtonEdit7PropertiesButtonClick(); });
    for (TButtonEdit* e : {cxButtonEdit6, cxButtonEdit8, cxButtonEdit11})
        connect(e, &TButtonEdit::buttonClicked, this, [this, e] { cxButtonEdit6PropertiesButtonClick(e); });

    for (TColorComboBox* c : {cxColorComboBox1, cxColorComboBox2, cxColorComboBox3, cxColorComboBox4, cxColorComboBox5,
                              cxColorComboBox6, cxColorComboBox7})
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

    cxTextEdit1->installEventFilter(this);

    connect(cxTreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        const QTreeWidgetItem* parent = item->parent();
        const int absolute = parent ? parent->indexOfChild(item) + 1 : 0;
        cxPageControl2->setCurrentIndex(absolute <= 1 ? 0 : absolute - 1);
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
    connect(cxPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = cxPageControl1->property("previousIndex").toInt();
        cxPageControl1->setProperty("previousIndex", index);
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

    cxPageControl2->setCurrentIndex(0);
    cxPageControl3->setCurrentIndex(0);

    const QList<qv::app::MonitorInfo> monitors = qv::app::currentMonitors();
    cxRadioButton4->setEnabled(monitors.size() == 2);
    cxRadioButton5->setEnabled(monitors.size() == 2);

    FillCellSkinList();

    try {
        FFirstRun = InitDefaultOptions();
        LoadAllOptions();
    } catch (const qv::RegistryError& e) {
        // The settings file refused a write: go on with what the controls hold.
        qv::messageBox(QString::fromLocal8Bit(e.what()), MB_OK | MB_ICONWARNING);
    }

    for (TColorComboBox* c :
         {cxColorComboBox6, cxColorComboBox3, cxColorComboBox4, cxColorComboBox5, cxColorComboBox1, cxColorComboBox2})
        c->setColorStyle(true);

    cxCheckBox15Click();
    cxRadioButton7Click(false);
    cxCheckBox16PropertiesChange();
    cxCheckBox32PropertiesChange();
    cxComboBox5->setEnabled(cxCheckBox27->isChecked());
    cxComboBox7->setEnabled(cxCheckBox28->isChecked());

    if (DesktopServices* desktop = qv::app::desktop()) {
        if (isRegistrableHotkey(cxTextEdit1->text()))
            desktop->RegisterGlobalHotkey(cxTextEdit1->text());
        desktop->LayoutPreviewArea(FFirstRun);
    }
    changerEnabling();
    InstallCalendarAreaEditor(this);

    cxButton3->setEnabled(false);
}

void TOptionsFrm::changerEnabling() {
    const bool folder = cxRadioButton3->isChecked();
    cxCheckBox5->setEnabled(folder);
    cxSpinEdit1->setEnabled(cxCheckBox5->isEnabled());
    cxComboBox2->setEnabled(cxCheckBox5->isEnabled());
    if (!folder)
        cxCheckBox5->setChecked(false);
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
    cxTreeView1->expandAll();
    if (QTreeWidgetItem* root = cxTreeView1->topLevelItem(0)) {
        cxTreeView1->setCurrentItem(root->child(0));
        cxTreeView1->scrollToItem(root);
    }
    cxPageControl2->setCurrentIndex(0);
    cxCheckBox1->setChecked(qv::app::desktop() && qv::app::desktop()->IsRunAtStartup());
    cxButton3->setEnabled(false);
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
    if (cxButton3->isEnabled()) {
        UpdatingGuard updating(this);
        try {
            LoadAllOptions();
        } catch (const qv::RegistryError& e) {
            qv::messageBox(QString::fromLocal8Bit(e.what()), MB_OK | MB_ICONWARNING);
        }
        FRestartChanger = false;
    }
    cxButton3->setEnabled(false);
}

void TOptionsFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(HelpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

int TOptionsFrm::HelpContext() const {
    const int outer = cxPageControl1->currentIndex();
    return outer == 0 ? 4 + cxPageControl2->currentIndex() : 7 + outer;
}

bool TOptionsFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxTextEdit1) {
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
        cxTextEdit1->clear();
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        cxTextEdit1->setText(QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1));
    } else if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Return ||
               key == Qt::Key_Enter) {
        return false; // leave the dialog's own keys alone
    } else {
        QString text = QStringLiteral("Ctrl+Alt+");
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
            text.append(QChar(key));
        cxTextEdit1->setText(text);
    }
    return true;
}

void TOptionsFrm::cxTextEdit1KeyUp() {
    if (cxTextEdit1->text() == QStringLiteral("Ctrl+Alt+"))
        cxTextEdit1->clear();
}

QCheckBox* TOptionsFrm::weekDayBox(int dayOfWeek) const {
    // Sunday-first screens show Sunday first; otherwise Monday first and Sunday last.
    const int slot = FWeekStartsSunday ? dayOfWeek : (dayOfWeek + 6) % 7;
    return WeekDayBoxes[slot];
}

QString TOptionsFrm::CellSkinName(int index) const {
    return index >= 0 && index < cxComboBox9->count() ? cxComboBox9->itemText(index) : QString();
}

void TOptionsFrm::SetDialogBackground(int mode, const QString& picture) {
    UpdatingGuard updating(this);
    if (mode == 1) {
        cxButtonEdit1->setText(picture);
        cxRadioButton2->setChecked(true);
    } else {
        cxRadioButton1->setChecked(true);
    }
}

void TOptionsFrm::SetDialogDesktopColor(TColor color) {
    cxColorComboBox6->setColorValue(color);
}

void TOptionsFrm::SetDialogPicturePosition(int position) {
    UpdatingGuard updating(this);
    cxComboBox3->setCurrentIndex(position);
}

int TOptionsFrm::CurrentPage() const {
    return cxPageControl1->currentIndex();
}

int TOptionsFrm::FolderPictureIndexOf(const QString& name) const {
    return cxPopupEdit1->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TOptionsFrm::SetDialogCellMode(int mode) {
    UpdatingGuard updating(this);
    (mode == 0 ? cxRadioButton7 : mode == 1 ? cxRadioButton8 : cxRadioButton9)->setChecked(true);
}

void TOptionsFrm::InitWeekDayCaptions() {
    const QLocale locale;
    for (int d = 0; d < 7; ++d) {
        // QLocale counts Monday 1 .. Sunday 7.
        const QString name = locale.dayName(d == 0 ? 7 : d, QLocale::LongFormat).left(50);
        weekDayBox(d)->setText(name);
    }
    cxTextEdit1->clear();
    cxButtonEdit7->setText({});
    cxColorComboBox7->setColorValue(clNone);
    cxColorComboBox7->setColorStyle(false);
}

void TOptionsFrm::FillCellSkinList() {
    cxComboBox9->clear();
    cxComboBox9->addItem(QStringLiteral("Use program skin"));
    // The installed skins, one data file each, by name; a user's own file is not offered.
    const QDir skins(qv::programPath(QStringLiteral("Skins")));
    for (const QFileInfo& file : skins.entryInfoList({QStringLiteral("*.skin")}, QDir::Files, QDir::Name)) {
        if (file.completeBaseName().compare(QStringLiteral("UserSkin"), Qt::CaseInsensitive) != 0)
            cxComboBox9->addItem(file.completeBaseName());
    }
    cxComboBox9->setCurrentIndex(0);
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
    QPalette tree = cxTreeView1->palette();
    tree.setColor(QPalette::Base, cxLookAndFeelController1.NativeStyle || !content.isValid()
                                      ? QGuiApplication::palette().color(QPalette::Base)
                                      : content);
    cxTreeView1->setPalette(tree);
}

void TOptionsFrm::markChanged() {
    cxButton3->setEnabled(true);
}

void TOptionsFrm::cxCheckBox1PropertiesChange() {
    if (FUpdating)
        return;
    markChanged();
}

void TOptionsFrm::drawPreview() {
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->DrawOptionsPreview(cxRadioButton1->isChecked() ? QString() : GetBackgroundPictureFile(true),
                                    cxPageControl1->currentIndex());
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
    const int unit = cxComboBox2->currentIndex();
    if (!FUpdating) {
        if (!cxCheckBox5->isChecked())
            cxCheckBox5->setChecked(true);
        FChangerTime = -700000.0;
        FRestartChanger = true;
        markChanged();
    }
    if (unit >= 0 && unit < 4) {
        UpdatingGuard updating(this);
        cxSpinEdit1->setRange(ranges[unit][0], ranges[unit][1]);
    }
}

void TOptionsFrm::cxRadioButton7Click(bool setShadows) {
    const bool skin = cxRadioButton7->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cxSpinEdit3, cxSpinEdit5, Label4, Label6})
        w->setEnabled(!skin);
    {
        UpdatingGuard updating(this);
        if (skin || setShadows)
            cxCheckBox16->setChecked(!skin);
        cxCheckBox16->setEnabled(!skin);
        cxCheckBox16PropertiesChange();
    }
    if (!FUpdating)
        cxRadioButton1Click();
}

void TOptionsFrm::cxCheckBox16PropertiesChange() {
    const bool on = cxCheckBox16->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Label9, Label11, Label7, Label10, cxSpinEdit6, cxSpinEdit7,
                                                      cxSpinEdit8, cxColorComboBox2})
        w->setEnabled(on);
    if (!FUpdating)
        cxRadioButton1Click();
}

void TOptionsFrm::cxCheckBox15Click() {
    const bool on = cxCheckBox15->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cxCheckBox17, cxCheckBox18, cxComboBox8, cxColorComboBox7,
                                                      cxButtonEdit7, Label24})
        w->setEnabled(on);
}

void TOptionsFrm::cxCheckBox32PropertiesChange() {
    const bool on = cxCheckBox32->isChecked();
    cxTextEdit2->setEnabled(on);
    cxSpinEdit13->setEnabled(on);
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
    cxPageControl3->setCurrentIndex(box == TabCalendarPBCalendar ? 0 : 1);
    box->update();
    other->update();
}

bool TOptionsFrm::ValidateOptions() {
    const auto missing = [](const QString& path) { return path.isEmpty() || !QFileInfo(path).isFile(); };
    const QString notFound = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message2"),
                                             QStringLiteral("File not found."));
    if (cxRadioButton2->isChecked() || cxRadioButton3->isChecked()) {
        const QString picture = GetBackgroundPictureFile(true);
        if (missing(picture)) {
            qv::messageBox(notFound + QStringLiteral(" (") + picture + QStringLiteral(")"), MB_OK | MB_ICONWARNING);
            cxPageControl1->setCurrentWidget(cxTabSheet2);
            return false;
        }
    }
    if (cxRadioButton8->isChecked() && missing(cxButtonEdit3->text())) {
        qv::messageBox(notFound + QStringLiteral(" (") + cxButtonEdit3->text() + QStringLiteral(")"),
                       MB_OK | MB_ICONWARNING);
        cxPageControl1->setCurrentWidget(cxTabSheet3);
        return false;
    }
    if (cxCheckBox15->isChecked() && cxCheckBox18->isChecked() && cxButtonEdit7->text().isEmpty()) {
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Options message4"),
                                       QStringLiteral("Please select a picture file for Background.")),
                       MB_OK | MB_ICONWARNING);
        cxPageControl1->setCurrentWidget(cxTabSheet1);
        if (QTreeWidgetItem* root = cxTreeView1->topLevelItem(0))
            cxTreeView1->setCurrentItem(root->child(2));
        return false;
    }
    return true;
}

void TOptionsFrm::ApplyGridColumns(bool mainGrid, bool dayList) {
    EntryViewServices* views = qv::app::entryViews();
    if (!views)
        return;
    EntryViewServices::Columns columns;
    columns.title = cxCheckBox26->isChecked();
    columns.start = cxCheckBox27->isChecked();
    columns.end = cxCheckBox28->isChecked();
    columns.completion = cxCheckBox33->isChecked();
    views->ShowGridColumns(mainGrid, dayList, columns);
}

void TOptionsFrm::cxButton1Click(QObject* Sender) {
    const bool isApply = Sender == cxButton3;
    cxButton1->setFocus();
    if (!cxButton3->isEnabled()) {
        if (!isApply)
            done(QDialog::Accepted);
        return;
    }
    if (!ValidateOptions())
        return;
    if (cxCheckBox32->isChecked() && cxTextEdit2->text().trimmed().isEmpty() && cxSpinEdit13->value() == 0) {
        UpdatingGuard updating(this);
        cxCheckBox32->setChecked(false);
        cxCheckBox32PropertiesChange();
    }
    DesktopServices* desktop = qv::app::desktop();
    if (desktop) {
        if (FHotkeyAtom != 0)
            desktop->UnregisterGlobalHotkey();
        if (isRegistrableHotkey(cxTextEdit1->text()))
            desktop->RegisterGlobalHotkey(cxTextEdit1->text());
        desktop->SetRunAtStartup(cxCheckBox1->isChecked());
    }
    ApplyGridColumns(true, true);
    ApplyGridFonts(true, true);
    if (FRestartChanger && cxCheckBox5->isChecked() && desktop)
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
        if (cxCheckBox31->isChecked() && static_cast<int>(FLastUpdateCheck) != todaySerial())
            main->EnableUpdateTimer();
    }
    SaveToolbarLayout();
    if (EditorServices* editor = qv::app::editor())
        editor->SaveSearchSettings();
    if (PrintServices* print = qv::app::print())
        print->SavePrintSettings();
    cxButton3->setEnabled(false);
    if (!isApply)
        done(QDialog::Accepted);
}

void TOptionsFrm::cxButton2Click() {
    done(QDialog::Rejected);
}

void TOptionsFrm::cxButton3Click() {
    cxButton1Click(cxButton3);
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
    const QString chosen = qv::getExistingDirectory(this, {}, cxButtonEdit2->text());
    if (chosen.isEmpty())
        return;
    cxButtonEdit2->setValueByUser(chosen);
    cxButtonEdit2->lineEdit()->setFocus();
    cxButtonEdit2->lineEdit()->end(false);
}

void TOptionsFrm::cxButtonEdit7PropertiesButtonClick() {
    const QString current = cxButtonEdit7->text();
    const QString start = current.isEmpty() ? qv::programPath(QStringLiteral("Background")) : current;
    const QString chosen = qv::getOpenFileName(this, {}, start, kPictureFilter);
    if (!chosen.isEmpty())
        cxButtonEdit7->setValueByUser(chosen);
}

void TOptionsFrm::cxButtonEdit6PropertiesButtonClick(TButtonEdit* edit) {
    TFont& member = edit == cxButtonEdit6 ? FTextEditorFont : edit == cxButtonEdit8 ? FCalendarFont : FRecordsListFont;
    // Only the notes' default font offers effects and a colour; the others keep plain text.
    const bool effects = edit == cxButtonEdit6;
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
    const bool noteBackground = combo == cxColorComboBox7;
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
    if (combo == cxColorComboBox7) {
        if (cxCheckBox17->isChecked())
            cxCheckBox1PropertiesChange();
        else
            cxCheckBox17->setChecked(true);
    } else if (combo == cxColorComboBox1) {
        {
            UpdatingGuard updating(this);
            cxRadioButton9->setChecked(true);
            cxRadioButton7Click();
        }
        cxRadioButton1Click();
    } else if (combo == cxColorComboBox2) {
        if (cxCheckBox16->isChecked())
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
            cxRadioButton4->setEnabled(true);
            cxRadioButton5->setEnabled(true);
        } else {
            cxRadioButton4->setChecked(true);
            FShowOnPrimaryMonitor = true;
            cxRadioButton4->setEnabled(false);
            cxRadioButton5->setEnabled(false);
        }
        FUpdating = false;
    }

    const TColor rememberedColor = FDesktopBackgroundColor;
    const bool applyWasEnabled = cxButton3->isEnabled();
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
        desktop->DrawOptionsPreview(GetBackgroundPictureFile(true), cxPageControl1->currentIndex());
        SaveBackgroundSettings();
        if (!applyWasEnabled)
            cxButton3->setEnabled(false);
    }
}

void TOptionsFrm::WMQueryEndSession() {
    if (qv::app::desktop())
        LeaveDesktop();
    FDesktopCalendarShown = false; // the plain background is already there
    ApplicationTerminate();
}
