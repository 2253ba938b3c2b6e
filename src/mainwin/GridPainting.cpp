/*
 * Draws the grid cells and decides what text they show. The view calls paint for each cell, which
 * clips to the cell and leaves the drawing to paintCell; hovering reaches helpEvent. Both take
 * their wording from cellText, which sends Start and End values through dateText to GridDateText,
 * so a hint repeats what the cell would show uncut. The delegate keeps no state of its own beyond
 * two optional callbacks, for the display mode and the day in view.
 */
#include "mainwin/GridPainting.h"

#include "app/PaintHelpers.h"

#include <QAbstractItemView>
#include <QLocale>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QPainterPath>

// Any Mode other than 1 to 3 is treated as automatic. There, 3 May 14:30 gives only the time while
// 3 May is in view, and only the date for another day or an invalid DayInView.
QString GridDateText(const QDateTime& Value, int Mode, const QDate& DayInView) {
    const QLocale locale;
    const QString date = locale.toString(Value.date(), QLocale::ShortFormat);
    const QString time = locale.toString(Value.time(), QLocale::ShortFormat);
    switch (Mode) {
    case 1:
        return date;
    case 2:
        return time;
    case 3:
        return date + QLatin1Char(' ') + time;
    default:
        return DayInView.isValid() && Value.date() == DayInView ? time : date;
    }
}

// Drawn anew at each call. An unlisted Index gives a fully transparent 16 by 16 picture, not a
// null one.
QPixmap CommonImage(int Index) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (Index) {
    case 0: // one-time entry: a page
        p.setPen(QColor(90, 110, 140));
        p.setBrush(QColor(235, 242, 252));
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 5.5));
        p.drawLine(QPointF(5.5, 8.5), QPointF(10.5, 8.5));
        break;
    case 1:    // recurring: two circling arrows
    case 16: { // the same arrows where the list calls them the recurrence symbol
        p.setPen(QPen(QColor(40, 90, 200), 1.6));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arcs cover 30 to 180 and 210 to 360 degrees, and the two 30-degree gaps hold the
        // arrowheads.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 150 * 16);
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 210 * 16, 150 * 16);
        p.setBrush(QColor(40, 90, 200));
        p.drawPolygon(QPolygonF({QPointF(12, 2), QPointF(14, 7), QPointF(9, 6)}));
        p.drawPolygon(QPolygonF({QPointF(4, 14), QPointF(2, 9), QPointF(7, 10)}));
        break;
    }
    case 9: // completed: a red tick
        p.setPen(QPen(QColor(210, 30, 30), 2.2));
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(6.5, 12), QPointF(13, 3)}));
        break;
    case 10: // has a note
        p.setPen(QColor(150, 120, 30));
        p.setBrush(QColor(255, 235, 140));
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        p.drawLine(QPointF(4.5, 6.5), QPointF(11.5, 6.5));
        p.drawLine(QPointF(4.5, 9.5), QPointF(9.5, 9.5));
        break;
    default:
        break;
    }
    return pm;
}

namespace {
// Shared by painting and the cut-off test in helpEvent: if they used different margins, hints
// would appear for whole texts or be missing for cut ones.
constexpr int kTextMargin = 3;
} // namespace

TGridCellDelegate::TGridCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QString TGridCellDelegate::cellText(const QModelIndex& index) const {
    const QVariant value = index.data();
    if (value.isNull())
        return {};
    const int column = index.column();
    if (column == Title)
        return value.toString();
    if (column == Begin || column == End)
        return dateText(Column(column), value.toDateTime());
    return {};
}

QString TGridCellDelegate::dateText(Column column, const QDateTime& value) const {
    // Either callback may be unset: the mode is then automatic and the day invalid, which together
    // show dates.
    return GridDateText(value, displayMode ? displayMode(column) : 0, dayInView ? dayInView() : QDate());
}

bool TGridCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = cellText(index);
    const int room = option.rect.width() - 2 * kTextMargin;
    // A cell 100 pixels wide leaves 94 for text. Hiding here removes a hint still showing from
    // another cell.
    if (text.isEmpty() || !TextIsCutToWidth(text, option.font, room)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    ShowToolTipLine(event->globalPos(), FitToolTipText(text, view), view, option.rect);
    return true;
}

void TGridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Nothing a cell holds reaches its neighbours: a letter under a pile of marks stands far above
    // its line.
    painter->save();
    // Intersecting keeps a clip the painter already has instead of replacing it.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    paintCell(painter, option, index);
    painter->restore();
}

void TGridCellDelegate::paintCell(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QRect r = option.rect;
    QColor back = Qt::white;
    // The current cell keeps its colour when the keyboard focus is elsewhere (a toolbar, a dialog).
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Only the one current cell matches, not its row, and it wins over the selection colour.
    // Without a view to ask, the focus state stands in.
    const bool current = view ? view->currentIndex() == index : bool(option.state & QStyle::State_HasFocus);
    if (current)
        back = QColor(232, 242, 255);
    else if (option.state & QStyle::State_Selected)
        back = QColor(210, 231, 255);
    painter->fillRect(r, back);

    const QAbstractItemModel* model = index.model();
    // Read from the cell's row, not the cell itself, so that every text in a row gets the same
    // look.
    const QVariant completion = model->index(index.row(), Completion).data();
    const QVariant end = model->index(index.row(), End).data();
    QFont font = option.font;
    QColor colour = option.palette.color(QPalette::WindowText);
    if (!completion.isNull() && completion.toInt() == 100) {
        font.setStrikeOut(true);
        colour = Qt::gray;
    } else if (!end.isNull() && end.toDateTime() < QDateTime(QDate::currentDate(), QTime(0, 0))) {
        // Midnight today is the limit: an entry that ended yesterday at 23:59 is past, one that
        // ended this morning is not. Completed entries never get here.
        colour = QColor(251, 49, 0);
    }
    const QVariant value = index.data();
    // The background is filled by now, so an empty cell still shows the selection.
    if (value.isNull())
        return;

    const int column = index.column();
    const QString text = cellText(index);
    if (column != Title && column != Begin && column != End) {
        // Stays -1 when there is nothing to draw, such as a completion of 50 or a note flag other
        // than "Y".
        int image = -1;
        if (column == Icon)
            image = value.toInt() == 1 ? 1 : 0;
        else if (column == Completion && value.toInt() >= 100)
            image = 9;
        else if (column == Info && value.toString() == QLatin1String("Y"))
            image = 10;
        if (image >= 0) {
            const QPixmap pm = CommonImage(image);
            painter->drawPixmap(r.x() + (r.width() - pm.width()) / 2, r.y() + (r.height() - pm.height()) / 2, pm);
        }
        return;
    }
    painter->save();
    painter->setFont(font);
    painter->setPen(colour);
    const QRect textRect = r.adjusted(kTextMargin, 0, -kTextMargin, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      FitTextToWidth(text, *painter, textRect.width()));
    painter->restore();
}
