#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace qv::test {

// A folder on a file system of its own that holds only a few hundred kilobytes: a real tmpfs
// mounted there, so that writes run out of room as on a full disk, and nothing else of the machine
// is touched. Mounting needs the right to mount; without it usable() is false and skipReason()
// says so.
class SmallDisk {
public:
    // At folder (made when missing; what it holds is hidden while the disk is there), or at a
    // temporary folder of its own when folder is empty.
    explicit SmallDisk(const QString& folder = {}, qint64 bytes = 256 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool usable() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

    // Takes every byte still free with a file of its own, so that the next write that needs room
    // fails; false when that file could not be made.
    bool fill();
    // Gives back what fill() took.
    void release();
    // No write there succeeds any more (the file system is read-only from now on).
    bool makeReadOnly();

private:
    std::unique_ptr<QTemporaryDir> m_own;
    QString m_path;
    bool m_mounted = false;
    QString m_skipReason;
};

} // namespace qv::test

// Skips the test when no small disk can be mounted here.
#define QV_SKIP_WITHOUT(disk)                                                                                          \
    do {                                                                                                               \
        if (!(disk).usable())                                                                                          \
            GTEST_SKIP() << (disk).skipReason().toStdString();                                                         \
    } while (false)
