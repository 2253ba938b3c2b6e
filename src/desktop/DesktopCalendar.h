#pragma once

#include "app/DisplayState.h"
#include "app/Services.h"
#include "desktop/CalendarDrawing.h"
#include "desktop/WallpaperComposer.h"
#include "platform/desktop/Wallpaper.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class DesktopClicks;
namespace qv {
class DesktopChangeNotifier;
}

// The first monitor of the list whose primary flag equals primary.
std::optional<qv::app::MonitorInfo> FindMonitor(bool primary);
// The monitor that carries the calendar: the other one with exactly two monitors and the
// calendar not on the primary, else the primary.
std::optional<qv::app::MonitorInfo> CalendarMonitor(bool showOnPrimary);

// The calendar's settings from option values: the applied ones (AppliedSettings) or those the Options
// dialog shows (DialogSettings); the calendar area is measured against the Options preview.
CalendarSettings CalendarSettingsFromOptions(const TAppliedSettings& values);
// Puts the cell picture of image cells into settings. A missing file warns, gives colour cells and
// switches the setting to them; a file that does not load does the same with badAsMissing, else it
// reports the error and gives colour cells for this drawing.
void LoadCellPicture(CalendarSettings& settings, const QString& path, bool badAsMissing);

// The desktop calendar: composes the wallpaper, applies it, feeds the Options preview.
class TDesktopCalendar : public DesktopServices {
public:
    TDesktopCalendar();
    ~TDesktopCalendar() override;

    void InitDesktopCalendar() override;
    void PrefetchStoredBackground() override;
    void PrefetchBackground() override;
    void UpdateDesktopWallpaper(const QString& picturePath, bool drawCalendar, bool reapplyWithoutPicture) override;
    OptionsPreview DrawOptionsPreview(const TAppliedSettings& values, const QString& picturePath, int page,
                                      const QSize& size, const QRect& calendarArea) override;
    void ImportDesktopWallpaperSettings() override;
    PreviewLayout LayoutPreviewArea(int previewHeight, const QRect& calendarArea, bool atDefaultPlace,
                                    bool showOnPrimaryMonitor) override;
    void LoadLocaleWeekInfo() override;
    void NormalizeShownMonth() override;
    bool hasHookThread() const override;
    void startHookThread() override;
    void stopHookThread() override;
    void hookWatchdogStep() override;
    void RegisterGlobalHotkey(const QString& hotkey) override;
    void UnregisterGlobalHotkey() override;
    bool IsRunAtStartup() override;
    void SetRunAtStartup(bool run) override;
    void ChangeWallpaperPicture() override;
    void ScheduleNextWallpaperChange() override;
    void ReleaseIdleMemory() override;

    // Draws the calendar onto target (the background already in it). The wallpaper drawing
    // stores the hit geometry; previews and samples do not.
    // background, when given, is what target holds before the drawing (same size).
    void DrawCalendar(QImage& target, bool wholePreview, bool sample, const QImage* background = nullptr);
    // The shell's wallpaper path ("" for none or unknown), with a copy under a ".jpg" name of our
    // own for a file without an extension.
    QString GetCurrentWallpaperFile(qv::CurrentWallpaper::Kind* kind = nullptr);
    DesktopClicks* clicks() const { return m_clicks.get(); }
    int redrawCount() const { return m_redraws; }
    // Monitor, wallpaper and desktop-colour changes go to AppSettingChange from now on; changes the
    // program made itself are left out.
    void watchDesktopChanges();
    // A setting of the desktop changed: its wallpaper and colour come into the applied settings, and
    // the calendar is put back on the desktop when the change took it off.
    void AppSettingChange();
    // Whether the desktop shows what our last redraw put there.
    bool desktopIsOurs();
    // Whether it shows the calendar of another program folder's run on this display.
    bool desktopIsAnotherFolders();

private:
    void prefetch(const QString& file, int position, TColor colour);
    void drawCalendar(QImage& target, bool wholePreview, bool sample, const QString& cellPicturePath,
                      CalendarSettings settings, const QImage* background = nullptr);
    QImage drawBackground(const QString& pictureFile, TColor colour, int position, const qv::app::MonitorInfo& monitor,
                          const QSize& primarySize);
    void composeAndApply(const QString& picturePath, bool drawCalendar, bool reapplyWithoutPicture);
    void saveMonitorState();
    // Keeps only the backgrounds with these cache keys and lets the decoded picture go.
    void releaseBackgrounds(qint64 primary, qint64 secondary);
    // changed: where image differs from what the last call put up; null sets the whole picture.
    void applyToDesktop(const QString& file, const QImage& image, bool twoMonitors, const QRect* changed = nullptr);

    BackgroundCache m_cache;
    QList<std::pair<TColor, QImage>> m_plain; // colour-only backgrounds, by monitor size
    std::unique_ptr<DesktopClicks> m_clicks;
    QPointer<qv::DesktopChangeNotifier> m_changes; // a child of the application, which ends it
    bool m_redrawing = false;
    struct Pending {
        QString path;
        bool drawCalendar = true;
        bool reapply = false;
    };
    std::optional<Pending> m_pending;
    int m_redraws = 0;
    // The last wallpaper, kept so that a redraw over the same backgrounds puts back only the
    // calendar's area, draws the calendar there, and writes and uploads only what changed.
    struct Kept {
        qint64 primary = 0, secondary = 0; // the backgrounds' cache keys
        QSize desktop;
        QPoint secondaryPos;
        QPoint at;      // where the calendar's monitor lies in out
        QImage under;   // that monitor's background
        QImage out;     // what the file and the desktop show; null once let go while idle
        QRect drawn;    // where out differs from under, in out's pixels
        FileStamp file; // the wallpaper file as we left it
        bool valid = false;
    } m_kept;
};
