#pragma once

#include "platform/core/Colors.h"
#include "platform/winmsg/Messages.h"

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QThread;
class QWidget;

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

    // Controls that other windows read directly.
    QTabWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheet1 = nullptr; // General
    QWidget* cxTabSheet2 = nullptr; // Desktop
    QWidget* cxTabSheet3 = nullptr; // Calendar
    QWidget* cxTabSheet4 = nullptr; // Fonts
    QLabel* PreviewImage = nullptr;
    QWidget* CalendarAreaPB = nullptr;
    QCheckBox* cxCheckBox2 = nullptr; // Show splash screen at startup
    QCheckBox* cxCheckBox3 = nullptr; // Open Quorvel at run
    QRadioButton* cxRadioButton4 = nullptr; // Show on primary monitor
    QRadioButton* cxRadioButton5 = nullptr; // Show on secondary monitor
    QPushButton* cxButton1 = nullptr; // OK
    QPushButton* cxButton2 = nullptr; // Cancel
    QPushButton* cxButton3 = nullptr; // Apply

    // Applied settings, copied from the controls whenever the options are saved or loaded.
    QString FWorkDays = QStringLiteral("0111110"); // Sunday first
    int FBackgroundMode = 0;                        // 0 none, 1 picture, 2 pictures folder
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
    QWidget* FActiveColorCombo = nullptr;
    int FFolderPictureCount = 0;
    int FFolderPictureIndex = -1;
    QThread* FFolderThread = nullptr;
    QFont FTextEditorFont;
    QFont FCalendarFont;
    QFont FRecordsListFont;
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

private:
    void FormCreate();
    void FormDestroy();
    void buildControls();
};

extern TOptionsFrm* OptionsFrm;
