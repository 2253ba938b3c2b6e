#include "app/WinMain.h"

#include "app/DisplayState.h"
#include "app/IdleTrim.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/Settings.h"
#include "app/OptionsControls.h"
#include "app/OptionsFrm.h"
#include "app/OptionsView.h"
#include "app/Services.h"
#include "app/SiblingPrograms.h"
#include "app/SplashScreenFrm.h"
#include "platform/core/ProgramFolder.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/ModalDialog.h"
#include "platform/winmsg/SingleInstance.h"
#include "platform/winmsg/SessionEndNotifier.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcApp, "qv.app")

bool g_terminated = false;
// A signal asked for the end of the session; its work waits until every loop has unwound.
bool g_sessionEndPending = false;
int g_exitStatus = 0;
// WinMain runs: the program itself, not a test that drives its parts.
bool g_programRuns = false;
// Everything saved from the moment the program begins to end is written to the settings file once.
std::optional<qv::RegistryBatch> g_exitBatch;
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

// Whatever is modal when the program begins to end is cancelled, innermost first, so that no
// dialog's own event loop keeps the process alive.
void cancelModalWindows() {
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
}

// From here on what is saved waits for the end's one write of the settings file.
void holdSettingsForTheEnd() {
    if (g_programRuns && !g_exitBatch)
        g_exitBatch.emplace();
}

// The end's write. Whoever could be told has been (Exit writes before it ends); the log and the
// exit status keep a failure here.
void writeSettingsOfTheEnd() {
    if (!g_exitBatch)
        return;
    try {
        g_exitBatch->commit();
    } catch (const qv::RegistryError& e) {
        qCWarning(lcApp).noquote() << e.what();
        if (g_exitStatus == 0)
            g_exitStatus = 1;
    }
    g_exitBatch.reset();
}

// Qt's own report of a missing display is a screenful ending in abort(); one line and status 1 say it.
QtMessageHandler g_previousHandler = nullptr;
QStringList g_heldMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        const QByteArray display = qgetenv("DISPLAY");
        std::fprintf(stderr, "Quorvel: cannot open the display%s%s; start Quorvel inside a graphical session.\n",
                     display.isEmpty() ? "" : " ", display.constData());
        std::fflush(stderr);
        ::_exit(1);
    }
    g_heldMessages.append(message);
}

// Files the program keeps that an earlier start (or a copy) may have left readable by others.
void tightenPrivateFiles() {
    for (const char* name : {"calendar.qvd", "Quorvel.bmp", "Calendar.bmp", "TmpFiles"})
        qv::keepPrivate(qv::programPath(QString::fromLatin1(name)));
}

// A signal lands in whatever loop runs: a dialog's, a long step's progress, a wait on the desktop.
// Saving and handing the desktop back there would pull the ground from under the code that goes on
// once that loop returns (an editor asking whether to save, an import, the backup's closed calendar).
// So only the request goes through now: nothing asks any more and every loop ends.
void requestSessionEnd() {
    if (g_programRuns)
        qv::beginShutdown();
    g_sessionEndPending = true;
    ApplicationTerminate();
}

// ...and the end's work runs once they have unwound.
void finishSessionEnd() {
    if (std::exchange(g_sessionEndPending, false))
        WMQueryEndSession();
}

void runProgram(qv::Application& app, qv::SingleInstance& instance) {
    const QStringList args = app.arguments();
    if (args.size() > 1 && args.at(1) == QStringLiteral("/uninstall")) {
        RestoreUserWallpaper();
        return;
    }

    qv::Registry::setDamageReporter([](const QString& brokenCopy, const QString& reason) {
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Registry message1"),
                                       QStringLiteral("The settings file was damaged and has been set aside as %1 "
                                                      "(%2). Quorvel starts with default settings."))
                           .arg(brokenCopy, reason),
                       MB_OK | MB_ICONWARNING);
    });

    // The picture decodes from here on, beside everything else the start does: it is the longest
    // single step before the first wallpaper. The desktop is asked which it is first: without a
    // session bus that question forks a bus launcher, whose copied pages the decode would pay for.
    if (DesktopServices* desktop = qv::app::desktop()) {
        qv::wallpaperBackend();
        desktop->PrefetchStoredBackground();
    }
    ShowSplashScreen();

    // The start's settings (first-run defaults, the imported wallpaper) reach the file in one write.
    std::optional<qv::RegistryBatch> startBatch(std::in_place);
    // The dialog goes last, as the first of the long-lived objects.
    std::unique_ptr<TOptionsFrm> options;
    LongLivedObjects objects;
    LoadProgramOptions();
    // Until the dialog exists, the preview follows the screens here.
    QObject::connect(&qv::app::optionsView(), &qv::app::OptionsView::previewLayoutAsked, &app,
                     [] { LayOutProgramPreview(false); });
    // The session manager waits for its answer; a signal is answered once the loops have unwound.
    QObject::connect(&app, &qv::Application::sessionEnding, &app,
                     [](bool signalled) { signalled ? requestSessionEnd() : WMQueryEndSession(); });
    // One that came while Qt and the splash started is taken now.
    if (app.sessionEnded())
        requestSessionEnd();
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->PrefetchBackground(); // overlaps the entries' load

    // Every part is installed: WinMain checked before the start.
    objects.add(qv::app::store()->createDatabasesDM());
    if (g_terminated || !qv::app::mainWindowPart()->openCalendar()) {
        // The calendar could not be opened and the user was told why, or the program was asked to
        // end while it started: end here, before anything reaches the desktop. There is nothing to
        // save nor to hand back, whatever the end's request.
        FreeSplashScreen();
        return;
    }
    FreeSplashScreen();

    if (DesktopServices* desktop = qv::app::desktop()) {
        // Clicks are watched before the first wallpaper goes up: an arrow clicked as soon as it shows
        // counts, although its message waits for the windows built below.
        desktop->startHookThread();
        desktop->InitDesktopCalendar();
        qv::app::wallpaperState().calendarShown = true;
    }

    // The windows come once the first wallpaper is up. What needs them waits: the tray icon and a
    // second start's call (the channel opens with them) begin after.
    const auto buildWindows = [&] {
        options.reset(new TOptionsFrm);
        // The preview is not drawn here: the dialog draws it afresh each time it shows.
        options->SetCurrentPage(0);
        objects.add(qv::app::mainWindowPart()->createMainFrm());
        EditorServices* editor = qv::app::editor();
        objects.add(editor->createRichTextActionsDM());
        QWidget* palette = editor->createPopupMenuControlsFrm();
        objects.add(palette);
        g_paletteWindow = palette;
        instance.listen(&app);

        if (MainWindowServices* main = qv::app::mainWindow()) {
            main->enableHousekeepingTimer();
            if (!main->hasHookThread())
                main->startHookThread();
            if (qv::settings::instance().boolValue(qv::settings::Key::Open)) {
                if (QWidget* w = main->mainWidget())
                    w->show();
            }
        }
    };
    // Once the windows' own first steps have run (the spelling list saves itself from the event
    // loop), the start's settings are written, before anything the user answers.
    const auto finishStart = [&] {
        startBatch.reset();
        if (MainWindowServices* main = qv::app::mainWindow()) {
            if (IsFirstRun() && main->isMainWindowVisible()) {
                ClearFirstRun();
                options->SetCurrentPage(1);
                main->dxBarButtonOptions();
            }
            if (qv::settings::instance().boolValue(qv::settings::Key::ShowTips))
                main->dxBarButtonTipOfTheDay();
            // After the first-run check: a start without the window opens no Options dialog.
            if (!qv::settings::instance().boolValue(qv::settings::Key::Open))
                main->StartHidden();
        }
    };
    // A start step that fails ends the program, as a failing start always has.
    const auto startStep = [](const std::function<void()>& step) {
        if (g_terminated)
            return;
        try {
            step();
        } catch (const std::exception& e) {
            reportStartupError(QString::fromLocal8Bit(e.what()));
            ApplicationTerminate();
        } catch (...) {
            reportStartupError(QStringLiteral("Unknown error."));
            ApplicationTerminate();
        }
    };
    QTimer::singleShot(0, &app, [&] {
        startStep(buildWindows);
        QTimer::singleShot(0, &app, [&] { startStep(finishStart); });
    });

    qv::app::IdleTrim idleTrim;
    if (!g_terminated)
        app.exec();
    finishSessionEnd();
    // Ended before the dialog was built, which otherwise takes the calendar off the desktop.
    if (!options && qv::app::wallpaperState().calendarShown && qv::app::desktop())
        LeaveDesktop();
    return;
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
    if (!QCoreApplication::instance())
        return;
    if (!g_programRuns) {
        QCoreApplication::quit();
        return;
    }
    qv::beginShutdown();
    holdSettingsForTheEnd();
    cancelModalWindows();
    // exit(), not quit(): quit() is ignored while only a dialog's loop runs (the first-run Options
    // dialog opens before the main loop), and exit() ends every loop of this thread.
    QCoreApplication::exit(0);
}

bool ApplicationTerminated() {
    return g_terminated;
}

void ApplicationSetExitStatus(int status) {
    g_exitStatus = status;
}

void LeaveDesktop() {
    // The calendar leaves the desktop with the program, and so does every trace of ours, so that
    // a later start of this program folder or another finds the user's settings, never our
    // picture. No more changes are handled.
    qv::app::wallpaperState().settingWallpaper = true;
    const QString background = GetBackgroundPictureFile(false);
    qv::WallpaperBackend* backend = qv::wallpaperBackend();
    DesktopServices* desktop = qv::app::desktop();
    if (backend && backend->showsPixels() && desktop) {
        // The bare root: the background without the calendar, then no name of ours beside it.
        desktop->UpdateDesktopWallpaper(background, false, false);
        backend->forgetOurs();
        return;
    }
    // A desktop that reads the picture by name is handed the user's own picture.
    qv::leaveWallpaper(background, qv::settings::instance().intValue(qv::settings::Key::BackgroundPicturePosition));
}

void WMQueryEndSession() {
    // The session will not wait: from here on nothing asks, and what the end meets goes to the log.
    if (g_programRuns)
        qv::beginShutdown();
    holdSettingsForTheEnd();
    // Open editors save what they hold first: a save redraws the calendar, which must not come
    // back once the desktop has been handed back.
    if (EntryEditorServices* editors = qv::app::entryEditors())
        editors->CloseAllEditors(true);
    // What Exit saves, the spelling's settings included: the main window's own save when it is
    // destroyed comes after the spelling module has gone.
    if (MainWindowServices* main = qv::app::mainWindow())
        main->SaveWindowSettings();
    if (qv::app::desktop())
        LeaveDesktop();
    qv::app::wallpaperState().calendarShown = false; // the plain background is already there
    ApplicationTerminate();
}

int WinMain(int argc, char** argv) {
    qv::holdEndSignals();
    // A program linked without one of its parts must not start half-made.
    if (const QStringList missing = qv::app::missingServices(); !missing.isEmpty()) {
        std::fprintf(stderr, "Quorvel: this build lacks a part of the program (%s is not installed).\n",
                     qPrintable(missing.join(QStringLiteral(", "))));
        return 1;
    }

    // The calendar, the settings, the wallpaper and the lock are the user's alone, whatever umask
    // the session was started with.
    ::umask(077);

    // The lock and the channel live in a private folder of ours, or nowhere: a shared or foreign
    // folder would let another user take the lock or listen in.
    if (qv::runtimeFolder().isEmpty()) {
        std::fprintf(stderr, "Quorvel: there is no private runtime folder for this user (see the log above); "
                             "set XDG_RUNTIME_DIR to a folder of yours with mode 0700.\n");
        return 1;
    }

    // One instance per user session. The lock decides; a loser hands the activation to the
    // winner (which may still be starting) and ends, whatever its arguments.
    const QString channel = QString::fromLatin1(qv::app::kPaletteCaption);
    qv::SingleInstance instance(channel);
    if (!instance.tryLock()) {
        qv::SingleInstance::sendToRunning(channel, WM_ACTIVATE_INSTANCE, 0, 0, kActivateTimeoutMs);
        return 0;
    }

    g_programRuns = true;
    // The calendar is read while Qt and the windows start up.
    StoreServices* store = qv::app::store();
    const bool uninstall = argc > 1 && std::strcmp(argv[1], "/uninstall") == 0;
    if (!uninstall)
        store->startLoading();
    g_previousHandler = qInstallMessageHandler(startupMessageHandler);
    qv::Application app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    for (const QString& held : std::exchange(g_heldMessages, {}))
        qWarning("%s", qPrintable(held));
    app.setApplicationName(QStringLiteral("Quorvel"));
    app.setOrganizationName(QStringLiteral("Velmora"));
    tightenPrivateFiles();
    try {
        runProgram(app, instance);
    } catch (const std::exception& e) {
        reportStartupError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportStartupError(QStringLiteral("Unknown error."));
    }
    store->endLoading();
    writeSettingsOfTheEnd();
    return g_exitStatus;
}
