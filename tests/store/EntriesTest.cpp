/*
 * Tests how calendar rows become scheduler events and how events become rows again. The loading
 * tests put rows straight into the Calendar table, call LoadEntries and then inspect
 * EntriesStorage; the saving tests build an event, pass it to SaveEntry and read its row back by
 * the resource ID the event was given. That ID is the link between both sides, so lookups, updates
 * and deletions all go by it. The failure tests also check shared state: the FStorageUpdating
 * flag, the storage's update bracket, the open transaction and the table's edit mode.
 */
#include "StoreFixture.h"

#include "store/RecurrenceCode.h"

using namespace storetest;
using qv::EventType;
using qv::SchedulerEvent;

namespace {

// A row the calendar refused for a reason the user cannot mend: no lock, no full disk.
QString saveRefused() {
    // The failure test compares this text as a whole, path and blank line included, so any change
    // to the wording of the save message has to be made here too.
    return "Cannot save the entry in the calendar file " + folder("calendar.qvd") +
           ".\n\nThe change has not been saved.";
}

// Walks the storage in its own order and returns the first match, or null if there is none. It is
// only good for captions that occur once in a test; where captions repeat, the tests look events
// up by ID instead.
SchedulerEvent* byCaption(const QString& caption) {
    for (int i = 0; i < EntriesStorage().eventCount(); ++i) {
        if (EntriesStorage().event(i)->caption() == caption)
            return EntriesStorage().event(i);
    }
    return nullptr;
}

// Start and finish both at midnight make an entry all-day even when All_Day says N, while 9:00 to
// 10:00 on the next day stays timed. State 2 is expected only for the timed entry that ends on the
// day it starts; the all-day ones and the one running over midnight get 0.
TEST_F(StoreTest, LoadingAppliesTheMidnightRuleStatesAndFieldDefaults) {
    struct Row {
        const char* title;
        double start, finish;
        const char* allDay;
        bool loadsAllDay;
        int state;
    };
    const Row rows[] = {
        {"midnight pair", at(2024, 5, 3), at(2024, 5, 4), "N", true, 0},
        {"same day", at(2024, 5, 3, 9), at(2024, 5, 3, 10), "N", false, 2},
        {"over midnight", at(2024, 5, 3, 9), at(2024, 5, 4, 10), "N", false, 0},
        {"all day", at(2024, 5, 3), at(2024, 5, 5), "Y", true, 0},
    };
    // These columns hold values that differ from what is expected after loading: Completion 50
    // becomes 0, Priority 1 becomes 2 and HasAttachment Y becomes N. A load that merely copied the
    // columns would fail here.
    for (const Row& r : rows)
        addRow({{"Title", r.title},
                {"B_Date", r.start},
                {"End_Date", r.finish},
                {"All_Day", r.allDay},
                {"Completion", 50},
                {"Priority", 1},
                {"HasAttachment", "Y"}});
    // The counterpart to the rows above: Completion 100 survives loading where 50 did not, and a
    // single byte of Description is enough to set HasDescription to Y. Start and finish are the
    // same moment, so an entry without length must load as well.
    const qint64 done = addRow({{"Title", "done"},
                                {"B_Date", at(2024, 5, 3, 9)},
                                {"End_Date", at(2024, 5, 3, 9)},
                                {"Completion", 100},
                                {"Description", QByteArray("x")}});
    LoadEntries();
    ASSERT_EQ(EntriesStorage().eventCount(), 5);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        SchedulerEvent* e = byCaption(r.title);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->allDay(), r.loadsAllDay);
        EXPECT_EQ(e->state(), r.state);
        EXPECT_EQ(e->customField("Completion").toInt(), 0);
        EXPECT_EQ(e->customField("Priority").toInt(), 2);
        EXPECT_EQ(e->customField("HasAttachment").toString(), "N");
        EXPECT_EQ(e->customField("HasDescription").toString(), "N");
        EXPECT_FALSE(e->reminder());
    }
    SchedulerEvent* e = byCaption("done");
    EXPECT_EQ(e->customField("Completion").toInt(), 100);
    EXPECT_EQ(e->customField("HasDescription").toString(), "Y");
    EXPECT_EQ(e->resourceId(), QString::number(done));
    EXPECT_FALSE(FStorageUpdating);
}

// The series runs daily from 6 May, so index 2 is 8 May and index 5 is 11 May. Type 3 takes an
// occurrence out, Type 4 replaces it with an event of its own, and a row of another type, here 9,
// is ignored.
TEST_F(StoreTest, LoadingASeriesWithDeletedAndChangedOccurrences) {
    const qint64 master = addDailySeries("daily", "Y");
    addRow({{"OwnerID", master},
            {"Type", "3"},
            {"RecurrenceIndex", 2},
            {"Title", "daily"},
            {"B_Date", at(2024, 5, 8, 9)},
            {"End_Date", at(2024, 5, 8, 10)}});
    const qint64 changed = addRow({{"OwnerID", master},
                                   {"Type", "4"},
                                   {"RecurrenceIndex", 5},
                                   {"Title", "moved"},
                                   {"B_Date", at(2024, 5, 11, 15)},
                                   {"End_Date", at(2024, 5, 11, 16)}});
    addRow({{"OwnerID", master}, {"Type", "9"}, {"RecurrenceIndex", 6}, {"Title", "skipped"}});
    // Exception rows of a master that says it has none are not read.
    const qint64 other = addDailySeries("other", "N");
    addRow({{"OwnerID", other}, {"Type", "3"}, {"RecurrenceIndex", 0}});
    LoadEntries();

    // Two series plus the Type 3 and Type 4 rows of the first make four. The Type 9 row and the
    // exception row of "other" must not become events.
    ASSERT_EQ(EntriesStorage().eventCount(), 4);
    SchedulerEvent* series = byCaption("daily");
    ASSERT_EQ(series->exceptions().size(), 2u);
    EXPECT_TRUE(byCaption("other")->exceptions().empty());
    SchedulerEvent* moved = FindEventByID(QString::number(changed));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->eventType(), EventType::Custom);
    EXPECT_EQ(moved->recurrenceIndex(), 5);
    EXPECT_EQ(moved->pattern(), series);
    EXPECT_DOUBLE_EQ(moved->start(), at(2024, 5, 11, 15));
    // IDs are matched as text, not as numbers: a leading zero gives the same number but must find
    // nothing.
    EXPECT_EQ(FindEventByID("0" + QString::number(changed)), nullptr);

    // Expanding 6 to 13 May gives indexes 0 to 6. Occurrences carry the resource ID of their
    // series, so the filter drops those of "other" and also the moved event, which has the ID of
    // its own row. Index 6 stays because its Type 9 row was ignored.
    qv::SchedulerEventList list;
    EntriesStorage().getEvents(list, at(2024, 5, 6), at(2024, 5, 13));
    QStringList shown;
    for (int i = 0; i < list.count(); ++i) {
        if (list.at(i)->resourceId() == QString::number(master))
            shown << QString::number(list.at(i)->recurrenceIndex());
    }
    EXPECT_EQ(shown, (QStringList{"0", "1", "3", "4", "6"})); // 2 deleted, 5 changed
}

TEST_F(StoreTest, LoadedCaptionsAreTheirRowsTexts) {
    // Mixes characters inside and outside Latin-1 with one that needs two UTF-16 units, so a
    // narrowing conversion or a length counted in characters would show up.
    const QString accented = QStringLiteral("Zahnarzt \u00e4\u00f6\u00fc \u20ac \U0001F4C5");
    struct Case {
        QString title;
        EventType type; // None for a single entry, else an occurrence of the series below
    };
    // Titles are never NULL in the file.
    const Case cases[] = {
        {QString(""), EventType::None},        {QString("plain"), EventType::None},
        {accented, EventType::None},           {QString("daily"), EventType::Custom},    // its series' caption
        {QString("moved"), EventType::Custom}, {QString("moved"), EventType::Exception}, // the one before's
        {QString(""), EventType::Custom},      {accented, EventType::Exception},
    };
    const qint64 master = addDailySeries("daily", "Y");
    std::vector<qint64> ids;
    int index = 1;
    for (const Case& c : cases) {
        // Each row has the same times and several share a title, so only the ID collected here
        // tells them apart afterwards.
        QVariantMap columns{{"Title", c.title}, {"B_Date", at(2024, 5, 3, 9)}, {"End_Date", at(2024, 5, 3, 10)}};
        if (c.type != EventType::None) {
            columns.insert("OwnerID", master);
            columns.insert("Type", c.type == EventType::Custom ? "4" : "3");
            // The index moves on only for rows that belong to the series, so the five occurrences
            // get 1 to 5 and no two exceptions claim the same one.
            columns.insert("RecurrenceIndex", index++);
        }
        ids.push_back(addRow(columns));
    }
    LoadEntries();
    ASSERT_EQ(EntriesStorage().eventCount(), int(std::size(cases)) + 1);
    const SchedulerEvent* series = FindEventByID(QString::number(master));
    ASSERT_NE(series, nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const SchedulerEvent* e = FindEventByID(QString::number(ids[i]));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->eventType(), cases[i].type);
        EXPECT_EQ(e->caption(), cases[i].title);
        // Needed besides the comparison above, because Qt treats a null and an empty string as
        // equal; a null caption for the rows titled "" would otherwise pass.
        EXPECT_FALSE(e->caption().isNull());
    }
    // Changing one loaded caption leaves its neighbours as they were.
    SchedulerEvent* plain = FindEventByID(QString::number(ids[1]));
    plain->beginEditing();
    plain->setCaption(plain->caption() + " and more");
    plain->post();
    EXPECT_EQ(plain->caption(), "plain and more");
    EXPECT_EQ(FindEventByID(QString::number(ids[2]))->caption(), accented);
    EXPECT_EQ(FindEventByID(QString::number(ids[0]))->caption(), "");
}

TEST_F(StoreTest, AnErrorInTheMiddleOfALoadLeavesNoFlagAndNoBracketOpen) {
    addDailySeries();
    // Renaming the table makes the load fail inside the database, so LoadEntries has to clean up
    // while the exception is passing through it.
    db->ADOConnection1.exec("ALTER TABLE Calendar RENAME TO Gone");
    EXPECT_THROW(LoadEntries(), qv::db::DbError);
    EXPECT_FALSE(FStorageUpdating);
    EXPECT_FALSE(EntriesStorage().isUpdating());
    db->ADOConnection1.exec("ALTER TABLE Gone RENAME TO Calendar");
    // With the table back, a second load must work as if the first had never been tried, giving
    // the one series once.
    LoadEntries();
    EXPECT_EQ(EntriesStorage().eventCount(), 1);
}

// An entry is found by its ID however the storage changed since the last look: one added after,
// one deleted, one given its ID after it joined, and all of them loaded again.
TEST_F(StoreTest, FindingByIdFollowsTheStorage) {
    const qint64 a = addRow({{"Title", "a"}, {"B_Date", at(2024, 5, 3, 9)}, {"End_Date", at(2024, 5, 3, 10)}});
    const qint64 b = addRow({{"Title", "b"}, {"B_Date", at(2024, 5, 4, 9)}, {"End_Date", at(2024, 5, 4, 10)}});
    LoadEntries();
    ASSERT_NE(FindEventByID(QString::number(a)), nullptr);
    EXPECT_EQ(FindEventByID(QString::number(a))->caption(), "a");
    EXPECT_EQ(FindEventByID(QString::number(b))->caption(), "b");
    EXPECT_EQ(FindSeriesByID(QString::number(b)), nullptr); // no series

    SchedulerEvent* c = newTimedEvent("c", at(2024, 5, 5, 9), at(2024, 5, 5, 10));
    // Saving comes before posting: SaveEntry inserts the row and gives the event its ID, so c
    // already has one when it joins the storage.
    ASSERT_TRUE(SaveEntry(c, true, false, TEventFields{}));
    c->post();
    EXPECT_EQ(FindEventByID(c->resourceId()), c);

    SchedulerEvent* d = newTimedEvent("d", at(2024, 5, 6, 9), at(2024, 5, 6, 10));
    d->post();
    // This look is meant to miss. It comes before d gets the ID, so a lookup that remembered its
    // misses, or indexed events only when they were added, would fail below.
    EXPECT_EQ(FindEventByID("999999"), nullptr);
    d->beginEditing();
    d->setResourceId(qint64(999999));
    d->endEditing();
    EXPECT_EQ(FindEventByID("999999"), d);

    // Kept as a number because the reload further down rebuilds the storage, and c should not be
    // used after that.
    const qint64 cId = c->resourceId().toLongLong();
    // Removes the event from the storage only. Its row stays in the table, which is why the reload
    // below brings "a" back and the loop expects to find it.
    ASSERT_TRUE(EntriesStorage().deleteEvent(byCaption("a")));
    EXPECT_EQ(FindEventByID(QString::number(a)), nullptr);
    EXPECT_EQ(FindEventByID(QString::number(b))->caption(), "b");

    LoadEntries();
    for (const qint64 id : {a, b, cId}) {
        SchedulerEvent* found = FindEventByID(QString::number(id));
        ASSERT_NE(found, nullptr) << id;
        EXPECT_TRUE(found->hasResourceId(QString::number(id)));
    }
    EXPECT_EQ(FindEventByID("999999"), nullptr); // it never had a row
}

TEST_F(StoreTest, SavingANewTimedEntry) {
    SchedulerEvent* e = newTimedEvent("meeting", at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    // The second argument chooses between inserting a row (true) and updating the one named by the
    // event's ID (false). The default TEventFields asks for no extra columns.
    ASSERT_TRUE(SaveEntry(e, true, false, TEventFields{}));
    const QVariantMap r = row(e->resourceId().toLongLong());
    EXPECT_EQ(r["Title"].toString(), "meeting");
    EXPECT_EQ(r["All_Day"].toString(), "N");
    EXPECT_EQ(r["Repeat"].toString(), "0");
    EXPECT_EQ(r["Per_Type"].toString(), "0");
    EXPECT_TRUE(r["Per_Date"].isNull());
    EXPECT_TRUE(r["DismissDate"].isNull());
    EXPECT_EQ(r["Remind_Check"].toString(), "N");
    EXPECT_EQ(r["Remind_Before"].toInt(), 15);
    EXPECT_EQ(r["Remind_Before_Val"].toInt(), 0);
    EXPECT_EQ(r["OwnerID"].toInt(), 0);
    EXPECT_EQ(r["HasException"].toString(), "N");
    EXPECT_FALSE(r["Modified"].isNull());
    EXPECT_EQ(e->state(), 2);

    SchedulerEvent* untitled = newTimedEvent("", at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    ASSERT_TRUE(SaveEntry(untitled, true, false, TEventFields{}));
    EXPECT_EQ(row(untitled->resourceId().toLongLong())["Title"].toString(), "Untitled");
    // The substitute title goes to the row only; the event in memory keeps its empty caption.
    EXPECT_EQ(untitled->caption(), "");
}

TEST_F(StoreTest, LeadTimesAreStoredInTheirLargestUnit) {
    // Each pair is an amount and a unit code, using the largest unit that divides the minutes
    // evenly. 2880 is 2 days, 120 is 2 hours and 20160 is 2 weeks, but 90 is no whole number of
    // hours and stays 90 minutes. Zero divides by everything, so it ends up in the largest unit,
    // 3.
    const std::pair<int, std::pair<int, int>> leads[] = {{2880, {2, 2}},  {90, {90, 0}}, {120, {2, 1}},
                                                         {20160, {2, 3}}, {15, {15, 0}}, {0, {0, 3}}};
    for (const auto& [minutes, stored] : leads) {
        SCOPED_TRACE(minutes);
        SchedulerEvent* e = newTimedEvent("lead", at(2024, 5, 3, 9), at(2024, 5, 3, 10));
        e->setReminderMinutesBeforeStart(minutes);
        ASSERT_TRUE(SaveEntry(e, true, false, TEventFields{}));
        const QVariantMap r = row(e->resourceId().toLongLong());
        EXPECT_EQ(r["Remind_Before"].toInt(), stored.first);
        EXPECT_EQ(r["Remind_Before_Val"].toInt(), stored.second);
    }
}

TEST_F(StoreTest, ExtraColumnsAreWrittenOnlyWhenAsked) {
    TEventFields extra;
    extra.WriteExtra = true;
    extra.HasAttachment = "N";
    extra.Priority = 1;
    extra.Completion = 40;
    extra.Categories = QStringList{"Work", "Home"};
    extra.Alarm_Tasks = QStringList{"a", "b"};
    extra.Play_Sound = "Y";
    // The length is given because of the zero byte in the middle: 4 + 1 + 6 = 11. Without it the
    // array would end after "note", and the test could not show that descriptions are kept as raw
    // bytes.
    extra.Description = QByteArray("note\0stream", 11);
    SchedulerEvent* e = newTimedEvent("x", at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    ASSERT_TRUE(SaveEntry(e, true, false, extra));
    EXPECT_EQ(e->customField("HasDescription").toString(), "Y");
    const qint64 id = e->resourceId().toLongLong();

    e->setCaption("renamed");
    // An update without WriteExtra must still write the caption but leave Priority, Completion,
    // Category and Description as the first save stored them.
    ASSERT_TRUE(SaveEntry(e, false, false, TEventFields{}));
    QVariantMap r = row(id);
    EXPECT_EQ(r["Title"].toString(), "renamed");
    EXPECT_EQ(r["Priority"].toInt(), 1);
    EXPECT_EQ(r["Completion"].toInt(), 40);
    EXPECT_EQ(store::splitLines(r["Category"].toString()), (QStringList{"Work", "Home"}));
    EXPECT_EQ(r["Description"].toByteArray(), QByteArray("note\0stream", 11));

    // An empty description with WriteExtra set means clearing: the column becomes NULL and the
    // event's HasDescription goes back to N. This differs from the save above, where the note was
    // left alone.
    TEventFields emptyNote = extra;
    emptyNote.Description = QByteArray();
    ASSERT_TRUE(SaveEntry(e, false, false, emptyNote));
    EXPECT_TRUE(row(id)["Description"].isNull());
    EXPECT_EQ(e->customField("HasDescription").toString(), "N");
}

TEST_F(StoreTest, SeriesColumnsFollowTheRecurrenceCode) {
    SchedulerEvent* weekly = newTimedEvent("weekly", at(2024, 5, 6, 9), at(2024, 5, 6, 10));
    TRecurrenceValues v;
    v.Repeat = "2";
    v.Per_Type = "0";
    v.Count_Val = 2;
    v.Week_Days = "0100010";
    RecurrenceToEvent(weekly, v);
    ASSERT_TRUE(SaveEntry(weekly, true, false, TEventFields{}));
    weekly->post();
    // Saved again after posting, so the columns checked below come from an update that worked the
    // recurrence out from the event once more. The pattern must not drift between saves.
    ASSERT_TRUE(SaveEntry(weekly, false, false, TEventFields{}));
    QVariantMap r = row(weekly->resourceId().toLongLong());
    EXPECT_EQ(r["Repeat"].toString(), "2");
    EXPECT_EQ(r["Week_Days"].toString(), "0100010");
    EXPECT_EQ(r["Count_Val"].toInt(), 2);
    EXPECT_EQ(r["Per_Type"].toString(), "0");
    for (const char* c : {"Day_M", "Month_Y", "W_NUM", "DOW"})
        EXPECT_EQ(r[c].toInt(), 0) << c;
    EXPECT_EQ(r["HasException"].toString(), "N");

    // 23 February 2024 is the fourth and also the last Friday of its month, yet W_NUM has to come
    // back as 5 and not as 4. Count_Val is not set here and is stored as 0.
    SchedulerEvent* yearly = newTimedEvent("yearly", at(2024, 2, 23, 9), at(2024, 2, 23, 10));
    TRecurrenceValues y;
    y.Repeat = "42";
    y.Per_Type = "1";
    y.Repeat_Count = 4;
    y.Month_Y = 2;
    y.W_NUM = 5;
    y.DOW = 6;
    RecurrenceToEvent(yearly, y);
    ASSERT_TRUE(SaveEntry(yearly, true, false, TEventFields{}));
    r = row(yearly->resourceId().toLongLong());
    EXPECT_EQ(r["Repeat"].toString(), "42");
    EXPECT_EQ(r["DOW"].toInt(), 6);
    EXPECT_EQ(r["W_NUM"].toInt(), 5);
    EXPECT_EQ(r["Month_Y"].toInt(), 2);
    EXPECT_EQ(r["Count_Val"].toInt(), 0);
    EXPECT_EQ(r["Repeat_Count"].toInt(), 4);
}

TEST_F(StoreTest, ChangedOccurrenceRowsMarkTheirSeriesInTheSameTransaction) {
    const qint64 master = addDailySeries();
    LoadEntries();
    SchedulerEvent* series = FindEventByID(QString::number(master));
    // Saving the changed occurrence touches two rows: it inserts its own, pointing to the series
    // through OwnerID, and sets HasException on the series' row. Without that mark the next load
    // would not read the exception rows at all.
    SchedulerEvent* changed = CreateOccurrenceException(series, 4, 4);
    ASSERT_TRUE(SaveEntry(changed, true, false, TEventFields{}));
    changed->post();
    QVariantMap r = row(changed->resourceId().toLongLong());
    EXPECT_EQ(r["Type"].toString(), "4");
    EXPECT_EQ(r["OwnerID"].toLongLong(), master);
    EXPECT_EQ(r["RecurrenceIndex"].toInt(), 4);
    EXPECT_EQ(row(master)["HasException"].toString(), "Y");

    // Written once; the next save of the same occurrence updates that row.
    changed->setCaption("changed again");
    ASSERT_TRUE(SaveEntry(changed, false, false, TEventFields{}));
    EXPECT_EQ(rowCount("OwnerID <> 0"), 1);
    EXPECT_EQ(row(changed->resourceId().toLongLong())["Title"].toString(), "changed again");

    SchedulerEvent* other = CreateOccurrenceException(series, 1, 4);
    // Created just like the one above, but the third argument of SaveEntry is true, and that alone
    // turns the stored Type from 4 into 3, a deleted occurrence.
    ASSERT_TRUE(SaveEntry(other, true, true, TEventFields{}));
    EXPECT_EQ(row(other->resourceId().toLongLong())["Type"].toString(), "3");
}

TEST_F(StoreTest, UpdatingAVanishedRowSaysSoAndAddsNothing) {
    SchedulerEvent* e = newTimedEvent("gone", at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    // The table is empty, so this ID names no row. The update must report that and return false,
    // not fall back to inserting the entry.
    e->setResourceId("999");
    EXPECT_FALSE(SaveEntry(e, false, false, TEventFields{}));
    EXPECT_EQ(messages(), QStringList{"This record has been deleted by another user."});
    EXPECT_EQ(rowCount(), 0);
    EXPECT_FALSE(db->ADOConnection1.inTransaction());
}

TEST_F(StoreTest, FailuresRollBackAndLeaveNoTransactionOrEditOpen) {
    // Filling the columns fails: the changed occurrence's series has no row.
    qv::SchedulerEvent* series = newTimedEvent("unsaved", at(2024, 5, 6, 9), at(2024, 5, 6, 10));
    series->setEventType(EventType::Pattern);
    series->post();
    SchedulerEvent* orphan = CreateOccurrenceException(series, 0, 4);
    EXPECT_FALSE(SaveEntry(orphan, true, false, TEventFields{}));
    // Writing fails: the database refuses the row.
    db->ADOConnection1.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON Calendar BEGIN SELECT RAISE(ABORT, 'blocked'); END");
    // The trigger is created only now, so the orphan above fails for its own reason and this save
    // fails at the insert. Each failure shows the same message once, hence two in the list.
    SchedulerEvent* e = newTimedEvent("refused", at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    EXPECT_FALSE(SaveEntry(e, true, false, TEventFields{}));
    EXPECT_EQ(messages(), (QStringList{saveRefused(), saveRefused()}));
    EXPECT_FALSE(db->ADOConnection1.inTransaction());
    EXPECT_FALSE(db->ADOTableCalendar.isEditing());
    EXPECT_FALSE(e->isEditing());
    // The insert was rolled back, so an ID left on the event would name a row that does not exist,
    // and a later save would try to update it.
    EXPECT_TRUE(e->resourceId().isEmpty());
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(StoreTest, DeletingASeriesTakesItsExceptionRowsAlong) {
    const qint64 master = addDailySeries("daily", "Y");
    addRow({{"OwnerID", master}, {"Type", "3"}, {"RecurrenceIndex", 1}});
    const qint64 single =
        addRow({{"Title", "single"}, {"B_Date", at(2024, 5, 3, 9)}, {"End_Date", at(2024, 5, 3, 10)}});
    LoadEntries();
    // Three rows go in and one is left: the series' own row and its exception row leave together,
    // while the unrelated entry stays.
    EXPECT_TRUE(DeleteEntryRecord(FindEventByID(QString::number(master))));
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(row(single)["Title"].toString(), "single");

    SchedulerEvent* e = FindEventByID(QString::number(single));
    // Only the row is deleted here; the event must outlive the call, since the next line passes
    // the same pointer again.
    EXPECT_TRUE(DeleteEntryRecord(e));
    EXPECT_FALSE(DeleteEntryRecord(e)); // gone: false, and nothing shown
    EXPECT_TRUE(messages().isEmpty());
}

} // namespace
