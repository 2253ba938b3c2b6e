#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv {
class SchedulerEvent;
}

// One copied entry with its note, taken when it was copied.
struct TCalendarClipboardRec {
    double Start = 0;
    double Finish = 0; // as held in the storage: an all-day entry's day after its last day
    bool AllDay = false;
    QString Title;
    bool Reminder = false;
    int ReminderMinutesBeforeStart = 0;
    double ReminderDate = 0;
    int Alarm_Action = 0;
    QStringList Alarm_Tasks;
    QString Play_Sound;
    QString Sound_File;
    QString HasAttachment;
    int Priority = 0;
    int Completion = 0;
    QStringList Categories;
    QString HasDescription;
    QByteArray Description; // empty: no note
    QStringList Attachments;
};

void ClearEntriesClipboard();
// Appends a record for the event (a display copy of a grid row).
void CopyEntriesToClipboard(qv::SchedulerEvent* event);
// One new single entry per record; the earliest record lands on date, the others keep their spacing.
void PasteEntriesFromClipboard(double date);
// date: the target day at 00:00.
void MoveEntryToDate(qv::SchedulerEvent* event, double date);
void CopyEntryToDate(qv::SchedulerEvent* event, double date);
