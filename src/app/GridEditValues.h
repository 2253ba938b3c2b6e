#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qv {
class SchedulerEvent;
}

// One edit made in the entries grid. The main window builds it on the heap and posts it with
// WM_GRID_EDIT; from then on the message hub is its only owner.
struct TEditAppGridValues {
    bool IsNewRow = false;
    bool HideEditAccept = false;
    bool Apply = false;
    qv::SchedulerEvent* Event = nullptr;
    bool TitleChanged = false;
    QString Title;
    bool DatesChanged = false;
    QDateTime Start;
    QDateTime Finish;
    bool CompletionChanged = false;
    int Completion = 0;
    bool ReminderChanged = false;
    int Reminder = 0;
    bool PriorityChanged = false;
    int Priority = 2;
    bool CategoryChanged = false;
    QStringList Categories;
};
