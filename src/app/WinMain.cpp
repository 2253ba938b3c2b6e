#include "app/WinMain.h"

#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "app/Services.h"
#include "app/SiblingPrograms.h"
#include "app/SplashScreenFrm.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>

#include <exception>
#include <memory>
#include <vector>

namespace {

bool g_terminated = false;
QPointer<QWidget> g_paletteWindow;

// How long a second start keeps trying to reach a first one that is still starting.
constexpr int kActivateTimeoutMs = 10000;

// The long-lived objects, destroyed last-created first.
class LongLivedObjects {
public:
    ~LongLivedObjects() { clear(); }
    void add(QObject* object) {
        if (object)
            m_objects.emplace_back(object);
    }
    void clear() {
        while (!m_objects.empty())
            m_objects.pop_back();
    }

private:
    std::vector<std::unique_ptr<QObject>> m_objects;
};

void reportStartupError(const QString& text) {
    qv::messageBox(text, MB_OK | MB_ICONERROR);
}

int runProgram(qv::Application& app, qv::SingleInstance& instance) {
    const QStringList args = app.arguments();
    if (args.size() > 1 && args.at(1) == QStringLiteral("/uninstall")) {
        RestoreUserWallpaper();
        return 0;
    }

    qv::Registry::setDamageReporter([](const QString& brokenCopy, const QString& reason) {
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Registry message1"),
                                       QStringLiteral("The settings file was damaged and has been set aside as %1 "
                                                      "(%2). Quorvel starts with default settings."))
                           .arg(brokenCopy, reason),
                       MB_OK | MB_ICONWARNING);
    });

    ShowSplashScreen();

    LongLivedObjects objects;
    auto* options = new TOptionsFrm;
    objects.add(options);
    QObject::connect(&app, &qv::Application::sessionEnding, options, &TOptionsFrm::WMQueryEndSession);
    qv::app::desktop().PrefetchBackground(); // overlaps the entries' load

    const ProgramParts& parts = qv::app::programParts();
    if (parts.createDatabasesDM)
        objects.add(parts.createDatabasesDM());
    if (parts.createMainFrm)
        objects.add(parts.createMainFrm());
    if (g_terminated) {
        // The main window could not open the database and has said why: end here, before
        // anything reaches the desktop.
        FreeSplashScreen();
        return 0;
    }
    if (parts.createRichTextActionsDM)
        objects.add(parts.createRichTextActionsDM());
    if (parts.createPopupMenuControlsFrm) {
        QWidget* palette = parts.createPopupMenuControlsFrm();
        objects.add(palette);
        g_paletteWindow = palette;
    }
    instance.listen(&app);

    FreeSplashScreen();

    DesktopServices& desktop = qv::app::desktop();
    {
        options->FUpdating = true;
        desktop.InitDesktopCalendar();
        options->FDesktopCalendarShown = true;
        if (options->cxPageControl1->currentWidget() != options->cxTabSheet1)
            options->cxPageControl1->setCurrentWidget(options->cxTabSheet1);
        if (options->PreviewImage->pixmap().isNull())
            desktop.DrawOptionsPreview(desktop.GetBackgroundPictureFile(true), 0);
        options->CalendarAreaPB->hide();
        options->FUpdating = false;
    }

    MainWindowServices& main = qv::app::mainWindow();
    main.enableHousekeepingTimer();
    if (!main.hasHookThread())
        main.startHookThread();
    if (options->cxCheckBox3->isChecked()) {
        if (QWidget* w = main.mainWidget())
            w->show();
    }
    if (options->FFirstRun && main.isMainWindowVisible()) {
        options->FFirstRun = false;
        options->cxPageControl1->setCurrentWidget(options->cxTabSheet2);
        main.dxBarButtonOptions();
    }
    if (options->FShowTips)
        main.dxBarButtonTipOfTheDay();

    if (!g_terminated)
        app.exec();
    return 0;
}

} // namespace

namespace qv::app {
const char* const kPaletteCaption = "PopupMenuControlsFrm (Quorvel)";
QWidget* paletteWindow() {
    return g_paletteWindow.data();
}
} // namespace qv::app

void ApplicationTerminate() {
    g_terminated = true;
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

bool ApplicationTerminated() {
    return g_terminated;
}

int WinMain(int argc, char** argv) {
    // One instance per user session. The lock decides; a loser hands the activation to the
    // winner (which may still be starting) and ends, whatever its arguments.
    const QString channel = QString::fromLatin1(qv::app::kPaletteCaption);
    qv::SingleInstance instance(channel);
    if (!instance.tryLock()) {
        qv::SingleInstance::sendToRunning(channel, WM_ACTIVATE_INSTANCE, 0, 0, kActivateTimeoutMs);
        return 0;
    }

    qv::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Quorvel"));
    app.setOrganizationName(QStringLiteral("Velmora"));
    try {
        return runProgram(app, instance);
    } catch (const std::exception& e) {
        reportStartupError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportStartupError(QStringLiteral("Unknown error."));
    }
    return 0;
}
