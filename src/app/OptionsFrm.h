#pragma once

#include "app/OptionSettings.h"
#include "platform/core/Colors.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/ModalDialog.h"

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TButtonEdit;
class TColorComboBox;
class TOptionsPaintBox;

namespace qv::settings {
enum class Key;
}

namespace Ui {
class TOptionsFrm;
}

// The three fonts as the dialog edits them; OK makes them the applied ones.
struct TOptionFonts {
    TFont TextEditor = DefaultDialogFont();
    TFont Calendar = DefaultDialogFont();
    TFont RecordsList = DefaultDialogFont();
};

// The Options dialog. It is never shown as a main window: it lives hidden for the whole run, edits
// the option values of the settings model and owns the application-wide message hub. The model holds
// the values: the controls show them when the dialog is made and opened (and as the desktop changes
// them), and hand them back on OK or Apply; nothing outside the dialog reads a control.
class TOptionsFrm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsFrm(QWidget* parent = nullptr);
    ~TOptionsFrm() override;

    // The application message hook: sees every posted message before it is dispatched.
    void AppMessage(qv::Message& Msg, bool& Handled);

    // Texts of the open language file (also run when the language changes).
    void ApplyLanguage();
    void ApplyColorScheme();
    void FillCellSkinList();
    void InitWeekDayCaptions();
    // False when a chosen picture file is missing; the message has then been shown.
    bool ValidateOptions();
    void ApplyGridColumns(bool mainGrid, bool dayList);
    // OK (also run by Apply with the Apply button as sender), Cancel, Apply.
    void cxButton1Click(QObject* Sender);
    void cxButton2Click();
    void cxButton3Click();
    // The two shared change handlers: mark changed; preview and mark changed.
    void cxCheckBox1PropertiesChange();
    void cxRadioButton1Click();
    // The help context of the page on view.
    int HelpContext() const;
    // The week-day box of a day, 0 = Sunday .. 6 = Saturday, whatever the display order.
    QCheckBox* weekDayBox(int dayOfWeek) const;
    // The choices on view in the form of applied settings (what OK would apply); values without a
    // control are the applied ones.
    TAppliedSettings shownSettings() const;
    // The monitor choice for this many monitors: both offered with two, else the primary alone.
    void SetDialogMonitorCount(int count);
    // Shows a page of the dialog: 0 General, 1 Desktop, 2 Calendar, 3 Fonts. The calendar-area box
    // shows on the Desktop page alone. The preview is not drawn: showing the dialog draws it.
    void SetCurrentPage(int page);
    // Apply is enabled while the dialog holds changes not yet applied.
    void SetApplyEnabled(bool enabled);
    // The preview of the page on view, drawn by the desktop from the controls' values.
    void drawPreview();
    // The preview as wide as the calendar's screen, the calendar-area box inside it (at its default
    // place with atDefaultPlace); a box that moved is saved.
    void layOutPreview(bool atDefaultPlace);

    // Texts of the sample calendar that the preview draws in its font-sample mode.
    QString FSampleTitle = QStringLiteral("Sample Cells");
    QString FSampleCellText = QStringLiteral("Cell text");

    bool FRestartChanger = false; // the changer settings changed since the last save
    QImage FPreviewTint;

    // Shared state.
    int FDragStartX = 0;
    int FDragStartY = 0;
    QString FDragHandle;
    int FDragStartWidth = 0;
    int FDragStartHeight = 0;

    // Every way the dialog closes (OK, Cancel, the close button, Escape) passes here.
    void done(int result) override;
    // Whether it is on the screen is the program's to know (see optionsView()).
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The calendar-area editor works the box over the preview; nothing else reaches the controls.
    friend void InstallCalendarAreaEditor(TOptionsFrm* Form);

    // Sets FUpdating for a scope and puts back what it was on every way out.
    class UpdatingGuard;

    std::unique_ptr<Ui::TOptionsFrm> m_ui;
    TOptionFonts m_fonts;
    // The dialog fills its own controls: their handlers take no change for the user's.
    bool FUpdating = false;
    // The colour pop-up shared by the colour boxes: a colour grid, "None" (note background only)
    // and "More Colors...", and the box it was opened for.
    QMenu* m_colorMenu = nullptr;
    QAction* m_noColorAction = nullptr;
    QAction* m_moreColorsAction = nullptr;
    TColorComboBox* m_activeColorCombo = nullptr;
    // What FUpdating and Apply were as each change of the desktop began, innermost last.
    std::vector<std::pair<bool, bool>> m_desktopChanges;
    std::optional<qv::ModalDialogGuard> m_modal; // while the dialog is up

    QLabel* previewImage() const;
    TOptionsPaintBox* calendarArea() const;
    // A value the desktop changed itself, shown as code sets it.
    void showDesktopValue(qv::settings::Key key, const QVariant& value);
    // The value of an option as its control holds it; nullopt for a value without a control.
    std::optional<OptionValue> controlValue(qv::settings::Key key) const;
    // Puts a value into its control (the control's handlers decide how they react); false for a
    // value without a control.
    bool showControlValue(qv::settings::Key key, const OptionValue& value);
    // Every control shows the model's value, and the controls that depend on others follow. With
    // relist the pictures folder is listed again even where the list already holds it.
    void showSettings(bool relist);
    // Every control's value becomes the program's (OK and Apply).
    void takeSettings();
    // The calendar-area box becomes the program's calendar area.
    void takeCalendarBounds();
    // The note background colour box shows "no colour" in its clear style.
    void showNoteBackgroundColorStyle();

    void FormCreate();
    // Names the controls that no label of their own names.
    void nameControls();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void buildControls();
    void connectHandlers();
    void markChanged();
    // The folder picture list into "Current Picture:", placeholders where no thumbnail is drawn yet.
    void showFolderPictures();
    void cxButtonEdit1PropertiesButtonClick(TButtonEdit* edit);
    void cxButtonEdit2PropertiesButtonClick();
    void cxButtonEdit7PropertiesButtonClick();
    void cxButtonEdit6PropertiesButtonClick(TButtonEdit* edit);
    void cxColorComboBox6PropertiesInitPopup(TColorComboBox* combo);
    void colorChosen(TColor color, bool colorStyle);
    void cxComboBox2PropertiesChange();
    // setShadows false (at creation): Cell Image and Cell Color keep the stored Draw Shadows.
    void cxRadioButton7Click(bool setShadows = true);
    void cxCheckBox16PropertiesChange();
    void cxCheckBox15Click();
    void cxCheckBox32PropertiesChange();
    void changerEnabling();
    void selectCalendarSwitch(TOptionsPaintBox* box);
    bool cxTextEdit1KeyDown(QKeyEvent* event);
    void cxTextEdit1KeyUp();
};

class TOptionsFrm::UpdatingGuard {
public:
    explicit UpdatingGuard(TOptionsFrm* form) : m_form(form), m_was(form->FUpdating) { m_form->FUpdating = true; }
    ~UpdatingGuard() { m_form->FUpdating = m_was; }
    UpdatingGuard(const UpdatingGuard&) = delete;
    UpdatingGuard& operator=(const UpdatingGuard&) = delete;

private:
    TOptionsFrm* m_form;
    bool m_was;
};

// The text a font edit shows ("Tahoma, 8"), drawn in the font itself.
void ShowFontInEdit(TButtonEdit* Edit, const TFont& Font);

// The program's one Options dialog while it exists.
TOptionsFrm* optionsFrm();
// The dialog's choices on view (see TOptionsFrm::shownSettings), or the applied settings without a
// dialog.
TAppliedSettings DialogSettings();

// The start reads the options before the dialog exists (the first wallpaper needs them, not the
// dialog): the settings file, the shown month and week, and the preview the calendar's place is
// measured against. The dialog built afterwards shows what was read.
void LoadProgramOptions();
// The preview laid out for the screens as the dialog would lay it out, while there is no dialog.
void LayOutProgramPreview(bool atDefaultPlace);
