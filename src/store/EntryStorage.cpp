#include "store/EntryStorage.h"

#include <cmath>

qv::SchedulerStorage cxSchedulerStorage1(QStringList{QStringLiteral("HasAttachment"), QStringLiteral("Priority"),
                                                     QStringLiteral("Completion"), QStringLiteral("Category"),
                                                     QStringLiteral("HasDescription")});

bool FStorageUpdating = false;

qv::SchedulerEvent* FindEntryEvent(const QString& databaseID, bool recurring, int recurrenceIndex, double firstDay,
                                   double lastDay, qv::SchedulerEventList& list) {
    constexpr double kOneMs = 1.0 / 86400000.0;
    cxSchedulerStorage1.getEvents(list, std::floor(firstDay) + kOneMs, std::floor(lastDay) + 1.0);
    for (int i = 0; i < list.count(); ++i) {
        qv::SchedulerEvent* e = list.at(i);
        if (e->hasResourceId(databaseID) && (!recurring || e->recurrenceIndex() == recurrenceIndex))
            return e;
    }
    return nullptr;
}
