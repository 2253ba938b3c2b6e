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

signals:
    // Once per run: the session manager asked us to save (commitDataRequest), or SIGTERM, SIGINT or
    // SIGHUP arrived. After a signal the event loop quits once the connected handlers have run.
    void sessionEnding();

private:
    void endSession(bool quitAfterwards);
    void reportException(const QString& text);

    SessionEndNotifier* m_sessionEnd = nullptr;
    bool m_sessionEnded = false;
    bool m_reporting = false;
};

} // namespace qv
