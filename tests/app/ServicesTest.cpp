/*
 * Exercises the place where the program's parts are installed and looked up. A set function takes
 * a pointer to a part, or null to take it away, and missingServices() names the parts still
 * absent. Calls handed to whenEntryViews() wait until setEntryViews() provides the views. These
 * pointers are shared by the whole process and the fakes are locals, so each test has to end with
 * null again.
 */
#include "app/Services.h"

#include "FakeParts.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The start check names exactly the parts that are not installed, whichever they are.
TEST(ServicesTest, StartCheckNamesEveryPartNotInstalled) {
    qv::test::FakeStore store;
    qv::test::FakeDesktop desktop;
    qv::test::FakeMainWindowPart mainWindow;
    qv::test::FakeEditor editor;
    qv::test::FakePrint print;
    qv::test::FakeExchange exchange;
    qv::test::FakeInfo info;
    qv::test::FakeEntryEditors editors;
    qv::test::FakeRecurrenceQuestion question;
    qv::test::FakeEntryPreview preview;
    qv::test::FakeFindWindow find;
    qv::test::FakeReport report;
    qv::test::FakeStoreMessages messages;
    struct Row {
        QString name;
        std::function<void(bool)> install;
    };
    // The order of the rows matters: the names are compared as a list, so they stand in the order
    // missingServices() reports them.
    const std::vector<Row> rows = {
        {"store", [&](bool on) { qv::app::setStore(on ? &store : nullptr); }},
        {"desktop", [&](bool on) { qv::app::setDesktop(on ? &desktop : nullptr); }},
        {"mainWindowPart", [&](bool on) { qv::app::setMainWindowPart(on ? &mainWindow : nullptr); }},
        {"editor", [&](bool on) { qv::app::setEditor(on ? &editor : nullptr); }},
        {"print", [&](bool on) { qv::app::setPrint(on ? &print : nullptr); }},
        {"exchange", [&](bool on) { qv::app::setExchange(on ? &exchange : nullptr); }},
        {"info", [&](bool on) { qv::app::setInfo(on ? &info : nullptr); }},
        {"entryEditors", [&](bool on) { qv::app::setEntryEditors(on ? &editors : nullptr); }},
        {"recurrenceQuestion", [&](bool on) { qv::app::setRecurrenceQuestion(on ? &question : nullptr); }},
        {"entryPreview", [&](bool on) { qv::app::setEntryPreview(on ? &preview : nullptr); }},
        {"findWindow", [&](bool on) { qv::app::setFindWindow(on ? &find : nullptr); }},
        {"report", [&](bool on) { qv::app::setReport(on ? &report : nullptr); }},
        {"storeMessages", [&](bool on) { qv::app::setStoreMessages(on ? &messages : nullptr); }},
    };

    QStringList expected;
    for (const Row& row : rows)
        expected.append(row.name);
    // Holds only if no earlier test left a part installed.
    EXPECT_EQ(qv::app::missingServices(), expected);
    for (const Row& row : rows) {
        row.install(true);
        // The list shrinks from the front: after "store" is installed it begins with "desktop",
        // and after the last row it is empty.
        expected.removeOne(row.name);
        EXPECT_EQ(qv::app::missingServices(), expected) << qPrintable(row.name);
    }
    // One taken away again is named alone, wherever it stands.
    for (const Row& row : rows) {
        row.install(false);
        EXPECT_EQ(qv::app::missingServices(), QStringList{row.name});
        row.install(true);
    }
    // The fakes die with this test, so no pointer to them may remain.
    for (const Row& row : rows)
        row.install(false);
}

// What waits for the entry views (a desktop double click while the start builds its windows) runs
// once they are installed, in the order asked, and never from inside the installing call.
TEST(ServicesTest, WhatWaitsForTheEntryViewsRunsInOrderOnceThereAre) {
    qv::test::FakeEntryViews views;
    const QDate first(2027, 3, 18), second(2027, 4, 1);
    qv::app::whenEntryViews([&](EntryViewServices& v) { v.ShowDayEntriesList(first, QRect(1, 2, 3, 4)); });
    qv::app::whenEntryViews([&](EntryViewServices& v) { v.ShowDayEntriesList(second, QRect()); });
    qv::app::setEntryViews(&views);
    // Still empty right after installing: the waiting calls run later, during waitFor.
    EXPECT_TRUE(views.dayLists.empty());
    ASSERT_TRUE(qv::test::waitFor([&] { return views.dayLists.size() == 2; }));
    EXPECT_EQ(views.dayLists[0].date, first);
    EXPECT_EQ(views.dayLists[0].cell, QRect(1, 2, 3, 4));
    EXPECT_EQ(views.dayLists[1].date, second);
    // Installed: at once.
    qv::app::whenEntryViews([&](EntryViewServices& v) { v.ShowDayEntriesList(first, QRect()); });
    // Counted without a wait, since with the views present the call runs inside whenEntryViews()
    // itself.
    EXPECT_EQ(views.dayLists.size(), 3u);
    qv::app::setEntryViews(nullptr);
}

} // namespace
