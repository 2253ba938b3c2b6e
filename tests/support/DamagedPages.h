#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace qv::test {

// Writes garbage over the database page that holds the first copy of marker, as a failing disk
// would leave it; the other pages stay as they are. False when the marker is not in the file.
// No page type starts with the byte 0xA5, so such a page can only be read as damaged.
inline bool damagePageHolding(const QString& path, const QByteArray& marker, char garbage = char(0xA5)) {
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
    return start > 0 && f.seek(start) && f.write(QByteArray(pageSize, garbage)) == pageSize;
}

// A note that runs over several pages of its own, with marker on one that links to the next.
inline QByteArray noteOverPages(const QByteArray& marker) {
    return QByteArray(6000, 'n') + marker + QByteArray(12000, 'n');
}

// The page of such a note that holds marker, written over with garbage that reads as a link to a
// page number past any a file may have: SQLite reports that as a full disk.
inline bool damageLinkHolding(const QString& path, const QByteArray& marker) {
    return damagePageHolding(path, marker, char(0x5A));
}

} // namespace qv::test
