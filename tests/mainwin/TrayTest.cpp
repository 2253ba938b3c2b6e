// The tray icon on a real X server, with trayer as the tray host.
#include "app/OptionSettings.h"
#include "app/OptionsFrm.h"
#include "app/Settings.h"
#include "app/WinMain.h"
#include "mainwin/MainFrm.h"
#include "platform/registry/Registry.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/ModalDialog.h"
#include "platform/winmsg/SingleInstance.h"
#include "store/DatabasesDM.h"
#include "ProgramX11.h"
#include "Controls.h"
#include "ProgramFixture.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// "Minimize to tray on close" as Options OK leaves it: the program acts on applied options only.
void setTrayOnClose(bool on) {
    qv::settings::instance().setValue(qv::settings::Key::MinimizeToTray, on);
    SaveAllOptions();
}

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(qv::test::kStateWaitMs);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool viewable(WId window) {
    return run(QStringLiteral("xwininfo"), {"-id", QString::number(window)}).contains(QStringLiteral("IsViewable"));
}

// The widget Qt embeds into the tray for our icon.
QWidget* trayWidget() {
    for (QWidget* w : QApplication::allWidgets())
        if (qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0 && w->isVisible())
            return w;
    return nullptr;
}

// Clicks the docked icon. Qt may put a new window in the tray for it at any time (a tray host that
// announces itself again), so each try finds the icon afresh and never touches one that is gone.
bool clickTrayIcon(int button, QPoint at = {4, 4}) {
    return qv::test::waitFor([&] {
        QPointer<QWidget> icon = trayWidget();
        if (!icon || !viewable(icon->winId()))
            return false;
        run(QStringLiteral("xdotool"), {"mousemove", "--window", QString::number(icon->winId()),
                                        QString::number(at.x()), QString::number(at.y())});
        // A press before Qt has seen the pointer come in is lost.
        if (!qv::test::waitFor([&] { return icon.isNull() || icon->underMouse(); }) || icon.isNull())
            return false;
        run(QStringLiteral("xdotool"), {"click", QString::number(button)});
        return true;
    });
}

class TrayHost {
public:
    TrayHost() { start(); }
    ~TrayHost() { stop(); }
    void start() {
        m_process = std::make_unique<QProcess>();
        m_process->start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request",
                                                    "--height", "24", "--SetDockType", "false"});
        m_process->waitForStarted(qv::test::kStateWaitMs);
    }
    void stop() {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(qv::test::kStateWaitMs);
        }
        m_process.reset();
    }

private:
    std::unique_ptr<QProcess> m_process;
};

class TrayTest : public qv::test::ProgramFixture {
protected:
    // This test's tray host has docked the icon, and Qt knows the tray is there: the previous host's
    // end may reach Qt after the next one started.
    static bool iconDocked() {
        QWidget* icon = trayWidget();
        return icon && QSystemTrayIcon::isSystemTrayAvailable() && viewable(icon->winId());
    }
    void SetUp() override {
        ProgramFixture::SetUp();
        host = std::make_unique<TrayHost>();
        ASSERT_TRUE(qv::test::waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
        ASSERT_TRUE(startMain(false).created());
    }
    void TearDown() override {
        main.reset();
        host.reset();
        ProgramFixture::TearDown();
    }
    std::unique_ptr<TrayHost> host;
};

TEST_F(TrayTest, IconShowsTodayAndALeftClickTogglesTheWindow) {
    ASSERT_TRUE(qv::test::waitFor([] { return trayWidget() != nullptr; }));
    QWidget* icon = trayWidget();
    EXPECT_TRUE(main->FTrayIcon->isVisible());
    EXPECT_EQ(main->FTrayIcon->toolTip(), QStringLiteral("Quorvel"));
    const QSize size = icon->size();
    EXPECT_EQ(main->FTrayIcon->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              TMainFrm::TrayIconImage(QDate::currentDate().day()));
    QDir().mkpath(QStringLiteral(QV_TEST_OUTPUT));
    icon->grab().save(QStringLiteral(QV_TEST_OUTPUT "/trayicon.png"));
    EXPECT_FALSE(size.isEmpty());

    EXPECT_FALSE(main->isVisible());
    // Docked: the tray host has mapped the icon's window.
    ASSERT_TRUE(clickTrayIcon(1));
    EXPECT_TRUE(qv::test::waitFor([&] { return main->isVisible(); }));
    ASSERT_TRUE(qv::test::waitFor([] { return trayWidget() != nullptr; }));
    // Far enough from the first click that however soon it comes it is a click of its own, not a double click.
    const QSize again = trayWidget()->size();
    const int far = 4 + QGuiApplication::styleHints()->mouseDoubleClickDistance() + 1;
    ASSERT_LT(far, qMin(again.width(), again.height()));
    ASSERT_TRUE(clickTrayIcon(1, {far, far}));
    EXPECT_TRUE(qv::test::waitFor([&] { return !main->isVisible(); }));
}

TEST_F(TrayTest, IconComesBackWhenTheTrayHostRestarts) {
    ASSERT_TRUE(qv::test::waitFor([] { return trayWidget() != nullptr; }));
    // "Open Quorvel at run" off: the icon comes back all the same.
    qv::settings::instance().setValue(qv::settings::Key::Open, false);
    host->stop();
    ASSERT_TRUE(qv::test::waitFor([&] {
        main->ReminderTimerTimer();
        return !QSystemTrayIcon::isSystemTrayAvailable();
    }));
    host->start();
    ASSERT_TRUE(qv::test::waitFor([&] {
        main->ReminderTimerTimer();
        return QSystemTrayIcon::isSystemTrayAvailable() && trayWidget() != nullptr;
    }));
    EXPECT_TRUE(main->FTrayIcon->isVisible());
}

TEST_F(TrayTest, TrayClicksWhileADialogIsUpOnlyBringTheProgramForward) {
    qv::test::DialogRecorder recorder;
    ASSERT_TRUE(qv::test::waitFor(iconDocked));
    TMainFrm& m = *main;
    ModalDialogActive = true;
    m.WMTrayIcon(514);
    EXPECT_FALSE(m.isVisible());
    m.WMTrayIcon(517);
    EXPECT_FALSE(m.dxBarPopupMenuTray->isVisible());
    ModalDialogActive = false;
    m.WMTrayIcon(514);
    EXPECT_TRUE(m.isVisible());
    m.WMTrayIcon(514);
    EXPECT_FALSE(m.isVisible());
    m.FTrayBusy = true;
    m.WMTrayIcon(514);
    EXPECT_FALSE(m.isVisible());
}

// The last of the fixture's tests: its end leaves the program terminated.
TEST_F(TrayTest, ClosingHidesToTheTrayUnlessAskedToEnd) {
    qv::test::DialogRecorder recorder;
    ASSERT_TRUE(qv::test::waitFor(iconDocked));
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), qv::test::kStateWaitMs));
    main->resize(main->width(), 480);
    setTrayOnClose(false);
    main->dxBarButtonHideClick(); // the command goes to the tray whatever the option says
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(ApplicationTerminated());
    main->resize(main->width(), 600); // whatever happens while hidden
    main->dxBarButtonOpenCalendar();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->height(), 480);

    setTrayOnClose(true);
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(ApplicationTerminated());

    main->dxBarButtonOpenCalendar();
    setTrayOnClose(false);
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_EQ(recorder.count(), 0); // a tray: nothing to say
}

// Without a tray a start that keeps the window hidden says how to reach the program.
TEST(TrayProgramTest, WithoutATrayAHiddenStartSaysHowToOpenTheWindow) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser(false);
    // No tray host (an earlier test's is gone once X says so).
    ASSERT_TRUE(qv::test::waitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }));
    qv::test::ProgramUnderTest program(env);
    // No session bus, so no notification service: the program's own notice.
    program.setVariable(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                        QStringLiteral("unix:path=") + env.root() + "/no-bus");
    ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
    EXPECT_TRUE(qv::test::waitFor([&] {
        return qv::test::readTextFile(env.dialogLog()).contains(QStringLiteral("start Quorvel again"));
    })) << qPrintable(qv::test::readTextFile(env.dialogLog()));
    EXPECT_TRUE(program.end());
}

// The program itself: the tray menu's Exit ends it.
TEST(TrayProgramTest, TheMenusExitEndsTheProgram) {
    qv::test::TestEnvironment env;
    // No tip of the day either: it would be a second mapped window.
    qv::test::storeReturningUser(false);
    TrayHost host;
    ASSERT_TRUE(qv::test::waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    qv::test::ProgramUnderTest program(env);
    ASSERT_TRUE(program.start({}, QProcess::SeparateChannels));
    // The icon is the program's one mapped window while the main window stays hidden.
    QString id;
    ASSERT_TRUE(qv::test::waitFor([&] {
        int code = 0;
        id = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--classname", "quorvel"}, &code)
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                 .value(0);
        return code == 0 && !id.isEmpty();
    }));
    // The menu is the program's second mapped window. A click that reaches the icon before the tray
    // host has embedded it is lost: click again until the menu is up.
    const auto menuUp = [] {
        return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--classname", "quorvel"})
                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   .size() >= 2;
    };
    bool up = false;
    for (int attempt = 0; attempt < 5 && !up; ++attempt) {
        run(QStringLiteral("xdotool"), {"mousemove", "--window", id, "4", "4", "click", "3"});
        up = qv::test::waitFor(menuUp, 15000);
    }
    ASSERT_TRUE(up);
    // The menu takes the keyboard: Up from the top wraps to the last item, Exit.
    run(QStringLiteral("xdotool"), {"key", "Up", "Return"});
    EXPECT_TRUE(program.process().waitForFinished(qv::test::kStateWaitMs));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
}

} // namespace
