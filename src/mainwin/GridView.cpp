#include "mainwin/GridView.h"

#include "mainwin/EntriesModel.h"
#include "app/Localization.h"
#include "app/WindowSettings.h"
#include "mainwin/GridAccessible.h"
#include "mainwin/GridPainting.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>

#include <algorithm>

namespace {

// The header of the entries grid: the picture columns keep their place and a click on them sorts
// nothing. Qt knows these switches only for the whole header, so they are set per press. Every sort
// key shows its direction, and with several keys its place after the caption.
class TGridHeader : public QHeaderView {
public:
    explicit TGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { setSectionsClickable(true); }

    static bool sortable(int logical) { return TGridView::sortable(logical); }
    static bool movable(int logical) { return logical != TEntriesModel::Icon; }
    // The keys held at the last release: Shift makes a click add a sort key.
    Qt::KeyboardModifiers clickModifiers() const { return m_clickModifiers; }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        const int section = logicalIndexAt(e->position().toPoint());
        const bool clickable = sectionsClickable(), moving = sectionsMovable();
        setSectionsClickable(clickable && sortable(section));
        setSectionsMovable(moving && movable(section));
        QHeaderView::mousePressEvent(e);
        setSectionsClickable(clickable);
        setSectionsMovable(moving);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The release decides the click, also the second one of a double click.
        m_clickModifiers = e->modifiers();
        const int section = logicalIndexAt(e->position().toPoint());
        const bool clickable = sectionsClickable();
        setSectionsClickable(clickable && sortable(section));
        QHeaderView::mouseReleaseEvent(e);
        setSectionsClickable(clickable);
    }
    // The section the keyboard is on shows the style's focus frame over its face.
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
        QHeaderView::paintSection(painter, rect, logical);
        const auto* grid = qobject_cast<const TGridView*>(parentWidget());
        if (!grid || grid->keyboardHeaderSection() != logical)
            return;
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
        focus.rect = rect.adjusted(2, 2, -2, -2);
        focus.backgroundColor = palette().color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logical) const override {
        QHeaderView::initStyleOptionForIndex(option, logical);
        const auto* m = qobject_cast<const TEntriesModel*>(model());
        if (!m)
            return;
        const TGridSortKeys& keys = m->sortKeys();
        option->sortIndicator = QStyleOptionHeader::None;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (keys.at(i).column != logical)
                continue;
            // Qt's header draws an ascending column's arrow as SortDown.
            option->sortIndicator =
                keys.at(i).order == Qt::AscendingOrder ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
            if (keys.size() > 1) {
                const QString place = QLocale().toString(int(i + 1));
                option->text = option->text.isEmpty() ? place : option->text + QLatin1Char(' ') + place;
            }
        }
    }

private:
    Qt::KeyboardModifiers m_clickModifiers;
};

Qt::SortOrder turned(Qt::SortOrder order) {
    return order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

} // namespace

TGridView::TGridView(QWidget* parent, bool withNewItemRow) : QTableView(parent), m_newItemRowVisible(withNewItemRow) {
    installGridAccessible();
    auto* header = new TGridHeader(this);
    setHorizontalHeader(header);
    setObjectName(QStringLiteral("entriesGrid"));
    // Heard as the bar over it reads; the window's language replaces it.
    setAccessibleName(QStringLiteral("Records"));
    m_model = new TEntriesModel(this);
    applyLanguage();
    setModel(m_model);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kDataRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(kHeaderHeight);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    setGridStyle(Qt::DotLine);
    // Qt's own sorting knows one column: the header's clicks sort through sortByClick instead.
    horizontalHeader()->setSortIndicatorShown(true);
    for (int c = 6; c < 9; ++c)
        setColumnHidden(c, true);
    // The picture columns are narrower than the style's least header width.
    horizontalHeader()->setMinimumSectionSize(20);
    setColumnWidth(TEntriesModel::Icon, 20);
    setColumnWidth(TEntriesModel::Title, 220);
    setColumnWidth(TEntriesModel::Begin, 110);
    setColumnWidth(TEntriesModel::End, 110);
    setColumnWidth(TEntriesModel::Completion, 40);
    setColumnWidth(TEntriesModel::Info, 20);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(4, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(5, QHeaderView::Fixed);
    m_model->setHeaderData(0, Qt::Horizontal, CommonImage(0), Qt::DecorationRole);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int section) {
        sortByClick(section, header->clickModifiers().testFlag(Qt::ShiftModifier));
    });
    connect(m_model, &TEntriesModel::sortKeysChanged, this, &TGridView::showSortKeys);
    showSortKeys();
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
}

void TGridView::setCellDelegate(TGridCellDelegate* cells) {
    setItemDelegate(cells);
    m_model->setDateText([cells = QPointer<TGridCellDelegate>(cells)](int column, const QDateTime& value) {
        return cells ? cells->dateText(TGridCellDelegate::Column(column), value) : GridDateText(value, 1, QDate());
    });
}

void TGridView::applyLanguage() {
    m_model->setHeaderData(
        TEntriesModel::Title, Qt::Horizontal,
        ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Title"), QStringLiteral("Title")));
    m_model->setHeaderData(
        TEntriesModel::Begin, Qt::Horizontal,
        ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Start"), QStringLiteral("Start")));
    m_model->setHeaderData(TEntriesModel::End, Qt::Horizontal,
                           ReadLanguageText(QStringLiteral("Common"), QStringLiteral("End"), QStringLiteral("End")));
    // The picture columns show no caption; a reader hears what they mean.
    m_model->setHeaderData(TEntriesModel::Icon, Qt::Horizontal,
                           ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Icon"), QStringLiteral("Icon")),
                           Qt::AccessibleTextRole);
    m_model->setHeaderData(
        TEntriesModel::Completion, Qt::Horizontal,
        ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Completed"), QStringLiteral("Completed")),
        Qt::AccessibleTextRole);
    m_model->setHeaderData(TEntriesModel::Info, Qt::Horizontal,
                           ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Info"), QStringLiteral("Info")),
                           Qt::AccessibleTextRole);
    TEntriesModel::SpokenTexts spoken;
    spoken.oneTime = ReadLanguageText(QStringLiteral("Recurrence"), QStringLiteral("One time"), spoken.oneTime);
    spoken.recurring = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Recurring"), spoken.recurring);
    spoken.completed = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Completed"), spoken.completed);
    spoken.notCompleted =
        ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Not completed"), spoken.notCompleted);
    spoken.hasNote = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Has a note"), spoken.hasNote);
    spoken.noNote = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("No note"), spoken.noNote);
    m_model->setSpokenTexts(spoken);
    m_sortTexts.ascending = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Sorted ascending"),
                                             QStringLiteral("Sorted ascending"));
    m_sortTexts.descending = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Sorted descending"),
                                              QStringLiteral("Sorted descending"));
    m_sortTexts.ascendingKey = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Sorted ascending, key %s"),
                                                QStringLiteral("Sorted ascending, key %s"));
    m_sortTexts.descendingKey = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Sorted descending, key %s"),
                                                 QStringLiteral("Sorted descending, key %s"));
    showSortKeys();
}

const QStringList& TGridView::columnNames() {
    static const QStringList names = {QStringLiteral("tvAppointmentsIcon"),
                                      QStringLiteral("tvAppointmentsTitle"),
                                      QStringLiteral("tvAppointmentsBegin"),
                                      QStringLiteral("tvAppointmentsEnd"),
                                      QStringLiteral("tvAppointmentsCompletion"),
                                      QStringLiteral("tvAppointmentsInfo"),
                                      QStringLiteral("tvAppointmentsID"),
                                      QStringLiteral("tvAppointmentsDatabaseID"),
                                      QStringLiteral("tvAppointmentsRecurrenceIndex")};
    return names;
}

int TGridView::columnByName(const QString& name) const {
    return int(columnNames().indexOf(name));
}

void TGridView::setNewItemRowText(const QString& text) {
    m_newItemText = text;
    update();
}

void TGridView::setBackgroundPicture(const QImage& image) {
    m_background = image;
    viewport()->update();
}

bool TGridView::sortable(int column) {
    return column == TEntriesModel::Title || column == TEntriesModel::Begin || column == TEntriesModel::End ||
           column == TEntriesModel::Completion;
}

void TGridView::sortByClick(int column, bool addKey) {
    if (!sortable(column))
        return;
    TGridSortKeys keys = m_model->sortKeys();
    const auto key =
        std::find_if(keys.begin(), keys.end(), [column](const TGridSortKey& k) { return k.column == column; });
    if (addKey) {
        // Shift adds the column as the next key, or turns the key it already is.
        if (key != keys.end())
            key->order = turned(key->order);
        else
            keys.append({column, Qt::AscendingOrder});
    } else {
        // A plain click sorts by the column alone; on a sorted column it turns the direction.
        const Qt::SortOrder order = key != keys.end() ? turned(key->order) : Qt::AscendingOrder;
        keys = {{column, order}};
    }
    m_model->setSortKeys(keys);
}

int TGridView::sortableSectionBeside(int logical, int step) const {
    const QHeaderView* header = horizontalHeader();
    const int from = logical >= 0 ? header->visualIndex(logical) : (step > 0 ? -1 : header->count());
    for (int visual = from + step; visual >= 0 && visual < header->count(); visual += step) {
        const int section = header->logicalIndex(visual);
        if (sortable(section) && !header->isSectionHidden(section))
            return section;
    }
    return -1;
}

void TGridView::setKeyboardHeaderSection(int logical) {
    if (m_headerSection == logical)
        return;
    m_headerSection = logical;
    horizontalHeader()->viewport()->update();
    if (logical < 0) {
        // Back in the rows: a reader hears the current cell again.
        announceGridCurrent(this, currentIndex());
        return;
    }
    if (m_model->rowCount() > 0)
        scrollTo(m_model->index(0, logical));
    announceGridHeaderFocus(this, logical);
}

bool TGridView::event(QEvent* event) {
    // On the header its keys sort and move there, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && m_headerSection >= 0) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
        switch (key->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Down:
            if (plain) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QTableView::event(event);
}

bool TGridView::headerKeyPress(QKeyEvent* event) {
    // The column may have been turned off meanwhile: the keys go on from a section still shown.
    if (horizontalHeader()->isSectionHidden(m_headerSection)) {
        setKeyboardHeaderSection(sortableSectionBeside(-1, 1));
        if (m_headerSection < 0)
            return false;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Along the sections as they are drawn, mirrored right to left.
        const bool onward = (event->key() == Qt::Key_Right) != isRightToLeft();
        const int next = sortableSectionBeside(m_headerSection, onward ? 1 : -1);
        if (next >= 0)
            setKeyboardHeaderSection(next);
        return true;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        sortByClick(m_headerSection, mods.testFlag(Qt::ShiftModifier));
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Down:
        setKeyboardHeaderSection(-1);
        return true;
    default:
        // Keys of the rows (typing, Delete) do nothing on the header; help and combinations go on
        // to the window.
        if ((mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
            (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F35))
            event->ignore();
        return true;
    }
}

void TGridView::keyPressEvent(QKeyEvent* event) {
    if (m_headerSection >= 0 && headerKeyPress(event))
        return;
    // Up from the top row (or in a grid without rows) goes on to the header, as in a grid whose
    // header is its first row: on the current column when it sorts, else on the first that does.
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Up && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !isEditing() &&
        !horizontalHeader()->isHidden() && (!current.isValid() || current.row() == 0)) {
        const int section = current.isValid() && sortable(current.column()) && !isColumnHidden(current.column())
                                ? current.column()
                                : sortableSectionBeside(-1, 1);
        if (section >= 0) {
            setKeyboardHeaderSection(section);
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void TGridView::focusOutEvent(QFocusEvent* event) {
    // Another window or a menu over this one keeps the place; focus elsewhere leaves the header.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        setKeyboardHeaderSection(-1);
    QTableView::focusOutEvent(event);
}

void TGridView::mousePressEvent(QMouseEvent* event) {
    setKeyboardHeaderSection(-1);
    QTableView::mousePressEvent(event);
}

void TGridView::showSortKeys() {
    const TGridSortKeys& keys = m_model->sortKeys();
    // Qt's own indicator follows the first key for whoever reads it (a click moves it too); the
    // header draws every key.
    if (keys.isEmpty())
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    else
        horizontalHeader()->setSortIndicator(keys.first().column, keys.first().order);
    // A screen reader hears each key's direction, and with several keys its place.
    for (int column = 0; column < TEntriesModel::ColumnCount; ++column) {
        QString description;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (keys.at(i).column != column)
                continue;
            const bool down = keys.at(i).order == Qt::DescendingOrder;
            if (keys.size() == 1)
                description = down ? m_sortTexts.descending : m_sortTexts.ascending;
            else
                description = QString(down ? m_sortTexts.descendingKey : m_sortTexts.ascendingKey)
                                  .replace(QLatin1String("%s"), QLocale().toString(int(i + 1)));
        }
        if (m_model->headerData(column, Qt::Horizontal, Qt::AccessibleDescriptionRole).toString() != description)
            m_model->setHeaderData(column, Qt::Horizontal, description, Qt::AccessibleDescriptionRole);
    }
    updateIconHeaderPicture();
    horizontalHeader()->viewport()->update();
}

void TGridView::updateIconHeaderPicture() {
    const TGridSortKeys& keys = m_model->sortKeys();
    const bool sorted =
        std::any_of(keys.begin(), keys.end(), [](const TGridSortKey& k) { return k.column == TEntriesModel::Icon; });
    if (sorted == m_iconHeaderBlanked)
        return;
    m_iconHeaderBlanked = sorted;
    QPixmap picture = CommonImage(0);
    if (sorted)
        picture.fill(Qt::white);
    m_model->setHeaderData(0, Qt::Horizontal, picture, Qt::DecorationRole);
}

// QTableView numbers these cells for a reader among all the model's columns, hidden ones too; the
// grid's table counts only the columns shown.
void TGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    announceGridCurrent(this, current);
}

void TGridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    announceGridSelection(this, selected, deselected);
}

int TGridView::rowCount() const {
    return m_model->rowCount();
}

void TGridView::paintEvent(QPaintEvent* event) {
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), Qt::white);
        if (!m_background.isNull()) {
            // The picture covers the whole control; the viewport starts below the header.
            const QPoint origin = viewport()->mapTo(this, QPoint(0, 0));
            p.drawImage(QPoint(-origin.x() - horizontalOffset(), -origin.y()), m_background);
        }
    }
    QTableView::paintEvent(event);
}

void TGridView::setNewItemRowWidget(QWidget* widget) {
    m_newItemRow = widget;
    if (widget)
        widget->setParent(this);
    updateGeometries();
}

void TGridView::updateGeometries() {
    QTableView::updateGeometries();
    if (!m_newItemRowVisible || !m_newItemRow)
        return;
    // The new-item row sits between the header and the first row, as a strip of its own.
    const int band = kDataRowHeight + kNewItemRowSeparator;
    const int headerHeight = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    const QMargins m = viewportMargins();
    if (m.top() != headerHeight + band)
        setViewportMargins(m.left(), headerHeight + band, m.right(), m.bottom());
    const QRect vg = viewport()->geometry();
    horizontalHeader()->setGeometry(vg.left(), vg.top() - band - headerHeight, vg.width(), headerHeight);
    m_newItemRow->setGeometry(vg.left(), vg.top() - band, vg.width(), band);
    m_newItemRow->show();
}

void TGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    emit resized();
}

TGridLayout TGridView::currentLayout() const {
    TGridLayout l;
    const QHeaderView* h = horizontalHeader();
    const QStringList& names = TGridView::columnNames();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (logical >= 6)
            continue; // the hidden key columns
        l.Columns << names.at(logical);
        l.Sizes << QString::number(h->sectionSize(logical));
    }
    for (const TGridSortKey& key : m_model->sortKeys())
        l.Sort << names.at(key.column) +
                      (key.order == Qt::DescendingOrder ? QStringLiteral("-D") : QStringLiteral("-A"));
    return l;
}

void TGridView::applyLayout(const TGridLayout& l) {
    QHeaderView* h = horizontalHeader();
    for (int i = 0; i < l.Columns.size(); ++i) {
        const int logical = columnByName(l.Columns.at(i));
        if (logical < 0)
            continue;
        h->moveSection(h->visualIndex(logical), i);
        if (h->sectionResizeMode(logical) != QHeaderView::Fixed && i < l.Sizes.size()) {
            bool ok = false;
            const int w = l.Sizes.at(i).toInt(&ok);
            // A column hidden by "Display fields:" was saved with no width; it keeps its own.
            if (ok && w > 0)
                setColumnWidth(logical, w);
        }
        if (l.Columns.at(i) == QLatin1String("tvAppointmentsCompletion") && columnWidth(logical) < 40)
            setColumnWidth(logical, 40);
    }
    // An item is a column's name and "-D" (descending) or "-A"; its last character alone decides.
    // Items naming no sortable column are skipped, and a column named again takes its later place
    // and direction. With no items the grid keeps its sort; items of which none is usable give the
    // designed sort, Start ascending, as a grid is never left unsorted by a stored list.
    if (l.Sort.isEmpty())
        return;
    TGridSortKeys keys;
    for (const QString& item : l.Sort) {
        const int logical = columnByName(item.left(item.size() - 2));
        if (logical < 0 || !TGridHeader::sortable(logical))
            continue;
        keys.removeIf([logical](const TGridSortKey& k) { return k.column == logical; });
        keys.append({logical, item.endsWith(QLatin1Char('D')) ? Qt::DescendingOrder : Qt::AscendingOrder});
    }
    if (keys.isEmpty())
        keys.append({TEntriesModel::Begin, Qt::AscendingOrder});
    m_model->setSortKeys(keys);
}
