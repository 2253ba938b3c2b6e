// In-place editing of the main grid and its new-item row.
#include "mainwin/GridEditing.h"

#include "app/GridEditValues.h"
#include "app/OptionSettings.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "app/SharedFunctions.h"
#include "mainwin/EntriesGrid.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "platform/core/DateSerial.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/TypedDateEdit.h"
#include "platform/ui/WholeText.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/WinMessage.h"
#include "store/Entries.h"
#include "store/EntryChanges.h"
#include "store/EntryStorage.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMetaProperty>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace {

QString dateTimeFormat() {
    const QLocale l;
    return l.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + l.timeFormat(QLocale::ShortFormat);
}

qv::TypedDateEdit* makeDateEdit(QWidget* parent, const QString& name) {
    auto* e = new qv::TypedDateEdit(parent);
    e->setObjectName(name);
    e->setDisplayFormat(dateTimeFormat());
    e->setFrame(false);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return e;
}

// A date cell's value as a serial: the date editors hand over the serial itself.
double serialOf(const QVariant& v) {
    // A null value becomes 0, which the callers refuse along with other serials whose whole part
    // is at most 1.
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    return qv::toDateSerial(v.toDateTime());
}

// An editor is heard by its column's caption, which follows the interface language.
void nameByColumn(QWidget* editor, const QAbstractItemModel* model, int column) {
    if (editor && model)
        editor->setAccessibleName(model->headerData(column, Qt::Horizontal).toString());
}

bool isInside(const QWidget* w, const QWidget* parent) {
    for (; w; w = w->parentWidget())
        if (w == parent)
            return true;
    return false;
}

} // namespace

// The row is a child of the grid with three editors that stay hidden until activate(). Edits are
// noted in m_modified and in the two accepted date serials; the row itself only emits posted() and
// leaves the storing to the main window, which then calls deactivate().
TNewItemRow::TNewItemRow(TGridView* grid) : QWidget(grid), m_grid(grid) {
    setObjectName(QStringLiteral("tvAppointmentsNewItemRow"));
    setAccessibleName(m_text);
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(false);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("tvAppointmentsTitle"));
    m_title->setFrame(false);
    qv::holdWholeText(m_title);
    m_start = makeDateEdit(this, QStringLiteral("tvAppointmentsBegin"));
    m_end = makeDateEdit(this, QStringLiteral("tvAppointmentsEnd"));
    nameEditors();
    for (QWidget* w : std::initializer_list<QWidget*>{m_title, m_start, m_end}) {
        w->hide();
        w->installEventFilter(this);
    }
    // textEdited comes only from the user's typing, so the clear() in activate() does not mark the
    // row as modified.
    connect(m_title, &QLineEdit::textEdited, this, [this] { m_modified = true; });
    connect(m_start, &qv::TypedDateEdit::editingFinished, this, &TNewItemRow::startEdited);
    connect(m_end, &qv::TypedDateEdit::editingFinished, this, &TNewItemRow::endEdited);
    QHeaderView* h = grid->horizontalHeader();
    // The editors are placed from the header's section geometry, so a section that is resized,
    // moved or scrolled has to lay them out again.
    connect(h, &QHeaderView::sectionResized, this, &TNewItemRow::layoutEditors);
    connect(h, &QHeaderView::sectionMoved, this, &TNewItemRow::layoutEditors);
    connect(h, &QHeaderView::geometriesChanged, this, &TNewItemRow::layoutEditors);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TNewItemRow::layoutEditors);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Leaving the row for another control posts it; a window losing the focus does not.
        if (m_active && now && isInside(old, this) && !isInside(now, this))
            emit posted();
    });
}

void TNewItemRow::setText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    nameEditors();
    update();
}

void TNewItemRow::nameEditors() {
    nameByColumn(m_title, m_grid->model(), TEntriesModel::Title);
    nameByColumn(m_start, m_grid->model(), TEntriesModel::Begin);
    nameByColumn(m_end, m_grid->model(), TEntriesModel::End);
}

void TNewItemRow::activate(const QDate& day) {
    m_startValue = m_endValue = qv::toDateSerial(day);
    m_title->clear();
    showDates();
    m_modified = false;
    m_active = true;
    layoutEditors();
    for (QWidget* w : std::initializer_list<QWidget*>{m_title, m_start, m_end})
        w->show();
    update();
    m_title->setFocus(Qt::OtherFocusReason);
}

void TNewItemRow::deactivate() {
    // Cleared before the editors are hidden: hiding the focused one can move the focus out of the
    // row, and the focusChanged handler would post a row that is still active. Escape relies on
    // this to discard the input.
    m_active = false;
    m_modified = false;
    // Read before hide(), which takes the focus away. The grid gets the focus only if the row had
    // it, so a control the user has just moved to keeps it.
    const bool hadFocus = isInside(QApplication::focusWidget(), this);
    for (QWidget* w : std::initializer_list<QWidget*>{m_title, m_start, m_end})
        w->hide();
    if (hadFocus)
        m_grid->setFocus(Qt::OtherFocusReason);
    update();
}

// The dates come from the accepted serials, not from the editors, so a refused text is not handed
// over. The title is read from its editor as it stands.
void TNewItemRow::values(NewItemRowValues* v) const {
    v->title = m_title->text();
    v->start = m_startValue;
    v->end = m_endValue;
    v->completion = 0;
}

void TNewItemRow::showDates() {
    // Signals are blocked so that filling the editors is not taken for an edit by the row's own
    // slots.
    const QSignalBlocker a(m_start), b(m_end);
    m_start->setSerial(m_startValue);
    m_end->setSerial(m_endValue);
}

void TNewItemRow::startEdited() {
    // Enter comes here before the field has read what was typed.
    m_start->takeTypedText();
    // The slot can run twice for one edit, on Enter through the event filter and again when the
    // editor finishes as it loses the focus; the second run finds the value unchanged.
    const double v = m_start->serial();
    if (v == m_startValue)
        return;
    // Moving the start keeps the duration: with 45000.25 to 45000.75, a new start of 45010.5 gives
    // an end of 45011. A serial with a whole part of 1 or less, such as 1.9, is refused, and
    // showDates() puts the former value back.
    const double d = m_endValue - m_startValue;
    if (std::trunc(v) > 1) {
        m_startValue = v;
        m_endValue = v + d;
        m_modified = true;
    }
    showDates();
}

void TNewItemRow::endEdited() {
    m_end->takeTypedText();
    const double v = m_end->serial();
    if (v == m_endValue)
        return;
    // Only the end changes here, so it must be in order with the start; CheckDateOrder() is asked
    // only after the serial has passed the range test. A refused end is replaced by the last
    // accepted one in showDates().
    if (std::trunc(v) > 1 && CheckDateOrder(m_startValue, v)) {
        m_endValue = v;
        m_modified = true;
    }
    showDates();
}

void TNewItemRow::layoutEditors() {
    QHeaderView* h = m_grid->horizontalHeader();
    const int rowHeight = TGridView::kDataRowHeight;
    auto place = [&](QWidget* w, int column) {
        // A hidden column's editor shrinks to nothing instead of being hidden, because visibility
        // belongs to activate() and deactivate(), which treat the three editors alike.
        if (h->isSectionHidden(column)) {
            w->setGeometry(0, 0, 0, 0);
            return;
        }
        w->setGeometry(h->sectionViewportPosition(column) + 1, 1, h->sectionSize(column) - 2, rowHeight - 2);
    };
    place(m_title, TEntriesModel::Title);
    place(m_start, TEntriesModel::Begin);
    place(m_end, TEntriesModel::End);
}

void TNewItemRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int rowHeight = TGridView::kDataRowHeight;
    p.fillRect(QRect(0, 0, width(), rowHeight), Qt::white);
    p.fillRect(QRect(0, rowHeight, width(), height() - rowHeight), QColor(0xA0, 0xA0, 0xA0));
    if (!m_active) {
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawText(QRect(4, 0, width() - 8, rowHeight), Qt::AlignHCenter | Qt::AlignVCenter, m_text);
    }
}

void TNewItemRow::mousePressEvent(QMouseEvent* event) {
    // The click goes through the main window, which settles the day and then calls activate()
    // here. An active row is not restarted, as that would clear its input.
    if (!m_active && mainFrm())
        mainFrm()->StartNewItemRow(mainFrm()->navigatorDate());
    QWidget::mousePressEvent(event);
}

// Watches the three editors and gets each key before they do. Enter first reads the date being
// typed, because posted() leads to an entry made from the stored serials. Returning true keeps the
// key from the editor. Escape closes the row without posted(), so nothing is added.
bool TNewItemRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_start)
                startEdited();
            else if (watched == m_end)
                endEdited();
            emit posted();
            return true;
        }
        if (key == Qt::Key_Escape) {
            deactivate();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

QWidget* TGridEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    // Each branch records its editor in m_editor so that closeOpenEditor() can find it later; a
    // new branch has to do the same.
    if (index.column() == TEntriesModel::Begin || index.column() == TEntriesModel::End) {
        qv::TypedDateEdit* e =
            makeDateEdit(parent, index.column() == TEntriesModel::Begin ? QStringLiteral("tvAppointmentsBegin")
                                                                        : QStringLiteral("tvAppointmentsEnd"));
        e->setAutoFillBackground(true);
        nameByColumn(e, index.model(), index.column());
        m_editor = e;
        return e;
    }
    if (index.column() != TEntriesModel::Title)
        return m_editor = TGridCellDelegate::createEditor(parent, option, index);
    // A plain line edit, not the item views' own, which widens itself to its text: that one measures
    // the whole title again on every key, and a long one would cover the row.
    auto* w = new QLineEdit(parent);
    w->setFrame(w->style()->styleHint(QStyle::SH_ItemView_DrawDelegateFrame, nullptr, w));
    nameByColumn(w, index.model(), index.column());
    qv::holdWholeText(w);
    m_editor = w;
    return w;
}

// The pointer is dropped only for the editor it names: destruction may come after another editor
// was opened, and that one must stay reachable.
void TGridEditDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // A closed editor lives on until its deferred deletion; it must not be closed a second time.
    if (m_editor == editor)
        m_editor = nullptr;
    TGridCellDelegate::destroyEditor(editor, index);
}

void TGridEditDelegate::closeOpenEditor(bool accept) {
    QWidget* editor = m_editor;
    if (!editor)
        return;
    // The view drops an editor without asking the delegate when its row goes away.
    const auto* view = qobject_cast<const TGridView*>(parent());
    if (view && !view->isEditing()) {
        m_editor = nullptr;
        return;
    }
    // The value has to be committed before closeEditor, which makes the view release the editor.
    // With accept false the input is dropped.
    if (accept)
        emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TGridEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // A date editor starts from the stored serial, so that leaving it unedited gives that serial
    // back, also for a time the clocks skip, which it shows as the first time after it.
    auto* dates = qobject_cast<qv::TypedDateEdit*>(editor);
    const auto* model = qobject_cast<const TEntriesModel*>(index.model());
    if (dates && model && index.row() < model->rowCount()) {
        const TGridRow row = model->row(index.row());
        dates->setSerial(index.column() == TEntriesModel::Begin ? row.start : row.end);
        return;
    }
    TGridCellDelegate::setEditorData(editor, index);
}

void TGridEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    // A message box about the value takes the focus from the editor, which commits again.
    if (m_committing || !mainFrm())
        return;
    // Set before the text is read and cleared after the main window has finished, so a commit
    // nested anywhere in between returns at once.
    m_committing = true;
    QVariant value;
    if (auto* dates = qobject_cast<qv::TypedDateEdit*>(editor)) {
        // A text that cannot be read is refused by the field, which keeps its value.
        dates->takeTypedText();
        value = dates->serial();
    } else {
        // For other editors the value is the property marked USER in their meta-object, which is
        // the text for a QLineEdit.
        const QByteArray property = editor->metaObject()->userProperty().name();
        value = editor->property(property.constData());
    }
    // The model is not written here: the value goes to the main window, which compares it with the
    // stored entry and posts the change.
    mainFrm()->tvAppointmentsEditValueChanged(index, value);
    m_committing = false;
}

// ---------------------------------------------------------------------------------------------
// The main window's share

void TMainFrm::installGridEditing() {
    // The grid is made the parent because closeOpenEditor() asks its parent, as a TGridView,
    // whether an editor is still open.
    auto* delegate = new TGridEditDelegate(entriesGrid);
    delegate->dayInView = [this] {
        const QList<QDate> days = dateNavigator->selectedDays();
        return days.size() == 1 ? days.first() : QDate();
    };
    delegate->displayMode = [](TGridCellDelegate::Column c) {
        // The Options "Display fields" choices.
        using qv::settings::Key;
        return qv::settings::instance().intValue(c == TGridCellDelegate::Begin ? Key::Column1Mode : Key::Column2Mode);
    };
    entriesGrid->setCellDelegate(delegate);
    entriesGrid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    FNewItemRow = new TNewItemRow(entriesGrid);
    entriesGrid->setNewItemRowWidget(FNewItemRow);
    connect(FNewItemRow, &TNewItemRow::posted, this, &TMainFrm::tvAppointmentsDataControllerBeforePost);
}

void TMainFrm::StartNewItemRow(const QDate& day) {
    if (!isVisible())
        dxBarButtonOpenCalendar();
    // The navigation comes before activate(), which takes the navigator's date. An invalid day, or
    // one already selected, leaves the navigator as it is.
    if (day.isValid() && !dateNavigator->selectedDays().contains(day))
        GoToNavigatorDate(day);
    entriesGrid->clearSelection();
    FNewItemRow->activate(dateNavigator->date());
    raise();
    activateWindow();
}

// Reached from the row's posted signal and from postGridCurrentRow(). An inactive row is ignored,
// so a call after the row has closed adds nothing; an untouched row is closed without an entry.
void TMainFrm::tvAppointmentsDataControllerBeforePost() {
    if (!FNewItemRow->isActive())
        return;
    if (FNewItemRow->isModified())
        AddEntryFromNewRow();
    FNewItemRow->deactivate();
}

// Turns an edited cell into a change request that is posted to this window. Apply tells whether
// there is anything to write: it stays false when the row's entry is not found, and the cases
// clear it for an unchanged or refused value. The message goes out in either case.
void TMainFrm::tvAppointmentsEditValueChanged(const QModelIndex& index, const QVariant& v) {
    auto values = std::make_unique<TEditAppGridValues>();
    values->HideEditAccept = false; // the cell shows the stored value until its row is refreshed
    values->Apply = false;
    const TGridEventInfo key = entries::rowKey(entriesGrid, index.row());
    qv::SchedulerEventList list;
    qv::SchedulerEvent* event = FindEntryEvent(key, list);
    if (event) {
        values->Apply = true;
        values->DatabaseID = key.DatabaseID;
        values->IsRecurring = key.IsRecurring;
        values->RecurrenceIndex = key.RecurrenceIndex;
        values->FirstDay = FFirstDay;
        values->LastDay = FLastDay;
        const double start = event->start();
        const double duration = event->duration();
        // Only a value that differs from the stored one is written: leaving a cell as it was must
        // not make a changed occurrence of a plain one.
        switch (index.column()) {
        case TEntriesModel::Title:
            values->TitleChanged = true;
            values->Title = v.toString();
            values->Apply = values->Title != event->caption();
            break;
        case TEntriesModel::Begin: {
            const double s = serialOf(v);
            if (std::trunc(s) <= 1 || s == start) {
                values->Apply = false;
                break;
            }
            double f = s + duration;
            if (store::isMidnightPair(s, f))
                f -= 1.0; // the grid's form of an all-day end: the last day itself
            values->DatesChanged = true;
            values->Start = s;
            values->Finish = f;
            break;
        }
        case TEntriesModel::End: {
            const double f = serialOf(v);
            // An all-day entry is stored with its end one day past the last: a stored finish of
            // 45011 is shown as 45010, so entering 45010 counts as no change.
            const double shownEnd = event->allDay() ? event->finish() - 1.0 : event->finish();
            if (std::trunc(f) <= 1 || f == shownEnd || !CheckDateOrder(start, f)) {
                values->Apply = false;
                break;
            }
            values->DatesChanged = true;
            values->Start = start;
            values->Finish = f;
            break;
        }
        default:
            values->Apply = false;
            break;
        }
    }
    // release() gives up ownership: from here on the structure travels as a bare pointer in the
    // message, and nothing in this function frees it.
    qv::postMessage(this, WM_GRID_EDIT, 1, reinterpret_cast<qintptr>(values.release()));
}

void TMainFrm::hideGridInplaceEditor(bool accept) {
    if (auto* delegate = qobject_cast<TGridEditDelegate*>(entriesGrid->itemDelegate()))
        delegate->closeOpenEditor(accept);
}

void TMainFrm::postGridCurrentRow() {
    tvAppointmentsDataControllerBeforePost();
}

// Returns false, with the values untouched, until installGridEditing() has made the row.
bool TMainFrm::readNewItemRow(NewItemRowValues* values) {
    if (!FNewItemRow)
        return false;
    FNewItemRow->values(values);
    return true;
}

// To be called only after installGridEditing() has made the row.
void TMainFrm::writeNewItemRowIds(int eventId, const QString& databaseId, int recurrenceIndex) {
    FNewItemRow->lastEventId = eventId;
    FNewItemRow->lastDatabaseId = databaseId;
    FNewItemRow->lastRecurrenceIndex = recurrenceIndex;
}
