// Export in the real program, driven from the keyboard as a user does: CSV, XML and a database copy.
#include "app/WinMain.h"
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

QStringList windows(const QString& title) {
    const QString out = run({"search", "--onlyvisible", "--name", "^" + title + "$"});
    return out.isEmpty() ? QStringList() : out.split('\n');
}

void keys(const QString& window, const QStringList& sequence) {
    run({"windowfocus", "--sync", window});
    for (const QString& k : sequence) {
        run({"key", k});
        QTest::qWait(200); // the next key goes to what the last one opened
    }
}

// File > Export..., tried again while the dialog has not come.
QString openExport(const QString& main) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        run({"mousemove", "--window", main, "14", "8"});
        run({"click", "1"});
        QTest::qWait(500);
        run({"key", "e"});
        QString found;
        if (qv::test::waitFor([&] { return !(found = windows("Export - Calendar").value(0)).isEmpty(); }, 4000))
            return found;
        keys(main, {"Escape", "Escape"});
    }
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(QV_TEST_OUTPUT "/export-e2e.png"));
    return {};
}

// Exports with the format that downs steps below CSV in the list, then confirms the message.
void exportAs(const QString& main, int downs) {
    const QString dialog = openExport(main);
    ASSERT_FALSE(dialog.isEmpty()) << "the export dialog did not open";
    QStringList sequence;
    for (int i = 0; i < downs; ++i)
        sequence << "Down";
    sequence << "Return";
    keys(dialog, sequence);
    QString done;
    ASSERT_TRUE(qv::test::waitFor(
        [&] {
            for (const QString& w : windows("Quorvel"))
                if (w != main)
                    done = w;
            return !done.isEmpty();
        },
        20000))
        << "no message after the export";
    keys(done, {"Return"});
    ASSERT_TRUE(qv::test::waitFor([&] { return windows("Quorvel").size() == 1; }, 10000));
}

TEST(ExportEndToEnd, AUserExportsTodaysEntriesToCsvXmlAndADatabaseCopy) {
    qv::test::TestEnvironment env;
    {
        qv::db::Connection c;
        c.open(env.programFolder() + "/calendar.qvd", qv::db::OpenMode::Shared);
        const double nine = qv::toDateSerial(QDateTime(QDate::currentDate(), QTime(9, 0)));
        qv::test::insertCalendarRow(c,
                                    {{"Title", "Café \"round\" table"}, {"B_Date", nine}, {"End_Date", nine + 0.05}});
        qv::test::insertCalendarRow(c, {{"Title", "next year"}, {"B_Date", nine + 400}, {"End_Date", nine + 400.05}});
    }
    {
        qv::Registry reg;
        reg.openKey("\\Software\\Velmora\\Quorvel\\MainForm", true);
        reg.writeInteger("ToolbarsVersion", 4);
        reg.openKey("\\Software\\Velmora\\Quorvel\\Options", true);
        reg.writeBool("Open", true);
        reg.writeBool("Splash", false);
        reg.writeBool("ShowTips", false);
    }
    QProcess program;
    QProcessEnvironment pe = env.processEnvironment();
    pe.remove(QStringLiteral("QUORVEL_DIALOG_LOG"));
    program.setProcessEnvironment(pe);
    program.start(qv::test::TestEnvironment::executable(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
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

    // The dialog opens on today's range and the program's Export folder; Enter exports.
    exportAs(main, 0);
    exportAs(main, 1);
    exportAs(main, 2);

    ASSERT_TRUE(qv::SingleInstance::sendToRunning(QString::fromLatin1(qv::app::kPaletteCaption), WM_CLOSE_INSTANCE, 0,
                                                  0, 10000));
    EXPECT_TRUE(program.waitForFinished(20000));
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
    const QString folder = env.programFolder() + "/Export/";
    const QString csv = QString::fromUtf8(qv::test::readTextFile(folder + "Calendar.csv").toUtf8());
    EXPECT_TRUE(csv.startsWith("\"Title\",\"BeginDate\""));
    EXPECT_TRUE(csv.contains("\"Café \"\"round\"\" table\"")) << csv.toStdString();
    EXPECT_FALSE(csv.contains("next year"));
    const QString xml = qv::test::readTextFile(folder + "Calendar.xml");
    EXPECT_TRUE(xml.contains("Title=\"Café &quot;round&quot; table\"")) << xml.toStdString();
    qv::db::Connection copy;
    copy.open(folder + "Calendar.qvd", qv::db::OpenMode::Shared);
    qv::db::Query q(copy, "SELECT count(*) FROM Calendar");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.intValue(0), 2);
}

} // namespace
