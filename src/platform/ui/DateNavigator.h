#pragma once

#include <QDate>
#include <QList>
#include <QWidget>

class QMimeData;

namespace qv {

// Months side by side and below each other, as many as fit; one or more days selected.
// A click selects a day, a drag or Shift+click a range, Ctrl+click adds or removes a day.
// From the keyboard the arrows move the day (a week up and down), Page Up and Page Down the
// month; with Shift they select the range from the day the selection began.
// Entries can be dropped on a day. Screen readers meet a table named by its month: a row per
// week shown, a column per day of the week, a cell per day.
class DateNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DateNavigator(QWidget* parent = nullptr);

    // The first selected day (today when nothing is selected).
    QDate date() const;
    // Selects this one day and brings its month into view.
    void setDate(const QDate& date);
    QList<QDate> selectedDays() const { return m_selected; }
    void selectRange(const QDate& from, const QDate& to);

    QDate firstVisibleMonth() const { return m_firstMonth; }
    void setFirstVisibleMonth(const QDate& month);
    int visibleMonthCount() const;

    // The day the keyboard moves from: the one last clicked, typed to or set.
    QDate currentDay() const { return m_current; }
    // The months shown, first day to last.
    QDate firstVisibleDay() const { return m_firstMonth; }
    QDate lastVisibleDay() const { return m_firstMonth.addMonths(visibleMonthCount()).addDays(-1); }
    // The days drawn: whole weeks, from the first month's first row to the last month's last row.
    QDate firstShownDay() const { return gridStart(m_firstMonth); }
    QDate lastShownDay() const { return gridStart(monthAt(visibleMonthCount() - 1)).addDays(6 * 7 - 1); }

    // The day framed as today. The owner moves it when the day changes; painting never asks the clock.
    QDate today() const { return m_today; }
    void setToday(const QDate& day);

    // The size one month needs.
    QSize monthSize() const;
    QSize sizeHint() const override { return monthSize(); }
    QSize minimumSizeHint() const override { return monthSize(); }

    // The day under a point, invalid when none.
    QDate dayAt(const QPoint& pos) const;
    QRect dayRect(const QDate& day) const;
    // The first month's caption of a day of the week, by its column (0 to 6).
    QRect dayNameRect(int column) const;

    // Drags carrying this format may be dropped on a day.
    void setAcceptedDropFormat(const QString& format) { m_dropFormat = format; }

signals:
    void selectionChanged();
    void dropped(const QDate& day, const QMimeData* data, Qt::DropAction action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Metrics {
        int cellW, cellH, headerH, namesH, pad;
    };
    Metrics metrics() const;
    int columns() const;
    int rows() const;
    QRect monthRect(int index) const;
    QDate monthAt(int index) const { return m_firstMonth.addMonths(index); }
    QDate gridStart(const QDate& month) const;
    // Whether the month at this index draws the day: its own days, and the neighbouring months'
    // days in its rows only for the first and last month.
    bool drawsDay(int index, const QDate& day) const;
    QRect arrowRect(bool forward) const;
    void setSelection(QList<QDate> days, bool notify);
    void setCurrentDay(const QDate& day);
    // Brings the day's month into view, moving the months as little as it takes.
    void showMonthOf(const QDate& day);
    // Tells a screen reader which day has the keyboard.
    void announceCurrentDay();

    QDate m_firstMonth;
    QList<QDate> m_selected;
    QDate m_anchor;
    QDate m_current;
    QDate m_today;
    bool m_dragging = false;
    QDate m_dropHover;
    QString m_dropFormat;
};

} // namespace qv
