// The real program under Xvfb with its windows open and nothing happening: it repaints nothing. Qt's
// own painting log (category qt.widgets.painting) names every widget marked for a repaint, so a span
// ended by the program's later answers on the accessibility bus with no such line in it proves that
// nothing was repainted. The day list comes from a double click on the wallpaper, with an entry of a
// 20,000-character title in it; then the main window, an entry editor, Find, the report window and
// the Options dialog open one after another, each while the others stay open.
#include "app/OptionSettings.h"
#include "app/WinMain.h"
#include "desktop/CalendarDrawing.h"
#include "desktop/DesktopCalendar.h"
#include "platform/db/Database.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "Accessibility.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "LongTitles.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"
#include "WallpaperCells.h"

#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

using qv::test::AccessibleNode;
using qv::test::programWindow;
using qv::test::windowNames;
using qv::test::xdotool;

constexpr char kPaintingCategory[] = "qt.widgets.painting";

// The program's standard error, where Qt writes its painting log.
class PaintingLog {
public:
    explicit PaintingLog(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }
    qint64 size() const { return QFileInfo(m_path).size(); }
    // The painting lines written from offset on.
    QStringList linesSince(qint64 offset) const {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
            return {};
        QStringList out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(kPaintingCategory))
                out << QString::fromUtf8(line);
        return out;
    }

private:
    QString m_path;
};

// Waits for a span in which the program answers the window's name several times and repaints
// nothing. A window that repaints over and over never gives one; one that is settling gives one
// once it is done.
bool idle(const PaintingLog& log, const AccessibleNode& window, QStringList* lastPaints) {
    return qv::test::waitFor([&] {
        const qint64 from = log.size();
        for (int i = 0; i < 5; ++i)
            if (window.name().isEmpty())
                return false;
        *lastPaints = log.linesSince(from);
        return lastPaints->isEmpty();
    });
}

QString excerpt(const QStringList& lines) {
    return lines.mid(0, 5).join(QLatin1Char('\n'));
}

void clickAt(const QPoint& p, int clicks = 1) {
    xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "--repeat", QString::number(clicks),
             "--delay", "60", "1"});
}

// The program's window of that name once it is on the screen (a window made earlier and hidden is
// on the accessibility bus too).
AccessibleNode shownWindow(const QDBusConnection& bus, const QString& name) {
    return qv::test::windowsTitled(name).isEmpty() ? AccessibleNode() : programWindow(bus, name);
}

// Waits for the program's window of that name, typing keys into the window that opens it
// again while it has not come (a key typed before the window listens is lost).
AccessibleNode openByKeys(const QDBusConnection& bus, const QString& from, const char* keys, const QString& name) {
    AccessibleNode window;
    qv::test::waitFor(
        [&] {
            qv::test::activate(from);
            xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
            return qv::test::waitFor([&] { return !(window = shownWindow(bus, name)).isNull(); }, 10000);
        },
        3 * qv::test::kStateWaitMs);
    return window;
}

TEST(IdleProgram, OpenWindowsRepaintNothingWhileNothingChanges) {
    qv::test::TestEnvironment env;
    const QPoint busyCell = qv::test::quietPair({1, 2, 3}, [](const QDate&) { return true; });
    ASSERT_GE(busyCell.x(), 0);
    const QDate busy = qv::test::dayInCell(busyCell.x(), busyCell.y());
    qv::test::storeReturningUser(false);
    const QString longTitle = qv::test::longTitles().at(2).text; // 20,000 Latin characters
    ASSERT_EQ(longTitle.size(), 20000);
    {
        qv::db::Connection db;
        db.open(env.programFolder() + QStringLiteral("/calendar.qvd"), qv::db::OpenMode::Shared);
        qv::test::insertCalendarRow(
            db, {{"Title", longTitle}, {"B_Date", qv::test::at(busy, 9)}, {"End_Date", qv::test::at(busy, 10)}});
        qv::test::insertCalendarRow(
            db, {{"Title", "Review"}, {"B_Date", qv::test::at(busy, 14)}, {"End_Date", qv::test::at(busy, 15)}});
    }

    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    program.enableAccessibility();
    program.setVariable(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting.info=true"));
    program.setVariable(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
    const PaintingLog log(env.root() + QStringLiteral("/stderr.log"));
    program.process().setStandardErrorFile(log.path());
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
    ASSERT_TRUE(qv::test::waitFor([&] { return !qv::test::wallpaperFile(env).isNull(); }));
    qv::test::closeStartNotice();

    LoadAllOptions();
    const HitGeometry g =
        qv::test::dayGrid(qv::test::wallpaperFile(env), CalendarSettingsFromOptions(AppliedSettings()));
    ASSERT_GT(g.cellWidth, 0) << "no calendar found on the wallpaper";
    const QRect cell = qv::test::cellRect(g, busyCell.x(), busyCell.y());

    QStringList paints;
    // The day list, alone: it shows the long title, shortened, and answers at once.
    const QString listName = QLocale().toString(busy, QLocale::LongFormat);
    AccessibleNode list;
    ASSERT_TRUE(qv::test::waitFor(
        [&] {
            clickAt(cell.center(), 2);
            return qv::test::waitFor([&] { return !(list = programWindow(bus, listName)).isNull(); }, 10000);
        },
        3 * qv::test::kStateWaitMs))
        << "no day list; windows: " << qPrintable(windowNames(bus).join('|'));
    const QStringList cells = list.namesBelow(QStringLiteral("cell"));
    EXPECT_TRUE(cells.contains(longTitle)) << "the long title is not in the list";
    EXPECT_TRUE(cells.contains(QStringLiteral("Review")));
    EXPECT_TRUE(idle(log, list, &paints)) << "with the day list open, the program repaints while nothing changes:\n"
                                          << qPrintable(excerpt(paints));

    // The main window beside it, as a second start brings it up.
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(QString::fromLatin1(qv::app::kPaletteCaption), WM_ACTIVATE_INSTANCE,
                                                  0, 0, qv::test::kStateWaitMs));
    const QString mainId = qv::test::waitForMainWindow();
    ASSERT_FALSE(mainId.isEmpty()) << "the main window never showed";
    AccessibleNode mainWindow;
    ASSERT_TRUE(qv::test::waitFor([&] { return !(mainWindow = programWindow(bus, "Quorvel")).isNull(); }));
    EXPECT_TRUE(idle(log, mainWindow, &paints))
        << "with the main window open, the program repaints while nothing changes:\n"
        << qPrintable(excerpt(paints));

    struct Step {
        const char* keys;
        QString name;
    };
    for (const Step& step : {Step{"ctrl+n", QStringLiteral("Untitled - Quorvel")}, Step{"ctrl+f", "Find"}}) {
        const AccessibleNode window = openByKeys(bus, mainId, step.keys, step.name);
        ASSERT_FALSE(window.isNull()) << qPrintable(step.name)
                                      << " never showed; windows: " << qPrintable(windowNames(bus).join('|'));
        EXPECT_TRUE(idle(log, window, &paints))
            << "with " << qPrintable(step.name) << " open, the program repaints while nothing changes:\n"
            << qPrintable(excerpt(paints));
    }

    // Find's Print fills the report window with what it found: the long title among it.
    const auto find = [&] { return programWindow(bus, "Find"); };
    xdotool({"type", "--delay", "30", "Quarterly"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(qv::test::waitFor([&] {
        return find()
            .findNamed(QStringLiteral("push button"), QStringLiteral("Print"))
            .hasState(AccessibleNode::Enabled);
    })) << "Find found nothing to print";
    ASSERT_TRUE(qv::test::clickNode(find, QStringLiteral("push button"), QStringLiteral("Print")));
    AccessibleNode report;
    ASSERT_TRUE(qv::test::waitFor([&] { return !(report = shownWindow(bus, "Print Preview")).isNull(); }))
        << "no report window; windows: " << qPrintable(windowNames(bus).join('|'));
    EXPECT_TRUE(idle(log, report, &paints))
        << "with the report window open, the program repaints while nothing changes:\n"
        << qPrintable(excerpt(paints));

    const AccessibleNode options = openByKeys(bus, mainId, "ctrl+o", QStringLiteral("Options"));
    ASSERT_FALSE(options.isNull()) << "no Options; windows: " << qPrintable(windowNames(bus).join('|'));
    EXPECT_TRUE(idle(log, options, &paints)) << "with the Options open, the program repaints while nothing changes:\n"
                                             << qPrintable(excerpt(paints));
    const QString optionsId = qv::test::waitForWindow(QStringLiteral("Options"));
    ASSERT_FALSE(optionsId.isEmpty());
    ASSERT_TRUE(qv::test::keys(optionsId, {QStringLiteral("Escape")}));
    ASSERT_TRUE(qv::test::waitFor([&] { return qv::test::windowsTitled(QStringLiteral("Options")).isEmpty(); }));

    // The log was on all along: the opening of each window painted.
    EXPECT_GT(log.linesSince(0).size(), 0);
    EXPECT_TRUE(program.end());
}

} // namespace
