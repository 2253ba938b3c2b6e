#include "StoreFixture.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"

#include "platform/db/Table.h"
#include "platform/ui/MessageBox.h"
#include "store/DatabasesExp.h"
#include "mainwin/PasswordFrm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>

#include <functional>
#include <future>
#include <memory>
#include <thread>

using namespace storetest;

namespace {

const QString kInUse = QStringLiteral(
    "Database is already opened by another user. Only one user can access the local database at a time.");
const QString kWrongPassword = QStringLiteral("The password is incorrect. Access denied.");

QByteArray fileHash(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Answers the password prompt with text, or cancels it when text is empty.
qv::test::DialogRecorder::Script typePassword(const QString& text) {
    return [text](const qv::DialogRequest& request) {
        auto* frm = qobject_cast<TPasswordFrm*>(request.dialog);
        if (!frm)
            return qv::DialogAnswer::cancel();
        frm->show(); // the prompt appears, with any message over it
        QCoreApplication::processEvents();
        if (text.isEmpty())
            return qv::DialogAnswer::cancel();
        frm->findChild<QLineEdit*>()->setText(text);
        frm->cxButton1Click();
        return qv::DialogAnswer::fromDialog(frm);
    };
}

// An encrypted copy of the empty calendar.
QString makeEncrypted(const QString& path, const QString& password) {
    const QString plain = folder("Templates/bases.tdb"); // calendar.qvd is held by the module
    qv::db::Connection c;
    c.open(plain, qv::db::OpenMode::Shared);
    qv::db::Query attach(c, "ATTACH DATABASE ? AS enc KEY ?");
    QFile(path).open(QIODevice::WriteOnly);
    attach.bindText(1, path);
    attach.bindText(2, password);
    attach.exec();
    qv::db::Query(c, "SELECT sqlcipher_export('enc')").exec();
    c.exec("DETACH DATABASE enc");
    return path;
}

// Answers password prompts from the list (then cancels) and confirms every message box.
void answerPasswords(qv::test::DialogRecorder& recorder, const QStringList& passwords) {
    auto left = std::make_shared<QStringList>(passwords);
    recorder.setDefault([left](const qv::DialogRequest& request) {
        if (request.kind == qv::DialogKind::MessageBox)
            return qv::DialogAnswer::code(IDOK);
        return typePassword(left->isEmpty() ? QString() : left->takeFirst())(request);
    });
}

class ClosedStoreTest : public StoreTest {
protected:
    ClosedStoreTest() { openAtStart = false; }
};

TEST_F(ClosedStoreTest, MissingDatabaseIsReported) {
    ASSERT_TRUE(QFile::remove(folder("calendar.qvd")));
    EXPECT_FALSE(db->OpenDatabase());
    EXPECT_EQ(messages(), QStringList{"Database not found."});
}

TEST_F(ClosedStoreTest, ASecondProcessHoldingTheDatabaseGetsTheInUseMessage) {
    QProcess holder;
    holder.start(QStringLiteral(QV_DB_HOLDER), {folder("calendar.qvd")});
    ASSERT_TRUE(holder.waitForReadyRead(qv::test::kProgramWaitMs));
    ASSERT_EQ(holder.readLine().trimmed(), "ready");

    EXPECT_FALSE(db->OpenDatabase());
    EXPECT_EQ(messages(), QStringList{kInUse});
    EXPECT_FALSE(db->ADOConnection1.isConnected());
    EXPECT_TRUE(db->FDatabaseFile.isEmpty());
    EXPECT_EQ(EntriesStorage().eventCount(), 0);
    holder.closeWriteChannel();
    holder.waitForFinished(qv::test::kProgramWaitMs);

    // Free again: opened exclusively, so now this process keeps others out.
    ASSERT_TRUE(db->OpenDatabase());
    EXPECT_TRUE(db->ADOConnection1.connectionString().contains("Mode=Share Deny Read|Share Deny Write;"));
    EXPECT_EQ(db->FDatabaseFile, folder("calendar.qvd"));
    EXPECT_TRUE(db->ADOTableCalendar.isActive());
    QProcess second;
    second.start(QStringLiteral(QV_DB_HOLDER), {folder("calendar.qvd")});
    ASSERT_TRUE(second.waitForFinished(qv::test::kProgramWaitMs));
    EXPECT_EQ(second.exitCode(), 1);
}

TEST_F(StoreTest, CompactingTheOpenDatabaseShrinksItInPlaceAndKeepsItLocked) {
    addDailySeries();
    qv::test::insertRandomEntries(db->ADOConnection1, 3000);
    db->ADOConnection1.exec("DELETE FROM Calendar WHERE Title <> 'daily'");
    const QString path = folder("calendar.qvd");
    const qint64 before = QFileInfo(path).size();
    EXPECT_TRUE(db->CompactDatabase(path));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_LT(QFileInfo(path).size(), before / 4);
    EXPECT_TRUE(db->ADOConnection1.isConnected());
    EXPECT_EQ(db->ADOConnection1.mode(), qv::db::OpenMode::Exclusive);
    EXPECT_TRUE(db->ADOTableCalendar.isActive());
    EXPECT_EQ(rowCount(), 1);
    // Still ours alone: another connection is refused.
    qv::db::Connection other;
    try {
        other.open(path, qv::db::OpenMode::Shared);
        ADD_FAILURE() << "another connection opened the calendar";
    } catch (const qv::db::DbError& e) {
        EXPECT_EQ(e.helpContext(), qv::db::kHelpContextInUse);
    }
}

TEST_F(StoreTest, AFailedCompactionLeavesTheFileByteIdenticalAndSaysSo) {
    qv::test::SmallDisk disk({}, 2 << 20);
    QV_SKIP_WITHOUT(disk);
    const QString path = disk.path() + "/calendar.qvd";
    ASSERT_TRUE(QFile::copy(folder("calendar.qvd"), path));
    {
        // Space to win back; written before the module opens the file, so no journal of its
        // writes is left to reuse.
        qv::db::Connection c;
        c.open(path, qv::db::OpenMode::Exclusive);
        qv::test::insertCalendarRow(c, {{"Title", "daily"}});
        qv::test::insertRandomEntries(c, 3000);
        c.exec("DELETE FROM Calendar WHERE Title <> 'daily'");
    }
    db->OpenDatabase(path);
    ASSERT_TRUE(db->ADOConnection1.isConnected());
    const QByteArray before = fileHash(path);
    // No room for the journal that keeps the file whole while it is rewritten.
    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(db->CompactDatabase(path));
    EXPECT_EQ(messages(), QStringList{"Error. Cannot pack database."});
    EXPECT_EQ(fileHash(path), before);
    EXPECT_TRUE(db->ADOConnection1.isConnected());
    EXPECT_EQ(rowCount(), 1);
    disk.release();
    EXPECT_TRUE(db->CompactDatabase(path));
    EXPECT_EQ(rowCount(), 1);
    db->ADOTableCalendar.close();
    db->ADOConnection1.close();
}

TEST_F(StoreTest, CompactionAsksForAPasswordUntilItIsRightOrCancelled) {
    const QString secret = makeEncrypted(folder("TmpFiles/secret.qvd"), "right");
    answerPasswords(*dialogs, {"wrong", "right"});
    EXPECT_TRUE(db->CompactDatabase(secret));
    EXPECT_EQ(dialogs->count(qv::DialogKind::Dialog), 2);
    EXPECT_EQ(messages(), QStringList{kWrongPassword});
    // Still encrypted with the same password after compaction.
    qv::db::Connection c;
    EXPECT_THROW(c.open(secret, qv::db::OpenMode::Shared), qv::db::DbError);
    EXPECT_NO_THROW(c.open(secret, qv::db::OpenMode::Shared, "right"));
    c.close();

    const qint64 promptsBefore = dialogs->count(qv::DialogKind::Dialog);
    answerPasswords(*dialogs, {});
    EXPECT_FALSE(db->CompactDatabase(secret));
    EXPECT_EQ(dialogs->count(qv::DialogKind::Dialog), promptsBefore + 1);
    EXPECT_EQ(messages(), QStringList{kWrongPassword}); // cancel says nothing
    EXPECT_FALSE(db->ADOConnectionPack.isConnected());
    EXPECT_FALSE(db->CompactDatabase(QString()));
}

TEST_F(StoreTest, PasswordPromptRefusesAnEmptyBox) {
    dialogs->answerNext([](const qv::DialogRequest& request) {
        auto* frm = qobject_cast<TPasswordFrm*>(request.dialog);
        frm->cxButton1Click(); // empty: refused, stays open
        EXPECT_EQ(frm->result(), 0);
        frm->findChild<QLineEdit*>()->setText("typed");
        frm->cxButton1Click();
        return qv::DialogAnswer::fromDialog(frm);
    });
    EXPECT_EQ(db->AskDatabasePassword(false), "typed");
    EXPECT_EQ(messages(), QStringList{"Password box cannot be empty."});
    // Nothing keeps the typed password.
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* prompt = qobject_cast<TPasswordFrm*>(w)) {
            EXPECT_TRUE(prompt->password().isEmpty());
        }
    }
}

TEST_F(StoreTest, TheWrongPasswordMessageStandsOverTheShownPrompt) {
    dialogs->answerNext([this](const qv::DialogRequest& request) {
        auto* frm = qobject_cast<TPasswordFrm*>(request.dialog);
        EXPECT_EQ(dialogs->count(qv::DialogKind::MessageBox), 0); // nothing before the prompt is up
        frm->findChild<QLineEdit*>()->setText(QStringLiteral("stale"));
        frm->show();
        QCoreApplication::processEvents();
        const auto* box = dialogs->last(qv::DialogKind::MessageBox);
        EXPECT_TRUE(box && box->request.text == kWrongPassword && box->request.parent == frm);
        EXPECT_TRUE(frm->findChild<QLineEdit*>()->text().isEmpty());
        return qv::DialogAnswer::cancel();
    });
    EXPECT_EQ(db->AskDatabasePassword(true), QString());
    EXPECT_EQ(messages(), QStringList{kWrongPassword});
}

TEST_F(StoreTest, ForeignDatabasesAskAgainOnWrongPasswordsAndStopOnCancel) {
    const QString dvt = makeEncrypted(folder("TmpFiles/other.dvt"), "pw");
    TDatabasesEx ex;
    answerPasswords(*dialogs, {"bad", "bad", "bad"});
    EXPECT_FALSE(ex.OpenForeignDatabaseWithPassword(dvt)); // the fourth prompt is cancelled by default
    EXPECT_EQ(dialogs->count(qv::DialogKind::Dialog), 4);
    EXPECT_EQ(messages(), QStringList(3, kWrongPassword));
    EXPECT_FALSE(ex.ADOConnectionDVT.isConnected());

    answerPasswords(*dialogs, {"pw"});
    EXPECT_TRUE(ex.OpenForeignDatabaseWithPassword(dvt));
    ex.CloseForeignDatabase();
    EXPECT_FALSE(ex.ADOConnectionDVT.isConnected());

    // A plain Drevant file opens without a prompt; the open main database is in use.
    const int prompts = dialogs->count(qv::DialogKind::Dialog);
    EXPECT_TRUE(ex.OpenForeignDatabaseWithPassword(folder("Templates/dv_bases.tdb")));
    EXPECT_EQ(dialogs->count(qv::DialogKind::Dialog), prompts);
    EXPECT_FALSE(ex.OpenForeignDatabase(folder("calendar.qvd")));
    EXPECT_EQ(messages().last(), "Database is already opened by another user.");
    EXPECT_FALSE(ex.OpenForeignDatabase(folder("missing.qvd")));
    EXPECT_EQ(messages().last(), "Database not found.");
}

TEST_F(StoreTest, ScratchAndTemplateFilesAreCompactedInPlaceOnClose) {
    TDatabasesEx ex;
    ASSERT_TRUE(ex.OpenExportTable());
    ex.ADOTableCalendarExp.open();
    EXPECT_EQ(ex.ADOTableCalendarExp.columns().mid(1, 6),
              (QStringList{"Title", "BeginDate", "EndDate", "Completion", "Repeat", "Description"}));
    ex.CloseExportTable();
    EXPECT_FALSE(QFile::exists(folder("Templates/export.tmp")));
    EXPECT_TRUE(QFile::exists(folder("Templates/export.tdb")));
    ex.CloseExportTable(); // closed: nothing happens

    db->ClosePrintTemplates(); // never opened: nothing happens
    ASSERT_TRUE(db->OpenPrintTemplates());
    EXPECT_TRUE(db->ADOTableTemplates.isActive());
    db->ClosePrintTemplates();
    EXPECT_FALSE(db->ADOConnectionTemplates.isConnected());
    EXPECT_FALSE(QFile::exists(folder("Templates/PrintTemplates.tmp")));

    EXPECT_TRUE(db->CanOpenExclusive(folder("Templates/bases.tdb")));
    EXPECT_FALSE(db->ADOConnectionPack.isConnected());
    EXPECT_FALSE(db->CanOpenExclusive(folder("calendar.qvd"))); // ours, held exclusively
    EXPECT_FALSE(db->ADOConnectionPack.isConnected());
    EXPECT_EQ(messages().size(), 1); // the lock error, in the standard error box
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The calendar read on its own thread at start-up

namespace {

// Every stored event as text, in storage order.
QStringList storedEvents() {
    QStringList out;
    for (int i = 0; i < EntriesStorage().eventCount(); ++i) {
        const qv::SchedulerEvent* e = EntriesStorage().event(i);
        QStringList fields{e->caption(),
                           QString::number(e->start(), 'g', 17),
                           QString::number(e->finish(), 'g', 17),
                           QString::number(int(e->eventType())),
                           e->resourceId(),
                           QString::number(e->recurrenceIndex()),
                           e->allDay() ? "all day" : "timed"};
        for (int f = 0; f < EntriesStorage().customFields().size(); ++f)
            fields << e->customField(f).toString();
        out << fields.join('|');
    }
    return out;
}

// Writes count hourly entries "entry 0".."entry <count-1>" into the calendar at path, one a day
// from 2001 on except the last, which is today, so that only the last falls in this month's
// window; returns the last one's ID.
qint64 writeMostlyPastCalendar(const QString& path, int count) {
    const QDate today = QDate::currentDate();
    qint64 lastId = 0;
    qv::db::Connection c;
    c.open(path, qv::db::OpenMode::Exclusive);
    qv::db::Transaction tx(c);
    for (int i = 0; i < count; ++i) {
        const QDate day = i == count - 1 ? today : QDate(2001, 1, 1).addDays(i);
        const double start = qv::toDateSerial(QDateTime(day, QTime(9, 0)));
        lastId = qv::test::insertCalendarRow(
            c, {{"Title", QStringLiteral("entry %1").arg(i)}, {"B_Date", start}, {"End_Date", start + 1.0 / 24}});
    }
    tx.commit();
    return lastId;
}

} // namespace

TEST_F(ClosedStoreTest, TheStartupReadGivesWhatTheModulesOwnLoadGives) {
    const QString path = folder("calendar.qvd");
    {
        qv::db::Connection c;
        c.open(path, qv::db::OpenMode::Exclusive);
        qv::test::insertCalendarRow(
            c, {{"Title", "single"}, {"B_Date", at(2024, 5, 6, 9)}, {"End_Date", at(2024, 5, 6, 10)}});
        qv::test::insertCalendarRow(c, {{"Title", "whole day"},
                                        {"B_Date", at(2024, 5, 7)},
                                        {"End_Date", at(2024, 5, 8)},
                                        {"Completion", 100},
                                        {"Description", QByteArray("note")}});
        const qint64 series = qv::test::insertCalendarRow(c, {{"Title", "daily"},
                                                              {"B_Date", at(2024, 5, 6, 9)},
                                                              {"End_Date", at(2024, 5, 6, 10)},
                                                              {"Repeat", "11"},
                                                              {"Per_Type", "0"},
                                                              {"Count_Val", 1},
                                                              {"HasException", "Y"}});
        qv::test::insertCalendarRow(c, {{"OwnerID", series},
                                        {"Type", "4"},
                                        {"RecurrenceIndex", 1},
                                        {"Title", "moved"},
                                        {"B_Date", at(2024, 5, 7, 15)},
                                        {"End_Date", at(2024, 5, 7, 16)}});
        qv::test::insertCalendarRow(c, {{"OwnerID", series},
                                        {"Type", "3"},
                                        {"RecurrenceIndex", 3},
                                        {"Title", "daily"},
                                        {"B_Date", at(2024, 5, 9, 9)},
                                        {"End_Date", at(2024, 5, 9, 10)}});
    }

    StartStartupLoad(path);
    ASSERT_TRUE(db->OpenDatabase());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(db->FDatabaseFile, path);
    FinishEntriesLoad(); // the rest may still be read behind the first weeks
    EXPECT_TRUE(db->ADOTableCalendar.isActive());
    EXPECT_TRUE(db->ADOConnection1.connectionString().contains("Mode=Share Deny Read|Share Deny Write;"));
    EXPECT_FALSE(EntriesStorage().isUpdating());
    const QStringList early = storedEvents();
    EXPECT_EQ(early.size(), 5);

    db->ReloadEntries();
    EXPECT_EQ(storedEvents(), early);
    EndStartupLoad();
    // The connection taken over keeps working.
    EXPECT_EQ(rowCount(), 5);
}

// Whatever keeps the start-up read from finishing, the module's own open says it as it always has.
TEST_F(ClosedStoreTest, AStartupReadThatCannotFinishLeavesTheOpenAndItsMessagesAsTheyWere) {
    const QString path = folder("calendar.qvd");
    const QString damaged = QStringLiteral("It is damaged, or it is not a Quorvel calendar file.");
    const struct Case {
        const char* name;
        std::function<void()> spoil;
        QString message; // contained in the one message shown
    } cases[] = {
        {"missing", [&] { QFile::remove(path); }, "Database not found."},
        {"empty", [&] { QFile(path).open(QIODevice::WriteOnly | QIODevice::Truncate); }, "It is empty."},
        {"not a database",
         [&] {
             QFile f(path);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write(QByteArray(4096, 'x'));
         },
         damaged},
        {"no Calendar table",
         [&] {
             qv::db::Connection c;
             c.open(path, qv::db::OpenMode::Exclusive);
             c.exec("DROP TABLE Calendar");
         },
         damaged},
    };
    const QByteArray pristine = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The splash gives way before each message: the module says so first.
    bool announced = false;
    QStringList unannounced;
    QObject::connect(db.get(), &TDatabasesDM::aboutToAskUser, [&] { announced = true; });
    dialogs->setDefault([&](const qv::DialogRequest& request) {
        if (!announced)
            unannounced << request.text;
        return qv::DialogAnswer::code(IDOK);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(pristine);
        }
        c.spoil();
        const QByteArray before = QFile::exists(path) ? fileHash(path) : QByteArray();
        const qsizetype seen = messages().size();
        announced = false;
        StartStartupLoad(path);
        EXPECT_FALSE(db->OpenDatabase());
        const QStringList shown = messages().mid(seen);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().contains(c.message)) << qPrintable(shown.first());
        EXPECT_TRUE(unannounced.isEmpty()) << qPrintable(unannounced.join(QLatin1Char('\n')));
        EXPECT_FALSE(db->ADOConnection1.isConnected());
        EXPECT_EQ(EntriesStorage().eventCount(), 0);
        EXPECT_FALSE(EntriesStorage().isUpdating());
        EXPECT_EQ(QFile::exists(path) ? fileHash(path) : QByteArray(), before);
        EndStartupLoad();
    }
}

TEST_F(ClosedStoreTest, AStartupReadOfAFileInUseGivesTheInUseMessageAndTheNextOpenWorks) {
    const QString path = folder("calendar.qvd");
    QProcess holder;
    holder.start(QStringLiteral(QV_DB_HOLDER), {path});
    ASSERT_TRUE(holder.waitForReadyRead(qv::test::kProgramWaitMs));
    ASSERT_EQ(holder.readLine().trimmed(), "ready");
    StartStartupLoad(path);
    EXPECT_FALSE(db->OpenDatabase());
    EXPECT_EQ(messages(), QStringList{kInUse});
    holder.closeWriteChannel();
    holder.waitForFinished(qv::test::kProgramWaitMs);
    EndStartupLoad();

    ASSERT_TRUE(db->OpenDatabase());
    EXPECT_EQ(db->FDatabaseFile, path);
}

TEST_F(ClosedStoreTest, AStartupReadNobodyTookLetsGoOfTheFileAndTheStorage) {
    const QString path = folder("calendar.qvd");
    {
        qv::db::Connection c;
        c.open(path, qv::db::OpenMode::Exclusive);
        qv::test::insertCalendarRow(
            c, {{"Title", "single"}, {"B_Date", at(2024, 5, 6, 9)}, {"End_Date", at(2024, 5, 6, 10)}});
    }
    StartStartupLoad(path);
    EndStartupLoad();
    EXPECT_EQ(EntriesStorage().eventCount(), 0);
    EXPECT_FALSE(EntriesStorage().isUpdating());
    // The lock went with it: this process opens the file again, the usual way.
    ASSERT_TRUE(db->OpenDatabase());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(EntriesStorage().eventCount(), 1);
}

// The first wallpaper's read takes exactly what may show in its window, in the whole read's order.
TEST_F(ClosedStoreTest, AWindowReadTakesWhatOverlapsItInTheWholeReadsOrder) {
    const QString path = folder("calendar.qvd");
    const EntryWindow window{at(2024, 5, 1), at(2024, 6, 1)};
    {
        qv::db::Connection c;
        c.open(path, qv::db::OpenMode::Exclusive);
        const auto single = [&](const char* title, double start, double finish) {
            qv::test::insertCalendarRow(c, {{"Title", title}, {"B_Date", start}, {"End_Date", finish}});
        };
        single("before", at(2024, 4, 10, 9), at(2024, 4, 10, 10));
        single("inside late", at(2024, 5, 20, 9), at(2024, 5, 20, 10));
        single("reaches in", at(2024, 3, 1), at(2024, 5, 3));
        single("long, ends before", at(2024, 1, 1), at(2024, 4, 20));
        single("years ahead", at(2031, 5, 2, 9), at(2031, 5, 2, 10));
        single("after", at(2024, 6, 1, 9), at(2024, 6, 1, 10));
        single("ends at the start", at(2024, 4, 30, 22), at(2024, 5, 1));
        const qint64 series = qv::test::insertCalendarRow(c, {{"Title", "weekly since long"},
                                                              {"B_Date", at(2020, 1, 6, 9)},
                                                              {"End_Date", at(2020, 1, 6, 10)},
                                                              {"Repeat", "11"},
                                                              {"Per_Type", "0"},
                                                              {"Count_Val", 7},
                                                              {"HasException", "Y"}});
        // As the program writes it: with its series' code.
        qv::test::insertCalendarRow(c, {{"OwnerID", series},
                                        {"Type", "4"},
                                        {"Repeat", "11"},
                                        {"RecurrenceIndex", 2},
                                        {"Title", "moved"},
                                        {"B_Date", at(2020, 1, 21, 9)},
                                        {"End_Date", at(2020, 1, 21, 10)}});
        qv::test::insertCalendarRow(c, {{"Title", "series later"},
                                        {"B_Date", at(2024, 7, 1, 9)},
                                        {"End_Date", at(2024, 7, 1, 10)},
                                        {"Repeat", "11"},
                                        {"Per_Type", "0"},
                                        {"Count_Val", 1}});
        single("inside early", at(2024, 5, 2, 9), at(2024, 5, 2, 10));
    }
    qv::db::Connection c;
    c.open(path, qv::db::OpenMode::Exclusive);
    EnsureWindowIndex(c);
    EnsureWindowIndex(c); // a second open finds it there
    qv::SchedulerStorage first(EntriesStorage().customFields());
    ReadEntries(c, first, &window);
    QStringList captions;
    for (int i = 0; i < first.eventCount(); ++i)
        captions << first.event(i)->caption();
    // The single entry that ends at the window's first midnight is on none of its days; the series
    // comes without its changed occurrence, which is years away from the window.
    EXPECT_EQ(captions, (QStringList{"inside late", "reaches in", "weekly since long", "inside early"}));

    // What the window shows is what the whole calendar shows there.
    qv::SchedulerStorage whole(EntriesStorage().customFields());
    ReadEntries(c, whole);
    const auto shown = [&](const qv::SchedulerStorage& s) {
        QStringList out;
        s.visitEvents(window.from, window.to, {}, [&](const qv::SchedulerEvent& e) {
            out << e.caption() + QLatin1Char('@') + QString::number(e.start(), 'g', 17);
        });
        return out;
    };
    EXPECT_FALSE(shown(whole).isEmpty());
    EXPECT_EQ(shown(first), shown(whole));
}

// A series' changed and deleted occurrences are read for a window only where they hide or show
// something in it, and the window still shows exactly what the whole calendar shows there, day by
// day as the wallpaper draws it. The file is an old one without the occurrence and series indexes.
TEST_F(ClosedStoreTest, AWindowReadTakesOnlyTheOccurrencesItNeedsAndShowsWhatTheWholeReadShows) {
    const QString path = folder("calendar.qvd");
    {
        qv::db::Connection c;
        c.open(path, qv::db::OpenMode::Exclusive);
        c.exec(QStringLiteral("DROP INDEX IF EXISTS CalendarOccurrence"));
        c.exec(QStringLiteral("DROP INDEX IF EXISTS CalendarSeriesIds"));
        const auto series = [&](const char* title, double start, double finish, const QVariantMap& pattern) {
            return qv::test::insertSeriesRow(c, title, start, finish, pattern);
        };
        const auto occurrence = [&](qint64 owner, const char* type, int index, const char* title, double start,
                                    double finish) {
            qv::test::insertOccurrenceRow(c, owner, type, index, title, start, finish);
        };
        // Daily from 20 April 2024, 9:00-10:00: index n falls on 20 April + n days.
        const qint64 daily = series("daily", at(2024, 4, 20, 9), at(2024, 4, 20, 10),
                                    {{"Repeat", "11"}, {"Per_Type", "0"}, {"Count_Val", 1}});
        occurrence(daily, "3", 1, "deleted on the 21st", at(2024, 4, 21, 9), at(2024, 4, 21, 10));
        occurrence(daily, "4", 2, "moved into May", at(2024, 5, 12, 7), at(2024, 5, 12, 8));
        occurrence(daily, "3", 13, "deleted in May", at(2024, 5, 3, 9), at(2024, 5, 3, 10));
        occurrence(daily, "4", 15, "moved within May", at(2024, 5, 6, 14), at(2024, 5, 6, 15));
        occurrence(daily, "4", 20, "moved out of May", at(2024, 7, 1, 9), at(2024, 7, 1, 10));
        occurrence(daily, "4", 80, "changed in July", at(2024, 7, 9, 11), at(2024, 7, 9, 12));
        occurrence(daily, "4", 300, "changed next year", at(2025, 2, 14, 9), at(2025, 2, 14, 10));
        // Mondays from 1 January 2024, each lasting three days: 29 April reaches into May.
        const qint64 weekly = series("weekly", at(2024, 1, 1, 9), at(2024, 1, 4, 9),
                                     {{"Repeat", "2"}, {"Per_Type", "0"}, {"Count_Val", 1}, {"Week_Days", "0100000"}});
        occurrence(weekly, "4", 17, "renamed, reaching in", at(2024, 4, 29, 9), at(2024, 5, 2, 9));
        occurrence(weekly, "3", 21, "deleted, reaching out", at(2024, 5, 27, 9), at(2024, 5, 30, 9));
        occurrence(weekly, "3", 5, "deleted in February", at(2024, 2, 5, 9), at(2024, 2, 8, 9));
        // The 15th of every month, five times from January: May's is its last.
        const qint64 monthly =
            series("monthly", at(2024, 1, 15, 18), at(2024, 1, 15, 19),
                   {{"Repeat", "31"}, {"Per_Type", "1"}, {"Repeat_Count", 5}, {"Count_Val", 1}, {"Day_M", 15}});
        occurrence(monthly, "4", 4, "last one earlier", at(2024, 5, 15, 8), at(2024, 5, 15, 9));
        occurrence(monthly, "4", 0, "first one", at(2024, 1, 16, 18), at(2024, 1, 16, 19));
        qv::test::insertCalendarRow(
            c, {{"Title", "single in May"}, {"B_Date", at(2024, 5, 6, 14)}, {"End_Date", at(2024, 5, 6, 15)}});
    }
    qv::db::Connection c;
    c.open(path, qv::db::OpenMode::Exclusive);
    EnsureWindowIndex(c);
    qv::SchedulerStorage whole(EntriesStorage().customFields());
    ReadEntries(c, whole);
    ASSERT_EQ(whole.eventCount(), 16);

    const auto read = [](const qv::SchedulerStorage& s) {
        QStringList out;
        for (int i = 0; i < s.eventCount(); ++i)
            out << s.event(i)->caption();
        return out;
    };
    // Each copy with its times and occurrence index, then each day's first three as drawn.
    const auto shown = [](const qv::SchedulerStorage& s, const EntryWindow& w) {
        QStringList out;
        const auto describe = [](const qv::SchedulerEvent& e) {
            return QStringLiteral("%1@%2-%3#%4")
                .arg(e.caption())
                .arg(e.start(), 0, 'f', 9)
                .arg(e.finish(), 0, 'f', 9)
                .arg(e.recurrenceIndex());
        };
        s.visitEvents(w.from, w.to, {}, [&](const qv::SchedulerEvent& e) { out << describe(e); });
        const qint64 firstDay = qint64(w.from);
        s.visitFirstPerDay(firstDay, int(w.to - w.from), 3, {}, [&](int day, const qv::SchedulerEvent& e) {
            out << QString::number(firstDay + day) + QLatin1Char(' ') + describe(e);
        });
        return out;
    };
    const struct {
        EntryWindow window;
        QStringList read;
    } cases[] = {
        {{at(2024, 5, 1), at(2024, 6, 1)},
         {"daily", "moved into May", "deleted in May", "moved within May", "moved out of May", "weekly",
          "renamed, reaching in", "deleted, reaching out", "monthly", "last one earlier", "single in May"}},
        {{at(2024, 7, 1), at(2024, 7, 15)}, {"daily", "moved out of May", "changed in July", "weekly", "monthly"}},
        {{at(2024, 4, 22), at(2024, 4, 23)}, {"daily", "moved into May", "weekly", "monthly"}},
    };
    for (const auto& [window, expected] : cases) {
        SCOPED_TRACE(qPrintable(qv::dateFromSerial(window.from).toString(Qt::ISODate)));
        qv::SchedulerStorage first(EntriesStorage().customFields());
        ReadEntries(c, first, &window);
        EXPECT_EQ(read(first), expected);
        EXPECT_FALSE(shown(whole, window).isEmpty());
        EXPECT_EQ(shown(first, window), shown(whole, window));
    }
}

// While the start still reads the rest, the first wallpaper's entries are there; an edit through
// the store waits for the rest, reaches the row and the event once, and the whole calendar is there.
TEST_F(ClosedStoreTest, AnEditWhileTheRestIsReadIsKeptAndTheWholeCalendarFollows) {
    const QString path = folder("calendar.qvd");
    const int count = 3000;
    const qint64 lastId = writeMostlyPastCalendar(path, count);
    // The rest is held until the edit below asks for the storage.
    std::promise<void> rest;
    std::shared_future<void> restGiven = rest.get_future().share();
    StartStartupLoad(path, [restGiven] { restGiven.wait(); });
    std::thread giver;
    const auto giveRest = qScopeGuard([&] {
        if (!giver.joinable())
            rest.set_value();
        else
            giver.join();
    });
    ASSERT_TRUE(db->OpenDatabase());
    ASSERT_TRUE(EntriesLoadPending());
    double from = 0, to = 0;
    const qv::SchedulerStorage* first = FirstMonthEntries(&from, &to);
    ASSERT_NE(first, nullptr);
    // Only this month's entry is needed for the first wallpaper, and it is there before the rest.
    ASSERT_EQ(first->eventCount(), 1);
    EXPECT_EQ(first->event(0)->caption(), QStringLiteral("entry %1").arg(count - 1));
    bool loadedSeen = false;
    WhenEntriesLoaded([&] { loadedSeen = true; });
    EXPECT_FALSE(loadedSeen);

    // The first use of the storage waits for the rest, which comes while it waits.
    giver = std::thread([&] { rest.set_value(); });
    qv::SchedulerEvent* e = FindEventByID(QString::number(lastId));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(loadedSeen);
    EXPECT_FALSE(EntriesLoadPending());
    EXPECT_EQ(EntriesStorage().eventCount(), count);
    e->beginEditing();
    e->setCaption(QStringLiteral("edited"));
    e->endEditing();
    ASSERT_TRUE(SaveEntry(e, false, false, TEventFields{}));
    FinishEntriesLoad(); // nothing left to take
    EXPECT_EQ(EntriesStorage().eventCount(), count);
    EXPECT_EQ(row(lastId).value("Title").toString(), QStringLiteral("edited"));
    EXPECT_EQ(FindEventByID(QString::number(lastId))->caption(), QStringLiteral("edited"));
    EndStartupLoad();
}

// A start holds the rest of the calendar back for its first wallpaper; whatever ends the hold (the
// GUI thread's events, a use of the storage, the end of the run) gets the whole calendar or lets
// it go, and nothing waits for ever.
TEST_F(ClosedStoreTest, AHeldRestIsReadOnceGivenOrNeededAndDroppedAtTheEnd) {
    const QString path = folder("calendar.qvd");
    const int count = 50;
    const qint64 lastId = writeMostlyPastCalendar(path, count);
    enum class Ender { Events, Needed, End };
    for (const Ender ender : {Ender::Events, Ender::Needed, Ender::End}) {
        SCOPED_TRACE(int(ender));
        StartStartupLoad(path);
        ASSERT_TRUE(db->OpenDatabase());
        ASSERT_TRUE(EntriesLoadPending());
        double from = 0, to = 0;
        const qv::SchedulerStorage* first = FirstMonthEntries(&from, &to);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->eventCount(), 1);
        bool loaded = false;
        WhenEntriesLoaded([&] { loaded = true; });
        switch (ender) {
        case Ender::Events:
            EXPECT_TRUE(qv::test::waitFor([&] {
                QCoreApplication::processEvents();
                return loaded;
            }));
            EXPECT_EQ(EntriesStorage().eventCount(), count);
            break;
        case Ender::Needed:
            EXPECT_NE(FindEventByID(QString::number(lastId)), nullptr);
            EXPECT_TRUE(loaded);
            EXPECT_EQ(EntriesStorage().eventCount(), count);
            break;
        case Ender::End:
            EndStartupLoad();
            EXPECT_FALSE(loaded);
            EXPECT_EQ(EntriesStorage().eventCount(), 0);
            break;
        }
        EXPECT_FALSE(EntriesStorage().isUpdating());
        EndStartupLoad();
        // The next start opens the file exclusively.
        db->ADOTableCalendar.close();
        db->ADOConnection1.close();
    }
}
