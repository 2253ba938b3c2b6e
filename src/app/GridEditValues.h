#pragma once

#include <QString>
#include <QStringList>

// One edit made in the entries grid. The main window builds it on the heap and posts it with
// WM_GRID_EDIT; from then on the message hub is its only owner. It names the edited entry by the
// row's key, never by a pointer: the entry may be gone when the message arrives.
struct TEditAppGridValues {
    bool IsNewRow = false;
    bool HideEditAccept = false;
    bool Apply = false;
    QString DatabaseID;
    bool IsRecurring = false;
    int RecurrenceIndex = 0;
    double FirstDay = 0; // the days the row was listed for (date serials)
    double LastDay = 0;
    bool TitleChanged = false;
    QString Title;
    bool DatesChanged = false;
    double Start = 0; // date serials, as stored
    double Finish = 0;
    bool CompletionChanged = false;
    int Completion = 0;
    bool ReminderChanged = false;
    int Reminder = 0;
    bool PriorityChanged = false;
    int Priority = 2;
    bool CategoryChanged = false;
    QStringList Categories;
};
