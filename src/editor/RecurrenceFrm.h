#pragma once

#include "editor/RecurrenceFields.h"

#include <QDialog>

#include <array>
#include <memory>

namespace Ui {
class TRecurrenceFrm;
}
namespace qv {
class SchedulerEvent;
}
class QCheckBox;
class QRadioButton;

// Edits the recurrence of `event` (a working copy owned by the caller) modally over `parent`.
// Returns true on OK, with the event's Start/Finish/all-day/recurrence set; false on Cancel (event untouched).
bool EditRecurrence(qv::SchedulerEvent& event, QWidget* parent);
// The same for a working copy whose series has changed or deleted occurrences kept elsewhere: OK
// first asks whether they may be lost. *exceptionsConfirmed (may be null) tells whether the user
// agreed. A one-time event comes back as a series.
bool EditRecurrence(qv::SchedulerEvent& event, QWidget* parent, bool hasExceptions, bool* exceptionsConfirmed);

// "Advanced Recurrence Options": the pattern, the dates and the end of a recurrence. It works on a
// borrowed event, writing the controls into it after each change, and shows the end both as a count
// and as a date, each following the other.
class TRecurrenceFrm : public QDialog {
    Q_OBJECT
public:
    explicit TRecurrenceFrm(QWidget* parent = nullptr);
    ~TRecurrenceFrm() override;

    qv::SchedulerEvent* FEvent = nullptr; // borrowed
    bool FUpdating = false;               // the dialog fills its own controls
    bool FModified = false;               // a value field was edited since the last store
    bool FExceptionsConfirmed = false;    // OK was allowed to drop the exceptions
    bool FHasExceptions = false;          // the series has changed or deleted occurrences

    // The date-only layout (start of recurrence alone) or the date-and-time one.
    void SelectLayout(bool dateOnly);
    bool IsDateOnlyLayout() const;

    void LoadEventRecurrence(qv::SchedulerEvent* Event);
    void StoreEventRecurrence(qv::SchedulerEvent* Event);
    void UpdateRecurrenceEnd();
    void FillWeekdayNames();
    void SetDailyDefaults();
    void SetWeeklyDefaults();
    void SetMonthlyDefaults();
    void SetYearlyDefaults();
    void ApplyColorScheme();
    void ApplyLanguage();

    // Handlers, as the user triggers them.
    void RecurrenceClick(int page);               // a pattern kind was checked
    void cxRadioButton5Click();                   // an option or a weekday of the pattern changed
    void cxSpinEdit1Exit();                       // a value field of the pattern or the end was left
    void cxDateEdit1PropertiesEditValueChanged(); // start edited
    void cxDateEdit2PropertiesEditValueChanged(); // end edited
    void cxDateEdit1Exit();                       // a start or end field was left
    void cxCheckBox8PropertiesChange();           // all day toggled
    void cxDateEdit4PropertiesEditValueChanged(); // start of recurrence edited (date-only layout)
    void cxButton1Click();                        // OK

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool sundayFirst() const;
    TRecurrenceFields readFields() const;
    void showFields(const TRecurrenceFields& f);
    void showPage(int page);
    void storeAndUpdate();
    // A value field was edited: remember it and select the option it belongs to.
    void valueEdited(QRadioButton* option);
    void showAllDay(bool allDay);
    void connectHandlers();

    std::unique_ptr<Ui::TRecurrenceFrm> m_ui;
    std::array<QRadioButton*, 4> m_kindButtons; // daily, weekly, monthly, yearly
    std::array<QCheckBox*, 7> m_weekdayBoxes;   // in the order of the week as shown
};
