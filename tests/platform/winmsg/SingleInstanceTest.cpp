#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kChannel = QStringLiteral("PopupMenuControlsFrm (Quorvel)");
constexpr uid_t kNobody = 65534;

// One instance_probe process, its output collected as it comes.
class Probe {
public:
    // asNobody: run through setpriv as uid/gid 65534; probePath: a copy nobody can execute.
    Probe(const QStringList& args, const QString& runtimeDir, bool asNobody = false,
          const QString& probePath = QStringLiteral(QV_INSTANCE_PROBE)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        m_process.setProcessEnvironment(env);
        if (asNobody) {
            m_process.setProgram(QStringLiteral("setpriv"));
            m_process.setArguments(QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--", probePath} +
                                   args);
        } else {
            m_process.setProgram(probePath);
            m_process.setArguments(args);
        }
        m_process.start();
    }
    ~Probe() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(qv::test::kProgramWaitMs);
        }
    }
    QProcess& process() { return m_process; }
    QString out() {
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_out;
    }
    QString err() {
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return m_err;
    }
    bool waitForOutput(const QString& text, int timeoutMs = qv::test::kStateWaitMs) {
        return qv::test::waitFor([&] { return out().contains(text); }, timeoutMs);
    }
    bool waitForExit(int timeoutMs = qv::test::kStateWaitMs) {
        return qv::test::waitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }

private:
    QProcess m_process;
    QString m_out, m_err;
};

QString messageLine(unsigned message, quint64 wParam, qint64 lParam) {
    return QStringLiteral("msg %1 %2 %3\n").arg(message).arg(wParam).arg(lParam);
}

class SingleInstanceTest : public ::testing::Test {
protected:
    QString runtime() const { return m_env.runtimeFolder(); }
    QString socketPath() const { return runtime() + QLatin1Char('/') + kChannel; }
    QString lockPath() const { return runtime() + QStringLiteral("/Quorvel_Mutex.lock"); }

    // Starts a probe that must win, and waits until it listens.
    std::unique_ptr<Probe> startOwner() {
        auto owner = std::make_unique<Probe>(QStringList{"run"}, runtime());
        EXPECT_TRUE(owner->waitForOutput("listening\n")) << owner->out().toStdString() << owner->err().toStdString();
        return owner;
    }
    // Ends the owner with 8035 and checks that it, and every loser before it, left nothing behind.
    void closeOwner(Probe& owner) {
        ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, 5000));
        ASSERT_TRUE(owner.waitForExit());
        EXPECT_EQ(owner.process().exitCode(), 0);
        EXPECT_EQ(QDir(runtime()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList());
    }

    // Three probes race for the lock from one start line: exactly one wins, and each other one hands
    // its activation to the winner and ends. The winner is closed.
    void race(const QString& name) {
        const QString barrier = m_env.root() + QStringLiteral("/go-") + name;
        qputenv("QV_PROBE_BARRIER", QFile::encodeName(barrier));
        std::vector<std::unique_ptr<Probe>> probes;
        for (int i = 0; i < 3; ++i)
            probes.push_back(std::make_unique<Probe>(QStringList{"run"}, runtime()));
        qunsetenv("QV_PROBE_BARRIER");
        std::vector<qint64> pids;
        for (auto& p : probes) {
            ASSERT_TRUE(p->process().waitForStarted());
            pids.push_back(p->process().processId());
        }
        QThread::msleep(100); // let them all reach the barrier
        QFile go(barrier);
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));

        Probe* winner = nullptr;
        for (auto& p : probes) {
            ASSERT_TRUE(qv::test::waitFor([&] {
                return p->out().contains("listening\n") || p->out().contains("sent\n");
            })) << p->out().toStdString()
                << p->err().toStdString();
            if (p->out().startsWith("won\n")) {
                EXPECT_EQ(winner, nullptr) << "two probes took the lock";
                winner = p.get();
            }
        }
        ASSERT_NE(winner, nullptr);
        for (std::size_t i = 0; i < probes.size(); ++i) {
            Probe* p = probes[i].get();
            if (p == winner)
                continue;
            ASSERT_TRUE(p->waitForExit());
            EXPECT_EQ(p->out(), "lost\nsent\n");
            EXPECT_EQ(p->process().exitCode(), 2);
            EXPECT_TRUE(winner->waitForOutput(messageLine(WM_ACTIVATE_INSTANCE, quint64(pids[i]), 0)))
                << winner->out().toStdString();
        }
        closeOwner(*winner);
    }

    qv::test::TestEnvironment m_env{false};
};

TEST_F(SingleInstanceTest, OfSimultaneousStartsExactlyOneWinsAndTheOthersActivateIt) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        race(QString::number(round));
    }
}

// The same race over the lock of an owner that was killed: one of them takes it over.
TEST_F(SingleInstanceTest, OfSimultaneousStartsOverADeadOwnersLockExactlyOneTakesItOver) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            auto dead = startOwner();
            dead->process().kill(); // SIGKILL: no chance to clean up
            ASSERT_TRUE(dead->process().waitForFinished(qv::test::kProgramWaitMs));
        }
        ASSERT_TRUE(QFileInfo::exists(lockPath()));
        race(QStringLiteral("dead-%1").arg(round));
    }
}

// Frames the owner must not pass on, each followed on the same connection by a valid 8033.
TEST_F(SingleInstanceTest, DropsOtherMessageNumbersAndGarbage) {
    auto owner = startOwner();
    struct Case {
        const char* name;
        QByteArray bytes;
        bool validFrameAfterItArrives;
    };
    const Case cases[] = {
        {"other number", qv::SingleInstance::encodeFrame(WM_GRID_EDIT, 1, 1), true},
        {"hotkey number", qv::SingleInstance::encodeFrame(WM_HOTKEY, 2, 2), true},
        {"wrong magic", QByteArray("QVMX") + qv::SingleInstance::encodeFrame(WM_CLOSE_INSTANCE, 3, 3).mid(4), false},
        {"garbage", QByteArray(qv::SingleInstance::FrameSize, '\x7f'), false},
    };
    qint64 marker = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        ASSERT_TRUE(socket.waitForConnected(qv::test::kProgramWaitMs));
        socket.write(c.bytes + qv::SingleInstance::encodeFrame(WM_ACTIVATE_INSTANCE, 0, ++marker));
        ASSERT_TRUE(socket.waitForBytesWritten(qv::test::kProgramWaitMs));
        if (c.validFrameAfterItArrives) {
            EXPECT_TRUE(owner->waitForOutput(messageLine(WM_ACTIVATE_INSTANCE, 0, marker)));
        } else {
            // The owner hangs up on a peer that does not speak the protocol.
            EXPECT_TRUE(socket.state() == QLocalSocket::UnconnectedState ||
                        socket.waitForDisconnected(qv::test::kProgramWaitMs));
        }
    }
    // A short frame followed by hanging up is dropped too, and the owner still serves the next peer.
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        ASSERT_TRUE(socket.waitForConnected(qv::test::kProgramWaitMs));
        socket.write(qv::SingleInstance::encodeFrame(WM_CLOSE_INSTANCE, 0, 0).left(10));
        socket.waitForBytesWritten(qv::test::kProgramWaitMs);
    }
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_ACTIVATE_INSTANCE, 0, 999, 5000));
    ASSERT_TRUE(owner->waitForOutput(messageLine(WM_ACTIVATE_INSTANCE, 0, 999)));
    EXPECT_EQ(owner->out(), "won\nlistening\n" + messageLine(WM_ACTIVATE_INSTANCE, 0, 101) +
                                messageLine(WM_ACTIVATE_INSTANCE, 0, 102) + messageLine(WM_ACTIVATE_INSTANCE, 0, 999));
    closeOwner(*owner);
}

TEST_F(SingleInstanceTest, TakesOverTheLockAndSocketOfAKilledOwner) {
    {
        auto dead = startOwner();
        dead->process().kill(); // SIGKILL: no chance to clean up
        ASSERT_TRUE(dead->process().waitForFinished(qv::test::kProgramWaitMs));
    }
    ASSERT_TRUE(QFileInfo::exists(lockPath()));
    ASSERT_TRUE(QFileInfo::exists(socketPath()));
    // Nobody listens on the stale socket: a sender gives up after its time-out.
    EXPECT_FALSE(qv::SingleInstance::sendToRunning(kChannel, WM_ACTIVATE_INSTANCE, 0, 0, 200));

    auto owner = startOwner();
    EXPECT_TRUE(owner->out().startsWith("won\n"));
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_ACTIVATE_INSTANCE, 7, 8, 5000));
    EXPECT_TRUE(owner->waitForOutput(messageLine(WM_ACTIVATE_INSTANCE, 7, 8)));
    closeOwner(*owner);
}

TEST_F(SingleInstanceTest, ChannelIsUserOnly) {
    auto owner = startOwner();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(socketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    closeOwner(*owner);
}

// A peer of another user is refused by its credentials, even where the file modes would let it in.
class CrossUserTest : public ::testing::TestWithParam<bool> {};

TEST_P(CrossUserTest, MessagesFromAnotherUserAreRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    const bool ownerIsNobody = GetParam();
    qv::test::TestEnvironment env(false);
    // nobody must be able to walk to the probe and, when it owns the channel, to its own runtime folder.
    ASSERT_EQ(::chmod(QFile::encodeName(env.root()).constData(), 0711), 0);
    const QString probe = env.root() + QStringLiteral("/instance_probe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_INSTANCE_PROBE), probe));
    ASSERT_EQ(::chmod(QFile::encodeName(probe).constData(), 0755), 0);
    const QString runtime = env.root() + QStringLiteral("/owner-runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    if (ownerIsNobody) {
        ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), kNobody, kNobody), 0);
    }

    Probe owner({"run"}, runtime, ownerIsNobody, probe);
    ASSERT_TRUE(owner.waitForOutput("listening\n")) << owner.out().toStdString() << owner.err().toStdString();
    const QString socket = runtime + QLatin1Char('/') + kChannel;
    if (!ownerIsNobody) {
        // Open the modes wide, so only the credentials check keeps nobody out.
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0711), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(socket).constData(), 0666), 0);
    }

    auto send = [&](bool asNobody, unsigned message, qint64 lParam) {
        Probe sender({"send", QString::number(message), "0", QString::number(lParam)}, runtime, asNobody, probe);
        EXPECT_TRUE(sender.waitForExit());
        return sender.out();
    };
    // Whether the stranger's frame left its process depends on how fast the owner hangs up; what
    // counts is that nothing reaches the owner. The stranger's connections are taken before the
    // marker's, so once the marker is through, they were already judged.
    // The stranger does not even take a folder that is not its own for its runtime folder; where
    // it would, the credentials check refuses its connection.
    send(!ownerIsNobody, WM_ACTIVATE_INSTANCE, 1);
    send(!ownerIsNobody, WM_CLOSE_INSTANCE, 2);
    // The owner's own user takes only a private folder of its own.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    EXPECT_EQ(send(ownerIsNobody, WM_ACTIVATE_INSTANCE, 3), "sent\n");
    ASSERT_TRUE(owner.waitForOutput(messageLine(WM_ACTIVATE_INSTANCE, 0, 3)));
    EXPECT_EQ(owner.out(), "won\nlistening\n" + messageLine(WM_ACTIVATE_INSTANCE, 0, 3));

    EXPECT_EQ(send(ownerIsNobody, WM_CLOSE_INSTANCE, 0), "sent\n");
    ASSERT_TRUE(owner.waitForExit());
    EXPECT_EQ(owner.process().exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Owners, CrossUserTest, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? "OwnerNobodySenderRoot" : "OwnerRootSenderNobody";
});

} // namespace
