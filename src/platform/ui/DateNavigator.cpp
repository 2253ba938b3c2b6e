#include "platform/ui/DateNavigator.h"

#include <QDragEnterEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace qv {

DateNavigator::DateNavigator(QWidget* parent) : QWidget(parent) {
    const QDate today = QDate::currentDate();
    m_firstMonth = QDate(today.year(), today.month(), 1);
    m_selected = {today};
    m_anchor = today;
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

DateNavigator::Metrics DateNavigator::metrics() const {
    const QFontMetrics fm(font());
    Metrics m;
    m.cellW = fm.horizontalAdvance(QStringLiteral("00")) + 10;
    m.cellH = fm.height() + 4;
    m.headerH = fm.height() + 8;
    m.namesH = fm.height() + 4;
    m.pad = 6;
    return m;
}

QSize DateNavigator::monthSize() const {
    const Metrics m = metrics();
    return QSize(7 * m.cellW + 2 * m.pad, m.headerH + m.namesH + 6 * m.cellH + m.pad);
}

int DateNavigator::columns() const {
    return std::max(1, width() / std::max(1, monthSize().width()));
}
int DateNavigator::rows() const {
    return std::max(1, height() / std::max(1, monthSize().height()));
}
int DateNavigator::visibleMonthCount() const {
    return columns() * rows();
}

QRect DateNavigator::monthRect(int index) const {
    const QSize ms = monthSize();
    const int cols = columns();
    // Centre the block of months in the widget.
    const int offX = std::max(0, (width() - cols * ms.width()) / 2);
    const int offY = std::max(0, (height() - rows() * ms.height()) / 2);
    return QRect(offX + (index % cols) * ms.width(), offY + (index / cols) * ms.height(), ms.width(), ms.height());
}

QDate DateNavigator::gridStart(const QDate& month) const {
    const int first = QLocale().firstDayOfWeek();
    const int back = (month.dayOfWeek() - first + 7) % 7;
    return month.addDays(-back);
}

QRect DateNavigator::arrowRect(bool forward) const {
    const Metrics m = metrics();
    const QRect first = monthRect(forward ? columns() - 1 : 0);
    return forward ? QRect(first.right() - m.headerH, first.top(), m.headerH, m.headerH)
                   : QRect(first.left(), first.top(), m.headerH, m.headerH);
}

QDate DateNavigator::dayAt(const QPoint& pos) const {
    const Metrics m = metrics();
    for (int i = 0; i < visibleMonthCount(); ++i) {
        const QRect r = monthRect(i);
        if (!r.contains(pos))
            continue;
        const int x = pos.x() - r.left() - m.pad;
        const int y = pos.y() - r.top() - m.headerH - m.namesH;
        if (x < 0 || y < 0 || x >= 7 * m.cellW || y >= 6 * m.cellH)
            return {};
        const QDate month = monthAt(i);
        const QDate day = gridStart(month).addDays((y / m.cellH) * 7 + x / m.cellW);
        // Days of the neighbouring months belong to the first and last month shown.
        if (day.month() != month.month()) {
            const bool before = day < month;
            if ((before && i != 0) || (!before && i != visibleMonthCount() - 1))
                return {};
        }
        return day;
    }
    return {};
}

QRect DateNavigator::dayRect(const QDate& day) const {
    const Metrics m = metrics();
    for (int i = 0; i < visibleMonthCount(); ++i) {
        const QDate month = monthAt(i);
        if (day.year() != month.year() || day.month() != month.month())
            continue;
        const int n = int(gridStart(month).daysTo(day));
        const QRect r = monthRect(i);
        return QRect(r.left() + m.pad + (n % 7) * m.cellW, r.top() + m.headerH + m.namesH + (n / 7) * m.cellH, m.cellW,
                     m.cellH);
    }
    return {};
}

QDate DateNavigator::date() const {
    return m_selected.isEmpty() ? QDate::currentDate() : m_selected.first();
}

void DateNavigator::setFirstVisibleMonth(const QDate& month) {
    const QDate first(month.year(), month.month(), 1);
    if (first == m_firstMonth)
        return;
    m_firstMonth = first;
    update();
}

void DateNavigator::setDate(const QDate& date) {
    if (!date.isValid())
        return;
    const QDate month(date.year(), date.month(), 1);
    const int shown = int((month.year() - m_firstMonth.year()) * 12 + month.month() - m_firstMonth.month());
    if (shown < 0 || shown >= visibleMonthCount())
        setFirstVisibleMonth(month);
    m_anchor = date;
    setSelection({date}, true);
}

void DateNavigator::selectRange(const QDate& from, const QDate& to) {
    QList<QDate> days;
    const QDate a = std::min(from, to), b = std::max(from, to);
    for (QDate d = a; d <= b; d = d.addDays(1))
        days << d;
    setSelection(days, true);
}

void DateNavigator::setSelection(QList<QDate> days, bool notify) {
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days == m_selected)
        return;
    m_selected = days;
    update();
    if (notify)
        emit selectionChanged();
}

void DateNavigator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    const Metrics m = metrics();
    const QLocale locale;
    const int firstDow = locale.firstDayOfWeek();
    const QDate today = QDate::currentDate();
    for (int i = 0; i < visibleMonthCount(); ++i) {
        const QRect r = monthRect(i);
        const QDate month = monthAt(i);
        const QRect header(r.left() + 2, r.top() + 2, r.width() - 4, m.headerH - 4);
        p.fillRect(header, pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::ButtonText));
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(header, Qt::AlignCenter,
                   locale.standaloneMonthName(month.month()) + QLatin1Char(' ') + QString::number(month.year()));
        p.setFont(font());
        if (i == 0 || i == columns() - 1) {
            // Scroll arrows on the first row's outer months.
            p.setBrush(pal.color(QPalette::ButtonText));
            p.setPen(Qt::NoPen);
            if (i == 0) {
                const QRect a = arrowRect(false).adjusted(5, 5, -5, -5);
                p.drawPolygon(QPolygon(
                    {QPoint(a.right(), a.top()), QPoint(a.left(), a.center().y()), QPoint(a.right(), a.bottom())}));
            }
            if (i == columns() - 1) {
                const QRect a = arrowRect(true).adjusted(5, 5, -5, -5);
                p.drawPolygon(QPolygon(
                    {QPoint(a.left(), a.top()), QPoint(a.right(), a.center().y()), QPoint(a.left(), a.bottom())}));
            }
            p.setBrush(Qt::NoBrush);
        }
        p.setPen(pal.color(QPalette::PlaceholderText));
        for (int c = 0; c < 7; ++c) {
            const int dow = (firstDow - 1 + c) % 7 + 1;
            p.drawText(QRect(r.left() + m.pad + c * m.cellW, r.top() + m.headerH, m.cellW, m.namesH), Qt::AlignCenter,
                       locale.dayName(dow, QLocale::ShortFormat).left(2));
        }
        p.drawLine(r.left() + m.pad, r.top() + m.headerH + m.namesH - 1, r.left() + m.pad + 7 * m.cellW,
                   r.top() + m.headerH + m.namesH - 1);
        const QDate start = gridStart(month);
        for (int n = 0; n < 42; ++n) {
            const QDate d = start.addDays(n);
            const bool inMonth = d.month() == month.month();
            const bool shownHere = inMonth || (d < month && i == 0) || (d > month && i == visibleMonthCount() - 1);
            if (!shownHere)
                continue;
            const QRect cell(r.left() + m.pad + (n % 7) * m.cellW, r.top() + m.headerH + m.namesH + (n / 7) * m.cellH,
                             m.cellW, m.cellH);
            const bool selected = std::binary_search(m_selected.cbegin(), m_selected.cend(), d);
            if (selected)
                p.fillRect(cell, pal.color(QPalette::Highlight));
            if (d == m_dropHover)
                p.fillRect(cell, QColor(255, 210, 100, 160));
            p.setPen(selected  ? pal.color(QPalette::HighlightedText)
                     : inMonth ? pal.color(QPalette::Text)
                               : pal.color(QPalette::PlaceholderText));
            p.drawText(cell, Qt::AlignCenter, QString::number(d.day()));
            if (d == today) {
                p.setPen(QPen(QColor(200, 60, 40), 1));
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
        }
    }
}

void DateNavigator::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (arrowRect(false).contains(pos)) {
        setFirstVisibleMonth(m_firstMonth.addMonths(-1));
        return;
    }
    if (arrowRect(true).contains(pos)) {
        setFirstVisibleMonth(m_firstMonth.addMonths(1));
        return;
    }
    const QDate day = dayAt(pos);
    if (!day.isValid())
        return;
    if (event->modifiers() & Qt::ControlModifier) {
        QList<QDate> days = m_selected;
        if (days.contains(day) && days.size() > 1)
            days.removeAll(day);
        else
            days << day;
        m_anchor = day;
        setSelection(days, true);
        return;
    }
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = day;
    m_dragging = true;
    selectRange(m_anchor, day);
}

void DateNavigator::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    const QDate day = dayAt(event->position().toPoint());
    if (day.isValid())
        selectRange(m_anchor, day);
}

void DateNavigator::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
}

void DateNavigator::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void DateNavigator::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_dropFormat.isEmpty() && event->mimeData()->hasFormat(m_dropFormat))
        event->acceptProposedAction();
}

void DateNavigator::dragMoveEvent(QDragMoveEvent* event) {
    const QDate day = dayAt(event->position().toPoint());
    if (day != m_dropHover) {
        m_dropHover = day;
        update();
    }
    if (day.isValid())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DateNavigator::dropEvent(QDropEvent* event) {
    const QDate day = dayAt(event->position().toPoint());
    m_dropHover = {};
    update();
    if (!day.isValid())
        return;
    event->acceptProposedAction();
    emit dropped(day, event->mimeData(), event->dropAction());
}

} // namespace qv
