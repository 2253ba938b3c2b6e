#pragma once

#include <QByteArrayView>
#include <QString>

namespace qv {
class SchedulerEvent;
struct RecurrenceInfo;
} // namespace qv

// One recurrence as the Calendar table stores it (the Repeat code and its companion columns), its
// texts as Text.
template <typename Text> struct TStoredRecurrence {
    Text Repeat;
    double Per_Date = 0;
    int Repeat_Count = 0;
    Text Per_Type;
    int Count_Val = 0;
    Text Week_Days;
    int Day_M = 0;
    int Month_Y = 0;
    int W_NUM = 0;
    int DOW = 0;
};

using TRecurrenceValues = TStoredRecurrence<QString>;
// The same values as a row gives them, the texts as their stored UTF-8 bytes.
using TRecurrenceColumns = TStoredRecurrence<QByteArrayView>;

// Sets the event's type and recurrence from the stored values.
void RecurrenceToEvent(qv::SchedulerEvent* Event, const TRecurrenceValues& Values);
// A series' values into its recurrence, over what the recurrence held (RecurrenceToEvent's part).
void ValuesToRecurrence(const TRecurrenceValues& Values, qv::RecurrenceInfo& Info);
// The same from a row's columns, for a load: no text is copied.
void ValuesToRecurrence(const TRecurrenceColumns& Values, qv::RecurrenceInfo& Info);
// Whether a Repeat code makes a series: any code but "0" does, none included.
inline bool IsSeriesCode(QByteArrayView Repeat) {
    return Repeat != QByteArrayView("0");
}
// Fills the stored values from the event (nullptr or a single event gives the all-zero "0").
void EventToRecurrence(const qv::SchedulerEvent* Event, TRecurrenceValues& Values);
// Start of the series' first occurrence; 0 when the pattern is invalid.
double GetFirstOccurrence(const qv::SchedulerEvent* Event);
// A deleted (Type 3) or changed (Type 4) occurrence of the series at its RecurrenceIndex (from 0),
// created in the series' storage and not yet posted; nullptr for another Type or a missing occurrence.
qv::SchedulerEvent* CreateOccurrenceException(qv::SchedulerEvent* Pattern, int RecurrenceIndex, int Type);
