#pragma once

#include "app/OptionSettings.h"
#include "platform/core/Colors.h"
#include "platform/winmsg/Messages.h"

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>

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
class QThread;
class QTreeWidget;
class QWidget;
class TButtonEdit;
class TColorComboBox;
class TOptionsPaintBox;

// The Options dialog. It is never shown as a main window: it lives hidden for the whole run,
// holds the applied settings that drawing, printing and saving read, and owns the
// application-wide message hub.
class TOptionsFrm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsFrm(QWidget* parent = nullptr);
    ~TOptionsFrm() override;

    // The application message hook: sees every posted message before it is dispatched.
    void AppMessage(qv::Message& Msg, bool& Handled);
    // Every setting-change notification of the desktop comes here.
    void AppSettingChange(int Flag = 0, const QString& Section = QString());
    // The end of the desktop session.
    void WMQueryEndSession();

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
    // The Apply button is the dialog's only record of unsaved changes.
    bool optionsChanged() const;
    // The help context of the page on view.
    int HelpContext() const;
    // The week-day box of a day, 0 = Sunday .. 6 = Saturday, whatever the display order.
    QCheckBox* weekDayBox(int dayOfWeek) const;

    // Controls that other windows read directly.
    QTabWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheet1 = nullptr; // General
    QWidget* cxTabSheet2 = nullptr; // Desktop
    QWidget* cxTabSheet3 = nullptr; // Calendar
    QWidget* cxTabSheet4 = nullptr; // Fonts
    QLabel* PreviewImage = nullptr;
    QWidget* CalendarAreaPB = nullptr;
    QCheckBox* cxCheckBox2 = nullptr;       // Show splash screen at startup
    QCheckBox* cxCheckBox3 = nullptr;       // Open Quorvel at run
    QRadioButton* cxRadioButton4 = nullptr; // Show on primary monitor
    QRadioButton* cxRadioButton5 = nullptr; // Show on secondary monitor
    QPushButton* cxButton1 = nullptr;       // OK
    QPushButton* cxButton2 = nullptr;       // Cancel
    QPushButton* cxButton3 = nullptr;       // Apply

    // General tab: page tree and its four pages.
    QTreeWidget* cxTreeView1 = nullptr;
    QStackedWidget* cxPageControl2 = nullptr;
    TOptionsPaintBox* GeneralOptionsPB = nullptr;
    TOptionsPaintBox* CalendarOptionsPB = nullptr;
    TOptionsPaintBox* TextEditorOptionsPB = nullptr;
    TOptionsPaintBox* FontOptionsPB = nullptr;
    QCheckBox* cxCheckBox1 = nullptr;  // Run Quorvel at Windows startup
    QCheckBox* cxCheckBox4 = nullptr;  // Minimize to system tray on close
    QCheckBox* cxCheckBox6 = nullptr;  // Confirm before deleting an entry
    QCheckBox* cxCheckBox29 = nullptr; // Minimize to system tray
    QCheckBox* cxCheckBox31 = nullptr; // Automatically check for updates
    QCheckBox* cxCheckBox32 = nullptr; // Use proxy
    QLineEdit* cxTextEdit1 = nullptr;  // hotkey (read-only, written by the key handlers)
    QLineEdit* cxTextEdit2 = nullptr;  // proxy address
    QSpinBox* cxSpinEdit13 = nullptr;  // proxy port
    // Calendar page: the painted switches over the work week and the grid fields.
    TOptionsPaintBox* TabCalendarPBCalendar = nullptr;
    TOptionsPaintBox* TabCalendarPBGrid = nullptr;
    QStackedWidget* cxPageControl3 = nullptr;
    std::array<QCheckBox*, 7> WeekDayBoxes{}; // cxCheckBox19 .. cxCheckBox25, in screen order
    QCheckBox* cxCheckBox26 = nullptr;        // Title (always shown)
    QCheckBox* cxCheckBox27 = nullptr;        // Start
    QCheckBox* cxCheckBox28 = nullptr;        // End
    QCheckBox* cxCheckBox33 = nullptr;        // Completion
    QComboBox* cxComboBox5 = nullptr;         // Start format
    QComboBox* cxComboBox7 = nullptr;         // End format
    // Text Editor page: defaults of new notes.
    TButtonEdit* cxButtonEdit6 = nullptr; // Default Font
    QCheckBox* cxCheckBox15 = nullptr;    // Add Background
    QCheckBox* cxCheckBox17 = nullptr;    // Background Color:
    TColorComboBox* cxColorComboBox7 = nullptr;
    QCheckBox* cxCheckBox18 = nullptr; // Picture:
    TButtonEdit* cxButtonEdit7 = nullptr;
    QComboBox* cxComboBox8 = nullptr; // Default position
    QSpinBox* cxSpinEdit9 = nullptr;  // padding top
    QSpinBox* cxSpinEdit10 = nullptr; // bottom
    QSpinBox* cxSpinEdit11 = nullptr; // left
    QSpinBox* cxSpinEdit12 = nullptr; // right
    // Fonts page: the main window's fonts.
    TButtonEdit* cxButtonEdit8 = nullptr;  // Calendar
    TButtonEdit* cxButtonEdit11 = nullptr; // Records list
    // Desktop tab.
    QRadioButton* cxRadioButton1 = nullptr; // None
    QRadioButton* cxRadioButton2 = nullptr; // Picture
    QRadioButton* cxRadioButton3 = nullptr; // Pictures Folder
    TButtonEdit* cxButtonEdit1 = nullptr;   // picture file
    TButtonEdit* cxButtonEdit2 = nullptr;   // pictures folder
    QComboBox* cxPopupEdit1 = nullptr;      // Current Picture: its list is the folder's pictures
    TColorComboBox* cxColorComboBox6 = nullptr;
    QComboBox* cxComboBox3 = nullptr; // Picture Position
    QCheckBox* cxCheckBox5 = nullptr; // Change picture every:
    QSpinBox* cxSpinEdit1 = nullptr;
    QComboBox* cxComboBox2 = nullptr; // Seconds, Minutes, Hours, Days
    // Calendar tab.
    QRadioButton* cxRadioButton7 = nullptr; // Cell Skin
    QRadioButton* cxRadioButton8 = nullptr; // Cell Image
    QRadioButton* cxRadioButton9 = nullptr; // Cell Color
    QComboBox* cxComboBox9 = nullptr;       // cell skins
    TButtonEdit* cxButtonEdit3 = nullptr;   // cell picture
    TColorComboBox* cxColorComboBox1 = nullptr;
    QCheckBox* cxCheckBox30 = nullptr; // Show week numbers
    QSpinBox* cxSpinEdit2 = nullptr;   // Cell Spacing
    QSpinBox* cxSpinEdit3 = nullptr;   // Cell Borders
    QSpinBox* cxSpinEdit4 = nullptr;   // Cell Transparency
    QSpinBox* cxSpinEdit5 = nullptr;   // Border Transparency
    QCheckBox* cxCheckBox16 = nullptr; // Draw Shadows
    TColorComboBox* cxColorComboBox2 = nullptr;
    QSpinBox* cxSpinEdit6 = nullptr; // Horizontal Offset
    QSpinBox* cxSpinEdit7 = nullptr; // Vertical Offset
    QSpinBox* cxSpinEdit8 = nullptr; // Shadow Transparency
    // Fonts tab: the desktop calendar's caption and record fonts.
    QComboBox* cxFontNameComboBox1 = nullptr;
    QComboBox* cxComboBox4 = nullptr; // caption size
    TColorComboBox* cxColorComboBox3 = nullptr;
    TColorComboBox* cxColorComboBox4 = nullptr;
    QCheckBox* cxCheckBox7 = nullptr;  // Shadowed
    QCheckBox* cxCheckBox8 = nullptr;  // Bold
    QCheckBox* cxCheckBox9 = nullptr;  // Italic
    QCheckBox* cxCheckBox10 = nullptr; // Underline
    QComboBox* cxFontNameComboBox2 = nullptr;
    QComboBox* cxComboBox6 = nullptr; // record size
    TColorComboBox* cxColorComboBox5 = nullptr;
    QCheckBox* cxCheckBox11 = nullptr;
    QCheckBox* cxCheckBox12 = nullptr;
    QCheckBox* cxCheckBox13 = nullptr;
    QCheckBox* cxCheckBox14 = nullptr;
    // The colour pop-up: a colour grid, "None" (note background only) and "More Colors...".
    QMenu* dxBarPopupMenuHighlightColor = nullptr;
    QAction* dxBarButtonColorNone = nullptr;
    QAction* dxBarButtonFontMoreColors = nullptr;

    // Texts of the sample calendar that the preview draws in its font-sample mode.
    QString FSampleTitle = QStringLiteral("Sample Cells");
    QString FSampleCellText = QStringLiteral("Cell text");

    // Applied settings, copied from the controls whenever the options are saved or loaded.
    QString FWorkDays = QStringLiteral("0111110"); // Sunday first
    int FBackgroundMode = 0;                       // 0 none, 1 picture, 2 pictures folder
    QString FBackgroundPicturePath;
    QString FBackgroundFolderPath;
    QString FFolderPictureName;
    TColor FDesktopBackgroundColor = clBlack;
    int FBackgroundPicturePosition = 0; // 0 stretch, 1 centre, 2 fit, 3 fill, 4 tile
    bool FEnableRotation = false;
    int FRotationValue = 0;
    int FRotationValueType = 0; // 0 seconds, 1 minutes, 2 hours, 3 days
    double FChangerTime = -700000.0;
    bool FRestartChanger = false;
    bool FShowOnPrimaryMonitor = true;
    int FCalendarLeft = 0;
    int FCalendarTop = 0;
    int FCalendarWidth = 0;
    int FCalendarHeight = 0;
    int FCellMode = 0; // 0 skin, 1 image, 2 colour
    int FCellSkin = 0;
    QString FCellPicturePath;
    TColor FCellColor = clWhite;
    bool FWeekNumbersVisible = false;
    int FCellSpacing = 0;
    int FCellBorder = 0;
    int FCellTransparency = 0;
    int FCellBorderTransparency = 0;
    bool FDrawShadows = false;
    TColor FCellShadowColor = clBlack;
    int FShadowHorOffset = 0;
    int FShadowVertOffset = 0;
    int FShadowTransparency = 0;
    QString FCaptionFontName;
    int FCaptionFontSize = 10;
    TColor FCaptionColor = clBlack;
    TColor FCaptionHolidayColor = clBlack;
    bool FCaptionShadowed = false;
    bool FCaptionBold = false;
    bool FCaptionItalic = false;
    bool FCaptionUnderline = false;
    QString FRecordFontName;
    int FRecordFontSize = 10;
    TColor FRecordColor = clBlack;
    bool FRecordShadowed = false;
    bool FRecordBold = false;
    bool FRecordItalic = false;
    bool FRecordUnderline = false;
    QImage FPreviewTint;
    double FLastUpdateCheck = 0;
    int FNotRemindVersion = 0;

    // Shared state.
    int FDragStartX = 0;
    int FDragStartY = 0;
    QString FDragHandle;
    int FDragStartWidth = 0;
    int FDragStartHeight = 0;
    TColorComboBox* FActiveColorCombo = nullptr;
    int FFolderPictureCount = 0;
    int FFolderPictureIndex = -1;
    QThread* FFolderThread = nullptr;
    TFont FTextEditorFont;
    TFont FCalendarFont;
    TFont FRecordsListFont;
    int FHotkeyAtom = 0;
    bool FShowTips = false;
    bool FUpdating = false;
    bool FFirstRun = false;
    bool FSettingWallpaper = false;
    int FPrimaryWidth = 0;
    int FPrimaryHeight = 0;
    int FSecondaryWidth = 0;
    int FSecondaryHeight = 0;
    int FSecondaryLeft = 0;
    int FSecondaryTop = 0;
    QString FPrimaryMonitor;
    TColor FDesktopColor = clNone;
    QString FWallpaperFile;
    bool FWallpaperTiled = false;
    bool FWallpaperStretched = false;
    bool FWallpaperCentered = false;
    bool FWallpaperFitted = false;
    bool FWallpaperFilled = false;
    bool FIsWin9x = false;
    bool FIsWin7OrLater = true;
    bool FWeekStartsSunday = true;
    std::array<QString, 7> FDayNames;
    int FHitGridTop = 0;
    int FHitGridLeft = 0;
    int FHitCellHeight = 0;
    int FHitCellWidth = 0;
    int FHitCellSpacing = 0;
    QRect FYearBackRect;
    QRect FMonthBackRect;
    QRect FYearForwardRect;
    QRect FMonthForwardRect;

    // Whether a wallpaper with the calendar was put on the desktop this run; the exit puts the
    // plain background back only then.
    bool FDesktopCalendarShown = false;

    // Every way the dialog closes (OK, Cancel, the close button, Escape) passes here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void buildControls();
    void connectHandlers();
    void markChanged();
    void drawPreview();
    void cxButtonEdit1PropertiesButtonClick(TButtonEdit* edit);
    void cxButtonEdit2PropertiesButtonClick();
    void cxButtonEdit7PropertiesButtonClick();
    void cxButtonEdit6PropertiesButtonClick(TButtonEdit* edit);
    void cxColorComboBox6PropertiesInitPopup(TColorComboBox* combo);
    void colorChosen(TColor color, bool colorStyle);
    void cxComboBox2PropertiesChange();
    void cxRadioButton7Click();
    void cxCheckBox16PropertiesChange();
    void cxCheckBox15Click();
    void cxCheckBox32PropertiesChange();
    void changerEnabling();
    void selectCalendarSwitch(TOptionsPaintBox* box);
    bool cxTextEdit1KeyDown(QKeyEvent* event);
    void cxTextEdit1KeyUp();
};

// The text a font edit shows ("Tahoma, 8"), drawn in the font itself.
void ShowFontInEdit(TButtonEdit* Edit, const TFont& Font);

extern TOptionsFrm* OptionsFrm;
