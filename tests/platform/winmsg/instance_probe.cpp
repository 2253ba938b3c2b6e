// instance_probe run   - takes the lock and listens, printing "msg <n> <wParam> <lParam>" per message,
//                        and ends on 8035; a loser sends 8033 (wParam = its pid) to the winner.
// instance_probe send <message> <wParam> <lParam>   - only sends; exit code 0 when delivered.
// QV_PROBE_BARRIER=<file>: wait until the file exists before racing for the lock.
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "platform/winmsg/WinMessage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

const QString kChannel = QStringLiteral("PopupMenuControlsFrm (Quorvel)");

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class Printer : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != qv::WinMessageEvent::eventType())
            return QObject::event(e);
        const qv::Message& m = static_cast<qv::WinMessageEvent*>(e)->message();
        std::printf("msg %u %llu %lld\n", m.message, static_cast<unsigned long long>(m.wParam),
                    static_cast<long long>(m.lParam));
        std::fflush(stdout);
        if (m.message == WM_CLOSE_INSTANCE)
            QCoreApplication::quit();
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "send") == 0) {
        const bool sent = qv::SingleInstance::sendToRunning(kChannel, unsigned(std::strtoul(argv[2], nullptr, 10)),
                                                            std::strtoull(argv[3], nullptr, 10),
                                                            std::strtoll(argv[4], nullptr, 10), 3000);
        say(sent ? "sent" : "notsent");
        return sent ? 0 : 1;
    }
    if (argc != 2 || std::strcmp(argv[1], "run") != 0)
        return 64;

    const QString barrier = qEnvironmentVariable("QV_PROBE_BARRIER");
    while (!barrier.isEmpty() && !QFileInfo::exists(barrier))
        QThread::usleep(200);

    // The lock is taken before the application object exists, as the program does.
    qv::SingleInstance instance(kChannel);
    if (!instance.tryLock()) {
        say("lost");
        const bool sent =
            qv::SingleInstance::sendToRunning(kChannel, WM_ACTIVATE_INSTANCE, quintptr(::getpid()), 0, 5000);
        say(sent ? "sent" : "notsent");
        return 2;
    }
    say("won");
    QCoreApplication app(argc, argv);
    Printer printer;
    if (!instance.listen(&printer)) {
        say("nolisten");
        return 3;
    }
    say("listening");
    return app.exec();
}
