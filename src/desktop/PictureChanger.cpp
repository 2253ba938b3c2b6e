/*
 * Runs the wallpaper changer and works out when it is next due. A step picks a usable picture from
 * the folder list, stores its name as a setting, sets the next change time, has the desktop
 * redrawn and then saves the background settings. The schedule is kept as a date serial in the
 * settings, so the time stored by one step is the base that the following one counts from.
 */
#include "desktop/PictureChanger.h"

#include "app/BackgroundPicture.h"
#include "app/OptionSettings.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "platform/core/DateSerial.h"

#include <QDateTime>

namespace {

constexpr double kNotSet = -700000.0;

// Seconds since midnight, cut to the unit.
int cutTimeOfDay(const QTime& t, int unit) {
    switch (unit) {
    case 0:
        return t.hour() * 3600 + t.minute() * 60 + t.second();
    case 1:
        return t.hour() * 3600 + t.minute() * 60;
    case 2:
        return t.hour() * 3600;
    default:
        return 0;
    }
}

qint64 intervalSeconds(int count, int unit) {
    static const qint64 perUnit[4] = {1, 60, 3600, 86400};
    // A unit above 3 counts as days, which agrees with the default case of cutTimeOfDay.
    return qint64(count) * perUnit[qBound(0, unit, 3)];
}

QDateTime nextFrom(const QDateTime& base, int count, int unit) {
    return QDateTime(base.date(), QTime(0, 0)).addSecs(cutTimeOfDay(base.time(), unit) + intervalSeconds(count, unit));
}

} // namespace

double NextWallpaperChangeTime(double base, double now, int count, int unit) {
    const QDateTime nowTime = qv::fromDateSerial(now);
    // Counting from the stored time keeps the rhythm when a step runs a little late. With base
    // 10:17:30, count 2 and unit 1 the result is 10:19:00; if it is already 10:25:10, that has
    // passed and counting from now gives 10:27:00.
    QDateTime next = nextFrom(base == kNotSet ? nowTime : qv::fromDateSerial(base), count, unit);
    if (next <= nowTime)
        next = nextFrom(nowTime, count, unit);
    return qv::toDateSerial(next);
}

void ScheduleNextWallpaperChangeTime() {
    using Key = qv::settings::Key;
    qv::settings::Settings& s = qv::settings::instance();
    s.setValue(Key::ChangerTime,
               NextWallpaperChangeTime(s.doubleValue(Key::ChangerTime), qv::toDateSerial(QDateTime::currentDateTime()),
                                       s.intValue(Key::RotationValue), s.intValue(Key::RotationValueType)));
}

void ChangeWallpaperPictureStep() {
    using Key = qv::settings::Key;
    FolderPictureList& list = folderPictures();
    const int found = list.nextUsable(qv::settings::instance().textValue(Key::FolderPictureName));
    if (found < 0) {
        // Nothing else to show: the changer stays off until the user turns it on again.
        StopPictureChanger();
        return;
    }
    qv::settings::instance().setValue(Key::FolderPictureName, list.name(found));
    list.setCurrent(found);
    ScheduleNextWallpaperChangeTime();
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
    SaveBackgroundSettings();
}
