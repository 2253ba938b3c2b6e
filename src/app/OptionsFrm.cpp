/*
 * Runs the Options dialog, from reading the stored options to previewing, applying and dropping
 * changes. showSettings fills the controls and takeSettings reads them back, while a user's change
 * goes through a handler that enables Apply and, where it shows, redraws the preview. The Apply
 * button's state is also the record of unsaved changes: OK saves nothing while it is disabled, and
 * closing with it enabled loads the options again. FUpdating, held through UpdatingGuard, stops
 * handlers from taking the dialog's own changes for the user's. The options can also be loaded
 * before a dialog exists, which the next dialog then shows.
 */
#include "app/OptionsFrm.h"
#include "ui_OptionsFrm.h"

#include "app/BackgroundPicture.h"
#include "app/CalendarAreaEditor.h"
#include "app/CalendarState.h"
#include "app/ColorScheme.h"
#include "app/DisplayState.h"
#include "app/FormRegistry.h"
#include "app/GlobalHotkey.h"
#include "app/GridEditValues.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/OptionsControls.h"
#include "app/OptionsView.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "app/SharedFunctions.h"
#include "app/WinMain.h"
#include "platform/core/DateSerial.h"
#include "platform/core/ProgramFolder.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/WholeText.h"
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
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <memory>
#include <utility>

namespace {
// Set at the start of the constructor and cleared by the destructor, so it also points to a dialog
// that is built but hidden.
TOptionsFrm* g_optionsFrm = nullptr;
// The start read the options without the dialog; the next dialog built shows them.
bool g_programOptionsLoaded = false;
// The preview's size in the form, before it is laid out for the screen.
constexpr QSize kDesignedPreview(384, 240);
// The calendar-area box is never smaller than this.
constexpr int kSmallestCalendarArea = 40;

// What the program keeps of its options apart from the dialog's controls.
void beginProgramOptions() {
    qv::app::wallpaperState() = {}; // the run starts with nothing of ours on the desktop
    // The model's ChangerTime is unset at the start of a run, just as it is when the user changes
    // the picture interval.
    qv::settings::instance().setValue(qv::settings::Key::ChangerTime, kChangerTimeUnset);
    const QDate today = QDate::currentDate();
    ShownYear = today.year();
    ShownMonth = today.month();
    ShownDay = today.day();

    WriteProgramInfo();
    // The locale's week as a start; the desktop part may refine it.
    SetShownWeek(LocaleWeek());
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->LoadLocaleWeekInfo();
}

void readStoredOptions() {
    try {
        InitDefaultOptions();
        LoadAllOptions();
    } catch (const qv::RegistryError& e) {
        // The settings file refused a write: go on with what is held.
        qv::messageBox(QString::fromLocal8Bit(e.what()), MB_OK | MB_ICONWARNING);
    }
}
} // namespace

// Gets the options ready without a dialog. The layout comes after the reading because it starts
// from the stored calendar place and monitor, and the flag comes last so that FormCreate shows
// these options instead of reading them again.
void LoadProgramOptions() {
    beginProgramOptions();
    readStoredOptions();
    qv::app::optionsView().setPreviewSize(kDesignedPreview);
    LayOutProgramPreview(IsFirstRun());
    g_programOptionsLoaded = true;
}

// Does for the settings model what layOutPreview does for the controls. It steps back once a
// dialog exists, because the dialog's own box then holds the place.
void LayOutProgramPreview(bool atDefaultPlace) {
    DesktopServices* desktop = qv::app::desktop();
    if (!desktop || optionsFrm())
        return;
    qv::settings::Settings& model = qv::settings::instance();
    using Key = qv::settings::Key;
    // As the dialog's box holds the stored place.
    const QRect stored(model.intValue(Key::CalendarLeft), model.intValue(Key::CalendarTop),
                       qMax(kSmallestCalendarArea, model.intValue(Key::CalendarWidth)),
                       qMax(kSmallestCalendarArea, model.intValue(Key::CalendarHeight)));
    const PreviewLayout layout = desktop->LayoutPreviewArea(kDesignedPreview.height(), stored, atDefaultPlace,
                                                            model.boolValue(Key::ShowOnPrimaryMonitor));
    // An empty layout means there is nothing to lay out, so the designed preview size and the
    // stored place stay.
    if (layout.preview.isEmpty())
        return;
    qv::app::optionsView().setPreviewSize(layout.preview);
    // Written back even when nothing moved, because the smallest size may have changed it: a
    // stored width of 25 is held as 40. Saving is left to a real move.
    const QRect r = layout.moved ? layout.calendarArea : stored;
    model.setValue(Key::CalendarLeft, r.x());
    model.setValue(Key::CalendarTop, r.y());
    model.setValue(Key::CalendarWidth, r.width());
    model.setValue(Key::CalendarHeight, r.height());
    if (layout.moved)
        SaveCalendarBounds();
}

TOptionsFrm* optionsFrm() {
    return g_optionsFrm;
}

// Gives the controls' values, including choices not applied yet, as long as a dialog exists;
// otherwise the applied settings.
TAppliedSettings DialogSettings() {
    return g_optionsFrm ? g_optionsFrm->shownSettings() : AppliedSettings();
}

namespace {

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

// "Ctrl+Alt+" alone is what the hotkey edit shows until a letter or digit is pressed, so it is not
// yet a key to register.
bool isRegistrableHotkey(const QString& text) {
    return !text.isEmpty() && text != QStringLiteral("Ctrl+Alt+");
}

// Taken at midnight, so the number depends on the day and not on the hour. It is compared with
// UpdateChecked to see whether the update check was made today.
int todaySerial() {
    return static_cast<int>(qv::toDateSerial(QDateTime(QDate::currentDate(), QTime(0, 0))));
}

} // namespace

// Writes a text such as "Arial, 12" and draws it in the family, style and colour of the font. The
// edit keeps its own size, so a 48 point font does not make it grow; the size is told by the text.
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
    // A colour that gives no valid QColor falls back to the application's text colour, which also
    // takes away a colour left by an earlier font.
    const QColor c = qv::toQColor(Font.Color);
    pal.setColor(QPalette::Text, c.isValid() ? c : QGuiApplication::palette().color(QPalette::Text));
    Edit->lineEdit()->setPalette(pal);
}

// The dialog makes itself known first, so code called while it is being built can find it. The
// handlers are connected before FormCreate shows the options, because the interval unit's handler
// has to set the interval's range during that showing.
TOptionsFrm::TOptionsFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TOptionsFrm>()) {
    g_optionsFrm = this;
    setObjectName(QStringLiteral("OptionsFrm"));
    setWindowTitle(QStringLiteral("Options"));
    buildControls();
    connectHandlers();
    qv::app::optionsView().setPreviewSize(m_ui->PreviewImage->size());
    qv::app::optionsView().setChosenPicture([this] { return BackgroundPictureFile(shownSettings()); });
    FormCreate();
}

TOptionsFrm::~TOptionsFrm() {
    // Runs first, while the controls and the desktop services it may need are still there.
    FormDestroy();
    // Another dialog may have taken the place since; its preview size and picture callback must
    // then be left alone.
    if (g_optionsFrm == this) {
        g_optionsFrm = nullptr;
        qv::app::optionsView().setOpen(false);
        qv::app::optionsView().setPreviewSize({});
        // The callback holds a pointer to this dialog, so it has to go together with it.
        qv::app::optionsView().setChosenPicture({});
    }
}

void TOptionsFrm::buildControls() {
    m_ui->setupUi(this);
    qv::holdWholeText(this);
    resize(576, 640); // the layout widens it where fonts or languages need more
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
    setPalette(pal);
    m_ui->pageTree->expandAll();
    // Tag 1 marks the selected tab and matches page 0 of the switch stack, which FormCreate
    // selects.
    m_ui->TabCalendarPBCalendar->setTag(1);
    const QStringList families = QFontDatabase::families();
    for (QComboBox* names : {m_ui->captionFontCombo, m_ui->recordFontCombo})
        names->addItems(families);

    // The colour pop-up shared by the seven colour boxes.
    m_colorMenu = new QMenu(this);
    m_colorMenu->setObjectName(QStringLiteral("dxBarPopupMenuHighlightColor"));
    auto* gridAction = new QWidgetAction(m_colorMenu);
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
        // A copy for the lambda, so each cell keeps its own colour after the loop has moved on.
        const TColor color = kGridColors[i];
        connect(cell, &QToolButton::clicked, this, [this, color] {
            // A click inside a widget that sits in a menu does not close the menu by itself. It is
            // closed before the choice is handled, so the preview is redrawn with the pop-up gone.
            m_colorMenu->close();
            colorChosen(color, true);
        });
        // Eight to a row: cell 13 goes to row 1, column 5.
        cells->addWidget(cell, i / 8, i % 8);
    }
    // The action takes ownership of the grid widget, which was made without a parent.
    gridAction->setDefaultWidget(gridWidget);
    m_colorMenu->addAction(gridAction);
    m_noColorAction = m_colorMenu->addAction(QStringLiteral("None"));
    m_noColorAction->setObjectName(QStringLiteral("dxBarButtonColorNone"));
    // The tick shows that the box the menu was opened for has no colour now.
    m_noColorAction->setCheckable(true);
    m_moreColorsAction = m_colorMenu->addAction(QStringLiteral("More Colors..."));
    m_moreColorsAction->setObjectName(QStringLiteral("dxBarButtonFontMoreColors"));
}

void TOptionsFrm::connectHandlers() {
    // The sender tells OK from Apply in the shared handler: OK closes the dialog afterwards, Apply
    // leaves it open.
    connect(m_ui->okButton, &QPushButton::clicked, this, [this] { cxButton1Click(m_ui->okButton); });
    connect(m_ui->cancelButton, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    connect(m_ui->applyButton, &QPushButton::clicked, this, [this] { cxButton3Click(); });

    // Mark changed.
    for (QCheckBox* box :
         {m_ui->runAtLoginBox, m_ui->showSplashBox, m_ui->openAtRunBox, m_ui->confirmDeleteBox, m_ui->trayOnCloseBox,
          m_ui->trayOnMinimizeBox, m_ui->autoCheckUpdatesBox, m_ui->completionFieldBox, m_ui->addBackgroundBox,
          m_ui->noteBackgroundColorBox, m_ui->noteBackgroundPictureBox})
        connect(box, &QCheckBox::toggled, this, [this] { cxCheckBox1PropertiesChange(); });
    connect(m_ui->hotkeyEdit, &QLineEdit::textChanged, this, [this] { cxCheckBox1PropertiesChange(); });
    connect(m_ui->proxyAddressEdit, &QLineEdit::textChanged, this, [this] { cxCheckBox1PropertiesChange(); });
    for (QSpinBox* s : {m_ui->proxyPortSpin, m_ui->paddingTopSpin, m_ui->paddingBottomSpin, m_ui->paddingLeftSpin,
                        m_ui->paddingRightSpin})
        connect(s, &QSpinBox::valueChanged, this, [this] { cxCheckBox1PropertiesChange(); });
    for (QComboBox* c : {m_ui->startFormatCombo, m_ui->endFormatCombo, m_ui->notePicturePositionCombo})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { cxCheckBox1PropertiesChange(); });

    // Preview and mark changed.
    for (QCheckBox* box : {m_ui->workDayBox1, m_ui->workDayBox2, m_ui->workDayBox3, m_ui->workDayBox4,
                           m_ui->workDayBox5, m_ui->workDayBox6, m_ui->workDayBox7})
        connect(box, &QCheckBox::toggled, this, [this] { cxRadioButton1Click(); });
    // A change of choice emits toggled twice, for the button left and for the one chosen;
    // answering just the second draws the preview once.
    for (QRadioButton* r : {m_ui->noBackgroundRadio, m_ui->pictureRadio, m_ui->picturesFolderRadio})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                cxRadioButton1Click();
        });
    for (QSpinBox* s :
         {m_ui->cellSpacingSpin, m_ui->cellBordersSpin, m_ui->cellTransparencySpin, m_ui->borderTransparencySpin})
        connect(s, &QSpinBox::valueChanged, this, [this] { cxRadioButton1Click(); });
    for (QCheckBox* box :
         {m_ui->captionShadowedBox, m_ui->captionBoldBox, m_ui->captionItalicBox, m_ui->captionUnderlineBox,
          m_ui->recordShadowedBox, m_ui->recordBoldBox, m_ui->recordItalicBox, m_ui->recordUnderlineBox})
        connect(box, &QCheckBox::toggled, this, [this] { cxRadioButton1Click(); });
    for (QComboBox* c : {m_ui->captionFontCombo, m_ui->captionSizeCombo, m_ui->recordFontCombo, m_ui->recordSizeCombo})
        connect(c, &QComboBox::currentTextChanged, this, [this] { cxRadioButton1Click(); });

    connect(m_ui->picturePathEdit, &TButtonEdit::editValueChanged, this, [this] {
        {
            // Ticking the button would run the preview handler as well; the guard leaves that to
            // the single call after the block.
            UpdatingGuard updating(this);
            m_ui->pictureRadio->setChecked(true);
        }
        cxRadioButton1Click();
    });
    connect(m_ui->picturesFolderEdit, &TButtonEdit::editValueChanged, this, [this] {
        {
            UpdatingGuard updating(this);
            // Listed under the guard, so the signals this load sends at once are not mistaken for
            // a move by the picture changer.
            folderPictures().load(m_ui->picturesFolderEdit->text());
            m_ui->picturesFolderRadio->setChecked(true);
        }
        cxRadioButton1Click();
    });
    // "Current Picture:" shows the folder picture list and chooses in it.
    FolderPictureList& pictures = folderPictures();
    connect(&pictures, &FolderPictureList::listed, this, [this] { showFolderPictures(); });
    connect(&pictures, &FolderPictureList::thumbnailReady, this, [this](int index, const QImage& thumbnail) {
        // A thumbnail may come for an index the combo box does not have, for instance when a
        // shorter list has been shown since; it is dropped.
        if (index < m_ui->currentPictureCombo->count())
            m_ui->currentPictureCombo->setItemIcon(index, QIcon(QPixmap::fromImage(thumbnail)));
    });
    connect(&pictures, &FolderPictureList::currentChanged, this, [this](int index) {
        // Has to be read before the guard below, which sets FUpdating itself. A change that comes
        // while nothing in the dialog is updating is put down to the picture changer.
        const bool byChanger = !FUpdating;
        {
            UpdatingGuard updating(this);
            m_ui->currentPictureCombo->setCurrentIndex(index);
        }
        // The changer moved on and saved: the preview follows. Choices not yet applied stay so.
        if (byChanger)
            drawPreview();
    });
    connect(m_ui->currentPictureCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (FUpdating)
            return;
        // setCurrent makes the list report the new choice; the guard marks that report as the
        // dialog's own, so it does not redraw the preview as a changer's move would.
        UpdatingGuard updating(this);
        folderPictures().setCurrent(index);
    });
    // activated comes from the user alone, and also when the item already shown is picked again,
    // so it is the signal that may switch the background to the folder.
    connect(m_ui->currentPictureCombo, &QComboBox::activated, this, [this] {
        {
            UpdatingGuard updating(this);
            m_ui->picturesFolderRadio->setChecked(true);
        }
        cxRadioButton1Click();
    });
    connect(m_ui->picturePositionCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (FUpdating)
            return;
        drawPreview();
        markChanged();
    });
    connect(m_ui->changePictureBox, &QCheckBox::toggled, this, [this] {
        if (FUpdating)
            return;
        // Written to the model at once and not on Apply. FRestartChanger waits: cxButton1Click
        // schedules the next change from it, and FormClose drops it together with unapplied
        // changes.
        qv::settings::instance().setValue(qv::settings::Key::ChangerTime, kChangerTimeUnset);
        FRestartChanger = true;
        markChanged();
    });
    connect(m_ui->changeIntervalSpin, &QSpinBox::valueChanged, this, [this] {
        if (FUpdating)
            return;
        // Setting an interval turns the changer on. The box's own handler then runs inside this
        // one and does the same three steps, which repeats them without changing the outcome.
        if (!m_ui->changePictureBox->isChecked())
            m_ui->changePictureBox->setChecked(true);
        qv::settings::instance().setValue(qv::settings::Key::ChangerTime, kChangerTimeUnset);
        FRestartChanger = true;
        markChanged();
    });
    connect(m_ui->changeIntervalUnitCombo, &QComboBox::currentIndexChanged, this,
            [this] { cxComboBox2PropertiesChange(); });
    for (QRadioButton* r : {m_ui->primaryMonitorRadio, m_ui->secondaryMonitorRadio})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (!on || FUpdating)
                return;
            // The layout depends on the chosen monitor, so it comes before the preview is drawn
            // into it.
            layOutPreview(false);
            cxRadioButton1Click();
        });
    for (QRadioButton* r : {m_ui->cellSkinRadio, m_ui->cellImageRadio, m_ui->cellColorRadio})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                cxRadioButton7Click();
        });
    connect(m_ui->cellSkinCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (FUpdating)
            return;
        {
            // Both steps change other controls, so they run under one guard and the preview is
            // drawn once after it. cxRadioButton7Click is called by hand because toggled stays
            // silent when the button was ticked already.
            UpdatingGuard updating(this);
            m_ui->cellSkinRadio->setChecked(true);
            cxRadioButton7Click();
        }
        cxRadioButton1Click();
    });
    connect(m_ui->cellImageEdit, &TButtonEdit::editValueChanged, this, [this] {
        {
            UpdatingGuard updating(this);
            m_ui->cellImageRadio->setChecked(true);
            cxRadioButton7Click();
        }
        cxRadioButton1Click();
    });
    connect(m_ui->weekNumbersBox, &QCheckBox::toggled, this, [this] {
        if (!FUpdating)
            cxRadioButton1Click();
    });
    connect(m_ui->drawShadowsBox, &QCheckBox::toggled, this, [this] { cxCheckBox16PropertiesChange(); });
    for (QSpinBox* s : {m_ui->shadowHorizontalSpin, m_ui->shadowVerticalSpin, m_ui->shadowTransparencySpin})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (FUpdating)
                return;
            // Without shadows these numbers do not show in the preview, so it is enough to enable
            // Apply.
            if (m_ui->drawShadowsBox->isChecked())
                cxRadioButton1Click();
            else
                markChanged();
        });
    connect(m_ui->startFieldBox, &QCheckBox::toggled, this, [this](bool on) {
        m_ui->startFormatCombo->setEnabled(on);
        cxCheckBox1PropertiesChange();
    });
    connect(m_ui->endFieldBox, &QCheckBox::toggled, this, [this](bool on) {
        m_ui->endFormatCombo->setEnabled(on);
        cxCheckBox1PropertiesChange();
    });
    connect(m_ui->useProxyBox, &QCheckBox::toggled, this, [this] { cxCheckBox32PropertiesChange(); });
    // clicked comes from the user alone; when options are shown by code, showSettings calls this
    // handler itself. Marking the change is done by the toggled handler connected above.
    connect(m_ui->addBackgroundBox, &QCheckBox::clicked, this, [this] { cxCheckBox15Click(); });
    // Ticking the box with no file named opens the file dialog straight away. The visibility test
    // keeps that from happening in a hidden dialog.
    connect(m_ui->noteBackgroundPictureBox, &QCheckBox::clicked, this, [this] {
        if (isVisible() && m_ui->noteBackgroundPictureBox->isChecked() &&
            m_ui->noteBackgroundPictureEdit->text().isEmpty())
            cxButtonEdit7PropertiesButtonClick();
    });
    // Tests visibility and not FUpdating, so even a path shown by code in a visible dialog ticks
    // the box. showSettings puts the box right again, as its row follows the path's row.
    connect(m_ui->noteBackgroundPictureEdit, &TButtonEdit::textChanged, this, [this] {
        if (!isVisible())
            return;
        if (!m_ui->noteBackgroundPictureBox->isChecked())
            m_ui->noteBackgroundPictureBox->setChecked(true);
        cxCheckBox1PropertiesChange();
    });

    connect(m_ui->picturePathEdit, &TButtonEdit::buttonClicked, this,
            [this] { cxButtonEdit1PropertiesButtonClick(m_ui->picturePathEdit); });
    connect(m_ui->cellImageEdit, &TButtonEdit::buttonClicked, this,
            [this] { cxButtonEdit1PropertiesButtonClick(m_ui->cellImageEdit); });
    connect(m_ui->picturesFolderEdit, &TButtonEdit::buttonClicked, this,
            [this] { cxButtonEdit2PropertiesButtonClick(); });
    connect(m_ui->noteBackgroundPictureEdit, &TButtonEdit::buttonClicked, this,
            [this] { cxButtonEdit7PropertiesButtonClick(); });
    for (TButtonEdit* e : {m_ui->defaultFontEdit, m_ui->calendarFontEdit, m_ui->recordsListFontEdit})
        connect(e, &TButtonEdit::buttonClicked, this, [this, e] { cxButtonEdit6PropertiesButtonClick(e); });

    for (TColorComboBox* c :
         {m_ui->cellColorCombo, m_ui->shadowColorCombo, m_ui->captionColorCombo, m_ui->holidayColorCombo,
          m_ui->recordColorCombo, m_ui->desktopColorCombo, m_ui->noteBackgroundColorCombo})
        connect(c, &TColorComboBox::popupRequested, this, [this, c] { cxColorComboBox6PropertiesInitPopup(c); });
    connect(m_noColorAction, &QAction::triggered, this, [this] { colorChosen(clNone, false); });
    connect(m_moreColorsAction, &QAction::triggered, this, [this] {
        // Without a box that asked for the pop-up there is nothing to give the colour to.
        if (!m_activeColorCombo)
            return;
        bool ok = false;
        const QColor chosen = qv::getColor(qv::toQColor(m_activeColorCombo->colorValue()), this, {}, &ok);
        if (ok)
            colorChosen(qv::fromQColor(chosen), true);
    });

    // The filter turns key presses into the hotkey's text before the edit could type them.
    m_ui->hotkeyEdit->installEventFilter(this);

    connect(m_ui->pageTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        const QTreeWidgetItem* parent = item->parent();
        // The root gives 0 and its children count from 1. The root and the first child both lead
        // to page 0, the third child (3) to page 2.
        const int absolute = parent ? parent->indexOfChild(item) + 1 : 0;
        m_ui->pageStack->setCurrentIndex(absolute <= 1 ? 0 : absolute - 1);
    });
    for (TOptionsPaintBox* box : {m_ui->TabCalendarPBCalendar, m_ui->TabCalendarPBGrid}) {
        connect(box, &TOptionsPaintBox::clicked, this, [this, box] { selectCalendarSwitch(box); });
        connect(box, &TOptionsPaintBox::mouseEntered, this, [box] {
            // Just a normal tab turns hot, and just a hot one turns back, so passing over the
            // selected tab (1) does not lose the selection.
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
    connect(m_ui->optionsTabs, &QTabWidget::currentChanged, this, [this](int index) {
        // The signal gives just the new tab, so the old one is kept in a property; before the
        // first change it is unset and reads as 0.
        const int previous = m_ui->optionsTabs->property("previousIndex").toInt();
        m_ui->optionsTabs->setProperty("previousIndex", index);
        m_ui->CalendarAreaPB->setVisible(index == 1);
        // Moving between tabs 2 and 3 keeps the picture already drawn; other moves redraw it
        // unless the dialog is switching pages itself.
        const bool keep = (previous == 2 && index == 3) || (previous == 3 && index == 2);
        if (!keep && !FUpdating)
            drawPreview();
    });

    // What the desktop does by itself reaches the dialog here.
    qv::app::OptionsView& view = qv::app::optionsView();
    connect(&view, &qv::app::OptionsView::valueShown, this,
            [this](qv::settings::Key key, const QVariant& value) { showDesktopValue(key, value); });
    connect(&view, &qv::app::OptionsView::monitorCountShown, this, [this](int count) { SetDialogMonitorCount(count); });
    connect(&view, &qv::app::OptionsView::previewLayoutAsked, this, [this] { layOutPreview(false); });
    connect(&view, &qv::app::OptionsView::previewAsked, this, [this] { drawPreview(); });
    connect(&view, &qv::app::OptionsView::desktopChangeBegins, this, [this] {
        // Kept as a stack because one desktop change may begin inside another; each end then
        // restores the state of its own beginning.
        m_desktopChanges.emplace_back(FUpdating, m_ui->applyButton->isEnabled());
        FUpdating = true;
    });
    connect(&view, &qv::app::OptionsView::desktopChangeEnds, this, [this] {
        // An end without a beginning has no state to restore and is ignored.
        if (m_desktopChanges.empty())
            return;
        const auto [updating, applyEnabled] = m_desktopChanges.back();
        m_desktopChanges.pop_back();
        // Takes back an Apply that the desktop's change enabled. If it was enabled before, the
        // user's unsaved changes still need it, so it is left alone.
        if (!applyEnabled)
            m_ui->applyButton->setEnabled(false);
        FUpdating = updating;
    });
}

// Prepares the dialog in an order its steps rely on: the shown week before the day captions, the
// skin list before the stored skin index, the stored options before the hotkey and the preview
// layout. Nothing here counts as a user's change.
void TOptionsFrm::FormCreate() {
    // Built after the start read the options, it shows them; built alone, it reads them as the
    // start does.
    const bool loaded = std::exchange(g_programOptionsLoaded, false);
    FRestartChanger = false;

    // Messages for the whole program come through this hook, so AppMessage works while the dialog
    // is hidden too.
    new qv::ApplicationHook([this](qv::Message& msg, bool& handled) { AppMessage(msg, handled); }, this);
    qv::app::registerForm(this, qv::app::FormRank::OptionsFrm, [this] { ApplyLanguage(); });
    RegisterColorSchemeWindow(QStringLiteral("OptionsFrm"), this, [this] { ApplyColorScheme(); });
    nameControls();

    // Held to the end of the method, because nearly every step from here on changes controls that
    // already have handlers.
    UpdatingGuard updating(this);

    if (!loaded)
        beginProgramOptions();
    InitWeekDayCaptions();

    m_ui->pageStack->setCurrentIndex(0);
    m_ui->calendarSwitchStack->setCurrentIndex(0);

    const QList<qv::app::MonitorInfo> monitors = qv::app::currentMonitors();
    // A choice between the two makes sense with exactly two monitors; with one or three both
    // buttons are disabled, though their value is still taken.
    m_ui->primaryMonitorRadio->setEnabled(monitors.size() == 2);
    m_ui->secondaryMonitorRadio->setEnabled(monitors.size() == 2);

    // Filled before the options are shown, since an index cannot be chosen in an empty combo box.
    FillCellSkinList();

    if (!loaded)
        readStoredOptions();
    // The list may have been made before this dialog could hear of it.
    showSettings(true);

    if (DesktopServices* desktop = qv::app::desktop()) {
        const QString hotkey = qv::settings::instance().textValue(qv::settings::Key::Hotkey);
        if (isRegistrableHotkey(hotkey))
            desktop->RegisterGlobalHotkey(hotkey);
        // On a first run the calendar area goes to its default place; otherwise the place just
        // shown in the box is the start.
        layOutPreview(IsFirstRun());
    }
    changerEnabling();
    InstallCalendarAreaEditor(this);
    // Made after the start opened the language file: its texts come now, not at the next change.
    if (LanguageFile())
        ApplyLanguage();

    m_ui->applyButton->setEnabled(false);
}

// The picture changer works with a folder alone, so its controls follow that button and its tick
// is removed without it. Unticking emits toggled, so callers hold an UpdatingGuard; without one
// the handler would restart the changer and enable Apply.
void TOptionsFrm::changerEnabling() {
    const bool folder = m_ui->picturesFolderRadio->isChecked();
    m_ui->changePictureBox->setEnabled(folder);
    m_ui->changeIntervalSpin->setEnabled(m_ui->changePictureBox->isEnabled());
    m_ui->changeIntervalUnitCombo->setEnabled(m_ui->changePictureBox->isEnabled());
    if (!folder)
        m_ui->changePictureBox->setChecked(false);
}

void TOptionsFrm::FormDestroy() {
    DesktopServices* desktop = qv::app::desktop();
    // A hotkey atom other than 0 means that a hotkey is registered now.
    if (GlobalHotkeyAtom() != 0 && desktop)
        desktop->UnregisterGlobalHotkey();
    // Leaves the desktop just when the run's wallpaper state says the calendar is shown there.
    if (qv::app::wallpaperState().calendarShown && desktop)
        LeaveDesktop();
    // Stops the thumbnails before the controls that show them go away.
    folderPictures().stopThumbnails();
    SetShownWeek(std::nullopt); // the run is over
}

void TOptionsFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window system sends such events too, for instance when a minimized window comes back.
    // Running FormShow then would write the stored options over changes not applied yet.
    if (!event->spontaneous())
        FormShow();
}

// Brings the dialog to a known state each time it is shown: options in the controls, preview
// drawn, first page chosen, Apply disabled. m_modal is made once per showing and released by
// FormClose.
void TOptionsFrm::FormShow() {
    if (!m_modal)
        m_modal.emplace();
    showSettings(false);
    drawPreview();
    ApplyColorScheme();
    UpdatingGuard updating(this);
    m_ui->pageTree->expandAll();
    if (QTreeWidgetItem* root = m_ui->pageTree->topLevelItem(0)) {
        m_ui->pageTree->setCurrentItem(root->child(0));
        m_ui->pageTree->scrollToItem(root);
    }
    m_ui->pageStack->setCurrentIndex(0);
    // This box has no row in the control table: its state is asked from the desktop here and given
    // back to it by cxButton1Click.
    m_ui->runAtLoginBox->setChecked(qv::app::desktop() && qv::app::desktop()->IsRunAtStartup());
    m_ui->applyButton->setEnabled(false);
}

// OK, Cancel and the close button all end here, so FormClose runs once for each way out. It runs
// before the base class hides the dialog.
void TOptionsFrm::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TOptionsFrm::setVisible(bool visible) {
    QDialog::setVisible(visible);
    // Reports what the widget really is after the call, not what was asked for.
    qv::app::optionsView().setOpen(isVisible());
}

void TOptionsFrm::closeEvent(QCloseEvent* event) {
    // The close button: the same as Cancel, which may have to tell of settings it could not read.
    const qv::CloseQuestionScope asking(this);
    QDialog::closeEvent(event);
}

// Drops unapplied changes. OK disables Apply before it closes, so an enabled button here means
// that the user left without saving; the stored options are then loaded and shown again, and a
// waiting restart of the changer is forgotten.
void TOptionsFrm::FormClose() {
    m_modal.reset();
    if (m_ui->applyButton->isEnabled()) {
        UpdatingGuard updating(this);
        try {
            LoadAllOptions();
        } catch (const qv::RegistryError& e) {
            qv::messageBox(QString::fromLocal8Bit(e.what()), MB_OK | MB_ICONWARNING);
        }
        // Runs after a failed load too, so the controls agree with what the model holds.
        showSettings(false);
        FRestartChanger = false;
    }
    m_ui->applyButton->setEnabled(false);
}

void TOptionsFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(HelpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

int TOptionsFrm::HelpContext() const {
    const int outer = m_ui->optionsTabs->currentIndex();
    // On the first tab the topic follows the page, so page 2 gives 6; the other tabs have one
    // topic each, so tab 1 gives 8.
    return outer == 0 ? 4 + m_ui->pageStack->currentIndex() : 7 + outer;
}

bool TOptionsFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->hotkeyEdit) {
        // The result decides whether the edit sees the key: true swallows it, false lets keys such
        // as Tab and Escape go on to the dialog.
        if (event->type() == QEvent::KeyPress)
            return cxTextEdit1KeyDown(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::KeyRelease) {
            cxTextEdit1KeyUp();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Builds the hotkey from one key, whatever modifiers are held: K gives "Ctrl+Alt+K", F5 gives
// "F5", Backspace and Delete empty it. Another key, Ctrl itself included, leaves the bare
// "Ctrl+Alt+", which waits for a letter or digit.
bool TOptionsFrm::cxTextEdit1KeyDown(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        m_ui->hotkeyEdit->clear();
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        m_ui->hotkeyEdit->setText(QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1));
    } else if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Return ||
               key == Qt::Key_Enter) {
        return false; // leave the dialog's own keys alone
    } else {
        QString text = QStringLiteral("Ctrl+Alt+");
        // Qt's codes for these keys equal the characters 0 to 9 and A to Z, so the code can be
        // appended as text.
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
            text.append(QChar(key));
        m_ui->hotkeyEdit->setText(text);
    }
    return true;
}

// A key released with no letter or digit chosen clears the unfinished text, so it does not stay in
// the edit.
void TOptionsFrm::cxTextEdit1KeyUp() {
    if (m_ui->hotkeyEdit->text() == QStringLiteral("Ctrl+Alt+"))
        m_ui->hotkeyEdit->clear();
}

// Switches the tab without drawing a preview, as the guard holds that back; drawing is left to the
// caller. The calendar area is set by hand because the tab widget sends nothing when the page is
// already the current one.
void TOptionsFrm::SetCurrentPage(int page) {
    UpdatingGuard updating(this);
    m_ui->optionsTabs->setCurrentIndex(page);
    m_ui->CalendarAreaPB->setVisible(page == 1);
}

void TOptionsFrm::SetApplyEnabled(bool enabled) {
    m_ui->applyButton->setEnabled(enabled);
}

void TOptionsFrm::showFolderPictures() {
    // Clearing the combo box and adding its first item both change its index; without the guard
    // that would be passed on as a new choice in the list.
    UpdatingGuard updating(this);
    const FolderPictureList& pictures = folderPictures();
    QComboBox* combo = m_ui->currentPictureCombo;
    combo->setIconSize(QSize(FolderThumbnailSize, FolderThumbnailSize));
    combo->clear();
    // Stands in until thumbnailReady brings the real picture for that index.
    const QIcon placeholder(QPixmap::fromImage(DefaultFolderPicture(0)));
    const QIcon bad(QPixmap::fromImage(DefaultFolderPicture(1)));
    for (int i = 0; i < pictures.count(); ++i)
        combo->addItem(pictures.isBad(i) ? bad : placeholder, pictures.name(i));
    // Comes after the filling, because adding to an empty combo box selects its first item.
    combo->setCurrentIndex(pictures.current());
}

QLabel* TOptionsFrm::previewImage() const {
    return m_ui->PreviewImage;
}

TOptionsPaintBox* TOptionsFrm::calendarArea() const {
    return m_ui->CalendarAreaPB;
}

// Needs the shown week to be set, since weekDayBox finds the box through it. The caption goes to
// the box that stands for that day, so captions and stored days agree in both week orders.
void TOptionsFrm::InitWeekDayCaptions() {
    const QLocale locale;
    for (int d = 0; d < 7; ++d) {
        // QLocale counts Monday 1 .. Sunday 7.
        const QString name = locale.dayName(d == 0 ? 7 : d, QLocale::LongFormat).left(50);
        weekDayBox(d)->setText(name);
    }
    m_ui->hotkeyEdit->clear();
    m_ui->noteBackgroundPictureEdit->setText({});
    m_ui->noteBackgroundColorCombo->setColorValue(clNone);
    m_ui->noteBackgroundColorCombo->setColorStyle(false);
}

// The program's skin is item 0 and the installed ones follow, so a stored index of 2 means the
// second installed skin.
void TOptionsFrm::FillCellSkinList() {
    m_ui->cellSkinCombo->clear();
    m_ui->cellSkinCombo->addItem(QStringLiteral("Use program skin"));
    m_ui->cellSkinCombo->addItems(InstalledCellSkins());
    m_ui->cellSkinCombo->setCurrentIndex(0);
}

// A scheme colour that is not valid leaves the matching palette as it was. The page tree is the
// exception: it then takes the application's base colour, as it also does with the native style.
void TOptionsFrm::ApplyColorScheme() {
    const QColor content = paletteColor(colorPalette().ContentColor);
    const QColor shadow = paletteColor(colorPalette().ShadowColor);
    if (content.isValid()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, content);
        setPalette(pal);
    }
    if (shadow.isValid()) {
        QPalette pal = m_ui->previewFrame->palette();
        pal.setColor(QPalette::Window, shadow);
        m_ui->previewFrame->setPalette(pal);
        m_ui->previewFrame->setAutoFillBackground(true);
    }
    QPalette tree = m_ui->pageTree->palette();
    tree.setColor(QPalette::Base, lookAndFeelController().NativeStyle || !content.isValid()
                                      ? QGuiApplication::palette().color(QPalette::Base)
                                      : content);
    m_ui->pageTree->setPalette(tree);
}

void TOptionsFrm::markChanged() {
    m_ui->applyButton->setEnabled(true);
}

void TOptionsFrm::cxCheckBox1PropertiesChange() {
    if (FUpdating)
        return;
    markChanged();
}

// Draws from what the controls show and not from the stored options, so choices can be seen before
// they are applied. It changes no option and does not touch Apply.
void TOptionsFrm::drawPreview() {
    DesktopServices* desktop = qv::app::desktop();
    if (!desktop)
        return;
    const QWidget* box = m_ui->CalendarAreaPB;
    // A box not on view leaves the calendar where the values put it.
    const QRect area = box->isVisible() && box->width() > 0 && box->height() > 0 ? box->geometry() : QRect();
    const int page = m_ui->optionsTabs->currentIndex();
    const TAppliedSettings values = shownSettings();
    const OptionsPreview preview = desktop->DrawOptionsPreview(
        values, m_ui->noBackgroundRadio->isChecked() ? QString() : BackgroundPictureFile(values), page,
        m_ui->PreviewImage->size(), area);
    // When nothing was drawn the picture shown before stays.
    if (!preview.drawn)
        return;
    // The tint is kept from the calendar page alone; previews of other pages leave it unchanged.
    if (page == 1)
        FPreviewTint = preview.tint;
    m_ui->PreviewImage->setPixmap(QPixmap::fromImage(preview.picture));
}

// Fits the frame, the inner panel and the preview to the layout the desktop gives for the chosen
// monitor, and moves the calendar area when the layout asks for it.
void TOptionsFrm::layOutPreview(bool atDefaultPlace) {
    DesktopServices* desktop = qv::app::desktop();
    if (!desktop)
        return;
    QLabel* preview = m_ui->PreviewImage;
    QWidget* box = m_ui->CalendarAreaPB;
    const PreviewLayout layout = desktop->LayoutPreviewArea(preview->height(), box->geometry(), atDefaultPlace,
                                                            shownSettings().FShowOnPrimaryMonitor);
    if (layout.preview.isEmpty())
        return;
    const int pw = layout.preview.width(), ph = layout.preview.height();
    QWidget* frame = m_ui->previewFrame;
    QWidget* inner = m_ui->previewPanel;
    // The frame is the border around the inner panel: the same on every side, so the preview fills it.
    const int border = inner->x();
    // With a border of 3, a 400 by 240 preview needs a frame of 406 by 246; in a host 560 wide it
    // is then moved to x = (560 - 406) / 2 = 77.
    frame->setFixedSize(pw + 2 * border, ph + 2 * border);
    if (QWidget* host = frame->parentWidget())
        frame->move((host->width() - frame->width()) / 2, frame->y());
    inner->setGeometry(border, border, pw, ph);
    preview->setGeometry(0, 0, pw, ph);
    qv::app::optionsView().setPreviewSize(preview->size());
    // Set before the geometry below, so the area can never be larger than the preview.
    box->setMaximumSize(pw, ph);
    if (layout.moved) {
        box->setGeometry(layout.calendarArea);
        // Takes the four calendar values alone, so the new place is saved without also taking
        // other changes that are not applied yet.
        takeCalendarBounds();
        SaveCalendarBounds();
    }
}

// The value comes from the desktop, which changed it itself, so it is shown under the guard and
// enables nothing. A key without a control has no effect here.
void TOptionsFrm::showDesktopValue(qv::settings::Key key, const QVariant& value) {
    UpdatingGuard updating(this);
    showControlValue(key, OptionValueFromVariant(key, value));
}

// The common answer to a change that shows in the preview: draw, set the changer's controls,
// enable Apply. Callers that change several controls hold a guard meanwhile and call this once at
// the end.
void TOptionsFrm::cxRadioButton1Click() {
    if (FUpdating)
        return;
    drawPreview();
    {
        // changerEnabling may untick the changer's box, and that must not count as the user's own
        // click.
        UpdatingGuard updating(this);
        changerEnabling();
    }
    markChanged();
}

void TOptionsFrm::cxComboBox2PropertiesChange() {
    // The lowest and highest interval for each unit index. Going from index 1 with an interval of
    // 1 to index 0 raises it to 5.
    static const int ranges[4][2] = {{5, 59}, {1, 59}, {1, 23}, {1, 100}};
    const int unit = m_ui->changeIntervalUnitCombo->currentIndex();
    if (!FUpdating) {
        if (!m_ui->changePictureBox->isChecked())
            m_ui->changePictureBox->setChecked(true);
        qv::settings::instance().setValue(qv::settings::Key::ChangerTime, kChangerTimeUnset);
        FRestartChanger = true;
        markChanged();
    }
    // Done even while updating, because showSettings relies on it before it shows the interval.
    // The guard covers the value change that a narrower range can cause.
    if (unit >= 0 && unit < 4) {
        UpdatingGuard updating(this);
        m_ui->changeIntervalSpin->setRange(ranges[unit][0], ranges[unit][1]);
    }
}

// Sets what depends on the kind of cells. A skin disables the border and shadow controls and
// unticks the shadows; for a picture or a colour they are enabled, and setShadows decides whether
// the shadows are ticked too or stay as they are.
void TOptionsFrm::cxRadioButton7Click(bool setShadows) {
    const bool skin = m_ui->cellSkinRadio->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->cellBordersSpin, m_ui->borderTransparencySpin,
                                                      m_ui->cellBordersLabel, m_ui->borderTransparencyLabel})
        w->setEnabled(!skin);
    {
        UpdatingGuard updating(this);
        if (skin || setShadows)
            m_ui->drawShadowsBox->setChecked(!skin);
        m_ui->drawShadowsBox->setEnabled(!skin);
        // Called by hand, because the tick may not have changed, and under the guard it just sets
        // the enabled states.
        cxCheckBox16PropertiesChange();
    }
    // Looks at the caller's own FUpdating, since the guard above has ended with its block.
    if (!FUpdating)
        cxRadioButton1Click();
}

// Serves both the user's click and the code's refresh: the enabled states are always set, while
// the preview and Apply follow just for the user.
void TOptionsFrm::cxCheckBox16PropertiesChange() {
    const bool on = m_ui->drawShadowsBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->shadowHorizontalLabel, m_ui->shadowVerticalLabel,
                                                      m_ui->shadowColorLabel, m_ui->shadowTransparencyLabel,
                                                      m_ui->shadowHorizontalSpin, m_ui->shadowVerticalSpin,
                                                      m_ui->shadowTransparencySpin, m_ui->shadowColorCombo})
        w->setEnabled(on);
    if (!FUpdating)
        cxRadioButton1Click();
}

// Just sets enabled states; the ticks and the path below stay, so they are back in use when the
// background is turned on again.
void TOptionsFrm::cxCheckBox15Click() {
    const bool on = m_ui->addBackgroundBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->noteBackgroundColorBox, m_ui->noteBackgroundPictureBox,
                                                      m_ui->notePicturePositionCombo, m_ui->noteBackgroundColorCombo,
                                                      m_ui->noteBackgroundPictureEdit, m_ui->notePicturePositionLabel})
        w->setEnabled(on);
}

void TOptionsFrm::cxCheckBox32PropertiesChange() {
    const bool on = m_ui->useProxyBox->isChecked();
    m_ui->proxyAddressEdit->setEnabled(on);
    m_ui->proxyPortSpin->setEnabled(on);
    if (!FUpdating)
        markChanged();
}

void TOptionsFrm::selectCalendarSwitch(TOptionsPaintBox* box) {
    if (box->tag() == 1)
        return;
    TOptionsPaintBox* other =
        box == m_ui->TabCalendarPBCalendar ? m_ui->TabCalendarPBGrid : m_ui->TabCalendarPBCalendar;
    box->setTag(1);
    // The other tab gives up the selection, but a hot tag of 2 is left for its own mouseLeft
    // handler to clear.
    if (other->tag() == 1)
        other->setTag(0);
    m_ui->calendarSwitchStack->setCurrentIndex(box == m_ui->TabCalendarPBCalendar ? 0 : 1);
    box->update();
    other->update();
}

// Checks the files named by the chosen options before anything is applied. A choice with no file
// named falls back to the plain one by ticking another button; a file that is missing is reported,
// its tab is opened and false stops the Apply.
bool TOptionsFrm::ValidateOptions() {
    // A folder under that name counts as missing too, because isFile is true for files alone.
    const auto missing = [](const QString& path) { return path.isEmpty() || !QFileInfo(path).isFile(); };
    const QString notFound = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message2"),
                                             QStringLiteral("File not found."));
    if (m_ui->pictureRadio->isChecked() || m_ui->picturesFolderRadio->isChecked()) {
        const QString picture = GetBackgroundPictureFile(true);
        if (picture.isEmpty()) {
            // No picture named at all: the desktop shows the colour alone, which is None. There is
            // no file to call missing.
            m_ui->noBackgroundRadio->setChecked(true);
        } else if (missing(picture)) {
            qv::messageBox(notFound + QStringLiteral(" (") + picture + QStringLiteral(")"), MB_OK | MB_ICONWARNING);
            m_ui->optionsTabs->setCurrentWidget(m_ui->desktopTab);
            return false;
        }
    }
    if (m_ui->cellImageRadio->isChecked() && m_ui->cellImageEdit->text().isEmpty()) {
        // Likewise the cells without a picture are drawn in their colour.
        m_ui->cellColorRadio->setChecked(true);
    } else if (m_ui->cellImageRadio->isChecked() && missing(m_ui->cellImageEdit->text())) {
        qv::messageBox(notFound + QStringLiteral(" (") + m_ui->cellImageEdit->text() + QStringLiteral(")"),
                       MB_OK | MB_ICONWARNING);
        m_ui->optionsTabs->setCurrentWidget(m_ui->calendarTab);
        return false;
    }
    // Just an empty path stops here; whether the file exists is not tested for the note
    // background.
    if (m_ui->addBackgroundBox->isChecked() && m_ui->noteBackgroundPictureBox->isChecked() &&
        m_ui->noteBackgroundPictureEdit->text().isEmpty()) {
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Options message4"),
                                       QStringLiteral("Please select a picture file for Background.")),
                       MB_OK | MB_ICONWARNING);
        m_ui->optionsTabs->setCurrentWidget(m_ui->generalTab);
        // The third child of the root, which the page tree's handler turns into page 2, where the
        // empty path can be filled in.
        if (QTreeWidgetItem* root = m_ui->pageTree->topLevelItem(0))
            m_ui->pageTree->setCurrentItem(root->child(2));
        return false;
    }
    return true;
}

// Passes on what the boxes show, before they are taken as options. The two flags choose which of
// the grids gets the columns.
void TOptionsFrm::ApplyGridColumns(bool mainGrid, bool dayList) {
    EntryViewServices* views = qv::app::entryViews();
    if (!views)
        return;
    EntryViewServices::Columns columns;
    columns.title = m_ui->titleFieldBox->isChecked();
    columns.start = m_ui->startFieldBox->isChecked();
    columns.end = m_ui->endFieldBox->isChecked();
    columns.completion = m_ui->completionFieldBox->isChecked();
    views->ShowGridColumns(mainGrid, dayList, columns);
}

// The work behind OK and Apply. Checks come first, then the hotkey, the startup entry and the
// grids, then taking and saving the options, and last the parts that depend on a good save. A
// failure on the way leaves the dialog open with Apply enabled.
void TOptionsFrm::cxButton1Click(QObject* Sender) {
    const bool isApply = Sender == m_ui->applyButton;
    // Moves the focus out of an edit that is still being typed in, so its editingFinished arrives
    // and enables Apply before the button is tested below.
    m_ui->okButton->setFocus();
    // Nothing has changed, so nothing is written; OK still has to close the dialog.
    if (!m_ui->applyButton->isEnabled()) {
        if (!isApply)
            done(QDialog::Accepted);
        return;
    }
    if (!ValidateOptions())
        return;
    // A proxy with neither an address nor a port cannot be used, so the box is unticked before the
    // options are taken. Either one alone is enough to keep it.
    if (m_ui->useProxyBox->isChecked() && m_ui->proxyAddressEdit->text().trimmed().isEmpty() &&
        m_ui->proxyPortSpin->value() == 0) {
        UpdatingGuard updating(this);
        m_ui->useProxyBox->setChecked(false);
        cxCheckBox32PropertiesChange();
    }
    DesktopServices* desktop = qv::app::desktop();
    if (desktop) {
        // The old hotkey goes first, so an emptied or unfinished text leaves none registered.
        if (GlobalHotkeyAtom() != 0)
            desktop->UnregisterGlobalHotkey();
        if (isRegistrableHotkey(m_ui->hotkeyEdit->text()))
            desktop->RegisterGlobalHotkey(m_ui->hotkeyEdit->text());
        desktop->SetRunAtStartup(m_ui->runAtLoginBox->isChecked());
    }
    ApplyGridColumns(true, true);
    // The grids read the applied fonts.
    takeSettings();
    ApplyGridFonts(true, true);
    // Comes after takeSettings, so the options already hold the new interval.
    if (FRestartChanger && m_ui->changePictureBox->isChecked() && desktop)
        desktop->ScheduleNextWallpaperChange();
    FRestartChanger = false;
    try {
        // Written here, so that a file that cannot be written is told and the dialog stays open.
        qv::RegistryBatch batch;
        SaveAllOptions();
        batch.commit();
    } catch (const qv::RegistryError& e) {
        qv::messageBox(QString::fromLocal8Bit(e.what()), MB_OK | MB_ICONWARNING);
        // Apply stays enabled and the dialog open, so the user can try again. The options in use
        // already have the new values; the wallpaper and window settings below are not reached.
        return;
    }
    if (desktop)
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
    if (MainWindowServices* main = qv::app::mainWindow()) {
        main->SaveWindowSettings();
        // Starts the update timer just when the check has not been made today, so applying twice
        // in a day does not ask for it again.
        if (m_ui->autoCheckUpdatesBox->isChecked() &&
            qv::settings::instance().intValue(qv::settings::Key::UpdateChecked) != todaySerial())
            main->EnableUpdateTimer();
    }
    SaveToolbarLayout();
    if (EditorServices* editor = qv::app::editor())
        editor->SaveSearchSettings();
    if (PrintServices* print = qv::app::print())
        print->SavePrintSettings();
    // Has to come before done, because FormClose takes an enabled Apply for unsaved changes and
    // would load the options again.
    m_ui->applyButton->setEnabled(false);
    if (!isApply)
        done(QDialog::Accepted);
}

void TOptionsFrm::cxButton2Click() {
    done(QDialog::Rejected);
}

void TOptionsFrm::cxButton3Click() {
    cxButton1Click(m_ui->applyButton);
}

// Serves the desktop picture and the cell picture. Setting the path as the user's choice runs that
// edit's own handler, which ticks the matching button and redraws; a cancelled dialog gives an
// empty name and changes nothing.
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
    const QString chosen = qv::getExistingDirectory(this, {}, m_ui->picturesFolderEdit->text());
    if (chosen.isEmpty())
        return;
    // Runs the folder edit's handler, which lists the new folder and chooses the folder
    // background.
    m_ui->picturesFolderEdit->setValueByUser(chosen);
    m_ui->picturesFolderEdit->lineEdit()->setFocus();
    m_ui->picturesFolderEdit->lineEdit()->end(false);
}

void TOptionsFrm::cxButtonEdit7PropertiesButtonClick() {
    const QString current = m_ui->noteBackgroundPictureEdit->text();
    // Without a path the file dialog starts in the program's own Background folder.
    const QString start = current.isEmpty() ? qv::programPath(QStringLiteral("Background")) : current;
    const QString chosen = qv::getOpenFileName(this, {}, start, kPictureFilter);
    if (!chosen.isEmpty())
        m_ui->noteBackgroundPictureEdit->setValueByUser(chosen);
}

void TOptionsFrm::cxButtonEdit6PropertiesButtonClick(TButtonEdit* edit) {
    // A reference into the dialog's fonts, so the changes below are what the next preview and
    // takeSettings read.
    TFont& member = edit == m_ui->defaultFontEdit    ? m_fonts.TextEditor
                    : edit == m_ui->calendarFontEdit ? m_fonts.Calendar
                                                     : m_fonts.RecordsList;
    // Only the notes' default font offers effects and a colour; the others keep plain text.
    const bool effects = edit == m_ui->defaultFontEdit;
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
    // Colour and charset are put back after the font part is replaced, so the chosen QFont decides
    // family, size and style alone.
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
        // These fonts were chosen without the effects, so marks that came along with the font are
        // removed.
        member.setUnderline(false);
        member.setStrikeOut(false);
    }
    ShowFontInEdit(edit, member);
    cxCheckBox1PropertiesChange();
}

// The menu is shared by the seven boxes, so the one that asked is noted here for colorChosen. None
// is offered and ticked for the note background alone.
void TOptionsFrm::cxColorComboBox6PropertiesInitPopup(TColorComboBox* combo) {
    m_activeColorCombo = combo;
    const bool noteBackground = combo == m_ui->noteBackgroundColorCombo;
    m_noColorAction->setVisible(noteBackground);
    m_noColorAction->setChecked(noteBackground && combo->colorValue() == clNone);
    combo->setFocus();
    m_colorMenu->popup(combo->mapToGlobal(QPoint(0, combo->height())));
}

// Gives the colour to the box that opened the menu and then does what a change of that box needs.
// setColorValue sends no signal, so the follow-up has to be made here.
void TOptionsFrm::colorChosen(TColor color, bool colorStyle) {
    TColorComboBox* combo = m_activeColorCombo;
    if (!combo)
        return;
    combo->setColorValue(color);
    combo->setColorStyle(colorStyle && color != clNone);
    if (combo == m_ui->noteBackgroundColorCombo) {
        // An unticked box is ticked, and its toggled handler enables Apply; a ticked one would
        // stay silent, so Apply is enabled directly.
        if (m_ui->noteBackgroundColorBox->isChecked())
            cxCheckBox1PropertiesChange();
        else
            m_ui->noteBackgroundColorBox->setChecked(true);
    } else if (combo == m_ui->cellColorCombo) {
        {
            // As for the skin and the picture: the button and its dependants change under one
            // guard, then the preview is drawn once.
            UpdatingGuard updating(this);
            m_ui->cellColorRadio->setChecked(true);
            cxRadioButton7Click();
        }
        cxRadioButton1Click();
    } else if (combo == m_ui->shadowColorCombo) {
        // A shadow colour shows in the preview just while shadows are drawn.
        if (m_ui->drawShadowsBox->isChecked())
            cxRadioButton1Click();
        else
            cxCheckBox1PropertiesChange();
    } else {
        cxRadioButton1Click();
    }
}

// Answers messages sent to the whole program: the hotkey, requests from another instance, and
// edits from a grid. Handled is set for these alone, so other messages go on their usual way.
void TOptionsFrm::AppMessage(qv::Message& Msg, bool& Handled) {
    MainWindowServices* main = qv::app::mainWindow();
    const int hotkey = GlobalHotkeyAtom();
    // An atom of 0 means that no hotkey is registered, so it must not match a message whose wParam
    // is 0.
    if (hotkey != 0 && Msg.message == WM_HOTKEY && Msg.wParam == static_cast<quintptr>(hotkey)) {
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
        // The message hands over the object: it is freed on each way out from here, so the sender
        // must make it with new and not use it after sending. A message with another wParam has
        // returned above, before its lParam is touched.
        std::unique_ptr<TEditAppGridValues> values(reinterpret_cast<TEditAppGridValues*>(Msg.lParam));
        if (!values)
            return;
        if (EntryViewServices* grid = qv::app::entryViews()) {
            grid->hideGridInplaceEditor(values->HideEditAccept);
            // A changed row is posted and the waiting events are run before the store updates the
            // entry; a new row skips this step.
            if (!values->IsNewRow) {
                grid->postGridCurrentRow();
                QCoreApplication::processEvents();
            }
        }
        if (values->Apply && qv::app::store())
            qv::app::store()->UpdateEntry(*values);
    }
}

// Follows a change in the number of monitors. Without exactly two, the primary one is chosen and
// both buttons are disabled; the guard keeps this from enabling Apply or laying out the preview.
void TOptionsFrm::SetDialogMonitorCount(int count) {
    UpdatingGuard updating(this);
    if (count != 2)
        m_ui->primaryMonitorRadio->setChecked(true);
    m_ui->primaryMonitorRadio->setEnabled(count == 2);
    m_ui->secondaryMonitorRadio->setEnabled(count == 2);
}
