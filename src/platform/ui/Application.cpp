#include "platform/ui/Application.h"

#include "platform/ui/AccessibleNames.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowFit.h"
#include "platform/winmsg/SessionEndNotifier.h"

#include <QSessionManager>

#include <exception>

namespace qv {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setQuitOnLastWindowClosed(false);
    installWindowFit(this);
    installAccessibility(this);
    m_sessionEnd = new SessionEndNotifier(this);
    connect(m_sessionEnd, &SessionEndNotifier::sessionEnding, this, [this] { endSession(true); });
    connect(
        this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { endSession(false); },
        Qt::DirectConnection);
}

Application::~Application() = default;

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportException(QStringLiteral("Unknown exception."));
    }
    return false;
}

void Application::reportException(const QString& text) {
    // The box runs its own event loop; a handler that keeps throwing under it must not stack boxes.
    if (m_reporting) {
        qWarning("Quorvel: exception while reporting another: %s", qPrintable(text));
        return;
    }
    m_reporting = true;
    try {
        messageBox(text, MB_OK | MB_ICONERROR);
    } catch (...) {
    }
    m_reporting = false;
}

void Application::endSession(bool signalled) {
    if (!m_sessionEnded) {
        m_sessionEnded = true;
        emit sessionEnding(signalled);
    }
    // A signal cannot be declined. exit(), not quit(): quit() first closes every window, which may
    // ask questions or refuse, and it leaves a dialog's own loop running.
    if (signalled)
        exit(0);
}

} // namespace qv
