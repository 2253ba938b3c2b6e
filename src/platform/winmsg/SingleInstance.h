#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace qv {

// One running copy per user session. The lock is a lock file in the runtime folder; the channel is a
// user-only local socket in the same folder, named after the caption of the program's hidden palette
// window. Later starts hand their request (8033 or 8035) to the running copy over the channel.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Wire frame: "QVMS", uint32 message, uint64 wParam, int64 lParam, all little-endian.
    static constexpr int FrameSize = 24;

    explicit SingleInstance(const QString& channelName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock (a lock left by a dead process is taken over). True when this process owns it.
    bool tryLock();
    bool isLocked() const;
    // Opens the channel; only while holding the lock. Every accepted frame is posted to target.
    bool listen(QObject* target);
    bool isListening() const;

    QString channelName() const { return m_channelName; }
    QString lockPath() const;
    QString socketPath() const { return socketPathFor(m_channelName); }
    static QString socketPathFor(const QString& channelName);

    // Connects to the running copy (retrying while it may still be starting), writes one frame and
    // waits until it is written. True when the frame left this process.
    static bool sendToRunning(const QString& channelName, unsigned message, quintptr wParam, qintptr lParam,
                              int timeoutMs);

    static QByteArray encodeFrame(unsigned message, quint64 wParam, qint64 lParam);

private:
    void acceptConnections();
    void readFrames(QLocalSocket* socket);

    QString m_channelName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QPointer<QObject> m_target;
};

} // namespace qv
