#pragma once

#include <QStyledItemDelegate>

// The item delegate of the lists that show stored values (Find's results, the import wizard's
// preview and lists): a cell's text is shortened with FitTextToWidth to what its cell shows, and its
// tooltip to a tooltip's line, so that a value of any length costs what is seen of it. The model keeps
// the whole value for the editor and for assistive tools.
class TFittedTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A text as it is: the default looks at every character of it on each paint, for line breaks.
    QString displayText(const QVariant& value, const QLocale& locale) const override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A long value is measured only as far as its screen could show it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
