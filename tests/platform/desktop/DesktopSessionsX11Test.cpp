// The desktop calendar on the desktops people use. GNOME's settings, kept by a real dconf on a
// private bus: changes made outside reach the setting-change handler, our writes come in the
// desktop's order, and the program itself shows its calendar there and gives the user's picture
// back. A desktop that hides the root window is reported.
#include "app/CalendarState.h"
#include "app/DisplayState.h"
#include "app/OptionSettings.h"
#include "app/Services.h"
#include "desktop/DesktopCalendar.h"
#include "platform/core/ProgramFolder.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/desktop/WallpaperBackends.h"
#include "platform/winmsg/SingleInstance.h"
#include "platform/winmsg/WinMessage.h"

#include "BackgroundSettings.h"
#include "DesktopBus.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"
#include "SettingsModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

using namespace qv::test;

namespace {

QString makePicture(const QString& path, QRgb colour) {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(colour);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

QString uriKey(const QString& path) {
    return qv::gvariantString(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

QString shownFile() {
    return QUrl(qv::parseGVariantString(gsettingsGet(QStringLiteral("picture-uri")))).toLocalFile();
}

class GnomeDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        shareDconf(env);
        ASSERT_TRUE(resetGnome());
        gnome = qv::makeGnomeWallpaper();
        qv::setWallpaperBackend(gnome.get());
        calendar = std::make_unique<TDesktopCalendar>();
        qv::app::setDesktop(calendar.get());
        qv::test::setApplied(qv::settings::Key::ShowOnPrimaryMonitor, true);
        ShownYear = 2025;
        ShownMonth = 3;
    }
    void TearDown() override {
        calendar->stopHookThread();
        qv::app::setDesktop(nullptr);
        calendar.reset();
        qv::setWallpaperBackend(nullptr);
    }

    TestEnvironment env;
    DialogRecorder dialogs;
    std::unique_ptr<qv::WallpaperBackend> gnome;
    std::unique_ptr<TDesktopCalendar> calendar;
};

TEST_F(GnomeDesktop, APictureSetOutsideReachesTheSettingChangeHandler) {
    const QString first = makePicture(env.root() + QStringLiteral("/first one.png"), qRgb(10, 100, 10));
    ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-uri"), uriKey(first)));
    calendar->InitDesktopCalendar();
    EXPECT_EQ(AppliedSettings().FBackgroundPicturePath, first);
    settle();
    EXPECT_TRUE(shownFile().startsWith(qv::programFolder())) << qPrintable(shownFile());
    const int settled = calendar->redrawCount();

    // The user picks another picture in GNOME's own settings.
    const QString mine = makePicture(env.root() + QStringLiteral("/it's \"mine\"\nnow.png"), qRgb(200, 0, 0));
    ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-uri"), uriKey(mine)));
    ASSERT_TRUE(waitFor([&] { return calendar->redrawCount() > settled; }, kProgramWaitMs));
    EXPECT_EQ(AppliedSettings().FBackgroundPicturePath, mine);
    ASSERT_TRUE(waitFor([&] { return shownFile().startsWith(qv::programFolder()); }, kProgramWaitMs));

    // Our own writes come back through the same signal and are left alone: a later outside
    // change is the next thing that redraws.
    const int after = calendar->redrawCount();
    ASSERT_TRUE(gsettingsSet(QStringLiteral("primary-color"), QStringLiteral("'#204060'")));
    ASSERT_TRUE(waitFor([&] { return calendar->redrawCount() > after; }, kProgramWaitMs));
    EXPECT_EQ(calendar->redrawCount(), after + 1);
    EXPECT_EQ(AppliedSettings().FDesktopBackgroundColor, qv::rgbColor(0x20, 0x40, 0x60));
}

TEST_F(GnomeDesktop, TheColourComesAfterThePictureAndItsStyle) {
    QProcess monitor;
    monitor.start(QStringLiteral("gsettings"), {QStringLiteral("monitor"), kBackground});
    ASSERT_TRUE(monitor.waitForStarted(qv::test::kProgramWaitMs));
    // The monitor is ready once it reports a change.
    int tick = 10;
    ASSERT_TRUE(waitFor(
        [&] {
            gsettingsSet(QStringLiteral("secondary-color"), QStringLiteral("'#0000%1'").arg(++tick));
            return monitor.waitForReadyRead(200);
        },
        kProgramWaitMs));
    qv::app::wallpaperState().desktopColor = qv::rgbColor(1, 1, 1);
    qv::test::setApplied(qv::settings::Key::DesktopBackgroundColor, qv::rgbColor(2, 4, 6));
    calendar->UpdateDesktopWallpaper(QString(), true, false);
    // The changes as the monitor reports them, "key: value" a line. A change of several keys may
    // come as a change of every key, the unchanged ones with their old values.
    QStringList lines;
    const QString colour = QStringLiteral("primary-color: '#020406'");
    ASSERT_TRUE(waitFor(
        [&] {
            for (const QByteArray& line : monitor.readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    lines.append(QString::fromUtf8(line));
            return lines.contains(colour);
        },
        kProgramWaitMs));
    const auto firstOf = [&](const QString& key, const QString& part) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(key + QLatin1Char(':')) && lines[i].contains(part))
                return i;
        return int(lines.size());
    };
    const int colourAt = int(lines.indexOf(colour));
    EXPECT_LT(firstOf(QStringLiteral("picture-uri"), QStringLiteral("/DesktopCopies/")), colourAt);
    EXPECT_LT(firstOf(QStringLiteral("picture-uri-dark"), QStringLiteral("/DesktopCopies/")), colourAt);
    EXPECT_LT(firstOf(QStringLiteral("picture-options"), QStringLiteral("'stretched'")), colourAt);
    monitor.kill();
    monitor.waitForFinished(qv::test::kProgramWaitMs);
}

// A desktop program's own background window over the root, and no backend of ours for it: the
// user is told once, at start, that the calendar cannot be seen there.
TEST(BareRoot, ADesktopWindowOverTheRootIsReported) {
    TestEnvironment env;
    DialogRecorder dialogs;
    auto root = qv::makeX11RootWallpaper();
    qv::setWallpaperBackend(root.get());
    TDesktopCalendar calendar;
    qv::app::setDesktop(&calendar);
    EXPECT_FALSE(qv::wallpaperHiddenByDesktop());
    calendar.InitDesktopCalendar();
    EXPECT_EQ(dialogs.count(), 0);

    // A window typed as the desktop, as a file manager's desktop view makes one.
    QWidget desktopWindow;
    desktopWindow.setGeometry(0, 0, 200, 100);
    desktopWindow.show();
    ASSERT_TRUE(tool(QStringLiteral("xprop"),
                     {QStringLiteral("-id"), QString::number(desktopWindow.winId()), QStringLiteral("-f"),
                      QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("32a"), QStringLiteral("-set"),
                      QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("_NET_WM_WINDOW_TYPE_DESKTOP")})
                    .ok);
    ASSERT_TRUE(waitFor([] { return qv::wallpaperHiddenByDesktop(); }, qv::test::kStateWaitMs));
    TDesktopCalendar next;
    qv::app::setDesktop(&next);
    next.InitDesktopCalendar();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.lastMessageText().contains(QStringLiteral("GNOME"))) << qPrintable(dialogs.lastMessageText());
    next.stopHookThread();
    calendar.stopHookThread();
    qv::app::setDesktop(nullptr);
    qv::setWallpaperBackend(nullptr);
}

// KDE Plasma on two monitors, by its protocol: each monitor is given its own part of our
// desktop-wide picture. The parent sets the monitors up; the child, whose display connection
// starts with them, checks.
TEST(PlasmaTwoMonitors, EachMonitorGetsItsPart) {
    if (qEnvironmentVariableIsSet("QUORVEL_PLASMA_CHILD"))
        GTEST_SKIP() << "runs in the parent";
    auto xrandr = [](const QStringList& args) { return tool(QStringLiteral("xrandr"), args).ok; };
    ASSERT_TRUE(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("*PLEFT"),
                        QStringLiteral("960/254x1080/286+0+0"), QStringLiteral("screen")}));
    ASSERT_TRUE(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("PRIGHT"),
                        QStringLiteral("960/254x1080/286+960+0"), QStringLiteral("none")}));
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QUORVEL_PLASMA_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PlasmaTwoMonitorsChild.*")});
    ASSERT_TRUE(child.waitForFinished(kProgramWaitMs));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    xrandr({QStringLiteral("--delmonitor"), QStringLiteral("PLEFT")});
    xrandr({QStringLiteral("--delmonitor"), QStringLiteral("PRIGHT")});
}

TEST(PlasmaTwoMonitorsChild, Check) {
    if (!qEnvironmentVariableIsSet("QUORVEL_PLASMA_CHILD"))
        GTEST_SKIP() << "runs as a child of PlasmaTwoMonitors";
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    TestEnvironment env;
    const QString log = env.root() + QStringLiteral("/plasma.jsonl");
    QProcess shell;
    shell.start(QStringLiteral(RECORDING_PLASMASHELL),
                {log, QStringLiteral("0,1"), env.root() + QStringLiteral("/x.png")});
    ASSERT_TRUE(shell.waitForStarted(qv::test::kProgramWaitMs));
    ASSERT_TRUE(waitForBusName(QStringLiteral("org.kde.plasmashell")));
    // Our desktop-wide picture: red where the primary monitor is, blue on the other.
    const QString own = qv::programPath(QStringLiteral("Quorvel.bmp"));
    QImage wide(1920, 1080, QImage::Format_RGB32);
    wide.fill(qRgb(200, 0, 0));
    for (int y = 0; y < 1080; ++y)
        for (int x = 960; x < 1920; ++x)
            wide.setPixel(x, y, qRgb(0, 0, 200));
    ASSERT_TRUE(wide.save(own, "BMP"));
    auto plasma = qv::makePlasmaWallpaper();
    QString error;
    ASSERT_TRUE(plasma->setWallpaper(own, qv::WallpaperStyle::Tile, &wide, &error)) << qPrintable(error);
    QMap<int, QString> images;
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject c = QJsonDocument::fromJson(line).object();
        if (c[QStringLiteral("method")] == QStringLiteral("setWallpaper")) {
            const QJsonArray args = c[QStringLiteral("args")].toArray();
            images[args[2].toInt()] =
                QUrl(args[1][QStringLiteral("Image")][QStringLiteral("value")].toString()).toLocalFile();
        }
    }
    ASSERT_EQ(images.size(), 2);
    const QImage left(images[0]), right(images[1]);
    ASSERT_EQ(left.size(), QSize(960, 1080));
    ASSERT_EQ(right.size(), QSize(960, 1080));
    EXPECT_EQ(left.pixel(10, 10), qRgb(200, 0, 0));
    EXPECT_EQ(left.pixel(959, 1079), qRgb(200, 0, 0));
    EXPECT_EQ(right.pixel(0, 0), qRgb(0, 0, 200));
    EXPECT_EQ(right.pixel(959, 1079), qRgb(0, 0, 200));
    const qv::CurrentWallpaper now = plasma->current();
    EXPECT_EQ(now.path, own);
    EXPECT_EQ(now.style, qv::WallpaperStyle::Tile);
    shell.kill();
    shell.waitForFinished(qv::test::kProgramWaitMs);
}

// The program under a GNOME session: its calendar is the configured picture, and Exit puts the
// user's picture back as it was; after a crash, "/uninstall" does.
TEST(GnomeProgram, CalendarAtStartUsersPictureAtExitAndUninstall) {
    TestEnvironment env;
    shareDconf(env);
    ASSERT_TRUE(resetGnome());
    const QString previous = makePicture(env.root() + QStringLiteral("/holiday 'sea'.png"), qRgb(0, 90, 200));
    ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-uri"), uriKey(previous)));
    ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-options"), QStringLiteral("'zoom'")));
    ASSERT_TRUE(gsettingsSet(QStringLiteral("primary-color"), QStringLiteral("'#112233'")));
    const QStringList before = gnomeWallpaperKeys();

    QProcessEnvironment e = env.processEnvironment();
    e.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    e.remove(QStringLiteral("QUORVEL_WALLPAPER_BACKEND"));
    const QString bmp = env.programFolder() + QStringLiteral("/Quorvel.bmp");
    auto startAndWaitForCalendar = [&](QProcess& program) {
        program.setProcessEnvironment(e);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(TestEnvironment::executable(), {});
        EXPECT_TRUE(program.waitForStarted(kProgramWaitMs));
        return waitFor(
            [&] {
                const QString shown = shownFile();
                if (!shown.startsWith(env.programFolder() + QLatin1Char('/')))
                    return false;
                const QImage a(shown), b(bmp);
                return !a.isNull() && a == b;
            },
            kProgramWaitMs);
    };
    QProcess program;
    ASSERT_TRUE(startAndWaitForCalendar(program))
        << "the picture is " << qPrintable(gsettingsGet(QStringLiteral("picture-uri")));
    EXPECT_EQ(gsettingsGet(QStringLiteral("picture-uri-dark")), gsettingsGet(QStringLiteral("picture-uri")));
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(QStringLiteral("PopupMenuControlsFrm (Quorvel)"), WM_CLOSE_INSTANCE,
                                                  0, 0, 5000));
    ASSERT_TRUE(program.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(gnomeWallpaperKeys(), before);

    // A run that ends without its Exit leaves the calendar up; "/uninstall" takes it down.
    QProcess crashed;
    ASSERT_TRUE(startAndWaitForCalendar(crashed));
    ::kill(pid_t(crashed.processId()), SIGKILL);
    crashed.waitForFinished(kProgramWaitMs);
    QProcess uninstall;
    uninstall.setProcessEnvironment(e);
    uninstall.start(TestEnvironment::executable(), {QStringLiteral("/uninstall")});
    ASSERT_TRUE(uninstall.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(uninstall.exitCode(), 0);
    EXPECT_EQ(gnomeWallpaperKeys(), before);
}

// A machine busy with more spinning threads than it has cores, for as long as it lives.
class BusyMachine {
public:
    BusyMachine() {
        const unsigned n = std::max(2u, std::thread::hardware_concurrency() * 2);
        for (unsigned i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyMachine() {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Exit on a busy machine puts every key back before the program ends, whatever the background
// mode, and the next start finds the user's settings unchanged.
TEST(GnomeProgram, ExitOnABusyMachinePutsEveryKeyBackInEveryMode) {
    TestEnvironment env;
    shareDconf(env);
    storeReturningUser(false);
    const QString mine = makePicture(env.root() + QStringLiteral("/mine.png"), qRgb(0, 90, 200));
    const QString folder = env.root() + QStringLiteral("/pictures");
    ASSERT_TRUE(QDir().mkpath(folder));
    makePicture(folder + QStringLiteral("/b.png"), qRgb(200, 90, 0));
    const struct {
        const char* name;
        BackgroundSettings background;
        QString uri, options, colour; // what GNOME shows before the first start, as gsettings takes it
    } cases[] = {
        {"none",
         {0, {}, {}, {}, 0, int(qv::rgbColor(0x11, 0x22, 0x33))},
         {},
         QStringLiteral("'none'"),
         QStringLiteral("'#112233'")},
        {"picture",
         {1, mine, {}, {}, 3, int(qv::rgbColor(0x44, 0x55, 0x66))},
         uriKey(mine),
         QStringLiteral("'zoom'"),
         QStringLiteral("'#445566'")},
        {"pictures folder",
         {2, {}, folder, QStringLiteral("b.png"), 4, int(qv::rgbColor(0x77, 0x88, 0x99))},
         uriKey(folder + QStringLiteral("/b.png")),
         QStringLiteral("'wallpaper'"),
         QStringLiteral("'#778899'")},
    };
    QProcessEnvironment e = env.processEnvironment();
    e.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    e.remove(QStringLiteral("QUORVEL_WALLPAPER_BACKEND"));
    const QString bmp = env.programFolder() + QStringLiteral("/Quorvel.bmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(resetGnome());
        if (!c.uri.isEmpty()) {
            ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-uri"), c.uri));
        }
        ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-options"), c.options));
        ASSERT_TRUE(gsettingsSet(QStringLiteral("primary-color"), c.colour));
        storeBackground(c.background);
        const QStringList before = gnomeWallpaperKeys();
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            QProcess program;
            program.setProcessEnvironment(e);
            program.setProcessChannelMode(QProcess::ForwardedChannels);
            program.start(TestEnvironment::executable(), {});
            ASSERT_TRUE(program.waitForStarted(kProgramWaitMs));
            ASSERT_TRUE(waitFor(
                [&] {
                    const QString shown = shownFile();
                    const QImage a(shown), b(bmp);
                    return shown.startsWith(env.programFolder() + QLatin1Char('/')) && !a.isNull() && a == b;
                },
                kProgramWaitMs))
                << "the picture is " << qPrintable(gsettingsGet(QStringLiteral("picture-uri")));
            {
                const BusyMachine busy;
                ASSERT_TRUE(qv::SingleInstance::sendToRunning(QStringLiteral("PopupMenuControlsFrm (Quorvel)"),
                                                              WM_CLOSE_INSTANCE, 0, 0, kProgramWaitMs));
                ASSERT_TRUE(program.waitForFinished(kProgramWaitMs));
            }
            EXPECT_EQ(program.exitCode(), 0);
            EXPECT_EQ(gnomeWallpaperKeys(), before);
            EXPECT_EQ(storedBackground(), c.background);
            EXPECT_TRUE(QDir(env.programFolder() + QStringLiteral("/DesktopCopies")).isEmpty());
        }
    }
}

// The background the program ends with is not the one GNOME showed before its first start: the
// user turned the picture off in GNOME while the calendar showed, or a start after a crash took
// our own picture for the background. Exit, the end of the session and "/uninstall" leave each
// key as the user had it, but for the picture keys and the options that background needs, and no
// key names a copy of ours or a file that is gone.
TEST(GnomeProgram, EveryEndLeavesTheUsersKeysAndOnlyWhatTheBackgroundNeeds) {
    TestEnvironment env;
    shareDconf(env);
    storeReturningUser(false);
    const QString light = makePicture(env.root() + QStringLiteral("/light.png"), qRgb(0, 90, 200));
    const QString dark = makePicture(env.root() + QStringLiteral("/dark.png"), qRgb(0, 20, 60));
    const QString recovered = env.programFolder() + QStringLiteral("/Calendar.bmp");
    QProcessEnvironment e = env.processEnvironment();
    e.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    e.remove(QStringLiteral("QUORVEL_WALLPAPER_BACKEND"));
    const QString bmp = env.programFolder() + QStringLiteral("/Quorvel.bmp");
    const QString copies = env.programFolder() + QStringLiteral("/DesktopCopies");
    const auto calendarShown = [&] {
        const QString shown = shownFile();
        const QImage a(shown), b(bmp);
        return shown.startsWith(copies + QLatin1Char('/')) && !a.isNull() && a == b &&
               gsettingsGet(QStringLiteral("picture-options")) != QLatin1String("'none'");
    };
    const auto start = [&](QProcess& program, const QStringList& args = {}) {
        program.setProcessEnvironment(e);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(TestEnvironment::executable(), args);
        return program.waitForStarted(kProgramWaitMs);
    };
    enum class End { Exit, SessionEnd, CrashAndUninstall };
    enum class Background { TurnedOffOutside, RecoveredAfterACrash };
    const struct {
        const char* name;
        Background background;
        End end;
    } cases[] = {
        {"no picture, Exit", Background::TurnedOffOutside, End::Exit},
        {"no picture, end of session", Background::TurnedOffOutside, End::SessionEnd},
        {"no picture, uninstall", Background::TurnedOffOutside, End::CrashAndUninstall},
        {"our picture, Exit", Background::RecoveredAfterACrash, End::Exit},
        {"our picture, end of session", Background::RecoveredAfterACrash, End::SessionEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(resetGnome());
        ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-uri"), uriKey(light)));
        ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-uri-dark"), uriKey(dark)));
        ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-options"), QStringLiteral("'zoom'")));
        ASSERT_TRUE(gsettingsSet(QStringLiteral("primary-color"), QStringLiteral("'#112233'")));
        QStringList expected = gnomeWallpaperKeys(); // uri, dark, options, colour
        QProcess program;
        ASSERT_TRUE(start(program));
        ASSERT_TRUE(waitFor(calendarShown, kProgramWaitMs)) << qPrintable(gsettingsGet(QStringLiteral("picture-uri")));
        if (c.background == Background::TurnedOffOutside) {
            // The program takes "no picture" for its background and shows its calendar again.
            ASSERT_TRUE(gsettingsSet(QStringLiteral("picture-options"), QStringLiteral("'none'")));
            ASSERT_TRUE(waitFor([&] { return storedBackground().mode == 0 && calendarShown(); }, kProgramWaitMs));
            expected[2] = QStringLiteral("'none'");
        } else {
            // A crash leaves our picture up; the next start, with no picture of the user's to
            // show, takes it for the background.
            ::kill(pid_t(program.processId()), SIGKILL);
            program.waitForFinished(kProgramWaitMs);
            const QString crashed = shownFile();
            BackgroundSettings none = storedBackground();
            none.mode = 0;
            storeBackground(none);
            ASSERT_TRUE(start(program));
            ASSERT_TRUE(waitFor(
                [&] { return storedBackground().picture == recovered && shownFile() != crashed && calendarShown(); },
                kProgramWaitMs));
            expected[0] = expected[1] = uriKey(recovered);
            expected[2] = QStringLiteral("'stretched'");
        }
        switch (c.end) {
        case End::Exit:
            ASSERT_TRUE(qv::SingleInstance::sendToRunning(QStringLiteral("PopupMenuControlsFrm (Quorvel)"),
                                                          WM_CLOSE_INSTANCE, 0, 0, kProgramWaitMs));
            ASSERT_TRUE(program.waitForFinished(kProgramWaitMs));
            EXPECT_EQ(program.exitCode(), 0);
            break;
        case End::SessionEnd:
            ::kill(pid_t(program.processId()), SIGTERM);
            ASSERT_TRUE(program.waitForFinished(kProgramWaitMs));
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0);
            break;
        case End::CrashAndUninstall: {
            ::kill(pid_t(program.processId()), SIGKILL);
            program.waitForFinished(kProgramWaitMs);
            QProcess uninstall;
            ASSERT_TRUE(start(uninstall, {QStringLiteral("/uninstall")}));
            ASSERT_TRUE(uninstall.waitForFinished(kProgramWaitMs));
            EXPECT_EQ(uninstall.exitCode(), 0);
            break;
        }
        }
        const QStringList after = gnomeWallpaperKeys();
        EXPECT_EQ(after, expected);
        for (const QString& text : after.mid(0, 2)) {
            const QString file = QUrl(qv::parseGVariantString(text)).toLocalFile();
            EXPECT_TRUE(QFile::exists(file)) << qPrintable(file);
            EXPECT_FALSE(file.startsWith(copies)) << qPrintable(file);
        }
        EXPECT_TRUE(QDir(copies).isEmpty());
    }
}

} // namespace
