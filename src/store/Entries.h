#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <optional>

namespace qv {
class SchedulerEvent;
class SchedulerEventList;
class SchedulerStorage;
namespace db {
class Connection;
}
} // namespace qv

// The entry values that the scheduler event does not carry, for SaveEntry.
struct TEventFields {
    bool WriteExtra = false;
    QString HasAttachment;
    std::optional<QStringList> Attachments;
    bool SpareFlag1 = false;
    bool SpareFlag2 = false;
    int SpareNumber = 0;
    int Priority = 0;
    int Completion = 0;
    int Alarm_Action = 0;
    std::optional<QStringList> Alarm_Tasks;
    QString Play_Sound;
    QString Sound_File;
    std::optional<QStringList> Categories;
    std::optional<QByteArray> Description; // the note stream; none or empty stores NULL
};

// Replaces the storage's content by every entry of the Calendar table. Database errors are thrown;
// the storage's update bracket and FStorageUpdating are closed on every way out.
void LoadEntries();
// LoadEntries' reading alone: adds every entry of the connection's Calendar table to the storage
// (empty, in an update bracket) and builds its time index, with no notification and no use of the
// database module, so that it may run on another thread while nothing else uses the storage. Gives
// how many display copies the weeks around today hold (for SchedulerEventList::prepare).
std::size_t ReadEntries(qv::db::Connection& connection);
// Whole days as the date serials of their midnights: [from, to).
struct EntryWindow {
    double from = 0;
    double to = 0;
};
// The same into storage; with a window only the entries that may show on its days (single entries
// on one of them, every series that starts before their end with the changed and deleted
// occurrences that show or hide something there), in the order the whole read gives them.
// Stops early, leaving part of the entries, once stop is set.
std::size_t ReadEntries(qv::db::Connection& connection, qv::SchedulerStorage& storage,
                        const EntryWindow* window = nullptr, const std::atomic<bool>* stop = nullptr);
// The 42 days the first wallpaper shows on a start today: the grid of today's month.
EntryWindow FirstWallpaperDays(const QDate& today);
// Creates the index the window reads go through, in a file that lacks it.
void EnsureWindowIndex(qv::db::Connection& connection);
// Reads the changed occurrences of a series again from their rows.
void ReloadEntryExceptions(qv::SchedulerEvent* Pattern);
// The first stored event whose ResourceID is exactly ID.
qv::SchedulerEvent* FindEventByID(const QString& ID);
// The stored series whose ResourceID is ID; nullptr when it is gone or is no series.
qv::SchedulerEvent* FindSeriesByID(const QString& ID);
// The series' occurrence at the index as it stands now: its changed occurrence, or a display copy
// of the plain one (kept by list); nullptr when it was deleted or the series has no such occurrence.
qv::SchedulerEvent* FindOccurrence(qv::SchedulerEvent* Series, int Index, qv::SchedulerEventList& List);

// Writes the event into its Calendar row (a new one with Insert) in one transaction. False when
// the row is gone or the write failed; the user has then been told.
bool SaveEntry(qv::SchedulerEvent* Event, bool Insert, bool DeletedOccurrence, const TEventFields& Fields);
// Deletes the event's row (a series' row together with its exception rows) in one transaction.
bool DeleteEntryRecord(qv::SchedulerEvent* Event);

// Helpers shared by the writers.
namespace store {
// All-day when both times of day are 00:00.
bool isMidnightPair(double start, double finish);
int eventState(bool allDay, double start, double finish);
// Lines stored in a memo column.
QString joinLines(const QStringList& lines);
QStringList splitLines(const QString& text);
double now();
} // namespace store
