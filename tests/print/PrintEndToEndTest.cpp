// Printing from the real program, as a user does: File > Print, the system's printer dialog, a PDF.
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"
#include "Accessibility.h"
#include "CalendarRows.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using qv::test::keys;
using qv::test::waitForWindow;
using qv::test::windowsTitled;
using qv::test::xdotool;

QStringList pdfsUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    p.waitForFinished(qv::test::kProgramWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(PrintEndToEnd, AUserPrintsTheWallCalendarToAPdfFileAndBuildsARecordsReport) {
    qv::test::TestEnvironment env;
    {
        // Today's entry: the records list covers the selected day, today at the start.
        qv::db::Connection c;
        c.open(env.programFolder() + "/calendar.qvd", qv::db::OpenMode::Shared);
        const double nine = qv::toDateSerial(QDateTime(QDate::currentDate(), QTime(9, 0)));
        qv::test::insertCalendarRow(c, {{"Title", "Quarterly review"}, {"B_Date", nine}, {"End_Date", nine + 0.05}});
    }
    qv::test::storeReturningUser();
    const QString home = env.root() + "/home";
    QDir().mkpath(home);
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    program.setVariable("HOME", home);
    program.enableAccessibility();
    program.setWorkingDirectory(home);
    ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
    const QString main = qv::test::waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << "the main window did not show";

    // File > Print...: the Print dialog opens on the wall calendar; OK brings the printer dialog.
    const auto openPrint = [&] { return qv::test::openFromFileMenu(main, "p", "Calendar - Print"); };
    const QString print = openPrint();
    ASSERT_FALSE(print.isEmpty()) << "no Print dialog";
    keys(print, {"Return"});
    const QString printer = waitForWindow("Print");
    if (printer.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(QV_TEST_OUTPUT "/print-e2e.png"));
    ASSERT_FALSE(printer.isEmpty()) << "no printer dialog";
    // Without a printer the system dialog prints to a PDF file in the home folder.
    keys(printer, {"Return"});
    QStringList pdfs;
    EXPECT_TRUE(qv::test::waitFor([&] { return !(pdfs = pdfsUnder(home)).isEmpty(); }));
    EXPECT_TRUE(qv::test::waitFor([&] { return windowsTitled("Calendar - Print").isEmpty(); }));
    ASSERT_EQ(pdfs.size(), 1);
    // Out of the way of the next print's file of the same name.
    const QString wallPdf = env.root() + "/wall.pdf";
    ASSERT_TRUE(QFile::rename(pdfs.first(), wallPdf));

    // Print again, "Records list" (the arrow key from the first choice), OK: the report window.
    const QString again = openPrint();
    ASSERT_FALSE(again.isEmpty()) << "no Print dialog the second time";
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    const auto dialog = [&] { return qv::test::programWindow(bus, "Calendar - Print"); };
    ASSERT_TRUE(qv::test::clickNode(dialog, "radio button", "Records list"));
    ASSERT_TRUE(qv::test::clickNode(dialog, "push button", "OK"));
    EXPECT_FALSE(waitForWindow("Print Preview").isEmpty()) << "no report window";
    EXPECT_TRUE(windowsTitled("Calendar - Print").isEmpty());

    // The report printed to a PDF file through the system's dialog.
    const auto report = [&] { return qv::test::programWindow(bus, "Print Preview"); };
    ASSERT_TRUE(qv::test::clickNode(report, "text", "Document"));
    xdotool({"key", "--clearmodifiers", "ctrl+p"});
    const QString reportPrinter = waitForWindow("Print");
    ASSERT_FALSE(reportPrinter.isEmpty()) << "no printer dialog for the report";
    keys(reportPrinter, {"Return"});
    QStringList reportPdfs;
    EXPECT_TRUE(qv::test::waitFor([&] {
        reportPdfs = pdfsUnder(home);
        return reportPdfs.size() == 1 && pdfText(reportPdfs.first()).contains("Quarterly review");
    })) << qPrintable(reportPdfs.isEmpty() ? QString("no PDF") : pdfText(reportPdfs.first()));

    ASSERT_TRUE(program.end());
    QProcess info;
    info.start("pdfinfo", {wallPdf});
    info.waitForFinished();
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+1\\b"))) << qPrintable(text);
    // Landscape: wider than high.
    const auto size = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(text);
    ASSERT_TRUE(size.hasMatch());
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());
    // The page is the calendar, not an empty sheet: rendered, much of it is not white.
    QProcess render;
    render.start("pdftoppm", {"-r", "20", "-png", "-singlefile", wallPdf, env.root() + "/wall"});
    render.waitForFinished(qv::test::kProgramWaitMs);
    const QImage page(env.root() + "/wall.png");
    ASSERT_FALSE(page.isNull());
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            coloured += page.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(coloured, page.width() * page.height() / 4);
}
