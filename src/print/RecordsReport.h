#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class QTextDocument;

namespace qv::db {
class Connection;
}

namespace qv::print {

// A report template as the Print dialog offers it.
struct TemplateItem {
    int id = 0;
    QString name;
};
// The templates of the file (owner 0), in the order the file gives them.
QList<TemplateItem> templateList(qv::db::Connection& templates);

// The three note streams of a template; false when there is no template of that ID.
struct ReportParts {
    QByteArray header, details, footer;
};
bool readTemplate(qv::db::Connection& templates, int id, ReportParts* parts);

// The texts the report writes for its title and field-name placeholders.
struct ReportCaptions {
    QString reportTitle = QStringLiteral("Quorvel");
    QString title = QStringLiteral("Title");
    QString startDate = QStringLiteral("Start Date");
    QString startTime = QStringLiteral("Start Time");
    QString endDate = QStringLiteral("End Date");
    QString endTime = QStringLiteral("End Time");
    QString recurrence = QStringLiteral("Recurrence");
    QString completion = QStringLiteral("Completion");
    QString description = QStringLiteral("Description");
};

// A sorted column of the entries grid (its model's column number) and its direction.
struct ReportSort {
    int column = 0;
    bool descending = false;
};
// The query of the scratch table in the grid's order as SQL sees it: "Select * from [CalendarPrint]
// order by ...". The build does not read through it: SQL orders titles by their bytes, so the build
// reads the table as filled and sorts once by the grid's own comparison.
QString reportStatement(const QList<ReportSort>& sort);

// One row of the scratch table as the report reads it.
struct ReportRow {
    QString title;
    double start = 0, end = 0; // date serials; 0 = none
    bool hasStart = false, hasEnd = false;
    bool recurrence = false;
    int completion = 0;
    QByteArray description;
};

// Builds the records report: the template's header, its details once per entry of the range (under
// a heading per day when grouped) and its footer, with the placeholders filled. The entries come from
// the main entry storage through the scratch table CalendarPrint of the templates file, and are
// listed in the grid's order. Database errors are thrown (qv::db::DbError); the scratch table is
// left empty either way.
class RecordsReportBuilder {
public:
    RecordsReportBuilder(qv::db::Connection& templates, qv::db::Connection& calendar);

    ReportCaptions captions;
    QList<ReportSort> sort;
    bool groupByDate = true;
    std::function<void(int maximum)> progressRange;
    std::function<void(int value)> progress;

    void build(const ReportParts& parts, const QDate& from, const QDate& to, QTextDocument* report);

    // Puts the entries of the days first..last into the scratch table and reads them back in report
    // order; entries without a Calendar row are left out.
    std::vector<ReportRow> FillCalendarPrint(const QDate& first, const QDate& last);
    void ClearCalendarPrint();

private:
    // The same from the date serials of the first and the last day's local midnight.
    std::vector<ReportRow> fillCalendarPrint(double first, double last);
    // Puts rows, listed in the storage's order, in the order the grid shows them by sort. allDays
    // tells which rows are all-day entries.
    void sortLikeTheGrid(std::vector<ReportRow>& rows, const std::vector<char>& allDays) const;

    struct Statements;
    qv::db::Connection& m_templates;
    qv::db::Connection& m_calendar;
    Statements* m_statements = nullptr; // while build() runs
};

} // namespace qv::print
