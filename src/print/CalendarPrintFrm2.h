#pragma once

#include "platform/ui/TypedDateEdit.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QWidget;
namespace qv::print {
struct ReportParts;
}
namespace Ui {
class TCalendarPrintFrm2;
}

// The Print dialog: the month wall calendar to a printer, or the records list of a date range built
// from a report template into the report window. Made for each Print command; it releases itself
// when it closes.
class TCalendarPrintFrm2 : public QDialog {
    Q_OBJECT
public:
    explicit TCalendarPrintFrm2(QWidget* parent = nullptr);
    ~TCalendarPrintFrm2() override;

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* cxRadioButton1 = nullptr; // monthly wall calendar
    QRadioButton* cxRadioButton2 = nullptr; // records list
    QStackedWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheet1 = nullptr;
    QWidget* cxTabSheet2 = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* cxComboBox6 = nullptr; // month
    QSpinBox* cxSpinEdit5 = nullptr;  // year
    QCheckBox* cxCheckBox2 = nullptr; // full size
    QCheckBox* cxCheckBox3 = nullptr; // background
    QCheckBox* cxCheckBox4 = nullptr; // blank
    QCheckBox* cxCheckBox5 = nullptr; // black font
    QLabel* Label7 = nullptr;
    QLabel *Label12 = nullptr, *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr;
    QSpinBox* cxSpinEdit8 = nullptr;  // top
    QSpinBox* cxSpinEdit9 = nullptr;  // bottom
    QSpinBox* cxSpinEdit10 = nullptr; // left
    QSpinBox* cxSpinEdit11 = nullptr; // right
    QLabel *Label2 = nullptr, *Label3 = nullptr;
    qv::TypedDateEdit* cxDateEdit1 = nullptr; // print from
    qv::TypedDateEdit* cxDateEdit2 = nullptr; // to
    QCheckBox* cxCheckBox1 = nullptr;         // group by date
    QLabel* Label4 = nullptr;
    QComboBox* cxComboBox1 = nullptr; // template, the item's data is its ID
    QLabel* Label5 = nullptr;
    QProgressBar* cxProgressBar1 = nullptr;
    QPushButton* cxButton1 = nullptr; // OK
    QPushButton* cxButton2 = nullptr; // Cancel
    QFrame *Shape1 = nullptr, *Shape2 = nullptr, *Shape3 = nullptr, *Shape4 = nullptr, *Shape5 = nullptr;

    QString FReportTitle = QStringLiteral("Quorvel");
    QString FTitleCaption = QStringLiteral("Title");
    QString FStartDateCaption = QStringLiteral("Start Date");
    QString FStartTimeCaption = QStringLiteral("Start Time");
    QString FEndDateCaption = QStringLiteral("End Date");
    QString FEndTimeCaption = QStringLiteral("End Time");
    QString FRecurrenceCaption = QStringLiteral("Recurrence");
    QString FCompletionCaption = QStringLiteral("Completion");
    QString FDescriptionCaption = QStringLiteral("Description");

    void ApplyColorScheme();
    void ApplyLanguage();
    void SetDefaultsFromSelection();
    void LoadTemplateList(int id);
    void cxButton1Click();
    void cxButton2Click();
    void cxRadioButton1Click();
    void cxComboBox1PropertiesChange();

    // The wall calendar: background and month onto the page bitmap, left/top/right/bottom being the
    // calendar rectangle inside it.
    void DrawPrintBackground(QImage& page);
    void DrawPrintCalendar(QImage& page, int left, int top, int right, int bottom);
    QDate CellDate(int column, int row, const QDate& first) const;
    // Prints the page on printer (already chosen); false when the printer did not start.
    bool PrintWallCalendar(QPrinter* printer);
    // Builds the records report of the range from the template's parts and shows it in the report
    // window; false (after telling the user) when the build failed.
    bool BuildRecordsReport(const qv::print::ReportParts& parts, const QDate& from, const QDate& to);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void printWallCalendar();
    void printRecordsList();
    std::unique_ptr<Ui::TCalendarPrintFrm2> m_ui;
    bool FRaisedModalFlag = false;
    bool m_closed = false;
};
