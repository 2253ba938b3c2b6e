// One occurrence of a series, edited in the grid's cells, in an entry editor, deleted, cut and moved
// while an editor is open on it: the calendar file ends with at most one row for it, and an editor
// never writes into an occurrence that went. Driven through the main window on a real calendar.qvd.
#include "app/Services.h"
#include "app/Settings.h"
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "editor/RecurrenceSelectionFrm.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "platform/core/DateSerial.h"
#include "platform/ui/DateNavigator.h"
#include "store/DatabasesDM.h"
#include "CalendarRows.h"
#include "Controls.h"
#include "DateSerials.h"
#include "ProgramFixture.h"
#include "TestEnvironment.h"
#include "ZoneScope.h"
#include "dialogs/DialogRecorder.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using qv::test::at;

// The three lookups below find an editor's widgets by object name, so renaming subjectEdit,
// startEdit or okButton in the form breaks the tests here and not the build.
QLineEdit* subjectEdit(QWidget* f) {
    return qv::test::control<QLineEdit>(f, "subjectEdit");
}
QDateTimeEdit* startEdit(QWidget* f) {
    return qv::test::control<QDateTimeEdit>(f, "startEdit");
}
QPushButton* okButton(QWidget* f) {
    return qv::test::control<QPushButton>(f, "okButton");
}

// A row of the series' occurrences as the file holds it.
struct OccurrenceRow {
    QString type; // "3" deleted, "4" changed
    int index = 0;
    QString title;
    double start = 0;
    // Start is compared as an exact double, with no tolerance, so an expected serial has to be
    // worked out to the very value the file holds.
    bool operator==(const OccurrenceRow&) const = default;
};

// Google Test finds this by argument-dependent lookup, so it must stay in the namespace of
// OccurrenceRow. With it, a failed comparison of rows prints type, index, title and a readable
// date-time instead of raw bytes.
void PrintTo(const OccurrenceRow& r, std::ostream* os) {
    *os << "{" << r.type.toStdString() << " #" << r.index << " '" << r.title.toStdString() << "' "
        << qv::fromDateSerial(r.start).toString(Qt::ISODate).toStdString() << "}";
}

class OccurrenceEditsTest : public qv::test::ProgramFixture {
protected:
    // The edits and editors driven here need the command module, the palette window and the entry
    // editors, so the fixture is asked for all three.
    OccurrenceEditsTest() : ProgramFixture({.commandModule = true, .palette = true, .entryEditors = true}) {}
    void SetUp() override {
        // Set before any window of the program is made. The in-place test later formats the dates
        // it types with this default locale, so a machine's own locale can't change the text.
        // TearDown puts the C locale in its place, not whatever stood before.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        ProgramFixture::SetUp();
        RegisterStorePart(); // grid edits posted to the hub reach the store
        ASSERT_TRUE(startMain().created());
        // With the confirmation off, the one question a delete can raise here is occurrence or
        // series, which is the only answer the tests queue.
        qv::settings::instance().setValue(qv::settings::Key::DeleteConfirmation, false);
    }
    void TearDown() override {
        // Editors still open, for instance after a failed assertion, are dismissed and the posted
        // events run while the store is still set. Only then is the store taken away and the base
        // fixture torn down.
        for (TAppointmentsFrm* f : EntryEditorForms().FEditorForms())
            f->cxButton2Click();
        QCoreApplication::processEvents();
        qv::app::setStore(nullptr);
        ProgramFixture::TearDown();
        QLocale::setDefault(QLocale::c());
    }

    qint64 addRow(const QVariantMap& columns) { return qv::test::insertCalendarRow(db->ADOConnection1, columns); }
    // Daily, three times from this start, an hour long.
    qint64 addSeries(const QString& title, double start) {
        // Serials count days, so 1.0 / 24 is one hour. Occurrences are numbered from 0: a series
        // that starts on 6 May has its occurrence 1 on 7 May, the one the tests work on.
        return addRow({{"Title", title},
                       {"B_Date", start},
                       {"End_Date", start + 1.0 / 24},
                       {"Repeat", "11"},
                       {"Per_Type", "1"},
                       {"Repeat_Count", 3},
                       {"Count_Val", 1}});
    }
    // A changed occurrence row of its own, as the program writes one.
    qint64 addChanged(qint64 series, int index, const QString& title, double start) {
        // A changed occurrence touches two rows: the series gets its HasException flag, and a new
        // row of type 4 points back through OwnerID and RecurrenceIndex. Statement parameters are
        // bound from 1, while result columns are read from 0.
        qv::db::Query q(db->ADOConnection1, QStringLiteral("UPDATE Calendar SET HasException = 'Y' WHERE ID = ?"));
        q.bindInt(1, series);
        q.exec();
        return addRow({{"Title", title},
                       {"B_Date", start},
                       {"End_Date", start + 1.0 / 24},
                       {"OwnerID", series},
                       {"RecurrenceIndex", index},
                       {"Type", "4"}});
    }
    QVariantMap row(qint64 id) { return qv::test::readCalendarRow(db->ADOConnection1, id); }
    // The default condition "1" holds for each row, so count() gives the size of the whole table,
    // series rows and occurrence rows together. The condition is pasted into the SQL as it is. A
    // query without a result gives -1, which no expected count equals.
    int count(const QString& where = QStringLiteral("1")) {
        qv::db::Query q(db->ADOConnection1, QStringLiteral("SELECT count(*) FROM Calendar WHERE ") + where);
        return q.next() ? int(q.intValue(0)) : -1;
    }
    std::vector<OccurrenceRow> occurrenceRows(qint64 series) {
        // The series' own row isn't in the result, as only rows owned by it match. Sorting by
        // index and then ID gives a fixed order, so the whole list can be compared with an
        // expected one: a stray changed row beside a deleted one shows up as an extra element.
        qv::db::Query q(db->ADOConnection1, QStringLiteral("SELECT Type, RecurrenceIndex, Title, B_Date FROM Calendar "
                                                           "WHERE OwnerID = ? ORDER BY RecurrenceIndex, ID"));
        q.bindInt(1, series);
        std::vector<OccurrenceRow> out;
        while (q.next())
            out.push_back({q.textValue(0), int(q.intValue(1)), q.textValue(2), q.doubleValue(3)});
        return out;
    }
    void clearCalendar() {
        // Editors go before the rows they stand on, so none carries over from one table case into
        // the next. The rows are deleted by plain SQL, which leaves the entries in memory as they
        // were until show() reloads them.
        for (TAppointmentsFrm* f : EntryEditorForms().FEditorForms())
            f->cxButton2Click();
        QCoreApplication::processEvents();
        db->ADOConnection1.exec(QStringLiteral("DELETE FROM Calendar"));
    }
    void show(const QDate& day) {
        // The helpers write straight to the database, so the entries are reloaded before the day
        // is selected. The events then run so that the grid's model is up to date when a test
        // reads it.
        db->ReloadEntries();
        main->navigator()->selectRange(day, day);
        QCoreApplication::processEvents();
    }
    TEntriesModel* model() const { return main->gridView()->model(); }
    QStringList titles() const {
        QStringList out;
        for (int r = 0; r < model()->rowCount(); ++r)
            out << model()->row(r).title;
        return out;
    }
    void selectRow(int r) {
        // Menu actions work on the selected entry, so the full row is selected and any earlier
        // selection dropped, besides making the Title cell current. The row has to exist; callers
        // check rowCount first.
        main->gridView()->setFocus();
        main->gridView()->setCurrentIndex(model()->index(r, TEntriesModel::Title));
        main->gridView()->selectionModel()->select(model()->index(r, 0), QItemSelectionModel::ClearAndSelect |
                                                                             QItemSelectionModel::Rows);
    }
    // The answer to "open (or delete) this occurrence or the series?". As the real question does, it
    // takes the focus from the grid and lets the posted messages run before it is answered.
    void choose(bool occurrence) {
        // This only queues the answer, so it must be called before the action that asks. If the
        // question never comes, the answer stays in the queue, which a test can see from
        // pendingAnswers().
        dialogs->answerNext([occurrence](const qv::DialogRequest& r) {
            auto* dlg = qobject_cast<TRecurrenceSelectionFrm*>(r.dialog);
            EXPECT_TRUE(dlg);
            // If some other dialog came up, the expectation above has already failed the test;
            // rejecting it here avoids using a null pointer.
            if (!dlg)
                return qv::DialogAnswer::code(QDialog::Rejected);
            dlg->show();
            QApplication::setActiveWindow(dlg);
            qv::test::control<QPushButton>(dlg, "okButton")->setFocus();
            QCoreApplication::processEvents();
            qv::test::control<QRadioButton>(dlg, occurrence ? "occurrenceRadio" : "seriesRadio")->setChecked(true);
            qv::test::control<QPushButton>(dlg, "okButton")->click();
            return qv::DialogAnswer::fromDialog(dlg);
        });
    }
    // Records > Edit on the selected row; the editor it opened (or raised).
    TAppointmentsFrm* openSelected(std::optional<bool> occurrence) {
        // An empty value means that no question is expected, as for a one-time entry. True answers
        // "this occurrence" and false "the series".
        if (occurrence)
            choose(*occurrence);
        main->action("dxBarButtonEdit")->trigger();
        QCoreApplication::processEvents();
        const QList<TAppointmentsFrm*> all = EntryEditorForms().FEditorForms();
        if (all.isEmpty())
            return nullptr;
        // The last form in the list is taken as the one just opened. The tests keep a single
        // editor open at a time, so an editor raised instead of created is found this way too.
        // Without any editor the result is null, and callers assert on that.
        TAppointmentsFrm* f = all.last();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f, qv::test::kStateWaitMs));
        QApplication::setActiveWindow(f);
        return f;
    }
    static void typeSubject(TAppointmentsFrm* f, const QString& text) {
        // The old subject is selected first, so the typed text replaces it. Nothing is saved until
        // a test clicks OK.
        subjectEdit(f)->setFocus();
        subjectEdit(f)->selectAll();
        QTest::keyClicks(subjectEdit(f), text);
    }
    // Opens the cell's in-place editor as a second click on the selected cell does.
    QWidget* openCell(int column) {
        // The cell is in the first row, so the entry under test has to be the only one, or the
        // first, on the day shown.
        QTableView* grid = main->gridView();
        const QModelIndex cell = model()->index(0, column);
        QApplication::setActiveWindow(main.get());
        grid->setFocus();
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        // The two date editors are known by object name and the title editor by its accessible
        // name. Any column other than Title and Begin is looked up as End.
        const char* name = column == TEntriesModel::Title ? nullptr
                           : column == TEntriesModel::Begin ? "tvAppointmentsBegin"
                                                             : "tvAppointmentsEnd";
        // Qt makes in-place editors children of the view's viewport. Hidden ones are passed over
        // because a closed editor is deleted later and may still be among the children.
        for (QWidget* w : grid->viewport()->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            // The type is checked along with the name, which is what lets the in-place test use
            // static_cast on the result. Null means that no editor opened.
            if (name ? w->objectName() == QLatin1String(name) && qobject_cast<QDateTimeEdit*>(w)
                     : qobject_cast<QLineEdit*>(w) && w->accessibleName() == "Title")
                return w;
        }
        return nullptr;
    }
};

// An editor left open on an entry (its subject typed over, not saved) while the entry is deleted, cut
// or moved in the main window: deleting or cutting closes it unsaved; a move leaves it on the moved
// entry, whose row its OK then updates. Nothing ever writes a changed row beside a deleted one.
TEST_F(OccurrenceEditsTest, AnEditorLeftOpenNeverOutlivesItsOccurrence) {
    // SeriesEditor stands for an editor opened on the whole series from one of its occurrences.
    // For a one-time entry, DeleteOccurrence is simply the delete command, which then asks
    // nothing.
    enum class Kind { OneTime, PlainOccurrence, ChangedOccurrence, SeriesEditor };
    enum class Action { DeleteOccurrence, Cut, Move, DeleteSeries };
    struct Case {
        const char* name;
        Kind kind;
        Action action;
        // Whether the editor must still be open after the action. Where it must, the test goes on
        // to click its OK and checks what that writes.
        bool editorStays;
    };
    // An editor stays where its own entry survives: after a move, or when it edits the series and
    // just one occurrence goes. In the other cases the entry itself is gone and the editor has to
    // close.
    const Case cases[] = {
        {"one-time entry deleted", Kind::OneTime, Action::DeleteOccurrence, false},
        {"one-time entry cut", Kind::OneTime, Action::Cut, false},
        {"one-time entry moved", Kind::OneTime, Action::Move, true},
        {"plain occurrence deleted", Kind::PlainOccurrence, Action::DeleteOccurrence, false},
        {"plain occurrence cut", Kind::PlainOccurrence, Action::Cut, false},
        {"plain occurrence moved", Kind::PlainOccurrence, Action::Move, true},
        {"plain occurrence, its series deleted", Kind::PlainOccurrence, Action::DeleteSeries, false},
        {"changed occurrence deleted", Kind::ChangedOccurrence, Action::DeleteOccurrence, false},
        {"changed occurrence cut", Kind::ChangedOccurrence, Action::Cut, false},
        {"changed occurrence moved", Kind::ChangedOccurrence, Action::Move, true},
        {"series editor, one occurrence deleted", Kind::SeriesEditor, Action::DeleteOccurrence, true},
        {"series editor, one occurrence cut", Kind::SeriesEditor, Action::Cut, true},
        {"series editor, the series deleted", Kind::SeriesEditor, Action::DeleteSeries, false},
    };
    // The series runs on 6, 7 and 8 May, so 7 May is occurrence 1. The target, 20 May, lies
    // outside it, so a moved occurrence is alone on that day and the list of titles can be
    // compared exactly.
    const QDate day(2024, 5, 7), target(2024, 5, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearCalendar();
        qint64 id = 0;
        if (c.kind == Kind::OneTime) {
            id = addRow({{"Title", "single"}, {"B_Date", at(2024, 5, 7, 9)}, {"End_Date", at(2024, 5, 7, 10)}});
        } else {
            id = addSeries("daily", at(2024, 5, 6, 9));
            // The changed row has the same title and start as the plain occurrence would have, so
            // one set of expected rows serves both kinds. The single grid row asserted below also
            // shows that it replaces the generated occurrence instead of standing beside it.
            if (c.kind == Kind::ChangedOccurrence)
                addChanged(id, 1, "daily", at(2024, 5, 7, 9));
        }
        show(day);
        ASSERT_EQ(model()->rowCount(), 1);
        selectRow(0);
        std::optional<bool> occurrence;
        if (c.kind != Kind::OneTime)
            occurrence = c.kind != Kind::SeriesEditor;
        // Held in a QPointer because the action may destroy the form; the pointer then turns null
        // and can still be tested.
        QPointer<TAppointmentsFrm> f = openSelected(occurrence);
        ASSERT_TRUE(f);
        typeSubject(f, "typed in the editor");

        QApplication::setActiveWindow(main.get());
        ASSERT_EQ(model()->rowCount(), 1);
        selectRow(0);
        switch (c.action) {
        case Action::DeleteOccurrence:
        case Action::DeleteSeries:
            // The question comes up only for an entry of a series. The answer may differ from the
            // one that opened the editor: a series editor is open while just an occurrence is
            // deleted.
            if (c.kind != Kind::OneTime)
                choose(c.action == Action::DeleteOccurrence);
            main->action("dxBarButtonDelete")->trigger();
            break;
        case Action::Cut:
            // Cut gets no queued answer even for an occurrence of a series: it takes that
            // occurrence alone, and the checks below expect the same row as after deleting it.
            main->action("dxBarButtonRCut")->trigger();
            break;
        case Action::Move:
            main->cxDateNavigator1DragDrop(target, false);
            break;
        }
        QCoreApplication::processEvents();
        // A leftover answer would mean that an expected question was never asked, and it would be
        // given to the next case's dialog.
        EXPECT_EQ(dialogs->pendingAnswers(), 0);

        if (!c.editorStays) {
            EXPECT_TRUE(qv::test::waitFor([&] { return f.isNull() || !f->isVisible(); }));
        } else {
            ASSERT_TRUE(f && f->isVisible());
            if (c.action == Action::Move) {
                // The open editor has to follow the move by itself. If it still showed 7 May, its
                // OK would write the old date back.
                EXPECT_EQ(startEdit(f)->date(), target);
            }
            QTest::mouseClick(okButton(f), Qt::LeftButton);
            EXPECT_TRUE(qv::test::waitFor([&] { return f.isNull() || !f->isVisible(); }));
        }

        // Cut counts as deleted here, since the file ends up the same. A one-time entry leaves no
        // row at all, while a moved one keeps its ID and its hour: 7 May 9:00 becomes 20 May 9:00.
        const bool deleted = c.action != Action::Move;
        if (c.kind == Kind::OneTime) {
            EXPECT_EQ(count(), deleted ? 0 : 1);
            if (!deleted) {
                EXPECT_EQ(row(id)["Title"].toString(), "typed in the editor");
                EXPECT_DOUBLE_EQ(row(id)["B_Date"].toDouble(), at(2024, 5, 20, 9));
            }
            continue;
        }
        if (c.action == Action::DeleteSeries) {
            // The whole table must be empty, so neither the series row nor a row written by the
            // closing editor may be left.
            EXPECT_EQ(count(), 0);
            continue;
        }
        // A deleted occurrence leaves one row of type 3 with its original title and start, even
        // when the series editor is saved afterwards with a new title. A moved one leaves one row
        // of type 4 that keeps index 1 although its date is now outside the series.
        std::vector<OccurrenceRow> expected;
        if (deleted)
            expected.push_back({"3", 1, "daily", at(2024, 5, 7, 9)});
        else
            expected.push_back({"4", 1, "typed in the editor", at(2024, 5, 20, 9)});
        EXPECT_EQ(occurrenceRows(id), expected);
        // The series keeps its title unless its own editor saved the typed one.
        EXPECT_EQ(row(id)["Title"].toString(),
                  c.kind == Kind::SeriesEditor ? QStringLiteral("typed in the editor") : QStringLiteral("daily"));
        // As read again after a restart.
        show(day);
        // Deleted or moved, the occurrence must not come back on its old day once the entries are
        // read from the file.
        EXPECT_EQ(model()->rowCount(), 0);
        if (!deleted) {
            show(target);
            EXPECT_EQ(titles(), QStringList{"typed in the editor"});
        }
    }
}

// A cell of a plain occurrence edited in place, with or without a change, left with Tab or by the
// occurrence-or-series question of Records > Edit, then the editor opened on the same occurrence and
// saved: one changed row at most, and only once something changed.
TEST_F(OccurrenceEditsTest, InPlaceEditsChangeAnOccurrenceOnceAndOnlyWhenTheValueDiffers) {
    struct Case {
        const char* name;
        int column;
        bool changed;
        bool leaveWithTab; // else the question of Records > Edit takes the focus from the open cell
        const char* zone;
    };
    const Case cases[] = {
        {"title changed, Tab", TEntriesModel::Title, true, true, nullptr},
        {"title changed, left for Edit", TEntriesModel::Title, true, false, nullptr},
        {"title unchanged, Tab", TEntriesModel::Title, false, true, nullptr},
        {"title unchanged, left for Edit", TEntriesModel::Title, false, false, nullptr},
        {"start changed, Tab", TEntriesModel::Begin, true, true, nullptr},
        {"start changed, left for Edit", TEntriesModel::Begin, true, false, nullptr},
        {"start unchanged, Tab", TEntriesModel::Begin, false, true, nullptr},
        {"start unchanged, left for Edit", TEntriesModel::Begin, false, false, nullptr},
        {"end changed, Tab", TEntriesModel::End, true, true, nullptr},
        {"end changed, left for Edit", TEntriesModel::End, true, false, nullptr},
        {"end unchanged, Tab", TEntriesModel::End, false, true, nullptr},
        {"end unchanged, left for Edit", TEntriesModel::End, false, false, nullptr},
        // 02:15-02:45 on the night the clocks skip 02:00-03:00: shown as 03:00, kept as stored.
        {"start unchanged in the skipped hour", TEntriesModel::Begin, false, true, "Europe/Berlin"},
        {"end unchanged in the skipped hour", TEntriesModel::End, false, false, "Europe/Berlin"},
        {"start changed in the skipped hour", TEntriesModel::Begin, true, true, "Europe/Berlin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that the zone is put back at the end of each case, and set
        // before any date of the case is worked out. Cases without a zone run in the one already
        // in force.
        std::optional<qv::test::ZoneScope> zone;
        if (c.zone)
            zone.emplace(c.zone);
        clearCalendar();
        const QDate day = c.zone ? QDate(2026, 3, 29) : QDate(2024, 5, 7);
        // The serial is built from a date and a time of day, because 02:15 doesn't exist as a
        // local time in Berlin on that night. The half-hour length keeps the end, 02:45, inside
        // the skipped hour too.
        const double start = c.zone ? qv::toDateSerial(day, QTime(2, 15)) : at(2024, 5, 7, 9);
        // The series starts a day earlier, on 28 March for the Berlin cases, so the occurrence
        // under test is again number 1.
        const double firstStart = start - 1.0;
        const double length = c.zone ? 0.5 / 24 : 1.0 / 24;
        const qint64 series = addRow({{"Title", "daily"},
                                      {"B_Date", firstStart},
                                      {"End_Date", firstStart + length},
                                      {"Repeat", "11"},
                                      {"Per_Type", "1"},
                                      {"Repeat_Count", 3},
                                      {"Count_Val", 1}});
        show(day);
        ASSERT_EQ(model()->rowCount(), 1);
        selectRow(0);

        QWidget* cell = openCell(c.column);
        ASSERT_TRUE(cell);
        // What the changed cell holds, and the row it makes.
        OccurrenceRow changed{"4", 1, "daily", start};
        // Two hours on: 9:00 becomes 11:00, and 02:15 becomes 04:15, which is past the skipped
        // hour and so can be typed as a real time.
        const double later = start + 2.0 / 24;
        if (c.column == TEntriesModel::Title) {
            if (c.changed) {
                auto* line = static_cast<QLineEdit*>(cell);
                line->selectAll();
                QTest::keyClicks(line, "typed in the cell");
                changed.title = "typed in the cell";
            }
        } else if (c.changed) {
            auto* edit = static_cast<QDateTimeEdit*>(cell);
            // For the End column the new value keeps the entry's length after the later start:
            // 11:00 plus one hour, so the end goes from 10:00 to 12:00 while the start stays at
            // 9:00.
            const double value = c.column == TEntriesModel::Begin ? later : later + length;
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            // The text is written in the edit's own display format and the default locale, so the
            // field reads back the value that was meant.
            QTest::keyClicks(edit, QLocale().toString(qv::fromDateSerial(value), edit->displayFormat()));
            changed.start = later;
            if (c.column == TEntriesModel::End)
                changed.start = start; // the end alone moves
        }
        // Without Tab the cell is still open when Edit is triggered. The queued question then
        // takes the focus, and the cell's value has to be stored before the question is answered.
        if (c.leaveWithTab) {
            QTest::keyClick(cell, Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        TAppointmentsFrm* f = openSelected(true);
        ASSERT_TRUE(f);
        std::vector<OccurrenceRow> expected;
        if (c.changed)
            expected.push_back(changed);
        // Checked before the editor is saved: a changed cell has made its one row, while an
        // unchanged cell and the opening of the editor have written nothing.
        EXPECT_EQ(occurrenceRows(series), expected);
        // With no row yet, the editor starts a new record. After a cell edit it must take up the
        // row just written, or its OK would add a second one.
        EXPECT_EQ(f->FIsNewRecord, !c.changed);
        if (c.changed) {
            // The editor edits that row.
            qv::db::Query q(db->ADOConnection1, QStringLiteral("SELECT ID FROM Calendar WHERE OwnerID = ?"));
            q.bindInt(1, series);
            ASSERT_TRUE(q.next());
            EXPECT_EQ(f->FEntryID, QString::number(q.intValue(0)));
            EXPECT_EQ(subjectEdit(f)->text(), changed.title);
        }

        QPointer<TAppointmentsFrm> alive(f);
        typeSubject(f, "typed in the editor");
        QTest::mouseClick(okButton(f), Qt::LeftButton);
        EXPECT_TRUE(qv::test::waitFor([&] { return alive.isNull() || !alive->isVisible(); }));
        changed.title = "typed in the editor";
        // Whether OK inserts the row or updates it, exactly one is left. For the unchanged Berlin
        // cases its start must still be the stored 02:15, not the 03:00 that was shown.
        EXPECT_EQ(occurrenceRows(series), std::vector<OccurrenceRow>{changed});
        EXPECT_EQ(row(series)["Title"].toString(), "daily");
        show(day);
        EXPECT_EQ(titles(), QStringList{"typed in the editor"});
    }
}

// A file that already holds two changed rows for one occurrence is read as it is, and a later save of
// that occurrence writes no third.
TEST_F(OccurrenceEditsTest, AnEarlierPairIsReadAsItIsAndGetsNoThirdRow) {
    const qint64 series = addSeries("daily", at(2024, 5, 6, 9));
    // Both rows carry index 1 and the same start, which the helper can write because it goes past
    // the program's own saving.
    addChanged(series, 1, "first", at(2024, 5, 7, 9));
    addChanged(series, 1, "second", at(2024, 5, 7, 9));
    show(QDate(2024, 5, 7));
    EXPECT_EQ(titles(), (QStringList{"first", "second"}));
    selectRow(0);
    TAppointmentsFrm* f = openSelected(true);
    ASSERT_TRUE(f);
    typeSubject(f, "edited");
    QPointer<TAppointmentsFrm> alive(f);
    QTest::mouseClick(okButton(f), Qt::LeftButton);
    EXPECT_TRUE(qv::test::waitFor([&] { return alive.isNull() || !alive->isVisible(); }));
    // Still two rows, one of them with the new title: the save updated a row of the pair and left
    // the other alone.
    EXPECT_EQ(count(QStringLiteral("OwnerID = %1").arg(series)), 2);
    EXPECT_EQ(count(QStringLiteral("OwnerID = %1 AND Title = 'edited'").arg(series)), 1);
}

} // namespace
