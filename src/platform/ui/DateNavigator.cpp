/*
 * Draws a block of months, lets mouse and keyboard choose days in it, accepts drops on a day, and
 * offers the same days to screen readers as a table. Cell sizes come from the font through
 * metrics(), and painting, hit testing and the accessible rectangles share that layout, so a
 * change to one must be made in the others. Choosing days goes through setSelection, which keeps
 * m_selected sorted and free of duplicates, and setCurrentDay, which moves the keyboard's day and
 * tells assistive tools. The accessible objects are made on demand and find their place by
 * counting days from firstShownDay().
 */
#include "platform/ui/DateNavigator.h"

#include "platform/ui/AccessiblePart.h"
#include "platform/ui/PlatformTexts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDragEnterEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace qv {

namespace {

QString monthText(const QDate& day) {
    // The standalone form is the month's name without a day beside it, which some languages
    // inflect differently.
    return QLocale().standaloneMonthName(day.month()) + QLatin1Char(' ') + QString::number(day.year());
}

// The day of the week in a column, in full.
QString weekdayName(int column) {
    const QLocale locale;
    // Qt numbers the days 1 (Monday) to 7 (Sunday). With Sunday first, column 0 gives (7 - 1 + 0)
    // % 7 + 1 = 7 and column 1 wraps round to 1, Monday.
    return locale.dayName((locale.firstDayOfWeek() - 1 + column) % 7 + 1, QLocale::LongFormat);
}

// The caption over a column of days, heard as the column's header. A reader reaches it from a day
// or from the table; it is no child of the table, whose children are its days.
class WeekdayAccessible : public AccessiblePart<DateNavigator> {
public:
    WeekdayAccessible(DateNavigator* navigator, int column) : AccessiblePart(navigator), m_column(column) {}

    // A reader may hold the interface longer than the widget lives; m_owner turns null when the
    // widget goes.
    bool isValid() const override { return m_owner; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? weekdayName(m_column) : QString();
    }
    QRect rect() const override {
        if (!m_owner)
            return {};
        const QRect r = m_owner->dayNameRect(m_column);
        return QRect(m_owner->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override {
        QAccessible::State st;
        st.invisible = !m_owner || !m_owner->isVisible();
        return st;
    }

private:
    int m_column;
};

// Declared ahead because a day asks for its column's header, while the table that holds the
// headers is defined after the day.
QAccessibleInterface* weekdayHeader(DateNavigator* navigator, int column);

// One day of the navigator, as a cell of its table. Made by the navigator's interface on demand
// and kept in Qt's cache until the navigator goes.
class DayAccessible : public AccessiblePart<DateNavigator>,
                      public QAccessibleActionInterface,
                      public QAccessibleTableCellInterface {
public:
    DayAccessible(DateNavigator* navigator, const QDate& day) : AccessiblePart(navigator), m_day(day) {}

    bool isValid() const override { return m_owner; }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return QLocale().toString(m_day, QLocale::LongFormat);
        // The frame drawn around today, heard.
        if (t == QAccessible::Description && m_owner && m_day == m_owner->today())
            return platformText(TextOwner::DateEditor, QStringLiteral("Today"));
        return {};
    }
    QRect rect() const override {
        if (!shown())
            return {};
        const QRect r = m_owner->dayRect(m_day);
        return QRect(m_owner->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State st;
        if (!m_owner)
            return st;
        st.selectable = true;
        st.focusable = true;
        st.selected = isSelected();
        // The widget has the real focus; among its cells the current day stands for it.
        st.focused = m_owner->hasFocus() && m_owner->currentDay() == m_day;
        st.invisible = !shown() || !m_owner->isVisible();
        st.disabled = !m_owner->isEnabled();
        return st;
    }
    // The result is an untyped pointer, so each cast must pick the right base: with several bases,
    // their addresses within the object differ.
    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface*>(this);
        case QAccessible::TableCellInterface:
            return static_cast<QAccessibleTableCellInterface*>(this);
        default:
            return nullptr;
        }
    }

    // A press selects the day, as a click does.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // An action reaches the object directly and not through Qt's input events, which a
        // disabled widget does not get, so the enabled state is tested here.
        if (m_owner && m_owner->isEnabled() && name == pressAction())
            m_owner->setDate(m_day);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    bool isSelected() const override { return m_owner && m_owner->selectedDays().contains(m_day); }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        // A day out of view, or one whose navigator is gone, has column -1 and so asks for no
        // header.
        const int column = columnIndex();
        QAccessibleInterface* header = column < 0 ? nullptr : weekdayHeader(m_owner, column);
        return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // Its place in the weeks shown; -1 once its month has left the view.
    int columnIndex() const override { return shown() ? index() % 7 : -1; }
    // The 17th day shown has index 16, so it is in row 2, column 2, both counted from 0.
    int rowIndex() const override { return shown() ? index() / 7 : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    QDate day() const { return m_day; }

private:
    // Uses m_owner unchecked: call it after shown() has said yes.
    int index() const { return int(m_owner->firstShownDay().daysTo(m_day)); }
    bool shown() const { return m_owner && m_day >= m_owner->firstShownDay() && m_day <= m_owner->lastShownDay(); }

    // The day stays the same for the object's life; scrolling changes its row, column and
    // rectangle, which are worked out anew when asked.
    QDate m_day;
};

// The navigator as a table named by the month of its current day: a row per week shown, a column
// per day of the week, in the order drawn. The keyboard's day is the focused cell.
class NavigatorAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit NavigatorAccessible(DateNavigator* navigator) : QAccessibleWidget(navigator, QAccessible::Table) {}
    // The days and headers have no QObject whose end would remove them from Qt's cache, so the
    // table that registered them deletes them.
    ~NavigatorAccessible() override {
        for (QAccessible::Id id : std::as_const(m_days))
            QAccessible::deleteAccessibleInterface(id);
        for (QAccessible::Id id : m_headers)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    QAccessibleInterface* headerInterface(int column) const {
        if (column < 0 || column >= 7)
            return nullptr;
        // Id 0 means that the header has not been made yet. The destructor skips such entries too.
        if (!m_headers[column])
            m_headers[column] = QAccessible::registerAccessibleInterface(new WeekdayAccessible(navigator(), column));
        return QAccessible::accessibleInterface(m_headers[column]);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return monthText(navigator()->currentDay());
        case QAccessible::Value:
            return QLocale().toString(navigator()->currentDay(), QLocale::LongFormat);
        case QAccessible::Description: {
            // The caption the window gives it ("Calendar").
            const QString own = QAccessibleWidget::text(QAccessible::Description);
            // The name is taken by the month, so the accessible name given to the widget is heard
            // as the description, unless it has a description of its own.
            return own.isEmpty() ? navigator()->accessibleName() : own;
        }
        default:
            return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override {
        // Both ends count: a first and last day 41 days apart make 42 cells.
        return int(navigator()->firstShownDay().daysTo(navigator()->lastShownDay())) + 1;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        return dayInterface(navigator()->firstShownDay().addDays(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Role and parent are checked before the cast below: a weekday header has the same parent
        // but is no DayAccessible.
        if (!child || child->role() != QAccessible::Cell || child->parent() != this)
            return -1;
        return indexOf(static_cast<const DayAccessible*>(child)->day());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // A point beside the days gives an invalid date, which indexOf turns into -1 and child()
        // into nullptr.
        return child(indexOf(navigator()->dayAt(navigator()->mapFromGlobal(QPoint(x, y)))));
    }
    QAccessibleInterface* focusChild() const override {
        return navigator()->hasFocus() ? child(indexOf(navigator()->currentDay())) : nullptr;
    }

    // The table: weeks by days of the week. Every place holds a day, so a reader moving by row
    // and column never meets a gap.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    int rowCount() const override { return childCount() / 7; }
    int columnCount() const override { return 7; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        // The column needs its own check, as row * 7 + column would run on into the next week: row
        // 0, column 7 is the first cell of row 1.
        return column >= 0 && column < 7 && row >= 0 ? child(row * 7 + column) : nullptr;
    }
    QString columnDescription(int column) const override {
        return column >= 0 && column < 7 ? weekdayName(column) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override { return int(selectedIndexes().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (int i : selectedIndexes())
            cells << child(i);
        return cells;
    }
    // A week is selected when all its days are, as a drag along it leaves them.
    bool isRowSelected(int row) const override {
        if (row < 0 || row >= rowCount())
            return false;
        const QList<QDate> selected = navigator()->selectedDays();
        const QDate first = navigator()->firstShownDay().addDays(row * 7);
        for (int d = 0; d < 7; ++d)
            if (!selected.contains(first.addDays(d)))
                return false;
        return true;
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (int r = 0; r < rowCount(); ++r)
            if (isRowSelected(r))
                rows << r;
        return rows;
    }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    bool selectRow(int row) override {
        if (row < 0 || row >= rowCount() || !navigator()->isEnabled())
            return false;
        const QDate first = navigator()->firstShownDay().addDays(row * 7);
        // The week replaces the selection; the anchor and the current day stay where they were.
        navigator()->selectRange(first, first.addDays(6));
        return true;
    }
    // Days of the week across weeks are never chosen together, nor is a choice taken back.
    bool isColumnSelected(int) const override { return false; }
    QList<int> selectedColumns() const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    DateNavigator* navigator() const { return static_cast<DateNavigator*>(widget()); }
    int indexOf(const QDate& day) const {
        // daysTo() returns 0 for an invalid date, which would pass for the first day shown.
        if (!day.isValid())
            return -1;
        const qint64 index = navigator()->firstShownDay().daysTo(day);
        return index >= 0 && index < childCount() ? int(index) : -1;
    }
    // Selected days outside the view have no cell and are left out, so the counts and cells given
    // to a reader cover the visible part of the selection.
    QList<int> selectedIndexes() const {
        QList<int> out;
        for (const QDate& d : navigator()->selectedDays())
            if (const int i = indexOf(d); i >= 0)
                out << i;
        return out;
    }
    QAccessibleInterface* dayInterface(const QDate& day) const {
        if (const auto it = m_days.constFind(day); it != m_days.constEnd())
            return QAccessible::accessibleInterface(*it);
        QAccessibleInterface* iface = new DayAccessible(navigator(), day);
        // Registering hands the object to Qt's cache; the id kept here finds it again and lets the
        // destructor delete it.
        m_days.insert(day, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }

    // Keyed by date and not by place, so a day keeps its interface when scrolling moves it.
    // Mutable, as the const queries fill it.
    mutable QHash<QDate, QAccessible::Id> m_days;
    mutable QAccessible::Id m_headers[7] = {};
};

QAccessibleInterface* weekdayHeader(DateNavigator* navigator, int column) {
    // Qt returns the navigator's existing interface or makes it through the factory, so a header
    // can be asked for before the table was.
    auto* table = dynamic_cast<NavigatorAccessible*>(QAccessible::queryAccessibleInterface(navigator));
    return table ? table->headerInterface(column) : nullptr;
}

QAccessibleInterface* navigatorAccessible(const QString& className, QObject* object) {
    // Qt passes the class name from the meta-object, namespace included, so renaming the class or
    // its namespace must change this text. For other objects nullptr lets Qt go on looking.
    if (className == QLatin1String("qv::DateNavigator") && object && object->isWidgetType())
        return new NavigatorAccessible(static_cast<DateNavigator*>(object));
    return nullptr;
}

} // namespace

DateNavigator::DateNavigator(QWidget* parent) : QWidget(parent) {
    // A static initializer runs once, so the factory is installed with the first navigator and not
    // again with later ones.
    static const bool accessible = (QAccessible::installFactory(navigatorAccessible), true);
    Q_UNUSED(accessible);
    const QDate today = QDate::currentDate();
    // Kept at the first of a month, here and in setFirstVisibleMonth: gridStart and the
    // comparisons with a month count on it.
    m_firstMonth = QDate(today.year(), today.month(), 1);
    m_selected = {today};
    m_anchor = today;
    m_current = today;
    m_today = today;
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

DateNavigator::Metrics DateNavigator::metrics() const {
    // Taken from the font at each call, so nothing stored goes stale when the font changes. If
    // "00" is 14 pixels wide and the font 16 high, a cell is 24 by 20 and the header 24 high.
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
    // Six weeks are reserved for each month, so all are equally high: 31 days after 6 leading
    // cells need 37 places, more than five rows hold. Cells of 24 by 20 with a header of 24 make a
    // month of 180 by 170.
    return QSize(7 * m.cellW + 2 * m.pad, m.headerH + m.namesH + 6 * m.cellH + m.pad);
}

int DateNavigator::columns() const {
    // The inner max keeps the divisor above zero; the outer one keeps a month in view when the
    // widget is narrower than it. A width of 400 holds two months of 180.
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
    // Months run left to right, then down: with two columns, index 3 is the second month of the
    // second row.
    return QRect(offX + (index % cols) * ms.width(), offY + (index / cols) * ms.height(), ms.width(), ms.height());
}

QDate DateNavigator::gridStart(const QDate& month) const {
    const int first = QLocale().firstDayOfWeek();
    // The days to step back to the start of the week; adding 7 keeps the remainder from going
    // negative. A month starting on Wednesday (3) in a week from Sunday (7) gives (3 - 7 + 7) % 7
    // = 3. A month that starts the week gives 0.
    const int back = (month.dayOfWeek() - first + 7) % 7;
    return month.addDays(-back);
}

QRect DateNavigator::arrowRect(bool forward) const {
    const Metrics m = metrics();
    // Back sits in the first month's header, forward in that of the last month in the top row;
    // with one column both share a header.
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
        // Checked before dividing, as integer division rounds towards zero: a point just left of
        // the grid would otherwise count as column 0.
        if (x < 0 || y < 0 || x >= 7 * m.cellW || y >= 6 * m.cellH)
            return {};
        const QDate month = monthAt(i);
        // With cells of 24 by 20, the point (50, 45) is in column 2 of row 2, 16 days after the
        // grid's start.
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
        // The same rule as in painting, so a day has at most one rectangle; a day not drawn gets
        // an empty one.
        if (!drawsDay(i, day))
            continue;
        const int n = int(gridStart(monthAt(i)).daysTo(day));
        const QRect r = monthRect(i);
        return QRect(r.left() + m.pad + (n % 7) * m.cellW, r.top() + m.headerH + m.namesH + (n / 7) * m.cellH, m.cellW,
                     m.cellH);
    }
    return {};
}

QRect DateNavigator::dayNameRect(int column) const {
    const Metrics m = metrics();
    // Each month repeats the weekday captions; a reader gets those of the first. The column is not
    // checked here and must be 0 to 6.
    const QRect r = monthRect(0);
    return QRect(r.left() + m.pad + column * m.cellW, r.top() + m.headerH, m.cellW, m.namesH);
}

bool DateNavigator::drawsDay(int index, const QDate& day) const {
    const QDate month = monthAt(index);
    if (day.year() == month.year() && day.month() == month.month())
        return true;
    const qint64 n = gridStart(month).daysTo(day);
    // The grid has 42 cells; a day outside them is not drawn even by the first or last month.
    if (n < 0 || n >= 6 * 7)
        return false;
    // Between two shown months, a neighbour's day is left to its own month. With one month shown,
    // index 0 is both first and last, so both ends are filled.
    return day < month ? index == 0 : index == visibleMonthCount() - 1;
}

QDate DateNavigator::date() const {
    // The selection is sorted, so this is its earliest day.
    return m_selected.isEmpty() ? m_today : m_selected.first();
}

void DateNavigator::setToday(const QDate& day) {
    if (!day.isValid() || day == m_today)
        return;
    // Both the old and the new frame need repainting, so the old place is found before m_today
    // changes.
    const QRect was = dayRect(m_today);
    m_today = day;
    update(was);
    update(dayRect(m_today));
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
    // Months from the first one shown: from November 2023 to February 2024 is 12 + 2 - 11 = 3,
    // which is out of view when three months are shown.
    const int shown = int((month.year() - m_firstMonth.year()) * 12 + month.month() - m_firstMonth.month());
    if (shown < 0 || shown >= visibleMonthCount())
        setFirstVisibleMonth(month);
    m_anchor = date;
    setSelection({date}, true);
    // Last, after scrolling and selecting: the announcement counts from the first day shown, and a
    // reader that then asks for the cell finds it selected.
    setCurrentDay(date);
}

void DateNavigator::showMonthOf(const QDate& day) {
    const QDate month(day.year(), day.month(), 1);
    const int shown = int((month.year() - m_firstMonth.year()) * 12 + month.month() - m_firstMonth.month());
    // Scrolls just far enough, unlike setDate: a later month becomes the last one shown. With
    // three months shown, May puts March first (1 - 3 = -2).
    if (shown < 0)
        setFirstVisibleMonth(month);
    else if (shown >= visibleMonthCount())
        setFirstVisibleMonth(month.addMonths(1 - visibleMonthCount()));
}

void DateNavigator::setCurrentDay(const QDate& day) {
    if (day == m_current)
        return;
    const bool newMonth = day.year() != m_current.year() || day.month() != m_current.month();
    m_current = day;
    if (!QAccessible::isActive())
        return;
    // The table is named by the current day's month, so its new name is reported before the focus
    // moves to the day.
    if (newMonth) {
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
    announceCurrentDay();
}

void DateNavigator::announceCurrentDay() {
    if (!hasFocus() || !QAccessible::isActive())
        return;
    const qint64 index = firstShownDay().daysTo(m_current);
    // The current day can be out of view, as the scroll arrows leave it alone; it then has no cell
    // to announce.
    if (index < 0 || m_current > lastShownDay())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    // The number must match NavigatorAccessible::child(), which counts days from the same start.
    focus.setChild(int(index));
    QAccessible::updateAccessibility(&focus);
}

void DateNavigator::keyPressEvent(QKeyEvent* event) {
    int days = 0, months = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        days = -1;
        break;
    case Qt::Key_Right:
        days = 1;
        break;
    case Qt::Key_Up:
        days = -7;
        break;
    case Qt::Key_Down:
        days = 7;
        break;
    case Qt::Key_PageUp:
        months = -1;
        break;
    case Qt::Key_PageDown:
        months = 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Arrow keys can carry the keypad modifier, on macOS even those off the keypad, so it must not
    // count as a modifier held by the user.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier) {
        // Other combinations are left to the base class, so that a parent may use them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const QDate from = m_current.isValid() ? m_current : date();
    // addMonths() keeps to the month's length: a month after 31 January is the last day of
    // February.
    const QDate to = months ? from.addMonths(months) : from.addDays(days);
    if (!to.isValid())
        return;
    showMonthOf(to);
    // As a click and a Shift+click do.
    if (mods & Qt::ShiftModifier) {
        // The anchor stays, so further Shift+arrow presses grow or shrink the range from the same
        // end.
        selectRange(m_anchor, to);
    } else {
        m_anchor = to;
        setSelection({to}, true);
    }
    setCurrentDay(to);
}

void DateNavigator::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // setCurrentDay is silent while the focus is elsewhere, so the day is announced when the focus
    // arrives.
    announceCurrentDay();
}

void DateNavigator::selectRange(const QDate& from, const QDate& to) {
    QList<QDate> days;
    // The range may run either way and includes both ends: from the 20th back to the 17th selects
    // four days.
    const QDate a = std::min(from, to), b = std::max(from, to);
    for (QDate d = a; d <= b; d = d.addDays(1))
        days << d;
    setSelection(days, true);
}

void DateNavigator::setSelection(QList<QDate> days, bool notify) {
    // paintEvent searches the list by halves and date() takes its first entry, so it must be
    // sorted. Callers may pass duplicates.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    // No repaint and no signal for an unchanged selection, as when a drag moves within one cell.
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
                // The triangle is drawn 5 pixels inside the square that takes the click, so the
                // target is larger than the drawing.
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
            // The same order as in weekdayName, so that the captions seen and heard agree.
            const int dow = (firstDow - 1 + c) % 7 + 1;
            p.drawText(QRect(r.left() + m.pad + c * m.cellW, r.top() + m.headerH, m.cellW, m.namesH), Qt::AlignCenter,
                       locale.dayName(dow, QLocale::ShortFormat).left(2));
        }
        p.drawLine(r.left() + m.pad, r.top() + m.headerH + m.namesH - 1, r.left() + m.pad + 7 * m.cellW,
                   r.top() + m.headerH + m.namesH - 1);
        const QDate start = gridStart(month);
        for (int n = 0; n < 42; ++n) {
            const QDate d = start.addDays(n);
            // Comparing the month's number is enough: 42 days in a row cannot reach the same month
            // of another year.
            const bool inMonth = d.month() == month.month();
            if (!drawsDay(i, d))
                continue;
            const QRect cell(r.left() + m.pad + (n % 7) * m.cellW, r.top() + m.headerH + m.namesH + (n / 7) * m.cellH,
                             m.cellW, m.cellH);
            const bool selected = std::binary_search(m_selected.cbegin(), m_selected.cend(), d);
            if (selected)
                p.fillRect(cell, pal.color(QPalette::Highlight));
            // Drawn over the selection's colour, which shows through, and before the number, which
            // stays on top.
            if (d == m_dropHover)
                p.fillRect(cell, QColor(255, 210, 100, 160));
            p.setPen(selected  ? pal.color(QPalette::HighlightedText)
                     : inMonth ? pal.color(QPalette::Text)
                               : pal.color(QPalette::PlaceholderText));
            p.drawText(cell, Qt::AlignCenter, QString::number(d.day()));
            if (d == m_today) {
                p.setPen(QPen(QColor(200, 60, 40), 1));
                // A rectangle drawn with a one-pixel pen reaches a pixel past its right and bottom
                // edges. Shrunk, the frame stays within the cell, which is all that setToday
                // repaints.
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
        }
    }
}

void DateNavigator::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The arrows come first: they lie in the month headers, where dayAt finds no day. They scroll
    // and leave the selection as it is.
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
        // Ctrl toggles a day, but the last one stays selected: it goes to the other branch, is
        // added twice, and setSelection drops the duplicate.
        if (days.contains(day) && days.size() > 1)
            days.removeAll(day);
        else
            days << day;
        m_anchor = day;
        setSelection(days, true);
        setCurrentDay(day);
        // Leaves before m_dragging is set, so moving on with Ctrl held from the press does not
        // replace the picked days by a range.
        return;
    }
    // A plain press starts a new range here; with Shift the range runs from the earlier anchor.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = day;
    m_dragging = true;
    selectRange(m_anchor, day);
    setCurrentDay(day);
}

void DateNavigator::mouseMoveEvent(QMouseEvent* event) {
    // A press on an arrow, beside the days or with Ctrl starts no drag, so moves after it select
    // nothing.
    if (!m_dragging)
        return;
    const QDate day = dayAt(event->position().toPoint());
    // Over a gap or a header the range keeps its last extent until the pointer reaches a day
    // again.
    if (day.isValid()) {
        selectRange(m_anchor, day);
        setCurrentDay(day);
    }
}

void DateNavigator::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
}

void DateNavigator::changeEvent(QEvent* event) {
    // The size of a month follows the font, so the layout has to ask for sizes again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void DateNavigator::dragEnterEvent(QDragEnterEvent* event) {
    // With no format set, no drag is accepted. Qt sends moves and drops after an accepted enter,
    // so the handlers below do not check the format again.
    if (!m_dropFormat.isEmpty() && event->mimeData()->hasFormat(m_dropFormat))
        event->acceptProposedAction();
}

void DateNavigator::dragMoveEvent(QDragMoveEvent* event) {
    const QDate day = dayAt(event->position().toPoint());
    // Repaints when the pointer reaches another cell, not at each move.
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
    // Cleared before the day is checked, so the highlight goes even when the drop hits no day.
    m_dropHover = {};
    update();
    if (!day.isValid())
        return;
    event->acceptProposedAction();
    // The mime data belongs to the drag: a receiver must read it while the signal is being
    // handled, not keep the pointer.
    emit dropped(day, event->mimeData(), event->dropAction());
}

} // namespace qv
