#pragma once

#include <QApplication>

namespace qv {

class SessionEndNotifier;

// The program's application object. It lives in the tray, so closing the last window does not quit;
// an exception escaping an event handler is reported in an error box and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // The session's end came already, before anyone may have been connected to hear it.
    bool sessionEnded() const { return m_sessionEnded; }

signals:
    // Once per run: the session manager asked us to save (commitDataRequest), or SIGTERM, SIGINT or
    // SIGHUP arrived (signalled). The session manager waits for its handlers; a signal lands in
    // whatever loop runs, and every loop of the thread ends once the handlers have run.
    void sessionEnding(bool signalled);

private:
    void endSession(bool signalled);
    void reportException(const QString& text);

    SessionEndNotifier* m_sessionEnd = nullptr;
    bool m_sessionEnded = false;
    bool m_reporting = false;
};

} // namespace qv
