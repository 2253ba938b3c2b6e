// The entries grid, its commands, the day list and the delete questions, driven as a user would,
// on a real calendar.qvd.
#include "app/Localization.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "app/WindowSettings.h"
#include "app/ColorScheme.h"
#include "app/GridEditValues.h"
#include "app/OptionsFrm.h"
#include "app/Palette.h"
#include "editor/RecurrenceSelectionFrm.h"
#include "mainwin/DeleteConfirmationFrm.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GoToDateFrm.h"
#include "mainwin/GridEditing.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/Skins.h"
#include "store/DatabasesDM.h"
#include "store/EntryStorage.h"
#include "CalendarRows.h"
#include "ProgramFixture.h"
#include "Controls.h"
#include "IdleCaret.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"
#include "DateSerials.h"
#include "LongTitles.h"
#include "ZoneScope.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QStyleOptionHeader>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using qv::test::at;

// What a screen reader hears of a column's header, as a cell of the first row names it.
QString headerText(QAccessibleTableInterface* table, int column, QAccessible::Text text) {
    QAccessibleInterface* cell = table->cellAt(0, column);
    const QList<QAccessibleInterface*> headers = cell && cell->tableCellInterface()
                                                     ? cell->tableCellInterface()->columnHeaderCells()
                                                     : QList<QAccessibleInterface*>();
    // The grid's table keeps its header cells: they are not the caller's to free.
    return headers.isEmpty() ? QStringLiteral("<no header>") : headers.first()->text(text);
}

class EntriesGridTest : public qv::test::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        RegisterRecurrenceQuestion();
        RegisterStorePart(); // grid edits posted to the hub reach the store
        ASSERT_TRUE(startMain().created());
    }
    void TearDown() override {
        main.reset();
        qv::app::setStore(nullptr);
        ProgramFixture::TearDown();
    }

    qint64 addRow(const QVariantMap& columns) { return qv::test::insertCalendarRow(db->ADOConnection1, columns); }
    qint64 addEntry(const QString& title, double start, double end, bool allDay = false, int completion = 0) {
        return addRow({{"Title", title},
                       {"B_Date", start},
                       {"End_Date", end},
                       {"All_Day", allDay ? "Y" : "N"},
                       {"Completion", completion}});
    }
    // Daily from 6 May 2024, 09:00-10:00.
    qint64 addDailySeries(const QString& title) {
        return addRow({{"Title", title},
                       {"B_Date", at(2024, 5, 6, 9)},
                       {"End_Date", at(2024, 5, 6, 10)},
                       {"Repeat", "11"},
                       {"Per_Type", "0"},
                       {"Count_Val", 1}});
    }
    QVariantMap row(qint64 id) { return qv::test::readCalendarRow(db->ADOConnection1, id); }
    int count(const QString& where = QStringLiteral("1")) {
        qv::db::Query q(db->ADOConnection1, QStringLiteral("SELECT count(*) FROM Calendar WHERE ") + where);
        return q.next() ? int(q.intValue(0)) : -1;
    }
    // Loads the rows written behind the program's back and shows the days.
    void show(const QDate& from, const QDate& to) {
        db->ReloadEntries();
        main->navigator()->selectRange(from, to);
        QCoreApplication::processEvents();
    }
    TEntriesModel* model() const { return main->gridView()->model(); }
    static QStringList titlesOf(const TGridView* grid) {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->row(r).title;
        return out;
    }
    QStringList titles() const { return titlesOf(main->gridView()); }
    int rowOf(const QString& title) const { return int(titles().indexOf(title)); }
    void select(const QStringList& which) {
        main->gridView()->clearSelection();
        for (const QString& t : which)
            main->gridView()->selectionModel()->select(model()->index(rowOf(t), 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList dialogNames() const {
        QStringList out;
        for (const auto& e : dialogs->entries())
            out << (e.request.kind == qv::DialogKind::MessageBox ? QStringLiteral("message") : e.request.name);
        return out;
    }
    void setConfirmation(bool on) { qv::settings::instance().setValue(qv::settings::Key::DeleteConfirmation, on); }
};

TEST_F(EntriesGridTest, RowsFollowTheSelectedDays) {
    addEntry("all day", at(2024, 5, 5), at(2024, 5, 6), true);
    addEntry("ends at midnight", at(2024, 5, 5, 22), at(2024, 5, 6));
    addEntry("ends a moment later", at(2024, 5, 5, 22), at(2024, 5, 6) + 1.0 / 86400000.0);
    addDailySeries("daily");
    show(QDate(2024, 5, 6), QDate(2024, 5, 12));

    EXPECT_EQ(rowOf("ends at midnight"), -1);
    EXPECT_GE(rowOf("ends a moment later"), 0);
    EXPECT_EQ(rowOf("all day"), -1);
    int daily = 0;
    QSet<int> indexes;
    for (int r = 0; r < model()->rowCount(); ++r) {
        if (model()->row(r).title == "daily") {
            ++daily;
            EXPECT_EQ(model()->row(r).icon, 1);
            indexes << model()->row(r).recurrenceIndex;
        }
    }
    EXPECT_EQ(daily, 7);
    EXPECT_EQ(indexes.size(), 7);
    // Sorted by start, the first row selected.
    EXPECT_EQ(model()->row(0).title, "ends a moment later");
    EXPECT_TRUE(main->gridView()->selectionModel()->isRowSelected(0, {}));

    main->navigator()->selectRange(QDate(2024, 5, 5), QDate(2024, 5, 5));
    QCoreApplication::processEvents();
    ASSERT_GE(rowOf("all day"), 0);
    EXPECT_EQ(model()->data(model()->index(rowOf("all day"), TEntriesModel::End)).toDateTime(),
              QDateTime(QDate(2024, 5, 5), QTime(0, 0)));
}

TEST_F(EntriesGridTest, RowsOfEntriesThatLeftTheStorageReadEmptyUntilTheRefill) {
    addEntry("stays", at(2024, 5, 6, 9), at(2024, 5, 6, 10));
    addDailySeries("daily");
    show(QDate(2024, 5, 6), QDate(2024, 5, 6));
    ASSERT_EQ(titles(), (QStringList{"stays", "daily"}));

    // A reload empties the storage before it fills the grid again: the rows, which read their entries,
    // must not read the gone ones in between (a paint, a key lookup).
    EntriesStorage().clear();
    for (int column : {int(TEntriesModel::Title), int(TEntriesModel::ID), int(TEntriesModel::DatabaseID)})
        EXPECT_FALSE(model()->index(0, column).data().isValid()) << column;
    EXPECT_EQ(model()->rowId(1), 0);
    EXPECT_FALSE(main->gridView()->grab().isNull());

    db->ReloadEntries();
    EXPECT_EQ(titles(), (QStringList{"stays", "daily"}));
}

TEST_F(EntriesGridTest, ClickingAHeaderSortsTheFilledRowsByThatColumn) {
    addEntry("beta", at(2024, 5, 6, 9), at(2024, 5, 6, 10));
    addEntry("Alpha", at(2024, 5, 6, 10), at(2024, 5, 6, 11));
    addEntry("gamma", at(2024, 5, 6, 8), at(2024, 5, 6, 12));
    show(QDate(2024, 5, 6), QDate(2024, 5, 6));
    ASSERT_EQ(titles(), (QStringList{"gamma", "beta", "Alpha"}));

    QHeaderView* header = main->gridView()->horizontalHeader();
    const auto click = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    struct Step {
        int column;
        QStringList titles;
    };
    const Step steps[] = {
        {TEntriesModel::Title, {"Alpha", "beta", "gamma"}},
        {TEntriesModel::Title, {"gamma", "beta", "Alpha"}},
        {TEntriesModel::End, {"beta", "Alpha", "gamma"}},
    };
    for (const Step& step : steps) {
        click(step.column);
        EXPECT_EQ(titles(), step.titles) << step.column;
    }
    // A refill keeps the user's sort.
    main->FillEntriesGrid(true);
    EXPECT_EQ(titles(), (QStringList{"beta", "Alpha", "gamma"}));
}

// Four entries of 7 May 2024 that every pair of sort keys puts in another order: End ties Alpha and
// beta, Completion (0 or 100) ties them too and gamma with delta, and Title in the locale's order is
// not the code points' one.
class GridSortTest : public EntriesGridTest {
protected:
    const QDate day{2024, 5, 7};
    void SetUp() override {
        EntriesGridTest::SetUp();
        addEntry("beta", at(day, 9), at(day, 11));
        addEntry("Alpha", at(day, 10), at(day, 11));
        addEntry("gamma", at(day, 8), at(day, 12), false, 100);
        addEntry("delta", at(day, 7, 30), at(day, 10), false, 100);
    }
    static QString sortList(const QString& key) {
        qv::Registry reg;
        if (!reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\") + key, false) ||
            !reg.valueExists(QStringLiteral("CalendarSortList")))
            return QStringLiteral("<none>");
        return reg.readString(QStringLiteral("CalendarSortList"));
    }
    static void storeSortList(const QString& key, const char* list) {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\") + key, true));
        if (list)
            reg.writeString(QStringLiteral("CalendarSortList"), QString::fromLatin1(list));
        else
            reg.deleteValue(QStringLiteral("CalendarSortList"));
    }
};

// A stored sort list sorts the grid it belongs to, whichever of the two, and the grid writes its keys
// back in the same form when its window closes.
TEST_F(GridSortTest, StoredSortListsSortBothGridsAndComeBackInTheirForm) {
    const QStringList byStart = {"delta", "gamma", "beta", "Alpha"};
    const QStringList byEndDownTitleUp = {"gamma", "Alpha", "beta", "delta"};
    struct Case {
        const char* stored; // nullptr: no value at all
        QStringList titles;
        const char* saved;
    };
    const Case cases[] = {
        // Nothing stored, or an empty list: the designed sort.
        {nullptr, byStart, "tvAppointmentsBegin-A;"},
        {"", byStart, "tvAppointmentsBegin-A;"},
        {"tvAppointmentsTitle-D;", {"gamma", "delta", "beta", "Alpha"}, "tvAppointmentsTitle-D;"},
        {"tvAppointmentsEnd-D;tvAppointmentsTitle-A;", byEndDownTitleUp, "tvAppointmentsEnd-D;tvAppointmentsTitle-A;"},
        {"tvAppointmentsCompletion-D;tvAppointmentsTitle-A;",
         {"delta", "gamma", "Alpha", "beta"},
         "tvAppointmentsCompletion-D;tvAppointmentsTitle-A;"},
        // Names of no column, and of the columns nobody sorts by, are skipped...
        {"tvAppointmentsDue-D;tvAppointmentsIcon-D;tvAppointmentsEnd-D;tvAppointmentsInfo-A;tvAppointmentsID-A;"
         "tvAppointmentsTitle-A;",
         byEndDownTitleUp, "tvAppointmentsEnd-D;tvAppointmentsTitle-A;"},
        // ... and a list of nothing else gives the designed sort, stored as the grid shows it.
        {"tvAppointmentsDue-D;Title-A;D;", byStart, "tvAppointmentsBegin-A;"},
        {"tvAppointmentsIcon-D;tvAppointmentsInfo-A;", byStart, "tvAppointmentsBegin-A;"},
        // Only a last "D" sorts downwards.
        {"tvAppointmentsTitle-d;", {"Alpha", "beta", "delta", "gamma"}, "tvAppointmentsTitle-A;"},
        // A column named again takes its later place and direction.
        {"tvAppointmentsTitle-D;tvAppointmentsEnd-D;tvAppointmentsTitle-A;", byEndDownTitleUp,
         "tvAppointmentsEnd-D;tvAppointmentsTitle-A;"},
        // A last item without its ";" still counts.
        {"tvAppointmentsEnd-D;tvAppointmentsTitle-A", byEndDownTitleUp, "tvAppointmentsEnd-D;tvAppointmentsTitle-A;"},
    };
    const auto check = [](const TGridView* grid, const Case& c) {
        EXPECT_EQ(titlesOf(grid), c.titles);
        EXPECT_NE(grid->horizontalHeader()->sortIndicatorSection(), -1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no value)");
        main.reset(); // it would write its own layout over the stored one
        storeSortList(QStringLiteral("MainForm\\Calendar"), c.stored);
        storeSortList(QStringLiteral("EntriesForm"), c.stored);
        // The main window reads its grid's layout at its first show, the day list at its creation.
        startMain();
        show(day, day);
        {
            SCOPED_TRACE("main grid");
            check(main->gridView(), c);
        }
        main->ShowDayEntriesList(day, QRect(100, 120, 80, 60));
        ASSERT_TRUE(entriesListFrm());
        {
            SCOPED_TRACE("day list");
            check(entriesListFrm()->gridView(), c);
        }
        entriesListFrm()->close();
        EXPECT_EQ(sortList(QStringLiteral("EntriesForm")), QString::fromLatin1(c.saved));
        main.reset();
        EXPECT_EQ(sortList(QStringLiteral("MainForm\\Calendar")), QString::fromLatin1(c.saved));
    }
}

// What the header asks the style to draw for each section: its caption and its arrow.
class HeaderDrawing : public QProxyStyle {
public:
    struct Section {
        QString text;
        QStyleOptionHeader::SortIndicator arrow = QStyleOptionHeader::None;
        bool operator==(const Section&) const = default;
    };
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (const auto* h = qstyleoption_cast<const QStyleOptionHeader*>(option); h && element == CE_Header)
            drawn[h->section] = {h->text, h->sortIndicator};
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable QHash<int, Section> drawn;
};

// A click sorts by its column alone, a Shift+click adds the column as the next key or turns the key
// it is. The header draws each key's arrow, and with several keys its place after the caption; a
// screen reader hears the same. The selected row stays selected.
TEST_F(GridSortTest, ShiftClicksAddSortKeysThatTheHeaderShowsAndReadsOut) {
    show(day, day);
    ASSERT_EQ(titles(), (QStringList{"delta", "gamma", "beta", "Alpha"}));
    TGridView* grid = main->gridView();
    QHeaderView* header = grid->horizontalHeader();
    HeaderDrawing drawing;
    header->setStyle(&drawing);
    const auto ownStyle = qScopeGuard([header] { header->setStyle(nullptr); });
    select({"beta"});
    const auto click = [&](int column, bool shift) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier, at);
    };
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(grid)->tableInterface();
    ASSERT_TRUE(table);
    const auto heard = [&](int column) { return headerText(table, column, QAccessible::Description); };
    // A section as drawn and heard: its caption, "+" or "-" for the arrow of an ascending or a
    // descending key, and after "/" what a screen reader hears.
    const auto seen = [&](int column) {
        const HeaderDrawing::Section drawn = drawing.drawn.value(column);
        QString out = drawn.text;
        // Qt draws an ascending column's arrow as SortDown.
        if (drawn.arrow != QStyleOptionHeader::None)
            out += drawn.arrow == QStyleOptionHeader::SortDown ? " +" : " -";
        if (const QString h = heard(column); !h.isEmpty())
            out += " / " + h;
        return out;
    };
    using M = TEntriesModel;
    struct Step {
        int column;
        bool shift;
        const char* rows; // the titles from the top
        const char *title, *end, *completion;
    };
    const Step steps[] = {
        // End alone; its ties keep their order.
        {M::End, false, "delta beta Alpha gamma", "Title", "End + / Sorted ascending", ""},
        {M::Title, true, "delta Alpha beta gamma", "Title 2 + / Sorted ascending, key 2",
         "End 1 + / Sorted ascending, key 1", ""},
        {M::End, true, "gamma Alpha beta delta", "Title 2 + / Sorted ascending, key 2",
         "End 1 - / Sorted descending, key 1", ""},
        // The picture columns take no key, Shift or not.
        {M::Info, true, "gamma Alpha beta delta", "Title 2 + / Sorted ascending, key 2",
         "End 1 - / Sorted descending, key 1", ""},
        {M::Completion, true, "gamma Alpha beta delta", "Title 2 + / Sorted ascending, key 2",
         "End 1 - / Sorted descending, key 1", "3 + / Sorted ascending, key 3"},
        // A plain click on a key: that column alone, turned.
        {M::Title, false, "gamma delta beta Alpha", "Title - / Sorted descending", "End", ""},
        // The next key orders the ties of the first.
        {M::Completion, false, "beta Alpha gamma delta", "Title", "End", " + / Sorted ascending"},
        {M::Title, true, "Alpha beta delta gamma", "Title 2 + / Sorted ascending, key 2", "End",
         "1 + / Sorted ascending, key 1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QStringLiteral("%1%2").arg(step.shift ? "Shift+" : "").arg(step.column).toStdString());
        click(step.column, step.shift);
        EXPECT_EQ(titles().join(' '), QString::fromLatin1(step.rows));
        drawing.drawn.clear();
        header->viewport()->repaint();
        EXPECT_EQ(seen(M::Title), QString::fromLatin1(step.title));
        EXPECT_EQ(seen(M::End), QString::fromLatin1(step.end));
        EXPECT_EQ(seen(M::Completion), QString::fromLatin1(step.completion));
        const QModelIndexList selected = grid->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(model()->row(selected.first().row()).title, "beta");
    }
    // Heard in the interface's language.
    LoadLanguageFile(env->programFolder() + QStringLiteral("/Language/German.qvlg"));
    main->ApplyLanguage();
    EXPECT_EQ(heard(M::Completion), QStringLiteral("Aufsteigend sortiert, Sortierschlüssel 1"));
    click(M::Completion, false);
    EXPECT_EQ(heard(M::Completion), QStringLiteral("Absteigend sortiert"));
}

// Where the header asks the style for a focus frame.
class FocusFrameDrawing : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect && widget && qobject_cast<const QHeaderView*>(widget))
            frames << option->rect;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    mutable QList<QRect> frames;
};

// A keyboard user reaches the header with Up from the top row, walks its sortable sections with
// Left and Right (mirrored right to left), sorts with Space as a click does (Shift adds a key) and
// goes back to the rows with Escape. A screen reader hears the section as the focused cell; the
// header draws a focus frame on it, and keys meant for the rows do nothing there.
TEST_F(GridSortTest, TheHeaderSortsByKeyboardFromTheTopRow) {
    show(day, day);
    ASSERT_EQ(titles(), (QStringList{"delta", "gamma", "beta", "Alpha"}));
    TGridView* grid = main->gridView();
    QHeaderView* header = grid->horizontalHeader();
    FocusFrameDrawing drawing;
    header->setStyle(&drawing);
    const auto ownStyle = qScopeGuard([header = QPointer<QHeaderView>(header)] {
        if (header)
            header->setStyle(nullptr);
    });
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    grid->setFocus();
    grid->setCurrentIndex(model()->index(1, TEntriesModel::End));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_TRUE(table && table->tableInterface());
    // The header section the keyboard is on, as drawn and as a screen reader hears it ("" for none).
    const auto onKeyboard = [&]() -> QString {
        drawing.frames.clear();
        header->viewport()->repaint();
        QString heard;
        for (int c = 0; c < table->tableInterface()->columnCount(); ++c) {
            QAccessibleInterface* cell = table->child(c);
            if (cell->state().focused)
                heard += cell->text(QAccessible::Name);
        }
        QString drawn;
        for (const QRect& r : std::as_const(drawing.frames))
            drawn += header->model()->headerData(header->logicalIndexAt(r.center()), Qt::Horizontal).toString();
        const QAccessibleInterface* focus = table->focusChild();
        if (heard.isEmpty() != (focus && focus->role() == QAccessible::Cell))
            return QStringLiteral("<focus child is the wrong one>");
        return drawn == heard ? heard : drawn + QStringLiteral(" drawn, heard ") + heard;
    };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(grid, key, mods);
    };

    press(Qt::Key_Up);
    EXPECT_EQ(onKeyboard(), "");
    press(Qt::Key_Up);
    EXPECT_EQ(onKeyboard(), "End");
    press(Qt::Key_Left);
    EXPECT_EQ(onKeyboard(), "Start");
    press(Qt::Key_Left);
    EXPECT_EQ(onKeyboard(), "Title");
    press(Qt::Key_Left); // the Icon column sorts nothing
    EXPECT_EQ(onKeyboard(), "Title");

    press(Qt::Key_Space);
    EXPECT_EQ(titles(), (QStringList{"Alpha", "beta", "delta", "gamma"}));
    press(Qt::Key_Space);
    EXPECT_EQ(titles(), (QStringList{"gamma", "delta", "beta", "Alpha"}));
    EXPECT_EQ(grid->currentLayout().Sort, QStringList{"tvAppointmentsTitle-D"});

    // Right to left, Left moves on to the next section as drawn.
    grid->setLayoutDirection(Qt::RightToLeft);
    press(Qt::Key_Left);
    EXPECT_EQ(onKeyboard(), "Start");
    grid->setLayoutDirection(Qt::LeftToRight);
    press(Qt::Key_Right);
    EXPECT_EQ(onKeyboard(), "End");
    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(grid->currentLayout().Sort, (QStringList{"tvAppointmentsTitle-D", "tvAppointmentsEnd-A"}));

    // Delete on the header deletes no row, even unasked.
    setConfirmation(false);
    press(Qt::Key_Delete);
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(titles().size(), 4);

    // A column turned off while the keyboard is on it: the keys go on from the first one shown.
    grid->setColumnHidden(TEntriesModel::End, true);
    press(Qt::Key_Left);
    EXPECT_EQ(onKeyboard(), "Title");
    grid->setColumnHidden(TEntriesModel::End, false);

    press(Qt::Key_Escape);
    EXPECT_EQ(onKeyboard(), "");
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(model()->row(grid->currentIndex().row()).title, "delta");

    main.reset();
    EXPECT_EQ(sortList(QStringLiteral("MainForm\\Calendar")), "tvAppointmentsTitle-D;tvAppointmentsEnd-A;");
}

TEST_F(EntriesGridTest, ASeriesTitleChangeRebuildsOnlyItsPlainOccurrences) {
    const qint64 series = addDailySeries("daily");
    addRow({{"OwnerID", series},
            {"Type", "4"},
            {"RecurrenceIndex", 2},
            {"Title", "moved"},
            {"B_Date", at(2024, 5, 8, 15)},
            {"End_Date", at(2024, 5, 8, 16)}});
    db->ADOConnection1.exec("UPDATE Calendar SET HasException = 'Y' WHERE OwnerID = 0");
    show(QDate(2024, 5, 6), QDate(2024, 5, 12));
    ASSERT_EQ(titles().count("daily"), 6);
    ASSERT_EQ(titles().count("moved"), 1);

    // The series' title, changed in place in one of its rows.
    const int r = rowOf("daily");
    main->gridView()->setCurrentIndex(model()->index(r, TEntriesModel::Title));
    qv::SchedulerEvent* pattern = EntriesStorage().eventById(model()->row(r).id);
    ASSERT_TRUE(pattern);
    pattern->beginEditing();
    pattern->setCaption("renamed");
    pattern->post();
    EXPECT_EQ(row(series)["Title"].toString(), "renamed");
    main->UpdateGridRowsForEvent(false, pattern, false);
    EXPECT_EQ(titles().count("renamed"), 6);
    EXPECT_EQ(titles().count("moved"), 1);
}

TEST_F(EntriesGridTest, DeletingSeveralRowsAsksOnceThenPerRecurringRow) {
    const qint64 a = addEntry("a", at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    const qint64 b = addEntry("b", at(2024, 5, 7, 11), at(2024, 5, 7, 12));
    const qint64 series = addDailySeries("daily");
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    setConfirmation(true);
    select({"a", "b", "daily"});
    dialogs->answerNext([](const qv::DialogRequest& r) {
        auto* dlg = qobject_cast<TDeleteConfirmationFrm*>(r.dialog);
        EXPECT_TRUE(dlg && dlg->FShowCheckBox);
        qv::test::control<QPushButton>(dlg, "okButton")->click();
        return qv::DialogAnswer::fromDialog(dlg);
    });
    dialogs->answerNext([](const qv::DialogRequest& r) {
        auto* dlg = qobject_cast<TRecurrenceSelectionFrm*>(r.dialog);
        EXPECT_TRUE(dlg && dlg->FDeleteMode);
        EXPECT_EQ(qv::test::control<QLabel>(dlg, "promptLabel")->text(),
                  "\"daily\" is a recurring appointment. Do you want to delete only this occurrence or the series?");
        EXPECT_TRUE(qv::test::control<QRadioButton>(dlg, "occurrenceRadio")->isChecked());
        qv::test::control<QPushButton>(dlg, "okButton")->click();
        return qv::DialogAnswer::fromDialog(dlg);
    });
    main->action("dxBarButtonDelete")->trigger();
    QCoreApplication::processEvents();

    EXPECT_EQ(dialogNames(), (QStringList{"DeleteConfirmationFrm", "RecurrenceSelectionFrm"}));
    EXPECT_TRUE(row(a).isEmpty());
    EXPECT_TRUE(row(b).isEmpty());
    EXPECT_FALSE(row(series).isEmpty());
    EXPECT_EQ(count(QStringLiteral("OwnerID = %1 AND Type = '3'").arg(series)), 1);
    EXPECT_EQ(model()->rowCount(), 0);

    // The next day still has its occurrence; Cancel in the occurrence question keeps it.
    main->navigator()->selectRange(QDate(2024, 5, 8), QDate(2024, 5, 8));
    QCoreApplication::processEvents();
    ASSERT_EQ(model()->rowCount(), 1);
    select({"daily"});
    setConfirmation(false);
    dialogs->answerNext(QDialog::Rejected);
    main->action("dxBarButtonDelete")->trigger();
    EXPECT_EQ(model()->rowCount(), 1);
    // "Delete the series" takes the series with its deleted occurrence.
    dialogs->answerNext([](const qv::DialogRequest& r) {
        auto* dlg = qobject_cast<TRecurrenceSelectionFrm*>(r.dialog);
        qv::test::control<QRadioButton>(dlg, "seriesRadio")->setChecked(true);
        qv::test::control<QPushButton>(dlg, "okButton")->click();
        return qv::DialogAnswer::fromDialog(dlg);
    });
    main->action("dxBarButtonDelete")->trigger();
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(model()->rowCount(), 0);
}

TEST_F(EntriesGridTest, DontShowAgainWithCancelDeletesNothingAndSwitchesTheOptionOff) {
    const qint64 a = addEntry("a", at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    addEntry("b", at(2024, 5, 7, 10), at(2024, 5, 7, 11));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    setConfirmation(true);
    select({"a"});
    dialogs->answerNext([](const qv::DialogRequest& r) {
        auto* dlg = qobject_cast<TDeleteConfirmationFrm*>(r.dialog);
        qv::test::control<QCheckBox>(dlg, "dontShowAgainBox")->setChecked(true);
        qv::test::control<QPushButton>(dlg, "cancelButton")->click();
        return qv::DialogAnswer::fromDialog(dlg);
    });
    main->action("dxBarButtonDelete")->trigger();
    EXPECT_FALSE(row(a).isEmpty());
    EXPECT_EQ(model()->rowCount(), 2);
    EXPECT_FALSE(qv::test::control<QCheckBox>(optionsFrm(), "confirmDeleteBox")->isChecked());
    EXPECT_FALSE(qv::settings::instance().boolValue(qv::settings::Key::DeleteConfirmation));
    qv::Registry reg;
    ASSERT_TRUE(reg.openKeyReadOnly(QStringLiteral("\\Software\\Velmora\\Quorvel\\Options")));
    EXPECT_FALSE(reg.readBool(QStringLiteral("DeleteConfirmation")));

    // Now it deletes without a question, and the first row is selected.
    select({"a"});
    main->action("dxBarButtonDelete")->trigger();
    EXPECT_EQ(dialogs->count(), 1);
    EXPECT_TRUE(row(a).isEmpty());
    EXPECT_EQ(titles(), QStringList{"b"});
    EXPECT_TRUE(main->gridView()->selectionModel()->isRowSelected(0, {}));
}

TEST_F(EntriesGridTest, CutNeverAsksAndTakesOnlyTheOccurrence) {
    const qint64 series = addDailySeries("daily");
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    setConfirmation(true);
    select({"daily"});
    main->action("dxBarButtonRCut")->trigger();
    EXPECT_EQ(dialogs->count(), 0);
    EXPECT_FALSE(row(series).isEmpty());
    EXPECT_EQ(count(QStringLiteral("OwnerID = %1 AND Type = '3'").arg(series)), 1);
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(databasesDM()->FEntriesClipboard.size(), 1u);
    EXPECT_TRUE(main->action("dxBarButtonRPaste")->isEnabled());
    EXPECT_FALSE(main->action("dxBarButtonRCut")->isEnabled());

    // Paste on another day makes a single entry there.
    main->navigator()->setDate(QDate(2024, 6, 3));
    QCoreApplication::processEvents();
    main->action("dxBarButtonRPaste")->trigger();
    int single = 0;
    for (int r = 0; r < model()->rowCount(); ++r)
        single += model()->row(r).icon == 0 && model()->row(r).title == "daily";
    EXPECT_EQ(single, 1);
}

TEST_F(EntriesGridTest, MarkAsCompletedSwapsEachRowByItsOwnState) {
    const qint64 done = addEntry("done", at(2024, 5, 7, 8), at(2024, 5, 7, 9), false, 100);
    const qint64 open = addEntry("open", at(2024, 5, 7, 10), at(2024, 5, 7, 11));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    ASSERT_TRUE(main->showCompleted());
    select({"done", "open"});
    main->action("dxBarButtonMarkCompleted")->trigger();
    EXPECT_EQ(row(done)["Completion"].toInt(), 0);
    EXPECT_EQ(row(open)["Completion"].toInt(), 100);
    EXPECT_EQ(model()->row(rowOf("open")).completion, 100);

    // Show Completed off hides it, in the grid and in the lookups.
    main->action("dxBarButtonShowCompleted")->trigger();
    EXPECT_FALSE(main->showCompleted());
    EXPECT_EQ(titles(), QStringList{"done"});
}

TEST_F(EntriesGridTest, DroppingRowsOnTheirOwnDayMovesNothingAndCtrlCopies) {
    const qint64 a = addEntry("a", at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    select({"a"});
    main->cxDateNavigator1DragDrop(QDate(2024, 5, 7), false);
    EXPECT_EQ(count(), 1);
    EXPECT_DOUBLE_EQ(row(a)["B_Date"].toDouble(), at(2024, 5, 7, 8));
    select({"a"});
    main->cxDateNavigator1DragDrop(QDate(2024, 5, 7), true);
    EXPECT_EQ(count(QStringLiteral("Title = 'a'")), 2);
    EXPECT_EQ(titles(), (QStringList{"a", "a"}));
    select({"a"});
    main->cxDateNavigator1DragDrop(QDate(2024, 5, 9), false);
    EXPECT_EQ(count(QStringLiteral("B_Date = %1").arg(at(2024, 5, 9, 8), 0, 'g', 17)), 1);
}

TEST_F(EntriesGridTest, EndBeforeStartInTheGridIsRefusedWithTheMessage) {
    const qint64 a = addEntry("a", at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    const QModelIndex end = model()->index(0, TEntriesModel::End);
    main->gridView()->setCurrentIndex(end);
    main->gridView()->edit(end);
    auto* editor = main->gridView()->findChild<QDateTimeEdit*>("tvAppointmentsEnd");
    ASSERT_TRUE(editor);
    editor->setDateTime(QDateTime(QDate(2024, 5, 7), QTime(7, 0)));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(); // the edit posted by the commit
    EXPECT_EQ(dialogs->lastMessageText(), "The end date you entered occurs before the start date.");
    EXPECT_DOUBLE_EQ(row(a)["End_Date"].toDouble(), at(2024, 5, 7, 9));
    EXPECT_EQ(model()->data(end).toDateTime(), QDateTime(QDate(2024, 5, 7), QTime(9, 0)));

    // A good title reaches the row through the posted edit.
    const QModelIndex title = model()->index(0, TEntriesModel::Title);
    main->gridView()->setCurrentIndex(title);
    main->gridView()->edit(title);
    QLineEdit* line = nullptr;
    for (QLineEdit* e : main->gridView()->viewport()->findChildren<QLineEdit*>())
        if (e->accessibleName() == "Title")
            line = e;
    ASSERT_TRUE(line);
    line->setText("renamed");
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(qv::test::waitFor([&] { return row(a)["Title"].toString() == "renamed"; }));
    EXPECT_EQ(titles(), QStringList{"renamed"});
}

// The grid's in-place date editors take a whole typed date, a cell's and the new-item row's. On an
// entry in the hour the clocks skip they open on the first time after it, and an edit of the end
// keeps the start as stored.
TEST_F(EntriesGridTest, InPlaceDateEditorsTakeTypedDatesAndKeepASkippedStart) {
    const qv::test::ZoneScope zone("Europe/Berlin");
    const QDate night(2026, 3, 29);
    const double start = qv::toDateSerial(night, QTime(2, 30));
    const qint64 a = addEntry("night", start, qv::toDateSerial(night, QTime(3, 30)));
    show(night, night);
    auto openEditor = [&](int column, const char* name) {
        const QModelIndex i = model()->index(0, column);
        main->gridView()->setCurrentIndex(i);
        main->gridView()->edit(i);
        QPointer<QDateTimeEdit> editor;
        for (QDateTimeEdit* e : main->gridView()->findChildren<QDateTimeEdit*>(QString::fromLatin1(name)))
            if (e->isVisible())
                editor = e;
        return editor;
    };
    QPointer<QDateTimeEdit> begin = openEditor(TEntriesModel::Begin, "tvAppointmentsBegin");
    ASSERT_TRUE(begin);
    EXPECT_EQ(begin->dateTime(), QDateTime(night, QTime(3, 0)));
    main->hideGridInplaceEditor(false);
    EXPECT_TRUE(qv::test::waitFor([&] { return !begin || !begin->isVisible(); }));

    QPointer<QDateTimeEdit> end = openEditor(TEntriesModel::End, "tvAppointmentsEnd");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->dateTime(), QDateTime(night, QTime(3, 30)));
    QTest::keyClick(end, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(end, "29 Mar 2026 05:00");
    QTest::keyClick(end, Qt::Key_Return);
    EXPECT_TRUE(
        qv::test::waitFor([&] { return row(a)["End_Date"].toDouble() == qv::toDateSerial(night, QTime(5, 0)); }));
    EXPECT_DOUBLE_EQ(row(a)["B_Date"].toDouble(), start);

    QTest::mouseClick(main->FNewItemRow, Qt::LeftButton, {}, QPoint(50, 8));
    ASSERT_TRUE(main->FNewItemRow->isActive());
    QTest::keyClicks(main->FNewItemRow->titleEdit(), "typed");
    QDateTimeEdit* rowStart = main->FNewItemRow->startEdit();
    rowStart->setFocus();
    QTest::keyClick(rowStart, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(rowStart, "30 Mar 2026 09:00");
    QTest::keyClick(rowStart, Qt::Key_Return);
    EXPECT_EQ(count(QStringLiteral("Title = 'typed' AND B_Date = %1").arg(at(2026, 3, 30, 9), 0, 'g', 17)), 1);
}

TEST_F(EntriesGridTest, AnEditPostedForAnEntryThatIsGoneIsSkipped) {
    const qint64 a = addEntry("a", at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    main->tvAppointmentsEditValueChanged(model()->index(0, TEntriesModel::Title), QStringLiteral("late"));
    // The entry goes before the posted edit is handled.
    setConfirmation(false);
    select({"a"});
    main->action("dxBarButtonDelete")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(row(a).isEmpty());
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(dialogs->count(), 0);
}

TEST_F(EntriesGridTest, AFailedDeleteKeepsTheRowAndTheEntry) {
    const qint64 a = addEntry("a", at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    // Its row vanished behind the program's back: the deletion is refused, nothing else changes.
    db->ADOConnection1.exec(QStringLiteral("DELETE FROM Calendar WHERE ID = %1").arg(a));
    setConfirmation(false);
    select({"a"});
    main->action("dxBarButtonDelete")->trigger();
    EXPECT_EQ(titles(), QStringList{"a"});
    qv::SchedulerEventList list;
    EXPECT_TRUE(FindEntryEvent(QString::number(a), false, 0, at(2024, 5, 7), at(2024, 5, 7), list));
}

TEST_F(EntriesGridTest, ANewItemRowTitleBecomesAnAllDayEntryOnTheNavigatorDate) {
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    QTest::mouseClick(main->FNewItemRow, Qt::LeftButton, {}, QPoint(50, 8));
    ASSERT_TRUE(main->FNewItemRow->isActive());
    QTest::keyClicks(main->FNewItemRow->titleEdit(), "typed");
    // Leaving the row: a click below the rows.
    QTest::mouseClick(main->gridView()->viewport(), Qt::LeftButton, {}, QPoint(50, 150));
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(count(QStringLiteral("Title = 'typed' AND All_Day = 'Y' AND B_Date = %1 AND End_Date = %2")
                        .arg(at(2024, 5, 7))
                        .arg(at(2024, 5, 8))),
              1);
    EXPECT_EQ(titles(), QStringList{"typed"});
    EXPECT_FALSE(main->FNewItemRow->isActive());
}

TEST_F(EntriesGridTest, GoToDateOpensWithTodayOverTheMainWindow) {
    main->navigator()->setDate(QDate(2020, 1, 15));
    dialogs->answerNext([this](const qv::DialogRequest& r) {
        auto* dlg = qobject_cast<TGoToDateFrm*>(r.dialog);
        EXPECT_EQ(dlg->date(), QDate::currentDate());
        EXPECT_EQ(dlg->FMode, 0);
        const QRect o = main->frameGeometry();
        EXPECT_EQ(dlg->x(), o.left() + (o.width() - dlg->width()) / 2);
        EXPECT_EQ(dlg->y(), o.top() + (o.height() - dlg->height()) / 2);
        return qv::DialogAnswer::code(QDialog::Rejected);
    });
    main->action("dxBarButtonGoToDate")->trigger();
    EXPECT_EQ(dialogs->count(), 1);
    EXPECT_EQ(main->action("dxBarButtonGoToDate")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
}

TEST_F(EntriesGridTest, TheDayListListsTheDayAndClosesWithItsLastRow) {
    addEntry("one", at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    addEntry("two", at(2024, 5, 7, 10), at(2024, 5, 7, 11));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    main->ShowDayEntriesList(QDate(2024, 5, 7), QRect(100, 120, 80, 60));
    ASSERT_TRUE(entriesListFrm());
    EXPECT_EQ(entriesListFrm()->pos(), QPoint(100, 120));
    EXPECT_EQ(entriesListFrm()->gridView()->model()->rowCount(), 2);
    EXPECT_TRUE(qv::test::control<QAction>(entriesListFrm(), "dxBarButtonDelete")->isEnabled());

    // Marked completed in the list, it shows there and in the main grid.
    qv::test::control<QAction>(entriesListFrm(), "dxBarButtonMarkCompleted")->trigger();
    EXPECT_EQ(model()->row(0).completion, 100);

    setConfirmation(false);
    entriesListFrm()->gridView()->selectAll();
    qv::test::control<QAction>(entriesListFrm(), "dxBarButtonDelete")->trigger();
    EXPECT_FALSE(entriesListFrm());
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(model()->rowCount(), 0);

    // An empty day opens no list (the entry editor opens there; see the editor's tests).
    main->ShowDayEntriesList(QDate(2024, 5, 20), QRect(100, 120, 80, 60));
    EXPECT_FALSE(entriesListFrm());
}

// The list's close button: the skin's under a skin, the system's glyph under native colours; a
// click on either closes the list.
TEST_F(EntriesGridTest, TheDayListClosesByTheCloseButtonOfItsStyle) {
    addEntry("one", at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    for (const bool native : {false, true}) {
        lookAndFeelController().NativeStyle = native;
        main->ShowDayEntriesList(QDate(2024, 5, 7), QRect(100, 120, 80, 60));
        ASSERT_TRUE(entriesListFrm());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(entriesListFrm(), qv::test::kStateWaitMs));
        auto* glyph = qv::test::control<QWidget>(entriesListFrm(), "closeGlyph");
        auto* skinned = qv::test::control<QWidget>(entriesListFrm(), "closeButton");
        QWidget* shown = native ? glyph : skinned;
        QWidget* hidden = native ? skinned : glyph;
        EXPECT_TRUE(shown->isVisible()) << native;
        EXPECT_FALSE(hidden->isVisible()) << native;
        // At the caption strip's right end.
        EXPECT_GE(shown->geometry().right(), entriesListFrm()->width() - 12) << native;
        EXPECT_LE(shown->geometry().bottom(), 21) << native;
        QPointer<TEntriesListFrm> list = entriesListFrm();
        QTest::mouseClick(shown, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return list.isNull(); }, qv::test::kStateWaitMs)) << native;
    }
    lookAndFeelController() = TcxLookAndFeelController();
}

// Titles of 10 to 20,000 characters in several scripts in the day list: each title cell shows what
// the title shortened to the cell gives, drawn as a title that needs no shortening would be.
TEST_F(EntriesGridTest, TheDayListShortensTitlesOfAnyLengthAndScript) {
    const std::vector<qv::test::LongTitle> titles = qv::test::longTitles();
    for (std::size_t i = 0; i < titles.size(); ++i)
        addEntry(titles[i].text, at(2024, 5, 7, 8 + int(i)), at(2024, 5, 7, 8 + int(i), 30));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    main->ShowDayEntriesList(QDate(2024, 5, 7), QRect(100, 120, 80, 60));
    TEntriesListFrm* list = entriesListFrm();
    ASSERT_TRUE(list);
    list->resize(700, 40 + 2 * 20 * int(titles.size()) + 100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list, qv::test::kStateWaitMs));
    TGridView* grid = list->gridView();
    TEntriesModel* m = grid->model();
    ASSERT_EQ(m->rowCount(), int(titles.size()));
    // Below the entries, a row for each holding what its title must show.
    const QFontMetrics fm(grid->font());
    const int room = grid->columnWidth(TEntriesModel::Title) - 6; // the cell's text margins
    for (int r = 0; r < int(titles.size()); ++r) {
        const int copy = m->rowCount();
        m->insertRow(copy);
        for (int c = 0; c < m->columnCount(); ++c)
            m->setData(m->index(copy, c), m->index(r, c).data());
        m->setData(m->index(copy, TEntriesModel::Title),
                   qv::test::expectedFit(m->index(r, TEntriesModel::Title).data().toString(), fm, room));
    }
    grid->selectionModel()->clear();
    QCoreApplication::processEvents();
    const QImage img = grid->grab().toImage();
    const auto titleCell = [&](int row) {
        const QRect cell = grid->visualRect(m->index(row, TEntriesModel::Title));
        EXPECT_FALSE(cell.isEmpty()) << "row " << row << " is out of sight";
        return img.copy(cell.translated(grid->viewport()->mapTo(grid, QPoint(0, 0))));
    };
    for (int r = 0; r < int(titles.size()); ++r)
        EXPECT_EQ(titleCell(r), titleCell(r + int(titles.size())))
            << qPrintable(m->index(r, TEntriesModel::Title).data().toString().left(20));
}

// Counts the paints of one window's widgets.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window)
            ++paints;
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

// Turns the event loop until several turns in a row paint nothing (true); false when paints keep
// coming turn after turn.
bool settlesIdle(const PaintCount& count) {
    constexpr int kQuietTurns = 5;
    int quiet = 0;
    for (int turn = 0; turn < 1000 && quiet < kQuietTurns; ++turn) {
        const int before = count.paints;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        quiet = count.paints == before ? quiet + 1 : 0;
    }
    return quiet >= kQuietTurns;
}

// An open day list with nothing new to show paints nothing, in either style.
TEST_F(EntriesGridTest, TheDayListIsIdleWhileNothingChanges) {
    addEntry("one", at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    for (const bool native : {false, true}) {
        lookAndFeelController().NativeStyle = native;
        main->ShowDayEntriesList(QDate(2024, 5, 7), QRect(100, 120, 80, 60));
        QPointer<TEntriesListFrm> list = entriesListFrm();
        ASSERT_TRUE(list);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list, qv::test::kStateWaitMs));
        PaintCount count(list);
        EXPECT_TRUE(settlesIdle(count)) << native << ": " << count.paints << " paints";
        // Something to show again: one repaint, then quiet.
        const int before = count.paints;
        list->update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return count.paints > before; }, qv::test::kStateWaitMs)) << native;
        EXPECT_TRUE(settlesIdle(count)) << native << ": " << count.paints << " paints";
        list->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return list.isNull(); }, qv::test::kStateWaitMs)) << native;
    }
    lookAndFeelController() = TcxLookAndFeelController();
}

// Without the mouse: the close button is a push button named "Close" whose press action closes the
// list, in either style and in the interface language; Alt+F4 closes it as the system's close
// command does where no window manager takes the key.
TEST_F(EntriesGridTest, TheDayListClosesByAnAssistiveToolAndByAltF4) {
    addEntry("one", at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    struct Case {
        bool native, german;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(qPrintable(QStringLiteral("native %1, German %2").arg(c.native).arg(c.german)));
        lookAndFeelController().NativeStyle = c.native;
        if (c.german)
            LoadLanguageFile(env->programFolder() + QStringLiteral("/Language/German.qvlg"));
        main->ShowDayEntriesList(QDate(2024, 5, 7), QRect(100, 120, 80, 60));
        QPointer<TEntriesListFrm> list = entriesListFrm();
        ASSERT_TRUE(list);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list, qv::test::kStateWaitMs));
        QWidget* button = qv::test::control<QWidget>(list, c.native ? "closeGlyph" : "closeButton");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(iface && iface->actionInterface());
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_EQ(iface->text(QAccessible::Name), c.german ? QStringLiteral("Schließen") : QStringLiteral("Close"));
        EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(QTest::qWaitFor([&] { return list.isNull(); }, qv::test::kStateWaitMs));
    }
    CloseLanguageFile();
    lookAndFeelController() = TcxLookAndFeelController();

    main->ShowDayEntriesList(QDate(2024, 5, 7), QRect(100, 120, 80, 60));
    QPointer<TEntriesListFrm> list = entriesListFrm();
    ASSERT_TRUE(list);
    // Esc leaves it open (a close would have forgotten it at once); Alt+F4 closes it.
    QTest::keyClick(list->gridView(), Qt::Key_Escape);
    EXPECT_EQ(entriesListFrm(), list.data());
    EXPECT_TRUE(list->isVisible());
    QTest::keyClick(list->gridView(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.isNull(); }, qv::test::kStateWaitMs));
}

// A refill's rows come out in the order a plain comparison sort gives: by the column, ties in the
// listed order, empty cells first (last when descending), over short and very long spans.
TEST(EntriesModelOrder, RefillsSortByTimeAsTheComparisonDoes) {
    struct Case {
        int column;
        Qt::SortOrder order;
        double spanDays;
    };
    for (const Case c :
         {Case{TEntriesModel::Begin, Qt::AscendingOrder, 42}, Case{TEntriesModel::Begin, Qt::DescendingOrder, 42},
          Case{TEntriesModel::End, Qt::AscendingOrder, 1}, Case{TEntriesModel::Begin, Qt::AscendingOrder, 2e6}}) {
        std::vector<TGridRow> rows;
        for (int i = 0; i < 500; ++i) {
            TGridRow r;
            // Whole milliseconds, with many ties.
            r.start = at(2024, 5, 1) + std::floor(double((i * 7919) % 97) / 97 * c.spanDays * 86400000.0) / 86400000.0;
            r.end = r.start + (i % 3) / 24.0;
            r.id = i;
            r.present = TEntriesModel::kAllPresent;
            if (i % 101 == 5)
                r.present &= quint16(~(1u << c.column));
            rows.push_back(r);
        }
        std::vector<TGridRow> expected = rows;
        const auto key = [&](const TGridRow& r) {
            const bool has = r.present & (1u << c.column);
            return std::pair(has, !has ? 0.0 : c.column == TEntriesModel::Begin ? r.start : r.end);
        };
        std::stable_sort(expected.begin(), expected.end(), [&](const TGridRow& a, const TGridRow& b) {
            return c.order == Qt::AscendingOrder ? key(a) < key(b) : key(b) < key(a);
        });
        TEntriesModel model;
        model.sort(c.column, c.order);
        model.resetRows(std::move(rows));
        ASSERT_EQ(model.rowCount(), 500);
        for (int r = 0; r < 500; ++r)
            ASSERT_EQ(model.row(r).id, expected[std::size_t(r)].id) << "row " << r << ", column " << c.column;
    }
}

// Several keys order the rows as one stable comparison would: the first key decides, each next one
// orders the ties of those before, empty cells come first (last when descending), rows alike in every
// key keep their order.
TEST(EntriesModelOrder, SeveralKeysSortAsOneStableComparison) {
    using M = TEntriesModel;
    const QStringList titles = {"beta", "Alpha", "alpha", "gamma", ""};
    std::vector<TGridRow> rows;
    for (int i = 0; i < 300; ++i) {
        TGridRow r;
        r.title = titles.at(i % titles.size());
        r.start = at(2024, 5, 1) + (i * 7 % 5) / 24.0;
        r.end = r.start + (i % 3) / 24.0;
        r.completion = i % 4 == 0 ? 100 : 0;
        r.id = i;
        r.present = M::kAllPresent;
        if (i % 11 == 3)
            r.present &= quint16(~(1u << M::End));
        rows.push_back(r);
    }
    // Each cell as (has a value, the value); titles in the locale's order.
    const auto compare = [](const TGridRow& a, const TGridRow& b, int column) {
        const bool ha = a.present & (1u << column), hb = b.present & (1u << column);
        if (ha != hb || !ha)
            return int(ha) - int(hb);
        switch (column) {
        case M::Title:
            return a.title.localeAwareCompare(b.title);
        case M::End:
            return a.end < b.end ? -1 : int(b.end < a.end);
        case M::Begin:
            return a.start < b.start ? -1 : int(b.start < a.start);
        default:
            return a.completion - b.completion;
        }
    };
    const TGridSortKeys cases[] = {
        {{M::Title, Qt::AscendingOrder}, {M::Begin, Qt::DescendingOrder}},
        {{M::Completion, Qt::DescendingOrder}, {M::Title, Qt::AscendingOrder}, {M::End, Qt::AscendingOrder}},
        {{M::End, Qt::DescendingOrder}, {M::Title, Qt::DescendingOrder}},
    };
    for (const TGridSortKeys& keys : cases) {
        std::vector<TGridRow> expected = rows;
        std::stable_sort(expected.begin(), expected.end(), [&](const TGridRow& a, const TGridRow& b) {
            for (const TGridSortKey& k : keys)
                if (const int c = compare(a, b, k.column))
                    return k.order == Qt::AscendingOrder ? c < 0 : c > 0;
            return false;
        });
        TEntriesModel model;
        model.resetRows(std::vector<TGridRow>(rows));
        model.setSortKeys(keys);
        ASSERT_EQ(model.rowCount(), 300);
        for (int r = 0; r < 300; ++r)
            ASSERT_EQ(model.row(r).id, expected[std::size_t(r)].id)
                << "row " << r << ", first key " << keys.first().column;
    }
}

// Refills that bring new titles among the kept ones order the rows as the language's comparison does:
// titles it finds alike (composed and decomposed accents) are ties the next key or the listed order
// settles, empty titles come first.
TEST(EntriesModelOrder, RefillsWithNewTitlesSortAsTheLanguageCompares) {
    using M = TEntriesModel;
    const QLocale saved;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QStringList titles = {"Äpfel 10",
                                "apfel 9",
                                "Apfel 9",
                                "Zebra",
                                QString::fromUtf8("\u00e9t\u00e9"),
                                QString::fromUtf8("e\u0301te\u0301"),
                                "",
                                "ofen",
                                "Öl",
                                "ol"};
    const TGridSortKeys cases[] = {
        {{M::Title, Qt::AscendingOrder}},
        {{M::Title, Qt::DescendingOrder}},
        {{M::Title, Qt::AscendingOrder}, {M::Begin, Qt::DescendingOrder}},
    };
    for (const TGridSortKeys& keys : cases) {
        M model;
        model.setSortKeys(keys);
        for (int round = 0; round < 4; ++round) {
            std::vector<TGridRow> rows;
            for (int i = 0; i < 120; ++i) {
                TGridRow r;
                r.title = titles.at((i * 7) % titles.size());
                if (round == 0 && r.title == titles.at(5)) // the decomposed one joins its kept twin later
                    r.title = titles.at(4);
                if (i % 4 == round) // new titles, and some of the last round's gone
                    r.title += QStringLiteral(" %1").arg(round);
                r.start = at(2024, 5, 1) + (i % 3) / 24.0;
                r.id = i;
                r.present = i % 37 == 5 ? M::kAllPresent & ~(1u << M::Title) : M::kAllPresent;
                rows.push_back(r);
            }
            std::vector<TGridRow> expected = rows;
            std::stable_sort(expected.begin(), expected.end(), [&](const TGridRow& a, const TGridRow& b) {
                for (const TGridSortKey& k : keys) {
                    int c = 0;
                    if (k.column == M::Begin) {
                        c = a.start < b.start ? -1 : int(b.start < a.start);
                    } else {
                        const bool ha = a.present & (1u << M::Title), hb = b.present & (1u << M::Title);
                        c = ha != hb || !ha ? int(ha) - int(hb) : a.title.localeAwareCompare(b.title);
                    }
                    if (c != 0)
                        return k.order == Qt::AscendingOrder ? c < 0 : c > 0;
                }
                return false;
            });
            model.resetRows(std::move(rows));
            ASSERT_EQ(model.rowCount(), 120);
            for (int r = 0; r < 120; ++r)
                ASSERT_EQ(model.row(r).id, expected[std::size_t(r)].id)
                    << "row " << r << ", round " << round << ", keys " << keys.size();
        }
    }
}

// The grid keeps each title's sort key from sort to sort: a changed title and a change of the
// language must still sort anew, as the language orders them.
TEST(EntriesModelOrder, KeptTitleKeysFollowTitleAndLanguageChanges) {
    using M = TEntriesModel;
    const QLocale saved;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::vector<TGridRow> rows;
    for (const char* title : {"Zebra", "Äpfel 10", "apfel 9", "Éclair", "ofen"}) {
        TGridRow r;
        r.title = QString::fromUtf8(title);
        r.id = int(rows.size()) + 1;
        r.present = M::kAllPresent;
        rows.push_back(r);
    }
    M model;
    model.setSortKeys({{M::Title, Qt::AscendingOrder}});
    const auto titles = [&] {
        QStringList shown;
        for (int r = 0; r < model.rowCount(); ++r)
            shown << model.row(r).title;
        return shown.join(", ").toStdString();
    };
    model.resetRows(std::vector<TGridRow>(rows));
    EXPECT_EQ(titles(), "Äpfel 10, apfel 9, Éclair, ofen, Zebra");

    // A title typed into the grid, and one changed in the storage that a refill brings.
    ASSERT_TRUE(model.setData(model.index(4, M::Title), QStringLiteral("Aal")));
    model.resort();
    EXPECT_EQ(titles(), "Aal, Äpfel 10, apfel 9, Éclair, ofen");
    rows[3].title = QStringLiteral("Zander");
    model.resetRows(std::vector<TGridRow>(rows));
    EXPECT_EQ(titles(), "Äpfel 10, apfel 9, ofen, Zander, Zebra");

    // Swedish sorts Ä after Z.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    model.resort();
    EXPECT_EQ(titles(), "apfel 9, ofen, Zander, Zebra, Äpfel 10");
}

TEST(RecurrencePrompt, TitleGoesIntoTheTemplateVerbatim) {
    struct Case {
        bool deleteMode;
        const char* title;
        const char* expected;
    };
    const Case cases[] = {
        {false, "Meeting",
         "\"Meeting\" is a recurring appointment. Do you want to open only this occurrence or the series?"},
        {true, "", "\"\" is a recurring appointment. Do you want to delete only this occurrence or the series?"},
        {true, "50%s off",
         "\"50%s off\" is a recurring appointment. Do you want to delete only this occurrence or the series?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecurrencePrompt(c.deleteMode, QString::fromUtf8(c.title)), QString::fromUtf8(c.expected));
}

} // namespace

namespace {

// Collects what Qt and the program log while it lives.
class LogCapture {
public:
    LogCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            s_lines << text;
            fprintf(stderr, "%s\n", qPrintable(text));
        });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList matching(const QString& part) const { return s_lines.filter(part); }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(EntriesGridTest, InPlaceEditsLeaveNoStaleEditorBehind) {
    const qint64 a = addEntry("a", at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    const qint64 b = addEntry("b", at(2024, 5, 7, 10), at(2024, 5, 7, 11));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    LogCapture log;
    QTableView* grid = main->gridView();
    auto typeTitle = [&](const QString& title, const QString& text, Qt::Key key) {
        const QModelIndex cell = model()->index(rowOf(title), TEntriesModel::Title);
        grid->setFocus();
        grid->setCurrentIndex(cell);
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* line = qv::test::shownLineEditor(grid, QStringLiteral("Title"));
        ASSERT_TRUE(line) << qPrintable(title);
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, key);
    };
    // Enter, then Tab to leave, then Enter again on the other row: each edit is written.
    typeTitle("a", "first", Qt::Key_Return);
    ASSERT_TRUE(qv::test::waitFor([&] { return row(a)["Title"].toString() == "first"; }));
    typeTitle("b", "second", Qt::Key_Tab);
    ASSERT_TRUE(qv::test::waitFor([&] { return row(b)["Title"].toString() == "second"; }));
    typeTitle("first", "third", Qt::Key_Return);
    ASSERT_TRUE(qv::test::waitFor([&] { return row(a)["Title"].toString() == "third"; }));
    EXPECT_TRUE(log.matching("closeEditor").isEmpty()) << qPrintable(log.matching("closeEditor").join('\n'));
    EXPECT_FALSE(grid->isPersistentEditorOpen(model()->index(rowOf("third"), TEntriesModel::Title)));
}

// The in-place editor of a title of a million letters: it holds the title whole, stays the cell's
// width, and an idle grid paints nothing while its caret stays lit with the blink's timer stopped; a
// short title's caret blinks on. A letter typed reaches the row whole.
TEST_F(EntriesGridTest, AnIdleCellEditorOnALongTitleRepaintsNothing) {
    const QString longTitle = QString(1000000, QLatin1Char('t'));
    const qint64 id = addEntry(longTitle, at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    addEntry("short", at(2024, 5, 7, 10), at(2024, 5, 7, 11));
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), qv::test::kStateWaitMs));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    QTableView* grid = main->gridView();
    struct Case {
        const char* what;
        QString title;
        bool blinks;
    };
    for (const Case& c : {Case{"short", QStringLiteral("short"), true}, Case{"long", longTitle, false}}) {
        SCOPED_TRACE(c.what);
        const QModelIndex cell = model()->index(rowOf(c.title), TEntriesModel::Title);
        main->activateWindow();
        grid->setFocus();
        grid->setCurrentIndex(cell);
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* line = qv::test::shownLineEditor(grid, QStringLiteral("Title"));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text().size(), c.title.size());
        EXPECT_LE(line->width(), grid->visualRect(cell).width());
        ASSERT_TRUE(qv::test::waitFor([&] { return line->hasFocus() && main->isActiveWindow(); }));
        const qv::test::IdleCaret idle = qv::test::watchIdleCaret(line);
        EXPECT_EQ(idle.paints > 0, c.blinks) << idle.paints << " paints";
        EXPECT_EQ(idle.ticks > 0, c.blinks) << idle.ticks << " ticks of the caret's timer";
        if (c.blinks) {
            QTest::keyClick(line, Qt::Key_Escape);
            continue;
        }
        line->end(false);
        QTest::keyClicks(line, "s");
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_TRUE(qv::test::waitFor([&] { return row(id)["Title"].toString() == longTitle + "s"; }));
    }
}

// ---- As assistive tools meet the grid --------------------------------------------------------------

// Every header has a name and every cell says what it shows: a picture's meaning, a date as the
// column shows it (times on the one day in view, or dates and times as the options ask), in the
// interface language.
TEST_F(EntriesGridTest, ScreenReadersHearWhatTheCellsShow) {
    addDailySeries("daily"); // 09:00-10:00
    addRow({{"Title", "done"},
            {"B_Date", at(2024, 5, 6, 11)},
            {"End_Date", at(2024, 5, 6, 12, 30)},
            {"Completion", 100},
            {"Description", QByteArray("a note")}});
    show(QDate(2024, 5, 6), QDate(2024, 5, 6));
    ASSERT_GE(rowOf("daily"), 0);
    ASSERT_GE(rowOf("done"), 0);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(main->gridView());
    ASSERT_TRUE(grid && grid->tableInterface());
    QAccessibleTableInterface* table = grid->tableInterface();
    const auto heard = [&](const QString& title, int column) {
        QAccessibleInterface* cell = table->cellAt(rowOf(title), column);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
    };
    const auto header = [&](int column) { return headerText(table, column, QAccessible::Name); };
    const QLocale locale;
    const auto time = [&](int h, int m = 0) { return locale.toString(QTime(h, m), QLocale::ShortFormat); };
    const auto dateTime = [&](int h, int m = 0) {
        return locale.toString(QDate(2024, 5, 6), QLocale::ShortFormat) + QLatin1Char(' ') + time(h, m);
    };
    struct Column {
        int column;
        QString header, daily, done;
    };
    const auto check = [&](const std::vector<Column>& columns) {
        for (const Column& c : columns) {
            SCOPED_TRACE(c.column);
            EXPECT_EQ(header(c.column), c.header);
            EXPECT_EQ(heard("daily", c.column), c.daily);
            EXPECT_EQ(heard("done", c.column), c.done);
        }
    };
    check({{TEntriesModel::Icon, "Icon", "Recurring", "One time"},
           {TEntriesModel::Title, "Title", "daily", "done"},
           {TEntriesModel::Begin, "Start", time(9), time(11)},
           {TEntriesModel::End, "End", time(10), time(12, 30)},
           {TEntriesModel::Completion, "Completed", "Not completed", "Completed"},
           {TEntriesModel::Info, "Info", "No note", "Has a note"}});

    // Start as date and time, End as date: heard as drawn.
    using qv::settings::Key;
    qv::settings::instance().setValue(Key::Column1Mode, 3);
    qv::settings::instance().setValue(Key::Column2Mode, 1);
    const QString day = locale.toString(QDate(2024, 5, 6), QLocale::ShortFormat);
    check({{TEntriesModel::Begin, "Start", dateTime(9), dateTime(11)}, {TEntriesModel::End, "End", day, day}});

    LoadLanguageFile(env->programFolder() + QStringLiteral("/Language/German.qvlg"));
    main->ApplyLanguage();
    check({{TEntriesModel::Icon, "Symbol", "Wiederkehrend", "Einmalig"},
           {TEntriesModel::Title, "Titel", "daily", "done"},
           {TEntriesModel::Completion, "Erledigt", "Nicht erledigt", "Erledigt"},
           {TEntriesModel::Info, "Info", "Keine Notiz", "Hat eine Notiz"}});
}

// The grid's table holds only the columns shown, in the order shown, under a header row; each
// column is described as its header is heard (the picture columns by their meaning). A column the
// user turns off or moves changes the table with it.
TEST_F(EntriesGridTest, TheGridsTableHoldsOnlyTheColumnsShown) {
    addEntry("first", at(2024, 5, 6, 9), at(2024, 5, 6, 10));
    addEntry("second", at(2024, 5, 6, 11), at(2024, 5, 6, 12), false, 100);
    show(QDate(2024, 5, 6), QDate(2024, 5, 6));
    ASSERT_EQ(model()->rowCount(), 2);
    TGridView* view = main->gridView();
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(grid && grid->tableInterface());
    QAccessibleTableInterface* table = grid->tableInterface();
    const auto described = [&] {
        QStringList out;
        for (int c = 0; c < table->columnCount(); ++c)
            out << table->columnDescription(c);
        return out;
    };
    const auto heardRow = [&](int row) {
        QStringList out;
        for (int c = 0; c < table->columnCount(); ++c)
            out << (table->cellAt(row, c) ? table->cellAt(row, c)->text(QAccessible::Name) : QStringLiteral("<none>"));
        return out;
    };
    // Every child is a header or a cell of a shown column, found again at its place.
    const auto checkChildren = [&](const QStringList& columns) {
        const int n = int(columns.size());
        ASSERT_EQ(table->columnCount(), n);
        ASSERT_EQ(grid->childCount(), (model()->rowCount() + 1) * n);
        for (int i = 0; i < grid->childCount(); ++i) {
            QAccessibleInterface* child = grid->child(i);
            ASSERT_TRUE(child) << i;
            EXPECT_EQ(grid->indexOfChild(child), i);
            if (i < n) {
                EXPECT_EQ(child->role(), QAccessible::ColumnHeader) << i;
                EXPECT_EQ(child->text(QAccessible::Name), columns.at(i)) << i;
                continue;
            }
            ASSERT_TRUE(child->tableCellInterface()) << i;
            EXPECT_EQ(child->tableCellInterface()->rowIndex(), i / n - 1) << i;
            EXPECT_EQ(child->tableCellInterface()->columnIndex(), i % n) << i;
            EXPECT_EQ(child->tableCellInterface()->columnHeaderCells(),
                      QList<QAccessibleInterface*>{grid->child(i % n)});
            EXPECT_EQ(table->cellAt(i / n - 1, i % n), child) << i;
        }
    };
    const QLocale locale;
    const auto time = [&](int h) { return locale.toString(QTime(h, 0), QLocale::ShortFormat); };
    EXPECT_EQ(described(), (QStringList{"Icon", "Title", "Start", "End", "Completed", "Info"}));
    checkChildren(described());
    EXPECT_EQ(heardRow(rowOf("first")),
              (QStringList{"One time", "first", time(9), time(10), "Not completed", "No note"}));

    // Start turned off and Title moved to the end.
    view->setColumnHidden(TEntriesModel::Begin, true);
    QHeaderView* header = view->horizontalHeader();
    header->moveSection(header->visualIndex(TEntriesModel::Title), header->count() - 1);
    EXPECT_EQ(described(), (QStringList{"Icon", "End", "Completed", "Info", "Title"}));
    checkChildren(described());
    EXPECT_EQ(heardRow(rowOf("second")), (QStringList{"One time", time(12), "Completed", "No note", "second"}));
    EXPECT_EQ(table->cellAt(0, 5), nullptr);

    // The current cell is the focused child; one in a column turned off stands for its row.
    view->selectionModel()->setCurrentIndex(model()->index(rowOf("second"), TEntriesModel::End),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(grid->focusChild(), table->cellAt(rowOf("second"), 1));
    view->selectionModel()->setCurrentIndex(model()->index(rowOf("first"), TEntriesModel::Begin),
                                            QItemSelectionModel::NoUpdate);
    EXPECT_EQ(grid->focusChild(), table->cellAt(rowOf("first"), 0));
}

// A checkable command's tool button toggled by its accessibility action runs the command, as a
// click does, and its check never disagrees with the window; a style button, one of an exclusive
// group, stays checked.
TEST_F(EntriesGridTest, ATogglingAssistiveToolRunsTheCheckedCommand) {
    addEntry("open", at(2024, 5, 6, 9), at(2024, 5, 6, 10));
    addEntry("done", at(2024, 5, 6, 11), at(2024, 5, 6, 12), false, 100);
    show(QDate(2024, 5, 6), QDate(2024, 5, 6));
    ASSERT_GE(rowOf("done"), 0);
    QAction* command = main->action("dxBarButtonShowCompleted");
    QToolButton* button = nullptr;
    for (QToolButton* b : main->findChildren<QToolButton*>())
        if (b->defaultAction() == command && b->isVisible())
            button = b;
    ASSERT_TRUE(button) << "no tool button for Show Completed shown";
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(iface && iface->actionInterface());
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(command->isChecked(), shown);
        EXPECT_EQ(button->isChecked(), shown);
        EXPECT_EQ(main->showCompleted(), shown);
        EXPECT_EQ(rowOf("done") >= 0, shown);
        EXPECT_GE(rowOf("open"), 0);
    }
    // A click runs it once, as before.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(main->showCompleted());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(rowOf("done"), -1);

    QAction* standard = main->action("dxBarLargeButtonStandard");
    ASSERT_TRUE(standard->isChecked());
    for (QToolButton* b : main->findChildren<QToolButton*>()) {
        if (b->defaultAction() != standard)
            continue;
        QAccessibleInterface* style = QAccessible::queryAccessibleInterface(b);
        ASSERT_TRUE(style && style->actionInterface());
        style->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_TRUE(standard->isChecked());
        EXPECT_TRUE(b->isChecked());
    }
    EXPECT_TRUE(main->isStandardStyle());
}

// The day list is a window of its own, heard as a frame.
TEST_F(EntriesGridTest, TheDayListIsHeardAsAFrame) {
    addEntry("one", at(2024, 5, 7, 8), at(2024, 5, 7, 9));
    show(QDate(2024, 5, 7), QDate(2024, 5, 7));
    main->ShowDayEntriesList(QDate(2024, 5, 7), QRect(100, 120, 80, 60));
    ASSERT_TRUE(entriesListFrm());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(entriesListFrm());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::Window);
    // Its grid speaks as the main one.
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(entriesListFrm()->gridView())
                                     ->tableInterface()
                                     ->cellAt(0, TEntriesModel::Icon);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("One time"));
}

} // namespace
