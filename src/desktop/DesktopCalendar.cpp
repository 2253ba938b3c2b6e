#include "desktop/DesktopCalendar.h"
#include "store/DatabasesDM.h"

#include "desktop/PictureChanger.h"
#include "app/CalendarState.h"
#include "app/ColorScheme.h"
#include "app/DisplayState.h"
#include "app/GlobalHotkey.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/OptionsView.h"
#include "app/Settings.h"
#include "app/SplashScreenFrm.h"
#include "app/WinMain.h"
#include "desktop/CellEffects.h"
#include "desktop/DesktopClicks.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/ProgramFolder.h"
#include "platform/desktop/DesktopChanges.h"
#include "platform/desktop/DesktopService.h"
#include "platform/desktop/Resample.h"
#include "platform/desktop/ScreenPixels.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kOwnWallpaper = QStringLiteral("Quorvel.bmp");
const QString kRecoveredWallpaper = QStringLiteral("Calendar.bmp");

QString fileNotFoundText(const QString& path) {
    return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message2"),
                           QStringLiteral("File not found.")) +
           QStringLiteral(" (") + path + QLatin1Char(')');
}

QString cannotLoadText(const QString& file) {
    return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Desktop message2"),
                           QStringLiteral("Cannot load %1."))
        .arg(file);
}

// What the user is told about a picture that did not decode: too large, or not readable; the
// decoder's own words go to the log.
Q_LOGGING_CATEGORY(lcPictures, "qv.desktop")

QString badPictureText(const QString& file, const QString& cause, const QSize& cover) {
    qCWarning(lcPictures, "picture %s: %s", qPrintable(file), qPrintable(cause));
    const QSize size = pictureTooLargeToShow(file, cover);
    if (!size.isValid())
        return cannotLoadText(file);
    return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Desktop message4"),
                           QStringLiteral("The picture %1 is too large to show: %2 x %3 pixels."))
        .arg(file)
        .arg(size.width())
        .arg(size.height());
}

// A picture that is there but out of reach (its folder or the file itself not readable for us) is
// not a missing one: the setting stays and the colour stands in until the rights are mended.
bool cannotReadPicture(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return errno == EACCES;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES;
    ::close(fd);
    return false;
}

QString cannotReadText(const QString& path) {
    return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message22"),
                           QStringLiteral("The file cannot be read: you have no permission to read it.")) +
           QStringLiteral(" (") + path + QLatin1Char(')');
}

// Message boxes of the drawing: a visible splash goes first, the box owns the modal flag.
void warn(const QString& text, unsigned icon) {
    if (splashScreenFrm() && splashScreenFrm()->isVisible())
        splashScreenFrm()->hide();
    qv::messageBox(text, MB_OK | icon);
}

QSize primaryScreenSize() {
    if (const auto p = FindMonitor(true))
        return p->geometry.size();
    if (const QScreen* s = QGuiApplication::primaryScreen())
        return qv::desktop::pixelGeometry(s).size();
    return {};
}

bool optionsOpen() {
    return qv::app::optionsView().isOpen();
}

// A background the desktop chose goes into the Options dialog too, so that the dialog goes on
// showing the applied values.
void showInDialog(qv::settings::Key key, const QVariant& value) {
    qv::app::optionsView().showValue(key, value);
}

using Key = qv::settings::Key;

qv::settings::Settings& model() {
    return qv::settings::instance();
}

// A small cache of the cell picture, so previews do not decode it on every change.
struct CellPictureCache {
    QString path;
    qint64 mtime = -1, size = -1;
    QImage picture;
    bool bad = false;
    QString error;
} g_cellPicture;

} // namespace

std::optional<qv::app::MonitorInfo> FindMonitor(bool primary) {
    for (const qv::app::MonitorInfo& m : qv::app::currentMonitors())
        if (m.primary == primary)
            return m;
    return std::nullopt;
}

std::optional<qv::app::MonitorInfo> CalendarMonitor(bool showOnPrimary) {
    if (qv::app::currentMonitors().size() == 2 && !showOnPrimary)
        return FindMonitor(false);
    return FindMonitor(true);
}

namespace {

// previewSize is the preview the stored rectangle is measured against; box, when valid, the
// calendar-area box the preview shows now.
CalendarSettings calendarSettings(const TAppliedSettings& a, const QSize& previewSize, const QRect& box) {
    CalendarSettings s;
    s.cellMode = a.FCellMode;
    QString skin = CellSkinName(a.FCellSkin);
    if (skin.isEmpty())
        skin = CurrentSkinForPainting();
    s.skinName = skin.isEmpty() ? QStringLiteral("iMaginary") : skin;
    s.cellColor = a.FCellColor;
    s.showWeekNumbers = a.FWeekNumbersVisible;
    s.cellSpacing = a.FCellSpacing;
    s.cellBorder = a.FCellBorder;
    s.cellTransparency = a.FCellTransparency;
    s.cellBorderTransparency = a.FCellBorderTransparency;
    s.drawShadows = a.FDrawShadows;
    s.shadowColor = a.FCellShadowColor;
    s.shadowHorOffset = a.FShadowHorOffset;
    s.shadowVertOffset = a.FShadowVertOffset;
    s.shadowTransparency = a.FShadowTransparency;
    s.captionFontName = a.FCaptionFontName;
    s.captionFontSize = a.FCaptionFontSize;
    s.captionBold = a.FCaptionBold;
    s.captionItalic = a.FCaptionItalic;
    s.captionUnderline = a.FCaptionUnderline;
    s.captionColor = a.FCaptionColor;
    s.captionHolidayColor = a.FCaptionHolidayColor;
    s.captionShadowed = a.FCaptionShadowed;
    s.recordFontName = a.FRecordFontName;
    s.recordFontSize = a.FRecordFontSize;
    s.recordBold = a.FRecordBold;
    s.recordItalic = a.FRecordItalic;
    s.recordUnderline = a.FRecordUnderline;
    s.recordColor = a.FRecordColor;
    s.recordShadowed = a.FRecordShadowed;
    s.workDays = a.FWorkDays;
    const CalendarWeek week = ShownWeek();
    s.weekStartsSunday = week.startsSunday;
    s.dayNames = week.dayNames;
    if (s.dayNames[0].isEmpty())
        s.dayNames = localeWeekInfo(QLocale::system()).dayNames;

    s.previewWidth = previewSize.width();
    const int previewHeight = previewSize.height();
    s.previewHeight = previewHeight;
    if (box.isValid())
        s.area = box;
    else
        s.area = QRect(a.FCalendarLeft, a.FCalendarTop, a.FCalendarWidth, a.FCalendarHeight);
    if (s.area.width() <= 0 || s.area.height() <= 0) {
        // Nothing stored yet: the default place, right of the preview's middle.
        const int w = s.previewWidth * 45 / 100, h = previewHeight * 60 / 100;
        const int top = (previewHeight - h) / 2;
        s.area = QRect(int(s.previewWidth - w - 1.5 * top), top, w, h);
    }
    s.sampleTitle = GetLanguageText(QStringLiteral("Options"), QStringLiteral("Sample Cells"), s.sampleTitle);
    s.sampleCellText = GetLanguageText(QStringLiteral("Options"), QStringLiteral("Cell text"), s.sampleCellText);
    return s;
}

} // namespace

CalendarSettings CalendarSettingsFromOptions(const TAppliedSettings& values) {
    return calendarSettings(values, qv::app::optionsView().previewSize(), QRect());
}

TDesktopCalendar::TDesktopCalendar() : m_clicks(std::make_unique<DesktopClicks>(this)) {}

TDesktopCalendar::~TDesktopCalendar() {
    delete m_changes.data();
    m_clicks.reset();
}

void TDesktopCalendar::ChangeWallpaperPicture() {
    ChangeWallpaperPictureStep();
}

void TDesktopCalendar::ScheduleNextWallpaperChange() {
    ScheduleNextWallpaperChangeTime();
}

QImage TDesktopCalendar::drawBackground(const QString& pictureFile, TColor colour, int position,
                                        const qv::app::MonitorInfo& monitor, const QSize& primarySize) {
    BackgroundTarget target{monitor.geometry.size(), monitor.geometry.topLeft(), monitor.primary, primarySize};

    QString file = pictureFile;
    if (!file.isEmpty()) {
        QString error;
        BackgroundCache::Load load = m_cache.check(file, &error, decodeCover(target, position));
        if (load != BackgroundCache::Load::Ok && cannotReadPicture(file)) {
            warn(cannotReadText(file), MB_ICONWARNING);
            file.clear();
            load = BackgroundCache::Load::Ok; // said; the colour stands in and the setting stays
        }
        switch (load) {
        case BackgroundCache::Load::Missing:
            warn(fileNotFoundText(file), MB_ICONWARNING);
            if (!optionsOpen()) {
                // Say it once: the background becomes None for good.
                showInDialog(Key::BackgroundMode, 0);
                model().setValue(Key::BackgroundMode, 0);
                SaveBackgroundSettings();
            }
            file.clear();
            break;
        case BackgroundCache::Load::Bad: {
            const bool changerMovesOn =
                !optionsOpen() && model().intValue(Key::BackgroundMode) == 2 && model().boolValue(Key::EnableRotation);
            if (!changerMovesOn)
                warn(badPictureText(file, error, decodeCover(target, position)), MB_ICONERROR);
            file.clear();
            break;
        }
        case BackgroundCache::Load::Ok:
            break;
        }
    }
    if (file.isEmpty()) {
        // Kept like a picture's, so that a redraw over the same colour finds the same background.
        for (const auto& [c, plain] : m_plain)
            if (c == colour && plain.size() == target.size)
                return plain;
        m_plain.prepend({colour, drawDesktopBackground(target, QImage(), position, colour)});
        if (m_plain.size() > 2)
            m_plain.removeLast();
        return m_plain.first().second;
    }
    return m_cache.background(file, target, position, colour);
}

void LoadCellPicture(CalendarSettings& settings, const QString& path, bool badAsMissing) {
    const QFileInfo info(path);
    const auto colourCells = [] {
        showInDialog(Key::CellMode, 2);
        // While the dialog is open the user decides; otherwise the cell colour stands in for good.
        if (!optionsOpen()) {
            model().setValue(Key::CellMode, 2);
            SaveAllOptions();
        }
    };
    const auto missing = [&](const QString& text) {
        warn(text, MB_ICONWARNING);
        colourCells();
    };
    if (path.isEmpty()) {
        // No picture named: the cells are drawn in their colour, and there is no file to call missing.
        colourCells();
        settings.cellMode = 2;
        return;
    }
    if (!info.isFile()) {
        missing(fileNotFoundText(path));
        settings.cellMode = 2;
        return;
    }
    CellPictureCache& c = g_cellPicture;
    if (c.path != info.absoluteFilePath() || c.mtime != info.lastModified().toMSecsSinceEpoch() ||
        c.size != info.size()) {
        c.path = info.absoluteFilePath();
        c.mtime = info.lastModified().toMSecsSinceEpoch();
        c.size = info.size();
        c.bad = !loadPictureFile(path, c.picture, &c.error);
    }
    if (!c.bad) {
        settings.cellPicture = c.picture;
        return;
    }
    const QString text = badPictureText(path, c.error, QSize());
    if (badAsMissing)
        missing(text);
    else
        warn(text, MB_ICONERROR);
    settings.cellMode = 2;
}

void TDesktopCalendar::DrawCalendar(QImage& target, bool wholePreview, bool sample, const QImage* background) {
    if (target.isNull())
        return;
    const TAppliedSettings applied = AppliedSettings();
    drawCalendar(target, wholePreview, sample, applied.FCellPicturePath, CalendarSettingsFromOptions(applied),
                 background);
}

void TDesktopCalendar::drawCalendar(QImage& target, bool wholePreview, bool sample, const QString& cellPicturePath,
                                    CalendarSettings settings, const QImage* background) {
    if (settings.cellMode == 1)
        LoadCellPicture(settings, cellPicturePath, false);

    const auto monitor = CalendarMonitor(model().boolValue(Key::ShowOnPrimaryMonitor));
    CalendarDrawInput in;
    in.year = ShownYear;
    in.month = ShownMonth;
    in.day = ShownDay;
    in.today = QDate::currentDate();
    in.use = sample ? CalendarUse::Sample : (wholePreview ? CalendarUse::WholePreview : CalendarUse::Wallpaper);
    in.referenceWidth = monitor ? monitor->geometry.width() : target.width();
    in.entries = in.use == CalendarUse::Wallpaper ? calendarEntrySource() : nullptr;
    in.background = background;
    HitGeometry hit = DrawCalendarImage(target, settings, in);
    if (in.use != CalendarUse::Wallpaper)
        return;
    const QPoint offset = (monitor && !monitor->primary) ? monitor->geometry.topLeft() : QPoint();
    hit.gridLeft += offset.x();
    hit.gridTop += offset.y();
    hit.yearBack.translate(offset);
    hit.monthBack.translate(offset);
    hit.yearForward.translate(offset);
    hit.monthForward.translate(offset);
    StoreHitGeometry(hit);
}

void TDesktopCalendar::saveMonitorState() {
    const QList<qv::app::MonitorInfo> monitors = qv::app::currentMonitors();
    qv::app::SavedDisplayState& d = qv::app::wallpaperState().display;
    d = qv::app::SavedDisplayState();
    if (monitors.size() == 2) {
        d.primaryWidth = monitors[0].geometry.width();
        d.primaryHeight = monitors[0].geometry.height();
        d.secondaryWidth = monitors[1].geometry.width();
        d.secondaryHeight = monitors[1].geometry.height();
        for (const qv::app::MonitorInfo& m : monitors) {
            if (m.primary) {
                d.primaryMonitor = m.handle;
            } else {
                d.secondaryLeft = m.geometry.left();
                d.secondaryTop = m.geometry.top();
            }
        }
    } else {
        const QSize size = primaryScreenSize();
        d.primaryWidth = size.width();
        d.primaryHeight = size.height();
    }
}

QString TDesktopCalendar::GetCurrentWallpaperFile(qv::CurrentWallpaper::Kind* kind) {
    qv::WallpaperBackend* backend = qv::wallpaperBackend();
    const qv::CurrentWallpaper current = backend ? backend->current() : qv::CurrentWallpaper();
    const QString path = current.path;
    // Another program folder's wallpaper, left by a run that never reached its Exit, holds that
    // folder's calendar: it is no picture of the user's, and this folder has no claim on it.
    const bool othersOwn = current.kind == qv::CurrentWallpaper::Kind::File && path != qv::programPath(kOwnWallpaper) &&
                           qv::desktop::isComposedWallpaper(path);
    if (kind)
        *kind = othersOwn ? qv::CurrentWallpaper::Kind::Unknown : current.kind;
    if (current.kind != qv::CurrentWallpaper::Kind::File || othersOwn)
        return {};
    const QFileInfo info(path);
    if (path.isEmpty() || !info.suffix().isEmpty() || path.startsWith(qv::programFolder() + QLatin1Char('/')))
        return path;
    // A picture without an extension: the loader wants one. The user's file is never touched;
    // the copy goes into a folder of our own, and without a copy the original path stays.
    const QString folder = qv::programPath(QStringLiteral("Wallpapers"));
    QDir().mkpath(folder);
    QString base = info.completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("wallpaper");
    const QString copy = folder + QLatin1Char('/') + base + QStringLiteral(".jpg");
    if (qv::copyFileAtomically(path, copy, nullptr, qv::AtomicFile::Durability::Synced, qv::AtomicFile::Links::Replace))
        return copy;
    return path;
}

void TDesktopCalendar::applyToDesktop(const QString& file, const QImage& image, bool twoMonitors,
                                      const QRect* changed) {
    qv::WallpaperBackend* backend = qv::wallpaperBackend();
    if (!backend)
        return;
    QString error;
    // The wallpaper and its style first, then the colour.
    const qv::WallpaperStyle style = twoMonitors ? qv::WallpaperStyle::Tile : qv::WallpaperStyle::Stretch;
    if (!(changed ? backend->updateWallpaper(file, style, image, *changed, &error)
                  : backend->setWallpaper(file, style, &image, &error)))
        qWarning("Cannot set the wallpaper: %s", qPrintable(error));
    const TColor colour = model().intValue(Key::DesktopBackgroundColor);
    if (qv::app::wallpaperState().desktopColor != colour)
        backend->setDesktopColor(colour, &error);
}

void TDesktopCalendar::prefetch(const QString& file, int position, TColor colour) {
    const auto primary = FindMonitor(true);
    if (!primary)
        return;
    const QSize size = primary->geometry.size();
    const BackgroundTarget target{size, primary->geometry.topLeft(), true, size};
    // The first composition's background too, so that it waits for nothing the load could hide.
    m_cache.prefetch(file, decodeCover(target, position), BackgroundCache::Layout{target, position, colour});
}

void TDesktopCalendar::PrefetchStoredBackground() {
    // Where the loaded options differ (a first run), the picture they select decodes when drawn.
    prefetch(::StoredBackgroundPictureFile(), qv::settings::readValue(Key::BackgroundPicturePosition).toInt(),
             qv::settings::readValue(Key::DesktopBackgroundColor).toInt());
}

void TDesktopCalendar::PrefetchBackground() {
    prefetch(::GetBackgroundPictureFile(false), model().intValue(Key::BackgroundPicturePosition),
             model().intValue(Key::DesktopBackgroundColor));
    // And its fonts, while the picture decodes and the calendar's first weeks are read.
    PrepareCalendarFonts(CalendarSettingsFromOptions(AppliedSettings()));
}

void TDesktopCalendar::UpdateDesktopWallpaper(const QString& picturePath, bool drawCalendar,
                                              bool reapplyWithoutPicture) {
    if (m_redrawing) {
        // A redraw asked for while one runs (from the events it lets through) comes once, after it.
        m_pending = Pending{picturePath, drawCalendar, reapplyWithoutPicture};
        return;
    }
    m_redrawing = true;
    composeAndApply(picturePath, drawCalendar, reapplyWithoutPicture);
    while (m_pending) {
        const Pending next = *m_pending;
        m_pending.reset();
        composeAndApply(next.path, next.drawCalendar, next.reapply);
    }
    m_redrawing = false;
}

void TDesktopCalendar::composeAndApply(const QString& picturePath, bool drawCalendar, bool reapplyWithoutPicture) {
    qv::app::WallpaperState& ws = qv::app::wallpaperState();
    ++m_redraws;
    const QList<qv::app::MonitorInfo> monitors = qv::app::currentMonitors();
    const bool two = monitors.size() == 2;
    const auto primary = FindMonitor(true);
    if (!primary)
        return; // no monitor: nothing to draw on
    const QSize primarySize = primary->geometry.size();
    const TColor colour = model().intValue(Key::DesktopBackgroundColor);
    const int position = model().intValue(Key::BackgroundPicturePosition);
    QImage P = drawBackground(picturePath, colour, position, *primary, primarySize);
    QImage S;
    std::optional<qv::app::MonitorInfo> secondary;
    if (two) {
        secondary = FindMonitor(false);
        if (secondary)
            S = drawBackground(picturePath, colour, position, *secondary, primarySize);
    }
    const bool onSecondary = two && secondary && !model().boolValue(Key::ShowOnPrimaryMonitor);
    const QSize desktopSize = two && secondary ? qv::app::virtualDesktop(monitors).size() : P.size();
    const QPoint secondaryPos = secondary ? secondary->geometry.topLeft() : QPoint();
    // Where the calendar's monitor lies in the desktop-wide bitmap; nothing when it is split across
    // the wrap.
    const std::optional<QPoint> at =
        onSecondary ? secondaryPlacement(P.size(), S.size(), secondaryPos) : std::optional<QPoint>(QPoint(0, 0));
    const QImage& under = onSecondary ? S : P;
    Kept& k = m_kept;
    const bool same = k.valid && drawCalendar && at && k.primary == P.cacheKey() &&
                      k.secondary == (S.isNull() ? 0 : S.cacheKey()) && k.desktop == desktopSize &&
                      k.secondaryPos == secondaryPos && k.at == *at && (k.out.isNull() || k.out.size() == desktopSize);
    const auto compose = [&] {
        // A bitmap of its own: the kept backgrounds are never drawn on.
        return two && secondary ? composeTwoMonitors(P, S, secondaryPos, desktopSize)
                                : (drawCalendar ? m_cache.canvasFor(P) : P);
    };
    QRect changed; // where the new wallpaper differs from the one up now
    if (same) {
        // Only the calendar's area differs from the backgrounds: put that back.
        const QRect r = k.drawn.intersected(QRect(QPoint(), desktopSize));
        if (k.out.isNull())
            k.out = compose();
        else
            for (int y = r.top(); y <= r.bottom(); ++y)
                memcpy(k.out.scanLine(y) + r.left() * 4, under.constScanLine(y - k.at.y()) + (r.left() - k.at.x()) * 4,
                       size_t(r.width()) * 4);
        changed = r;
    } else {
        k = Kept();
        k.out = compose();
    }
    QImage& out = k.out;
    if (drawCalendar) {
        if (at) {
            QImage view(out.bits() + at->y() * out.bytesPerLine() + at->x() * 4, under.width(), under.height(),
                        out.bytesPerLine(), QImage::Format_RGB32);
            DrawCalendar(view, false, false, &under);
            k.drawn = changedArea(view, under).translated(*at);
            changed = changed.united(k.drawn);
        } else {
            // Split across the wrap: draw on the monitor's own bitmap and compose again.
            DrawCalendar(S, false, false);
            out = composeTwoMonitors(P, S, secondaryPos, desktopSize);
        }
    }
    const QString file = qv::programPath(kOwnWallpaper);
    QString error;
    // The file as we left it takes only the rows that changed; anything else is written whole.
    const bool patch = same && k.file.valid() && fileStamp(file) == k.file;
    // A desktop that shows the pixels handed to it never reads the file: it may be written over.
    const bool overwrite = qv::wallpaperBackend() && qv::wallpaperBackend()->showsPixels();
    if (!(patch ? patchWallpaperBmp(file, out, changed, &error)
                : writeWallpaperBmp(file, out, &error, overwrite))) {
        k = Kept();
        // The desktop keeps the wallpaper it has.
        warn(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Desktop message3"),
                             QStringLiteral("Cannot write %1: %2"))
                 .arg(file, error),
             MB_ICONERROR);
        return;
    }
    k.file = fileStamp(file);

    ws.settingWallpaper = true;
    applyToDesktop(file, out, two, same ? &changed : nullptr);
    if (picturePath.isEmpty() && reapplyWithoutPicture)
        applyToDesktop(file, out, two);
    if (drawCalendar && at) {
        k.primary = P.cacheKey();
        k.secondary = S.isNull() ? 0 : S.cacheKey();
        k.desktop = desktopSize;
        k.secondaryPos = secondaryPos;
        k.at = *at;
        k.under = under;
        k.valid = true;
    } else {
        k = Kept();
    }
    QCoreApplication::processEvents();
    ws.settingWallpaper = false;

    ws.file = file;
    ws.desktopColor = model().intValue(Key::DesktopBackgroundColor);
    ws.tiled = ws.centered = ws.fitted = ws.filled = false;
    ws.stretched = true;
    if (!optionsOpen())
        releaseBackgrounds(P.cacheKey(), S.isNull() ? 0 : S.cacheKey());
}

void TDesktopCalendar::releaseBackgrounds(qint64 primary, qint64 secondary) {
    // Until the Options dialog opens, the redraws to come mostly go over these same backgrounds;
    // anything else decodes the picture again.
    m_cache.release({primary, secondary});
    m_plain.removeIf(
        [&](const auto& plain) { return plain.second.cacheKey() != primary && plain.second.cacheKey() != secondary; });
}

void TDesktopCalendar::ReleaseIdleMemory() {
    if (m_redrawing)
        return;
    // A month switch copies the backgrounds again; huge pages make that cheap.
    m_kept.out = QImage();
    // What the store keeps for the next large read comes back within a millisecond or two.
    ReleaseStoreIdleMemory();
    if (!optionsOpen() && m_kept.valid)
        releaseBackgrounds(m_kept.primary, m_kept.secondary);
}

void TDesktopCalendar::watchDesktopChanges() {
    if (m_changes)
        return;
    m_changes = new qv::DesktopChangeNotifier(QCoreApplication::instance());
    // The click thread ends with the event loop, before the application object goes.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_changes,
                     [this] { stopHookThread(); });
    QObject::connect(m_changes, &qv::DesktopChangeNotifier::changed, m_changes, [this](bool monitors) {
        // Another run's calendar is no wallpaper of the user's: drawing over it would only make that
        // run draw over ours in turn. Each draws when its own calendar changes.
        if (qv::app::wallpaperState().settingWallpaper || (!monitors && (desktopIsOurs() || desktopIsAnotherFolders())))
            return;
        AppSettingChange();
    });
}

void TDesktopCalendar::AppSettingChange() {
    qv::app::WallpaperState& ws = qv::app::wallpaperState();
    if (ws.settingWallpaper)
        return; // our own wallpaper change
    const int firstCount = qv::app::currentMonitors().size();
    QList<qv::app::MonitorInfo> monitors = qv::app::currentMonitors();
    if (QWidget* palette = qv::app::paletteWindow())
        palette->move(qv::app::virtualDesktop(monitors).right() + 1, palette->y());
    monitors = qv::app::currentMonitors();

    QSize screenSize;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        screenSize = screen->size();
    const bool changed = qv::app::displayChanged(firstCount, monitors, ws.display, screenSize);
    TDesktopChangeShown shown;
    if (monitors.size() != firstCount) {
        if (monitors.size() != 2)
            model().setValue(Key::ShowOnPrimaryMonitor, true);
        qv::app::optionsView().showMonitorCount(int(monitors.size()));
    }

    const TColor rememberedColor = model().intValue(Key::DesktopBackgroundColor);
    ImportDesktopWallpaperSettings();

    const int count = monitors.size();
    const bool recompose = ws.file != qv::programPath(kOwnWallpaper) || changed || (!ws.stretched && count != 2) ||
                           (!ws.tiled && count == 2) || ws.desktopColor != rememberedColor;
    if (recompose) {
        qv::app::optionsView().layOutPreview();
        UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, true);
        qv::app::optionsView().drawPreview();
        SaveBackgroundSettings();
    }
}

bool TDesktopCalendar::desktopIsOurs() {
    qv::app::WallpaperState& ws = qv::app::wallpaperState();
    qv::WallpaperBackend* backend = qv::wallpaperBackend();
    if (!backend)
        return true;
    const qv::CurrentWallpaper current = backend->current();
    return current.kind == qv::CurrentWallpaper::Kind::File && current.path == ws.file &&
           backend->desktopColor() == ws.desktopColor;
}

bool TDesktopCalendar::desktopIsAnotherFolders() {
    qv::WallpaperBackend* backend = qv::wallpaperBackend();
    if (!backend)
        return false;
    const qv::CurrentWallpaper current = backend->current();
    return current.kind == qv::CurrentWallpaper::Kind::File &&
           !qv::desktop::isProgramFile(qv::desktop::originalOfCopy(current.path)) &&
           qv::desktop::isComposedWallpaper(current.path);
}

void TDesktopCalendar::InitDesktopCalendar() {
    qv::app::WallpaperState& ws = qv::app::wallpaperState();
    watchDesktopChanges();
    if (qv::wallpaperHiddenByDesktop()) {
        // Once per run: a calendar nobody can see must not pass in silence.
        warn(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Desktop message1"),
                             QStringLiteral("This desktop covers the wallpaper with a background window of its own, "
                                            "and Quorvel cannot set this desktop's wallpaper, so the calendar is not "
                                            "visible here. The calendar is shown on GNOME, KDE Plasma, XFCE and "
                                            "Cinnamon, and on desktops that show the X11 root window.")),
             MB_ICONINFORMATION);
    }
    saveMonitorState();
    const QString current = GetCurrentWallpaperFile();
    const QString own = qv::programPath(kOwnWallpaper);
    if (current != own) {
        ImportDesktopWallpaperSettings();
        UpdateDesktopWallpaper(::GetBackgroundPictureFile(false), true, true);
        return;
    }
    if (qv::WallpaperBackend* backend = qv::wallpaperBackend())
        ws.desktopColor = backend->desktopColor();
    const QString background = ::GetBackgroundPictureFile(false);
    // A picture out of reach is not gone: it keeps its place and the drawing says why it is missing.
    if (!background.isEmpty() && (QFileInfo(background).isFile() || cannotReadPicture(background))) {
        UpdateDesktopWallpaper(background, true, true);
        return;
    }
    // Our own wallpaper is up but its background is gone: it becomes the background.
    const QString recovered = qv::programPath(kRecoveredWallpaper);
    if (!qv::copyFileAtomically(own, recovered, nullptr, qv::AtomicFile::Durability::Synced,
                                qv::AtomicFile::Links::Replace)) {
        UpdateDesktopWallpaper(QString(), true, true);
        return;
    }
    showInDialog(Key::DesktopBackgroundColor, int(ws.desktopColor));
    showInDialog(Key::BackgroundPicturePath, recovered);
    showInDialog(Key::BackgroundMode, 1);
    showInDialog(Key::BackgroundPicturePosition, int(bpStretch));
    model().setValue(Key::DesktopBackgroundColor, int(ws.desktopColor));
    model().setValue(Key::BackgroundMode, 1);
    model().setValue(Key::BackgroundPicturePath, recovered);
    model().setValue(Key::BackgroundPicturePosition, int(bpStretch));
    SaveBackgroundSettings();
    UpdateDesktopWallpaper(recovered, true, true);
}

void TDesktopCalendar::ImportDesktopWallpaperSettings() {
    qv::app::WallpaperState& ws = qv::app::wallpaperState();
    saveMonitorState();
    qv::CurrentWallpaper::Kind kind = qv::CurrentWallpaper::Kind::None;
    const QString W = GetCurrentWallpaperFile(&kind);
    qv::WallpaperBackend* backend = qv::wallpaperBackend();
    if (backend)
        ws.desktopColor = backend->desktopColor();
    const QString own = qv::programPath(kOwnWallpaper);
    const bool foreign = kind != qv::CurrentWallpaper::Kind::Unknown && W != own;
    if (kind == qv::CurrentWallpaper::Kind::Unknown) {
        // A picture we cannot name: keep the background settings as they are. Only a picture mode
        // that names no picture (a first start's defaults) becomes None: the colour alone is what
        // goes over the desktop, and the Options dialog has no file to call missing.
        ws.file.clear();
        if (model().intValue(Key::BackgroundMode) != 0 && ::GetBackgroundPictureFile(false).isEmpty()) {
            showInDialog(Key::BackgroundMode, 0);
            model().setValue(Key::BackgroundMode, 0);
        }
    } else if (foreign) {
        ws.file = W;
        const QString applied = ::GetBackgroundPictureFile(false);
        if (!W.isEmpty() && !applied.isEmpty() && QFileInfo(W) == QFileInfo(applied)) {
            // The background as our Exit handed it to the desktop: a picture of the pictures folder
            // keeps its mode.
        } else if (!W.isEmpty()) {
            showInDialog(Key::BackgroundPicturePath, W);
            showInDialog(Key::BackgroundMode, 1);
            model().setValue(Key::BackgroundMode, 1);
            model().setValue(Key::BackgroundPicturePath, W);
        } else {
            showInDialog(Key::BackgroundMode, 0);
            model().setValue(Key::BackgroundMode, 0);
        }
    }
    const qv::WallpaperStyle style =
        backend && kind == qv::CurrentWallpaper::Kind::File ? backend->current().style : qv::WallpaperStyle::Stretch;
    ws.tiled = ws.stretched = ws.centered = ws.fitted = ws.filled = false;
    int position = bpStretch;
    switch (style) {
    case qv::WallpaperStyle::Center:
        ws.centered = true;
        position = bpCenter;
        break;
    case qv::WallpaperStyle::Tile:
        ws.tiled = true;
        position = bpTile;
        break;
    case qv::WallpaperStyle::KeepAspect:
        ws.fitted = true;
        position = bpFit;
        break;
    case qv::WallpaperStyle::CropToFit:
        ws.filled = true;
        position = bpFill;
        break;
    default:
        ws.stretched = true;
        break;
    }
    showInDialog(Key::DesktopBackgroundColor, int(ws.desktopColor));
    model().setValue(Key::DesktopBackgroundColor, int(ws.desktopColor));
    if (foreign && kind == qv::CurrentWallpaper::Kind::File) {
        showInDialog(Key::BackgroundPicturePosition, position);
        model().setValue(Key::BackgroundPicturePosition, position);
    }
    SaveBackgroundSettings();
}

OptionsPreview TDesktopCalendar::DrawOptionsPreview(const TAppliedSettings& values, const QString& picturePath,
                                                    int page, const QSize& size, const QRect& calendarArea) {
    const bool two = qv::app::currentMonitors().size() == 2;
    const bool onSecondary = two && !values.FShowOnPrimaryMonitor;
    const auto monitor = FindMonitor(!onSecondary);
    if (!monitor)
        return {};
    OptionsPreview out;
    out.drawn = true;
    QImage B = drawBackground(picturePath, values.FDesktopBackgroundColor, values.FBackgroundPicturePosition, *monitor,
                              primaryScreenSize());
    if (page == 0 && !B.isNull())
        drawCalendar(B, true, false, values.FCellPicturePath, calendarSettings(values, size, calendarArea));
    QImage R = qv::resample(B, size, qv::ResampleFilter::Lanczos3);
    if (R.isNull())
        R = B.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EnsureRgb32(R);
    if (page == 1) {
        QImage tint = R.copy();
        for (int y = 0; y < tint.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(tint.scanLine(y));
            for (int x = 0; x < tint.width(); ++x)
                line[x] = qRgb(BlendChannel(qRed(line[x]), 255, 200), BlendChannel(qGreen(line[x]), 255, 200),
                               BlendChannel(qBlue(line[x]), 0, 200));
        }
        out.tint = tint;
    }
    if ((page == 2 || page == 3) && !R.isNull())
        drawCalendar(R, false, true, values.FCellPicturePath, calendarSettings(values, size, calendarArea));
    out.picture = R;
    return out;
}

PreviewLayout TDesktopCalendar::LayoutPreviewArea(int previewHeight, const QRect& calendarArea, bool atDefaultPlace,
                                                  bool showOnPrimaryMonitor) {
    const QList<qv::app::MonitorInfo> monitors = qv::app::currentMonitors();
    QSize screen = primaryScreenSize();
    if (monitors.size() == 2 && !showOnPrimaryMonitor)
        if (const auto s = FindMonitor(false))
            screen = s->geometry.size();
    if (screen.isEmpty())
        return {};
    const int ph = previewHeight;
    const int pw = int(ph * (double(screen.width()) / screen.height()));
    const QRect area(0, 0, pw, ph);
    // The box is never larger than the preview.
    QRect r(calendarArea.topLeft(), calendarArea.size().boundedTo(area.size()));
    const QRect before = r;
    if (atDefaultPlace) {
        const int top = (ph - r.height()) / 2;
        r.moveTo(area.left() + int(pw - r.width() - 1.5 * top), area.top() + top);
    }
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.width() > pw) {
        r.setLeft(area.left());
        r.setWidth(pw);
    }
    if (r.height() > ph) {
        r.setTop(area.top());
        r.setHeight(ph);
    }
    return {area.size(), r, atDefaultPlace || r != before};
}

void TDesktopCalendar::LoadLocaleWeekInfo() {
    ::LoadLocaleWeekInfo();
}
void TDesktopCalendar::NormalizeShownMonth() {
    ::NormalizeShownMonth();
}
bool TDesktopCalendar::hasHookThread() const {
    return m_clicks && m_clicks->running();
}
void TDesktopCalendar::startHookThread() {
    if (m_clicks)
        m_clicks->start();
}
void TDesktopCalendar::stopHookThread() {
    if (m_clicks)
        m_clicks->stop();
}
void TDesktopCalendar::hookWatchdogStep() {
    if (m_clicks)
        m_clicks->watchdogStep();
}
void TDesktopCalendar::RegisterGlobalHotkey(const QString& hotkey) {
    ::RegisterGlobalHotkey(hotkey);
}
void TDesktopCalendar::UnregisterGlobalHotkey() {
    ::UnregisterGlobalHotkey();
}
bool TDesktopCalendar::IsRunAtStartup() {
    return ::IsRunAtStartup();
}
void TDesktopCalendar::SetRunAtStartup(bool run) {
    ::SetRunAtStartup(run);
}
