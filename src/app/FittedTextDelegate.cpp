#include "app/FittedTextDelegate.h"

#include "app/PaintHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

QStyle* styleOf(const QWidget* widget) {
    return widget ? widget->style() : QApplication::style();
}

} // namespace

// What the style draws of text in width: the text shortened, on one line.
QString TFittedTextDelegate::shownText(const QString& text, const QFont& font, int width) const {
    const FitKey key{text.constData(), text.size(), width, font.key()};
    if (const Fitted* known = m_fitted.object(key))
        return known->shown;
    const QString shown = FitTextToWidth(text, font, width);
    m_fitted.insert(key, new Fitted{text, shown}, std::max<qsizetype>(1, text.size()));
    return shown;
}

QString TFittedTextDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    return value.userType() == QMetaType::QString ? value.toString() : QStyledItemDelegate::displayText(value, locale);
}

void TFittedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Nothing an item holds reaches its neighbours: a letter under a pile of marks stands far above
    // its line.
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    paintItem(painter, option, index);
    painter->restore();
}

void TFittedTextDelegate::paintItem(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = styleOf(widget);
    if (opt.text.isEmpty()) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // The text's room beside the icon and check box, found without laying out the text itself;
    // the style keeps a margin on either side of it.
    const QString text = std::exchange(opt.text, QStringLiteral(" "));
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);
    const QString shown = shownText(text, opt.font, room.width());
    // The style would lay out the cut text twice, to place it and to draw it: a single line, which
    // needs no further eliding, is laid out once here and drawn where and as the style draws it,
    // after the style has drawn the rest of the item. A style sheet may colour text its own way.
    const bool ownText = !(opt.features & QStyleOptionViewItem::WrapText) && !(opt.state & QStyle::State_Editing) &&
                         !style->inherits("QStyleSheetStyle");
    QTextLayout layout(shown, opt.font);
    if (ownText) {
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(room.width());
        line.setPosition(QPointF(0, 0));
        const bool fits = line.naturalTextWidth() <= room.width();
        layout.endLayout();
        if (!fits)
            layout.clearLayout();
    }
    if (layout.lineCount() == 0) {
        opt.text = shown;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // The focus frame may tint what it covers, so it goes over the text, as the style puts it.
    const bool focus = opt.state & QStyle::State_HasFocus;
    opt.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const bool selected = opt.state & QStyle::State_Selected;
    const QRect placed =
        QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment, layout.boundingRect().size().toSize(), room);
    painter->save();
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(room.x(), placed.top()));
    if (focus) {
        opt.state |= QStyle::State_HasFocus;
        QStyleOptionFocusRect frame;
        frame.QStyleOption::operator=(opt);
        frame.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        frame.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        frame.backgroundColor = opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
    }
    painter->restore();
}

QSize TFittedTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant given = index.data(Qt::SizeHintRole);
    if (given.isValid())
        return given.toSize();
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    if (!opt.text.isEmpty()) {
        const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
        opt.text = shownText(opt.text, opt.font, screen ? screen->availableGeometry().width() : 4096);
    }
    return styleOf(widget)->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget);
}

bool TFittedTextDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    ShowToolTipLine(event->globalPos(), FitToolTipText(text, view), view->viewport(), option.rect);
    event->setAccepted(!text.isEmpty());
    return event->isAccepted();
}
