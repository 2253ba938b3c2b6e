// app_probe throw - exceptions escape three kinds of handler while the only window closes;
//                   prints "alive" if the program went on, then quits.
// app_probe term  - prints "ready", then "sessionEnding" per emission, and "quit" when the loop ends.
#include "platform/ui/Application.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class Thrower : public QObject {
public:
    static QEvent::Type type() {
        static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    bool event(QEvent* e) override {
        if (e->type() == type())
            throw std::runtime_error("The disk is on fire.");
        return QObject::event(e);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 64;
    qv::Application app(argc, argv);
    const bool throwing = std::strcmp(argv[1], "throw") == 0;

    if (throwing) {
        QWidget window;
        window.show();
        Thrower thrower;
        QCoreApplication::postEvent(&thrower, new QEvent(Thrower::type()));
        QTimer::singleShot(0, &window, [&] { window.close(); });
        QTimer::singleShot(10, &app, [] { throw 42; });
        QTimer::singleShot(20, &window, [] { throw std::logic_error("Second fault."); });
        QTimer::singleShot(200, &app, [] {
            say("alive");
            QCoreApplication::quit();
        });
        return app.exec();
    }

    QObject::connect(&app, &qv::Application::sessionEnding, [] { say("sessionEnding"); });
    say("ready");
    const int code = app.exec();
    say("quit");
    return code;
}
