#include "desktop/PictureChanger.h"

#include "app/BackgroundPicture.h"
#include "app/OptionSettings.h"
#include "app/OptionsControls.h"
#include "app/OptionsFrm.h"
#include "app/Services.h"
#include "platform/core/DateSerial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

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
    return qint64(count) * perUnit[qBound(0, unit, 3)];
}

QDateTime nextFrom(const QDateTime& base, int count, int unit) {
    return QDateTime(base.date(), QTime(0, 0)).addSecs(cutTimeOfDay(base.time(), unit) + intervalSeconds(count, unit));
}

} // namespace

double NextWallpaperChangeTime(double base, double now, int count, int unit) {
    const QDateTime nowTime = qv::fromDateSerial(now);
    QDateTime next = nextFrom(base == kNotSet ? nowTime : qv::fromDateSerial(base), count, unit);
    if (next <= nowTime)
        next = nextFrom(nowTime, count, unit);
    return qv::toDateSerial(next);
}

void ScheduleNextWallpaperChangeTime() {
    TOptionsFrm* o = optionsFrm();
    if (!o)
        return;
    double& changerTime = AppliedSettings().FChangerTime;
    changerTime = NextWallpaperChangeTime(changerTime, qv::toDateSerial(QDateTime::currentDateTime()),
                                          o->ChangeInterval(), o->ChangeIntervalUnit());
}

void ChangeWallpaperPictureStep() {
    TOptionsFrm* o = optionsFrm();
    if (!o)
        return;
    QComboBox* list = o->folderPictureList();
    const QString current = list->currentText();
    const QString folder = o->PicturesFolder();
    const int n = list->count();
    int found = -1;
    if (!current.isEmpty() && n > 1) {
        const QString currentPath = folder + QLatin1Char('/') + current;
        // One pass round the list from the picture after the current one.
        for (int step = 1; step < n; ++step) {
            const int i = ((o->FFolderPictureIndex < 0 ? 0 : o->FFolderPictureIndex) + step) % n;
            if (list->itemData(i, FolderPictureBadRole).toBool())
                continue;
            const QString path = folder + QLatin1Char('/') + list->itemText(i);
            if (QFileInfo(path).isFile() && path != currentPath) {
                found = i;
                break;
            }
        }
    }
    if (found < 0) {
        // Nothing else to show: the changer stays off until the user turns it on again.
        o->StopPictureChanger();
        SaveBackgroundSettings();
        return;
    }
    const bool wasUpdating = o->FUpdating;
    o->FUpdating = true;
    list->setCurrentIndex(found);
    o->FFolderPictureIndex = found;
    ScheduleNextWallpaperChangeTime();
    if (DesktopServices* desktop = qv::app::desktop()) {
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(true), true, false);
        desktop->DrawOptionsPreview(GetBackgroundPictureFile(true), o->CurrentPage());
    }
    SaveBackgroundSettings();
    o->SetApplyEnabled(false);
    o->FUpdating = wasUpdating;
}
