/*
 * Gives each store test its own copy of the program folder, a database module working on that
 * copy, and two views of the outcome: rows read by direct queries and message boxes kept by the
 * recorder. SetUp puts the files and the recorder in place before the module opens the calendar,
 * and TearDown lets the module go before either of them. Events live in the shared
 * EntriesStorage(), outside the fixture.
 */
#pragma once

#include "dialogs/DialogRecorder.h"
#include "mainwin/PasswordFrm.h"
#include "mainwin/StoreMessages.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "store/DatabasesDM.h"
#include "store/Entries.h"
#include "store/EntryStorage.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace storetest {

using qv::test::at;

inline QString folder(const char* rel = "") {
    return QString::fromLocal8Bit(qgetenv("QUORVEL_HOME")) + QLatin1Char('/') + QString::fromLatin1(rel);
}

// A program folder with the freshly built empty databases, the database module, and a recorder
// that answers every message box.
class StoreTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp at once; GoogleTest then skips the test body but still runs
    // TearDown, where db may be null.
    void SetUp() override {
        env = std::make_unique<qv::test::TestEnvironment>(false);
        const QString staged = qv::test::TestEnvironment::stagedProgramFolder();
        ASSERT_TRUE(qv::test::copyTree(staged + "/Templates", env->programFolder() + "/Templates"));
        ASSERT_TRUE(QFile::copy(staged + "/calendar.qvd", env->programFolder() + "/calendar.qvd"));
        QDir(env->programFolder()).mkpath("TmpFiles");
        dialogs = std::make_unique<qv::test::DialogRecorder>();
        RegisterPasswordDialog();
        RegisterStoreMessages();
        db = std::make_unique<TDatabasesDM>();
        if (openAtStart) {
            ASSERT_TRUE(db->OpenDatabase());
        }
    }
    void TearDown() override {
        db.reset();
        setDatabasePasswordPrompt(nullptr);
        qv::app::setStoreMessages(nullptr);
        // The storage outlives the fixture, so events left in it would turn up in the next test of
        // the same process.
        EntriesStorage().clear();
        dialogs.reset();
        env.reset();
    }

    QStringList messages() const {
        QStringList out;
        for (const auto& e : dialogs->entries()) {
            if (e.request.kind == qv::DialogKind::MessageBox)
                out << e.request.text;
        }
        return out;
    }

    // Inserts a Calendar row with the given columns (values bound) and gives its ID.
    qint64 addRow(const QVariantMap& columns) { return qv::test::insertCalendarRow(db->ADOConnection1, columns); }

    QVariantMap row(qint64 id) { return qv::test::readCalendarRow(db->ADOConnection1, id); }

    // The condition is pasted into the SQL as text; the default 1 holds for every row. A result of
    // -1 means the query gave no row, as distinct from a count of 0.
    int rowCount(const QString& where = QStringLiteral("1")) {
        qv::db::Query q(db->ADOConnection1, QStringLiteral("SELECT count(*) FROM Calendar WHERE ") + where);
        return q.next() ? int(q.intValue(0)) : -1;
    }

    // A series row, daily every day from 6 May 2024 09:00-10:00.
    qint64 addDailySeries(const QString& title = QStringLiteral("daily"), const QString& hasException = "N") {
        return addRow({{"Title", title},
                       {"B_Date", at(2024, 5, 6, 9)},
                       {"End_Date", at(2024, 5, 6, 10)},
                       {"Repeat", "11"},
                       {"Per_Type", "0"},
                       {"Count_Val", 1},
                       {"HasException", hasException}});
    }

    // Touches only the storage; a test gets the row written by passing the event to SaveEntry.
    qv::SchedulerEvent* newTimedEvent(const QString& caption, double start, double finish) {
        qv::SchedulerEvent* e = EntriesStorage().createEvent();
        e->setCaption(caption);
        e->setStart(start);
        e->setFinish(finish);
        return e;
    }

    // SetUp reads this, so a derived fixture has to change it in its constructor, as
    // ClosedRefusalsTest does.
    bool openAtStart = true;
    std::unique_ptr<qv::test::TestEnvironment> env;
    std::unique_ptr<qv::test::DialogRecorder> dialogs;
    std::unique_ptr<TDatabasesDM> db;
};

} // namespace storetest
