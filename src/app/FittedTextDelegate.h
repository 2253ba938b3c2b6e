#pragma once

#include <QCache>
#include <QStyledItemDelegate>

// The item delegate of the lists that show stored values (Find's results, the import wizard's
// preview and lists): a cell's text is shortened with FitTextToWidth to one line of what its cell
// shows and painted inside the cell, and its tooltip to a tooltip's line, so that a value of any
// length costs what is seen of it. The model keeps the whole value for the editor and for assistive
// tools.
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

private:
    // What a text gave in a width and font: a row repainted unchanged (hover, selection, a window
    // moved over it) is not measured again. Each entry holds its text, so that its address stays its
    // own; the cache is bounded by the characters held.
    struct FitKey {
        const QChar* text;
        qsizetype size;
        int width;
        QString font;
        friend bool operator==(const FitKey&, const FitKey&) = default;
        friend size_t qHash(const FitKey& key, size_t seed = 0) {
            return qHashMulti(seed, quintptr(key.text), key.size, key.width, key.font);
        }
    };
    struct Fitted {
        QString text, shown;
    };
    QString shownText(const QString& text, const QFont& font, int width) const;
    void paintItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    mutable QCache<FitKey, Fitted> m_fitted{1 << 22};
};
