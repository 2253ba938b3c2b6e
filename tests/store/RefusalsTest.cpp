// What the user is told when the calendar file fails under a change or after the start: the file,
// the reason in words and what happens next, with the database's own text in the log. Real files:
// a small disk of its own that fills up, another process holding the lock, pages written over.
#include "StoreFixture.h"

#include "DamagedPages.h"
#include "SmallDisk.h"

#include <QLoggingCategory>
#include <QProcess>

#include <functional>

using namespace storetest;
using qv::SchedulerEvent;

namespace {

const QString kBlocked = QStringLiteral(
    "Cannot save entry. Database has been blocked by another user. Please retry this operation in few seconds.");

// The warnings of the store's and the database's categories, as a bug report would carry them.
class StoreLog {
public:
    StoreLog() {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            const QLatin1String category(context.category ? context.category : "");
            if (type == QtWarningMsg && (category == QLatin1String("qv.store") || category == QLatin1String("qv.db")))
                s_lines << category + QStringLiteral(": ") + text;
        });
    }
    ~StoreLog() { qInstallMessageHandler(m_previous); }
    StoreLog(const StoreLog&) = delete;
    StoreLog& operator=(const StoreLog&) = delete;
    QString text() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// Rows "row 000".."row 039" with notes wide enough to fill a page every few rows.
void addNotedRows(qv::db::Connection& c, int count, double day) {
    for (int i = 0; i < count; ++i)
        qv::test::insertCalendarRow(c, {{"Title", QStringLiteral("row %1").arg(i, 3, 10, QLatin1Char('0'))},
                                        {"B_Date", day + i * 0.001},
                                        {"End_Date", day + i * 0.001 + 0.04},
                                        {"Description", QByteArray(600, 'n')}});
}

SchedulerEvent* byCaption(const QString& caption) {
    for (int i = 0; i < EntriesStorage().eventCount(); ++i) {
        if (EntriesStorage().event(i)->caption() == caption)
            return EntriesStorage().event(i);
    }
    return nullptr;
}

class RefusalsTest : public StoreTest {
protected:
    // The module's connection, opened again on path as given, without reading the entries again.
    void reconnect(const QString& path, qv::db::OpenMode mode) {
        db->ADOTableCalendar.close();
        db->ADOConnection1.close();
        db->ADOConnection1.open(path, mode);
        db->ADOTableCalendar.open();
    }
    QString refused(const QString& path, const QString& reason, const QString& advice) const {
        return "Cannot save the entry in the calendar file " + path + ".\n\n" + reason +
               "\n\nThe change has not been saved. " + advice;
    }
};

TEST_F(RefusalsTest, AChangeTheCalendarRefusesNamesTheFileAndTheReasonAndIsKeptForAnotherTry) {
    qv::test::SmallDisk disk({}, 2 << 20);
    QV_SKIP_WITHOUT(disk);
    const QString onDisk = disk.path() + "/calendar.qvd";
    ASSERT_TRUE(QFile::copy(folder("calendar.qvd"), onDisk));
    QProcess holder;

    struct Case {
        const char* name;
        std::function<QString()> open; // the module on the file the message must name
        std::function<void()> spoil;
        std::function<QString(const QString& file)> message;
        std::function<void()> mend; // then the same change is stored
    };
    const Case cases[] = {
        {"full disk",
         [&] {
             db->OpenDatabase(onDisk);
             return onDisk;
         },
         [&] { EXPECT_TRUE(disk.fill()); },
         [&](const QString& file) {
             return refused(file, "The disk is full.", "Free some space on the disk, then try again.");
         },
         [&] { disk.release(); }},
        {"held by another process",
         [&] {
             reconnect(folder("calendar.qvd"), qv::db::OpenMode::Shared);
             return folder("calendar.qvd");
         },
         [&] {
             holder.start(QStringLiteral(QV_DB_HOLDER), {folder("calendar.qvd")});
             EXPECT_TRUE(holder.waitForReadyRead(qv::test::kProgramWaitMs));
             EXPECT_EQ(holder.readLine().trimmed(), "ready");
         },
         [&](const QString&) { return kBlocked; },
         [&] {
             holder.closeWriteChannel();
             EXPECT_TRUE(holder.waitForFinished(qv::test::kProgramWaitMs));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.open();
        const int rows = rowCount();
        c.spoil();
        SchedulerEvent* e = newTimedEvent(c.name, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
        // A note larger than any byte left free: the file must grow.
        TEventFields fields;
        fields.WriteExtra = true;
        fields.Description = QByteArray(1 << 20, 'p');
        const qsizetype seen = messages().size();
        EXPECT_FALSE(SaveEntry(e, true, false, fields));
        ASSERT_EQ(messages().size(), seen + 1);
        EXPECT_EQ(messages().last(), c.message(file));
        EXPECT_FALSE(db->ADOConnection1.inTransaction());
        EXPECT_FALSE(db->ADOTableCalendar.isEditing());
        EXPECT_TRUE(e->resourceId().isEmpty());
        c.mend();
        EXPECT_EQ(rowCount(), rows);
        // Nothing was lost: the same entry goes in once the cause is gone.
        ASSERT_TRUE(SaveEntry(e, true, false, fields));
        EXPECT_EQ(rowCount(), rows + 1);
        EXPECT_EQ(row(e->resourceId().toLongLong())["Description"].toByteArray().size(), 1 << 20);
        EXPECT_EQ(messages().size(), seen + 1);
    }
}

TEST_F(RefusalsTest, AnEntryOnAPageDamagedSinceTheStartIsRefusedAsDamaged) {
    addNotedRows(db->ADOConnection1, 40, at(2024, 5, 3, 9));
    LoadEntries();
    SchedulerEvent* victim = byCaption("row 020");
    ASSERT_TRUE(victim);
    const QString path = folder("calendar.qvd");
    db->ADOTableCalendar.close();
    db->ADOConnection1.close();
    ASSERT_TRUE(qv::test::damagePageHolding(path, "row 020"));
    reconnect(path, qv::db::OpenMode::Exclusive);

    StoreLog log;
    victim->beginEditing();
    victim->setCaption("changed");
    victim->endEditing();
    EXPECT_FALSE(SaveEntry(victim, false, false, TEventFields{}));
    EXPECT_EQ(messages(), QStringList{refused(path, "The file is damaged.", "Restore the calendar from a backup.")});
    EXPECT_TRUE(log.text().contains("qv.store: ")) << qPrintable(log.text());
    EXPECT_TRUE(log.text().contains("malformed")) << qPrintable(log.text());
    EXPECT_FALSE(db->ADOConnection1.inTransaction());
    EXPECT_FALSE(DeleteEntryRecord(victim));
    EXPECT_EQ(messages().last(), "Cannot delete the entry from the calendar file " + path +
                                     ".\n\nThe file is damaged.\n\nThe entry has not been deleted. Restore the "
                                     "calendar from a backup.");
    // The sound rest of the file still takes changes.
    EXPECT_TRUE(SaveEntry(newTimedEvent("new", at(2024, 6, 3, 9), at(2024, 6, 3, 10)), true, false, TEventFields{}));
}

class ClosedRefusalsTest : public RefusalsTest {
protected:
    ClosedRefusalsTest() { openAtStart = false; }
};

TEST_F(ClosedRefusalsTest, ACalendarFoundDamagedBehindTheFirstWallpaperIsNamedAndWhatWasReadStays) {
    const QString path = folder("calendar.qvd");
    const QDate today = QDate::currentDate();
    {
        qv::db::Connection c;
        c.open(path, qv::db::OpenMode::Exclusive);
        // Years before the first wallpaper's weeks, so that only the whole read meets the damage.
        addNotedRows(c, 40, at(2010, 1, 4, 9));
        qv::test::insertCalendarRow(c, {{"Title", "today"},
                                        {"B_Date", at(today.year(), today.month(), today.day(), 9)},
                                        {"End_Date", at(today.year(), today.month(), today.day(), 10)}});
        EnsureWindowIndex(c);
    }
    ASSERT_TRUE(qv::test::damagePageHolding(path, "row 020"));

    StoreLog log;
    StartStartupLoad(path);
    ASSERT_TRUE(db->OpenDatabase());
    EXPECT_TRUE(messages().isEmpty());
    double from = 0, to = 0;
    const qv::SchedulerStorage* first = FirstMonthEntries(&from, &to);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->eventCount(), 1);

    FinishEntriesLoad();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first(),
              "Quorvel could not read the whole calendar file " + path +
                  ".\n\nThe file is damaged.\n\nThe entries read so far are shown; others may be missing, and "
                  "changes may not be saved. Restore the calendar from a backup.");
    EXPECT_TRUE(log.text().contains("malformed")) << qPrintable(log.text());
    // The program goes on with the file held and what it read, so that a backup can be restored.
    EXPECT_TRUE(db->ADOConnection1.isConnected());
    EXPECT_EQ(db->FDatabaseFile, path);
    EXPECT_GT(EntriesStorage().eventCount(), 0);
    EXPECT_LT(EntriesStorage().eventCount(), 41);
    EXPECT_FALSE(EntriesStorage().isUpdating());
    EXPECT_FALSE(FStorageUpdating);
    EndStartupLoad();
}

} // namespace
