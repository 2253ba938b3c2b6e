#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace qv::test {

// Writes garbage over the database page that holds the first copy of marker, as a failing disk
// would leave it; the other pages stay as they are. False when the marker is not in the file.
inline bool damagePageHolding(const QString& path, const QByteArray& marker) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf(marker);
    if (bytes.size() < 100 || at < 0)
        return false;
    // The page size is stored big-endian at offset 16; 1 stands for 65536.
    const int stored = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
    const qsizetype pageSize = stored == 1 ? 65536 : stored;
    const qsizetype start = at / pageSize * pageSize;
    // No page type starts with this byte, so the page can only be read as damaged.
    return start > 0 && f.seek(start) && f.write(QByteArray(pageSize, char(0xA5))) == pageSize;
}

} // namespace qv::test
