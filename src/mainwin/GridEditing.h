#pragma once

#include "mainwin/GridPainting.h"
#include "platform/ui/TypedDateEdit.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

class QDateTimeEdit;
class QLineEdit;
class TGridView;
struct NewItemRowValues;

// The main grid's new-item row: "Click here to add a new Appointment" until clicked, then a title
// and start and end editors lined up with the grid's columns. Leaving the row posts it.
class TNewItemRow : public QWidget {
    Q_OBJECT
public:
    explicit TNewItemRow(TGridView* grid);

    bool isActive() const { return m_active; }
    // Gives the row its defaults (the day at 00:00 for start and end) and opens the title editor.
    void activate(const QDate& day);
    void deactivate();
    bool isModified() const { return m_modified; }
    void values(NewItemRowValues* values) const;
    void setText(const QString& text);

    QLineEdit* titleEdit() const { return m_title; }
    QDateTimeEdit* startEdit() const { return m_start; }
    QDateTimeEdit* endEdit() const { return m_end; }

    // The row's storage ID, database ID and recurrence index once an entry was made from it.
    int lastEventId = 0;
    QString lastDatabaseId;
    int lastRecurrenceIndex = 0;

signals:
    // The user left the row (or pressed Enter in it).
    void posted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutEditors();
    void nameEditors();
    void startEdited();
    void endEdited();
    void showDates();

    TGridView* m_grid;
    QLineEdit* m_title;
    qv::TypedDateEdit* m_start;
    qv::TypedDateEdit* m_end;
    QString m_text = QStringLiteral("Click here to add a new Appointment");
    bool m_active = false;
    bool m_modified = false;
    double m_startValue = 0;
    double m_endValue = 0;
};

// Cell painting plus in-place editing of Title, Start and End: a finished edit is not written
// into the cell but handed to the main window, which posts it to be applied.
class TGridEditDelegate : public TGridCellDelegate {
    Q_OBJECT
public:
    using TGridCellDelegate::TGridCellDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // Closes an open cell editor, handing its value on first when accept is true; nothing when the
    // view has closed it already.
    void closeOpenEditor(bool accept);

private:
    mutable bool m_committing = false;
    mutable QPointer<QWidget> m_editor;
};
