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
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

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

    void RecurrenceClick(int page);
    void cxRadioButton5Click();
    void cxSpinEdit1Exit();
    void cxDateEdit1PropertiesEditValueChanged();
    void cxDateEdit2PropertiesEditValueChanged();
    void cxDateEdit1Exit();
    void cxCheckBox8PropertiesChange();
    void cxDateEdit4PropertiesEditValueChanged();
    void cxButton1Click();

    QWidget* Panel1;
    QStackedWidget* cxPageControl2;
    QGroupBox* cxGroupBox1;
    QLabel* Label2;
    QLabel* Label3;
    QDateTimeEdit* cxDateEdit1;
    QDateTimeEdit* cxDateEdit2;
    QCheckBox* cxCheckBox8;
    QGroupBox* cxGroupBox4;
    QLabel* Label11;
    QDateEdit* cxDateEdit4;
    QGroupBox* cxGroupBox2;
    QRadioButton* cxRadioButton1;
    QRadioButton* cxRadioButton2;
    QRadioButton* cxRadioButton3;
    QRadioButton* cxRadioButton4;
    QFrame* Shape1;
    QStackedWidget* cxPageControl1;
    QRadioButton* cxRadioButton5;
    QSpinBox* cxSpinEdit1;
    QLabel* Label1;
    QRadioButton* cxRadioButton6;
    QLabel* Label4;
    QSpinBox* cxSpinEdit2;
    QLabel* Label5;
    std::array<QCheckBox*, 7> WeekdayBoxes; // cxCheckBox1 - cxCheckBox7
    QRadioButton* cxRadioButton7;
    QSpinBox* cxSpinEdit3;
    QLabel* Label6;
    QSpinBox* cxSpinEdit4;
    QLabel* Label7;
    QRadioButton* cxRadioButton8;
    QComboBox* cxComboBox1;
    QComboBox* cxComboBox2;
    QLabel* Label8;
    QSpinBox* cxSpinEdit6;
    QLabel* Label9;
    QRadioButton* cxRadioButton9;
    QComboBox* cxComboBox3;
    QSpinBox* cxSpinEdit5;
    QRadioButton* cxRadioButton10;
    QComboBox* cxComboBox4;
    QComboBox* cxComboBox5;
    QComboBox* cxComboBox6;
    QGroupBox* cxGroupBox3;
    QRadioButton* cxRadioButton11;
    QRadioButton* cxRadioButton12;
    QSpinBox* cxSpinEdit7;
    QLabel* Label10;
    QRadioButton* cxRadioButton13;
    QDateEdit* cxDateEdit3;
    QPushButton* cxButton1;
    QPushButton* cxButton2;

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

    std::unique_ptr<Ui::TRecurrenceFrm> ui;
    std::array<QRadioButton*, 4> m_kindButtons;
};

extern TRecurrenceFrm* RecurrenceFrm;
