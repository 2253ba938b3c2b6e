#pragma once

#include "platform/scheduler/Recurrence.h"

#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <vector>

namespace qv {

class SchedulerStorage;

// Custom fields a storage can declare.
inline constexpr int kMaxCustomFields = 6;

// One entry of the storage, or a display copy of one (see SchedulerStorage::getEvents).
// Dates are date serials. Changes are made between beginEditing() and endEditing() and reach the
// storage with post(); cancel() takes back what was changed since beginEditing().
class SchedulerEvent {
public:
    int id() const { return m_id; }
    SchedulerStorage* storage() const { return m_storage; }

    QString caption() const { return m_data.caption; }
    void setCaption(const QString& caption) { m_data.caption = caption; }
    double start() const { return m_data.start; }
    void setStart(double start) { m_data.start = start; }
    double finish() const { return m_data.finish; }
    void setFinish(double finish) { m_data.finish = finish; }
    double duration() const { return m_data.finish - m_data.start; }
    bool allDay() const { return m_data.allDay; }
    void setAllDay(bool allDay) { m_data.allDay = allDay; }
    int state() const { return m_data.state; }
    void setState(int state) { m_data.state = state; }
    EventType eventType() const { return m_data.type; }
    void setEventType(EventType type) { m_data.type = type; }
    bool isRecurring() const { return m_data.type != EventType::None; }
    RecurrenceInfo& recurrenceInfo() { return m_data.recurrence; }
    const RecurrenceInfo& recurrenceInfo() const { return m_data.recurrence; }
    int recurrenceIndex() const { return m_data.recurrenceIndex; }
    void setRecurrenceIndex(int index) { m_data.recurrenceIndex = index; }
    // Storage ID of the series, for changed and deleted occurrences; 0 otherwise.
    int parentId() const { return m_parentId; }
    QString resourceId() const { return m_data.resourceId; }
    void setResourceId(const QString& id) { m_data.resourceId = id; }
    bool reminder() const { return m_data.reminder; }
    void setReminder(bool on) { m_data.reminder = on; }
    double reminderDate() const { return m_data.reminderDate; }
    void setReminderDate(double date) { m_data.reminderDate = date; }
    int reminderMinutesBeforeStart() const { return m_data.reminderMinutes; }
    void setReminderMinutesBeforeStart(int minutes) { m_data.reminderMinutes = minutes; }

    // Custom fields are declared by the storage; unknown names read as invalid and are not set.
    QVariant customField(const QString& name) const;
    void setCustomField(const QString& name, const QVariant& value);

    // Display copies: the stored event behind the copy (the series for an occurrence) and the series.
    SchedulerEvent* source() const { return m_source ? m_source : const_cast<SchedulerEvent*>(this); }
    SchedulerEvent* pattern() const;
    bool isDisplayCopy() const { return m_source != nullptr; }
    bool isNew() const { return m_new; }

    // The changed and deleted occurrences of a series.
    const std::vector<SchedulerEvent*>& exceptions() const { return m_exceptions; }
    bool hasExceptions() const { return !m_exceptions.empty(); }
    RecurrenceValidStatus validStatus() const;
    OccurrenceCalculator calculator() const;

    void beginEditing();
    void endEditing();
    bool isEditing() const { return m_editing > 0; }
    // Hands the change to the storage: a new event joins it, a stored one tells the storage it changed.
    void post();
    // Takes back the changes since beginEditing() and ends the editing.
    void cancel();

private:
    friend class SchedulerStorage;
    struct Data {
        QString caption;
        double start = 0;
        double finish = 0;
        bool allDay = false;
        int state = 0;
        EventType type = EventType::None;
        RecurrenceInfo recurrence;
        int recurrenceIndex = -1;
        QString resourceId;
        bool reminder = false;
        double reminderDate = 0;
        int reminderMinutes = 15;
        std::array<QVariant, kMaxCustomFields> custom; // in place: display copies cost one allocation
    };
    explicit SchedulerEvent(SchedulerStorage* storage) : m_storage(storage) {}

    SchedulerStorage* m_storage;
    int m_id = 0;
    int m_parentId = 0;
    bool m_new = true;
    int m_editing = 0;
    Data m_data;
    std::unique_ptr<Data> m_saved; // only while editing
    SchedulerEvent* m_source = nullptr;
    SchedulerEvent* m_patternLink = nullptr;
    std::vector<SchedulerEvent*> m_exceptions;
};

} // namespace qv
