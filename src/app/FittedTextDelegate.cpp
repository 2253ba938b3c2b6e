#include "app/FittedTextDelegate.h"

#include "app/PaintHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace {

QStyle* styleOf(const QWidget* widget) {
    return widget ? widget->style() : QApplication::style();
}

} // namespace

// What the style draws of text in width: the text shortened, its line breaks made the style's own.
QString TFittedTextDelegate::shownText(const QString& text, const QFont& font, int width) const {
    const FitKey key{text.constData(), text.size(), width, font.key()};
    if (const Fitted* known = m_fitted.object(key))
        return known->shown;
    QString shown = FitTextToWidth(text, font, width).replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_fitted.insert(key, new Fitted{text, shown}, std::max<qsizetype>(1, text.size()));
    return shown;
}

QString TFittedTextDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    return value.userType() == QMetaType::QString ? value.toString() : QStyledItemDelegate::displayText(value, locale);
}

void TFittedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = styleOf(widget);
    if (!opt.text.isEmpty()) {
        // The text's room beside the icon and check box, found without laying out the text itself;
        // the style keeps a margin on either side of it.
        const QString text = std::exchange(opt.text, QStringLiteral(" "));
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        opt.text = shownText(text, opt.font, room.width() - 2 * margin);
    }
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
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
