// Backup and restore in the real program, driven from the keyboard as a user does.
#include "app/WinMain.h"
#include "platform/cab/Cabinet.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "CalendarRows.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString run(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The visible top-level windows titled exactly so.
QStringList windows(const QString& title) {
    const QString out = run({"search", "--onlyvisible", "--name", "^" + title + "$"});
    return out.isEmpty() ? QStringList() : out.split('\n');
}

QString waitForWindow(const QString& title, const QStringList& besides = {}) {
    QString found;
    qv::test::waitFor(
        [&] {
            for (const QString& w : windows(title))
                if (!besides.contains(w)) {
                    found = w;
                    return true;
                }
            return false;
        },
        20000);
    return found;
}

void keys(const QString& window, const QStringList& sequence) {
    run({"windowfocus", "--sync", window});
    for (const QString& k : sequence) {
        run({"key", k});
        QTest::qWait(300); // the menu opens between the keys
    }
}

// A command of the File menu by its mnemonic, tried again while the window it opens has not come.
QString openFromMenu(const QString& main, const QString& mnemonic, const QString& title) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        // A click on "File" at the left end of the menu bar, then the item's mnemonic in the menu.
        run({"mousemove", "--window", main, "14", "8"});
        run({"click", "1"});
        QTest::qWait(500);
        run({"key", mnemonic});
        const QString found = [&] {
            QString w;
            qv::test::waitFor([&] { return !(w = windows(title).value(0)).isEmpty(); }, 4000);
            return w;
        }();
        if (!found.isEmpty())
            return found;
        keys(main, {"Escape", "Escape"});
    }
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(QV_TEST_OUTPUT "/backup-e2e.png"));
    return {};
}

int countRows(const QString& path, const QString& title) {
    qv::db::Connection c;
    c.open(path, qv::db::OpenMode::Shared);
    qv::db::Query q(c, QStringLiteral("SELECT count(*) FROM Calendar WHERE Title = ?"));
    q.bindText(1, title);
    return q.next() ? int(q.intValue(0)) : -1;
}

void addEntry(const QString& database, const QString& title) {
    qv::db::Connection c;
    c.open(database, qv::db::OpenMode::Shared);
    const double start = qv::toDateSerial(QDateTime(QDate::currentDate(), QTime(9, 0)));
    qv::test::insertCalendarRow(c, {{"Title", title}, {"B_Date", start}, {"End_Date", start + 1.0 / 24}});
}

TEST(BackupEndToEnd, AUserBacksUpAndRestoresTheCalendarInTheRealProgram) {
    qv::test::TestEnvironment env;
    const QString calendar = env.programFolder() + "/calendar.qvd";
    const QString backups = env.root() + "/backups";
    QDir().mkpath(backups);
    addEntry(calendar, "before the backup");

    // A backup made elsewhere, to be restored later.
    const QString otherDb = env.root() + "/other.qvd";
    ASSERT_TRUE(QFile::copy(qv::test::TestEnvironment::stagedProgramFolder() + "/calendar.qvd", otherDb));
    addEntry(otherDb, "from the other backup");
    const QString otherBackup = backups + "/other2026-01-01.qvd.copy";
    std::string error;
    ASSERT_TRUE(qv::cab::writeSingleFileCabinet(QFile::encodeName(otherBackup).toStdString(), "other.qvd",
                                                QFile::encodeName(otherDb).toStdString(), error))
        << error;
    {
        qv::Registry reg;
        reg.openKey("\\Software\\Velmora\\Quorvel\\MainForm", true);
        reg.writeInteger("ToolbarsVersion", 4);
        reg.openKey("\\Software\\Velmora\\Quorvel\\Options", true);
        reg.writeBool("Open", true);
        reg.writeBool("Splash", false);
        reg.writeBool("ShowTips", false);
        reg.writeString("BackupPath", backups);
    }
    QProcess program;
    QProcessEnvironment pe = env.processEnvironment();
    // The real dialogs and message boxes, as a user meets them.
    pe.remove(QStringLiteral("QUORVEL_DIALOG_LOG"));
    program.setProcessEnvironment(pe);
    program.start(qv::test::TestEnvironment::executable(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The main window: the one with a size (Qt also maps small helper windows by that name).
    QString main;
    qv::test::waitFor(
        [&] {
            for (const QString& w : windows("Quorvel"))
                if (run({"getwindowgeometry", w}).contains(QRegularExpression("Geometry: [0-9]{3,}x[0-9]{3,}")))
                    main = w;
            return !main.isEmpty();
        },
        20000);
    ASSERT_FALSE(main.isEmpty()) << "the main window did not show";

    // File > Backup..., the remembered folder, OK, then the message.
    const QString backup = openFromMenu(main, "b", "Backup");
    ASSERT_FALSE(backup.isEmpty());
    keys(backup, {"Return"});
    const QString done = waitForWindow("Quorvel", {main});
    ASSERT_FALSE(done.isEmpty()) << "no message after the backup";
    keys(done, {"Return"});
    const QString name = "calendar" + QDate::currentDate().toString("yyyy-MM-dd") + ".qvd.copy";
    ASSERT_TRUE(QFile::exists(backups + "/" + name));
    ASSERT_TRUE(qv::cab::extractOnlyMember(QFile::encodeName(backups + "/" + name).toStdString(),
                                           QFile::encodeName(env.root() + "/check.qvd").toStdString(), error));
    EXPECT_EQ(countRows(env.root() + "/check.qvd", "before the backup"), 1);

    // File > Restore..., the other backup typed in, OK, then the message.
    ASSERT_TRUE(qv::test::waitFor([&] { return windows("Quorvel").size() == 1; }, 10000));
    const QString restore = openFromMenu(main, "r", "Restore");
    ASSERT_FALSE(restore.isEmpty());
    run({"windowfocus", "--sync", restore});
    run({"type", "--delay", "5", otherBackup});
    keys(restore, {"Return"});
    const QString restored = waitForWindow("Quorvel", {main});
    ASSERT_FALSE(restored.isEmpty()) << "no message after the restore";
    keys(restored, {"Return"});

    ASSERT_TRUE(qv::SingleInstance::sendToRunning(QString::fromLatin1(qv::app::kPaletteCaption), WM_CLOSE_INSTANCE, 0,
                                                  0, 10000));
    EXPECT_TRUE(program.waitForFinished(20000));
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
    EXPECT_EQ(countRows(calendar, "from the other backup"), 1);
    EXPECT_EQ(countRows(calendar, "before the backup"), 0);
    EXPECT_TRUE(QDir(env.programFolder() + "/TmpFiles").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
