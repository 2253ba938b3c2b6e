#pragma once

#include "platform/winmsg/ModalDialog.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QImage;
class QPrinter;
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
    std::optional<qv::ModalDialogGuard> m_modal;
    bool m_closed = false;
};
