/*
 * Mounts a tmpfs of a fixed size over a folder, so that tests meet real full-disk and read-only
 * errors. The constructor records either the mount or the reason it failed, and the destructor
 * detaches it before the temporary folder is removed.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace qv::test {

SmallDisk::SmallDisk(const QString& folder, qint64 bytes) {
    if (folder.isEmpty()) {
        m_own = std::make_unique<QTemporaryDir>();
        m_path = m_own->filePath(QStringLiteral("disk"));
    } else {
        m_path = QDir::cleanPath(folder);
    }
    QDir().mkpath(m_path);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) ==
        0) {
        m_mounted = true;
    } else {
        m_skipReason =
            QStringLiteral("no small tmpfs can be mounted here (%1): run the tests as root to try full disks")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
}

SmallDisk::~SmallDisk() {
    // Detached: a file still open there (a crashed writer's) cannot keep the disk.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

bool SmallDisk::fill() {
    const int fd = ::open(QFile::encodeName(filePath(QStringLiteral(".filler"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char zeros[64 * 1024] = {};
    int error = 0;
    // A write may take only part of the block, so the loop runs until one fails. With 100 KiB
    // free, the first takes 64, the second the remaining 36, and the third reports ENOSPC.
    while (error == 0) {
        if (::write(fd, zeros, sizeof zeros) < 0 && errno != EINTR)
            error = errno;
    }
    ::close(fd);
    return error == ENOSPC;
}

void SmallDisk::release() {
    QFile::remove(filePath(QStringLiteral(".filler")));
}

bool SmallDisk::makeReadOnly() {
    // A remount replaces the mount flags, so the first two are given again. It fails while a file
    // there is open for writing.
    return m_mounted && ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs",
                                MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

} // namespace qv::test
