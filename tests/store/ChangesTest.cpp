/*
 * Checks what the store's edit, toggle, add, paste, move and reload calls leave behind in three
 * places: the Calendar row, the event held in memory and the requests made of the main window. A
 * test usually inserts rows, calls LoadEntries to bring them into the storage, finds the event
 * with shown(), runs the call and reads the row back. The order matters: SQL run after LoadEntries
 * changes the table without the storage knowing, and several tests rely on that. RecordingViews
 * and Editor stand in for the windows and only note what they are told.
 */
#include "StoreFixture.h"

#include "app/Services.h"
#include "store/EntriesClipboard.h"
#include "store/EntryChanges.h"

#include "FakeParts.h"

#include <cmath>

using namespace storetest;
using qv::EventType;
using qv::SchedulerEvent;

namespace {

// Records what the store asks of the main window.
class RecordingViews : public qv::test::FakeStoreViews {
public:
    void UpdateGridRowsForEvent(bool added, SchedulerEvent*, bool dayList) override {
        // One "added/dayList" pair for each call, in call order: an update of an existing entry in
        // the day list is noted as "0/1".
        gridUpdates << QStringLiteral("%1/%2").arg(added).arg(dayList);
    }
    void RefreshDesktopIfShown(SchedulerEvent*) override { ++desktopRefreshes; }
    QList<EntryEditorView*> openEntryEditors() override { return editors; }
    bool readNewItemRow(NewItemRowValues* values) override {
        *values = newRow;
        // The row always reads successfully, so an add that fails in a test was refused because of
        // the values in newRow.
        return true;
    }
    void writeNewItemRowIds(int, const QString& databaseId, int) override { newRowDatabaseId = databaseId; }

    QStringList gridUpdates;
    int desktopRefreshes = 0;
    QList<EntryEditorView*> editors;
    NewItemRowValues newRow;
    QString newRowDatabaseId;
};

class Editor : public EntryEditorView {
public:
    QString entryID() const override { return id; }
    QString patternID() const override { return {}; }
    int recurrenceIndex() const override { return -1; }
    bool occurrencePending() const override { return false; }
    bool startDateEnabled() const override { return startEnabled; }
    void restoreAndRaise() override { raised = true; }
    void setSubject(const QString& text) override { subject = text; }
    void setCompleted(bool) override {}
    void setDates(bool allDay, double s, double f) override {
        datesAllDay = allDay;
        start = s;
        finish = f;
    }
    void setOccurrenceRow(const QString&) override {}

    QString id;
    // False imitates an editor whose recurrence is set but not yet saved, which makes UpdateEntry
    // refuse a change from the grid.
    bool startEnabled = true;
    bool raised = false;
    QString subject;
    bool datesAllDay = false;
    double start = 0, finish = 0;
};

class ChangesTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The store gets a bare pointer to a member of this fixture, so TearDown has to take it
        // back.
        qv::app::setStoreViews(&views);
    }
    void TearDown() override {
        // Detached before the base class tears down: views.editors may still point to an Editor
        // that was local to the test body and is gone by now.
        qv::app::setStoreViews(nullptr);
        StoreTest::TearDown();
    }
    // The display copy of a row's entry on a day, as the grid finds it.
    SchedulerEvent* shown(qint64 id, double day, int recurrenceIndex = -1) {
        // Each call empties the shared list, so use a result only until the next call. A test that
        // needs two events at once looks up the second with a list of its own.
        list.clear();
        // An index of 0 or more asks for that occurrence of a series, and -1 asks for the entry
        // itself. The day is floored, so a caller may pass a time within it.
        return FindEntryEvent(QString::number(id), recurrenceIndex >= 0, recurrenceIndex, std::floor(day),
                              std::floor(day), list);
    }
    qint64 addTimed(const QString& title, double start, double finish, const QVariantMap& more = {}) {
        QVariantMap columns{{"Title", title}, {"B_Date", start}, {"End_Date", finish}};
        // Values in more replace the ones set above when the key is the same.
        columns.insert(more);
        return addRow(columns);
    }

    RecordingViews views;
    qv::SchedulerEventList list;
};

TEST_F(ChangesTest, ClearingATitleStoresUntitled) {
    const qint64 id = addTimed("title", at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    LoadEntries();
    // Each value in the call comes after a flag that says whether to apply it. Here only the title
    // is flagged, so the zero dates are ignored.
    ASSERT_TRUE(UpdateEntry(shown(id, at(2024, 5, 3)), true, "", false, 0, 0, false, 0, false, 0, false, 2, false, {}));
    EXPECT_EQ(row(id)["Title"].toString(), "Untitled");
    EXPECT_EQ(FindEventByID(QString::number(id))->caption(), "Untitled");
    // The entry is refreshed once outside the day list and once in it, both times as an existing
    // entry and not an added one.
    EXPECT_EQ(views.gridUpdates, (QStringList{"0/0", "0/1"}));
    EXPECT_EQ(views.desktopRefreshes, 1);
    EXPECT_FALSE(FStorageUpdating);
}

TEST_F(ChangesTest, EditingAnOccurrenceMakesOneChangedOccurrenceThenUpdatesIt) {
    const qint64 master = addDailySeries();
    LoadEntries();
    // The series starts on 6 May and repeats daily, so index 3 falls on 9 May.
    SchedulerEvent* occurrence = shown(master, at(2024, 5, 9), 3);
    ASSERT_NE(occurrence, nullptr);
    ASSERT_EQ(occurrence->eventType(), EventType::Occurrence);
    // An occurrence has no row of its own, so its first edit inserts one that points to the series
    // through OwnerID and marks the series with HasException.
    ASSERT_TRUE(UpdateEntry(occurrence, true, "", false, 0, 0, false, 0, false, 0, false, 2, false, {}));
    ASSERT_EQ(rowCount("OwnerID <> 0"), 1);
    qv::db::Query q(db->ADOConnection1, "SELECT ID, Title, RecurrenceIndex, OwnerID FROM Calendar WHERE OwnerID <> 0");
    ASSERT_TRUE(q.next());
    const qint64 changedId = q.intValue(0);
    EXPECT_EQ(q.textValue(1), "Untitled");
    EXPECT_EQ(q.intValue(2), 3);
    EXPECT_EQ(q.intValue(3), master);
    EXPECT_EQ(row(master)["HasException"].toString(), "Y");

    // The changed occurrence is now found by its own row ID, without a recurrence index.
    SchedulerEvent* changed = shown(changedId, at(2024, 5, 9));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->eventType(), EventType::Custom);
    EXPECT_EQ(changed->caption(), ""); // shown empty until the next load
    // This time only the dates are flagged, so the empty string is not taken as a title. The edit
    // must reuse the row made above, which is why the count stays at 1.
    ASSERT_TRUE(UpdateEntry(changed, false, "", true, at(2024, 5, 9, 14), at(2024, 5, 9, 15), false, 0, false, 0, false,
                            2, false, {}));
    EXPECT_EQ(rowCount("OwnerID <> 0"), 1);
    EXPECT_DOUBLE_EQ(row(changedId)["B_Date"].toDouble(), at(2024, 5, 9, 14));
}

TEST_F(ChangesTest, ToggleCompletionWritesTheReminderOffOnlyWhenDone) {
    const qint64 id = addTimed("t", at(2024, 5, 3, 9), at(2024, 5, 3, 10), {{"Completion", 50}, {"Remind_Check", "Y"}});
    LoadEntries();
    // Half done counts as not done, so 50 goes to 100 and not to 0.
    ASSERT_TRUE(ToggleEntryCompleted(shown(id, at(2024, 5, 3))));
    EXPECT_EQ(row(id)["Completion"].toInt(), 100);
    EXPECT_EQ(row(id)["Remind_Check"].toString(), "N");
    // Turns the reminder back on directly in the table, so that the second toggle would be caught
    // if it wrote "N" again.
    db->ADOConnection1.exec("UPDATE Calendar SET Remind_Check = 'Y'");
    ASSERT_TRUE(ToggleEntryCompleted(shown(id, at(2024, 5, 3))));
    EXPECT_EQ(row(id)["Completion"].toInt(), 0);
    EXPECT_EQ(row(id)["Remind_Check"].toString(), "Y");
}

TEST_F(ChangesTest, AnEditorHoldingAnUnsavedRecurrenceRefusesTheGridEdit) {
    const qint64 id = addTimed("t", at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    LoadEntries();
    Editor editor;
    // The store pairs an editor with an entry by this ID, so it has to be the row's ID as text.
    editor.id = QString::number(id);
    editor.startEnabled = false;
    views.editors = {&editor};
    EXPECT_FALSE(
        UpdateEntry(shown(id, at(2024, 5, 3)), true, "x", false, 0, 0, false, 0, false, 0, false, 2, false, {}));
    EXPECT_TRUE(editor.raised);
    // The refusal comes before anything is written, so the old title is still in the row.
    EXPECT_EQ(row(id)["Title"].toString(), "t");

    // With its dates free, the editor follows a dates change; an all-day end shows the last day.
    editor.startEnabled = true;
    // Both dates are at midnight, which turns the timed entry into an all-day one.
    ASSERT_TRUE(UpdateEntry(shown(id, at(2024, 5, 3)), false, "", true, at(2024, 5, 10), at(2024, 5, 11), false, 0,
                            false, 0, false, 2, false, {}));
    EXPECT_TRUE(editor.datesAllDay);
    EXPECT_DOUBLE_EQ(editor.finish, at(2024, 5, 11));
    // The row holds the midnight after the last day. An entry given as 10 to 11 May is stored as
    // ending on 12 May, while the editor shows 11 May.
    EXPECT_DOUBLE_EQ(row(id)["End_Date"].toDouble(), at(2024, 5, 12));
}

TEST_F(ChangesTest, NewItemRowAtMidnightIsAnAllDayEntry) {
    // Start and end are the same midnight, which means one whole day: 3 May is stored as ending on
    // 4 May.
    views.newRow = {"", at(2024, 5, 3), at(2024, 5, 3), 0};
    ASSERT_TRUE(AddEntryFromNewRow());
    const QVariantMap r = row(views.newRowDatabaseId.toLongLong());
    EXPECT_EQ(r["All_Day"].toString(), "Y");
    EXPECT_DOUBLE_EQ(r["End_Date"].toDouble(), at(2024, 5, 4));
    EXPECT_EQ(r["Title"].toString(), "Untitled");

    // Only the end is at midnight here, so the entry stays timed. Both ends must be at midnight to
    // make it all-day.
    views.newRow = {"late", at(2024, 5, 3, 9), at(2024, 5, 4), 0};
    ASSERT_TRUE(AddEntryFromNewRow());
    EXPECT_EQ(row(views.newRowDatabaseId.toLongLong())["All_Day"].toString(), "N");

    views.newRow = {"backwards", at(2024, 5, 3, 9), at(2024, 5, 2, 9), 0};
    EXPECT_FALSE(AddEntryFromNewRow());
    EXPECT_EQ(messages(), QStringList{"The end date you entered occurs before the start date."});
    // Two rows from the first two adds; the refused one left nothing.
    EXPECT_EQ(rowCount(), 2);
}

TEST_F(ChangesTest, PasteKeepsSpacingTimesPriorityCategoryAndNote) {
    const qint64 a = addTimed("a", at(2024, 5, 3, 9), at(2024, 5, 3, 10),
                              {{"Priority", 0}, {"Category", "Work\r\nHome"}, {"Description", QByteArray("note")}});
    const qint64 b = addTimed("b", at(2024, 5, 5, 14), at(2024, 5, 5, 15, 30));
    LoadEntries();
    // Copies add up on the clipboard, so it is emptied before the set that is to be pasted
    // together.
    ClearEntriesClipboard();
    CopyEntriesToClipboard(shown(a, at(2024, 5, 3)));
    CopyEntriesToClipboard(shown(b, at(2024, 5, 5)));
    // The earliest entry lands on the given day and the others keep their distance from it. With a
    // on 3 May and b on 5 May, pasting at 10 May gives 10 and 12 May.
    PasteEntriesFromClipboard(at(2024, 5, 10));
    // Pasting does not use up the clipboard, and a target before the source dates works the same
    // way: 1 and 3 May.
    PasteEntriesFromClipboard(at(2024, 5, 1));

    qv::db::Query q(db->ADOConnection1,
                    "SELECT Title, B_Date, End_Date, Priority, Category, Description, Repeat FROM Calendar "
                    "WHERE ID > ? ORDER BY ID");
    // b has the highest ID before the pastes, so this selects just the pasted rows, in the order
    // they were inserted.
    q.bindInt(1, b);
    const double expected[][2] = {{at(2024, 5, 10, 9), at(2024, 5, 10, 10)},
                                  {at(2024, 5, 12, 14), at(2024, 5, 12, 15, 30)},
                                  {at(2024, 5, 1, 9), at(2024, 5, 1, 10)},
                                  {at(2024, 5, 3, 14), at(2024, 5, 3, 15, 30)}};
    for (const auto& dates : expected) {
        ASSERT_TRUE(q.next());
        // The tolerance is in days; 1e-6 is under a tenth of a second, enough for rounding in the
        // date arithmetic.
        EXPECT_NEAR(q.doubleValue(1), dates[0], 1e-6);
        EXPECT_NEAR(q.doubleValue(2), dates[1], 1e-6);
        EXPECT_EQ(q.textValue(6), "0");
        if (q.textValue(0) == "a") {
            EXPECT_EQ(q.intValue(3), 0);
            EXPECT_EQ(q.textValue(4), "Work\r\nHome");
            EXPECT_EQ(q.blobValue(5), QByteArray("note"));
        } else {
            // An entry without a note is pasted with a null Description, not an empty one.
            EXPECT_TRUE(q.isNull(5));
        }
    }
    EXPECT_FALSE(q.next());
}

TEST_F(ChangesTest, CopiedOccurrencesPasteAsSingleEntriesAndAllDayKeepsItsLength) {
    const qint64 master = addDailySeries();
    const qint64 allDay = addTimed("holiday", at(2024, 5, 3), at(2024, 5, 5), {{"All_Day", "Y"}});
    LoadEntries();
    // Index 2 of the daily series is 8 May at 9:00. Its copy must come out with Repeat "0", or the
    // paste would start a second series.
    CopyEntriesToClipboard(shown(master, at(2024, 5, 8), 2));
    PasteEntriesFromClipboard(at(2024, 6, 1));
    // Without this the second paste would bring the occurrence again along with the holiday.
    ClearEntriesClipboard();
    CopyEntriesToClipboard(shown(allDay, at(2024, 5, 3)));
    PasteEntriesFromClipboard(at(2024, 6, 10));
    qv::db::Query q(db->ADOConnection1,
                    "SELECT Repeat, B_Date, End_Date, All_Day FROM Calendar WHERE ID > ? ORDER BY ID");
    q.bindInt(1, allDay);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.textValue(0), "0");
    EXPECT_NEAR(q.doubleValue(1), at(2024, 6, 1, 9), 1e-6);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.textValue(3), "Y");
    EXPECT_NEAR(q.doubleValue(1), at(2024, 6, 10), 1e-6);
    // The holiday runs from 3 May to the midnight of 5 May, two days, so from 10 June it ends on
    // 12 June.
    EXPECT_NEAR(q.doubleValue(2), at(2024, 6, 12), 1e-6);
}

TEST_F(ChangesTest, MovesKeepTimesAndAllDayLengthsAndCopiesLeaveTheSource) {
    const qint64 timed = addTimed("timed", at(2024, 5, 3, 9), at(2024, 5, 3, 10, 30), {{"Priority", 1}});
    const qint64 allDay = addTimed("holiday", at(2024, 5, 3), at(2024, 5, 5), {{"All_Day", "Y"}});
    LoadEntries();
    // Copied before the move, while the source is still on 3 May. The lookup in the next line
    // finds it there only if copying left it in place.
    CopyEntryToDate(shown(timed, at(2024, 5, 3)), at(2024, 5, 7));
    MoveEntryToDate(shown(timed, at(2024, 5, 3)), at(2024, 5, 7));
    MoveEntryToDate(shown(allDay, at(2024, 5, 3)), at(2024, 5, 10));

    EXPECT_NEAR(row(timed)["B_Date"].toDouble(), at(2024, 5, 7, 9), 1e-6);
    EXPECT_NEAR(row(timed)["End_Date"].toDouble(), at(2024, 5, 7, 10, 30), 1e-6);
    EXPECT_EQ(row(allDay)["All_Day"].toString(), "Y");
    EXPECT_NEAR(row(allDay)["B_Date"].toDouble(), at(2024, 5, 10), 1e-6);
    EXPECT_NEAR(row(allDay)["End_Date"].toDouble(), at(2024, 5, 12), 1e-6);
    // The copy is the first insert after the holiday, so it has the next ID; the moves update
    // their rows and take no new one.
    const QVariantMap copy = row(allDay + 1);
    EXPECT_EQ(copy["Title"].toString(), "timed");
    EXPECT_NEAR(copy["B_Date"].toDouble(), at(2024, 5, 7, 9), 1e-6);
    EXPECT_EQ(copy["Priority"].toInt(), 1);
}

TEST_F(ChangesTest, CopyingARowThatIsGoneSaysSoOnceAndCopiesTheRest) {
    const qint64 a = addTimed("a", at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    const qint64 b = addTimed("b", at(2024, 5, 3, 11), at(2024, 5, 3, 12));
    LoadEntries();
    SchedulerEvent* first = shown(a, at(2024, 5, 3));
    qv::SchedulerEventList keep;
    // A separate list, because shown() would empty the one that first came from.
    SchedulerEvent* second = FindEntryEvent(QString::number(b), false, 0, at(2024, 5, 3), at(2024, 5, 3), keep);
    // Deleted behind the storage's back: both events are still in memory, but only b has a row to
    // copy from.
    db->ADOConnection1.exec("DELETE FROM Calendar WHERE Title = 'a'");
    CopyEntriesToClipboard(first);
    CopyEntriesToClipboard(second);
    EXPECT_EQ(messages(), QStringList{"This record has been deleted by another user."});
    EXPECT_EQ(db->FEntriesClipboard.size(), 1u);
}

TEST_F(ChangesTest, AFailedChangedOccurrenceChangesNothingAndTheGridShowsTheSeriesAgain) {
    const qint64 master = addDailySeries();
    LoadEntries();
    // Set up after the series is stored, because from here on every insert into Calendar aborts,
    // including the one a changed occurrence needs.
    db->ADOConnection1.exec("CREATE TRIGGER refuse BEFORE INSERT ON Calendar BEGIN SELECT RAISE(ABORT, 'x'); END");
    const int events = EntriesStorage().eventCount();
    EXPECT_FALSE(UpdateEntry(shown(master, at(2024, 5, 9), 3), true, "new", false, 0, 0, false, 0, false, 0, false, 2,
                             false, {}));
    EXPECT_EQ(messages().size(), 1);
    // No half-made changed occurrence may stay in memory when its row could not be written.
    EXPECT_EQ(EntriesStorage().eventCount(), events);
    EXPECT_EQ(rowCount(), 1);
    // The grid is still told to update once, so that it drops the edited text and shows the series
    // as stored.
    EXPECT_EQ(views.gridUpdates, QStringList{"0/0"});
    EXPECT_FALSE(FStorageUpdating);
    EXPECT_FALSE(db->ADOConnection1.inTransaction());
}

// A row another window wrote for an occurrence after this storage was read: a change of that
// occurrence goes into the row; a deleted one takes no change. Never a second row for the index.
TEST_F(ChangesTest, AnOccurrenceRowTheStorageDoesNotKnowIsTheOneThatChanges) {
    struct Case {
        // "4" marks a changed occurrence and "3" a deleted one.
        const char* type;
        bool written;
    };
    for (const Case& c : {Case{"4", true}, Case{"3", false}}) {
        SCOPED_TRACE(c.type);
        // Both cases run in one fixture, so the rows of the previous round have to go first.
        db->ADOConnection1.exec("DELETE FROM Calendar");
        // Messages pile up over the rounds; this mark lets the check below look at the new ones
        // only.
        const qsizetype told = messages().size();
        const qint64 master = addDailySeries();
        LoadEntries();
        SchedulerEvent* occurrence = shown(master, at(2024, 5, 9), 3);
        ASSERT_NE(occurrence, nullptr);
        // Added after the load and after the occurrence was found, so the storage still takes
        // index 3 for an ordinary occurrence of the series.
        const qint64 behind = addRow({{"OwnerID", master},
                                      {"Type", c.type},
                                      {"RecurrenceIndex", 3},
                                      {"Title", "behind"},
                                      {"B_Date", at(2024, 5, 9, 9)},
                                      {"End_Date", at(2024, 5, 9, 10)}});
        EXPECT_EQ(UpdateEntry(occurrence, true, "new", false, 0, 0, false, 0, false, 0, false, 2, false, {}),
                  c.written);
        // Whether the edit was written or refused, index 3 keeps exactly one row.
        EXPECT_EQ(rowCount("OwnerID <> 0"), 1);
        EXPECT_EQ(row(behind)["Type"].toString(), c.type);
        EXPECT_EQ(row(behind)["Title"].toString(), c.written ? "new" : "behind");
        EXPECT_EQ(messages().mid(told),
                  c.written ? QStringList() : QStringList{"This record has been deleted by another user."});
        EXPECT_FALSE(FStorageUpdating);
    }
}

TEST_F(ChangesTest, ChangedOccurrencesAreReadAgainFromTheirRows) {
    const qint64 master = addDailySeries("daily", "Y");
    const qint64 changed = addRow({{"OwnerID", master},
                                   {"Type", "4"},
                                   {"RecurrenceIndex", 2},
                                   {"Title", "before"},
                                   {"B_Date", at(2024, 5, 8, 9)},
                                   {"End_Date", at(2024, 5, 8, 10)}});
    LoadEntries();
    // Changes the row without going through the store, so the event in memory is out of date until
    // the reload.
    db->ADOConnection1.exec(
        "UPDATE Calendar SET Title = 'after', Completion = 100, Description = x'01' WHERE OwnerID <> 0");
    ReloadEntryExceptions(FindEventByID(QString::number(master)));
    // Looked up after the reload and not kept from before it, so the check does not depend on the
    // old event surviving.
    SchedulerEvent* e = FindEventByID(QString::number(changed));
    EXPECT_EQ(e->caption(), "after");
    EXPECT_EQ(e->customField("Completion").toInt(), 100);
    // A single byte in Description is enough to count as a note.
    EXPECT_EQ(e->customField("HasDescription").toString(), "Y");
    EXPECT_EQ(e->recurrenceIndex(), 2);
}

} // namespace
