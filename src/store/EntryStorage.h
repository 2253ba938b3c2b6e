#pragma once

#include "platform/scheduler/SchedulerStorage.h"

// The in-memory entries that the main window, the desktop calendar and printing read. Declares
// the custom fields HasAttachment, Priority, Completion, Category and HasDescription. While the
// start reads the calendar behind the first wallpaper, the GUI thread's first use waits for that
// read to end, so that nothing sees part of the calendar.
qv::SchedulerStorage& EntriesStorage();
// The storage without that wait, for the thread that fills it.
qv::SchedulerStorage& EntriesStorageAsIs();
// What EntriesStorage() calls first while it is set (on every thread: it decides itself).
void SetEntriesStorageGate(void (*gate)());

// Set while the program itself changes the entries storage; the storage's change handlers of the
// main window then do nothing.
extern bool FStorageUpdating;

// Sets FStorageUpdating for its lifetime and puts back the value it found.
class StorageUpdatingGuard {
public:
    StorageUpdatingGuard() : m_previous(FStorageUpdating) { FStorageUpdating = true; }
    ~StorageUpdatingGuard() { FStorageUpdating = m_previous; }
    StorageUpdatingGuard(const StorageUpdatingGuard&) = delete;
    StorageUpdatingGuard& operator=(const StorageUpdatingGuard&) = delete;

private:
    bool m_previous;
};

// BeginUpdate/EndUpdate of a storage as a scope.
class StorageUpdateBracket {
public:
    explicit StorageUpdateBracket(qv::SchedulerStorage& storage) : m_storage(storage) { storage.beginUpdate(); }
    ~StorageUpdateBracket() { m_storage.endUpdate(); }
    StorageUpdateBracket(const StorageUpdateBracket&) = delete;
    StorageUpdateBracket& operator=(const StorageUpdateBracket&) = delete;

private:
    qv::SchedulerStorage& m_storage;
};

// The display copies of [firstDay + 1 ms, end of lastDay] go into list; gives the first whose
// ResourceID equals databaseID (and, when recurring, whose recurrence index matches).
qv::SchedulerEvent* FindEntryEvent(const QString& databaseID, bool recurring, int recurrenceIndex, double firstDay,
                                   double lastDay, qv::SchedulerEventList& list);
