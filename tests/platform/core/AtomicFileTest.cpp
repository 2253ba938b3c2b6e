#include "platform/core/AtomicFile.h"

#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>

using qv::AtomicFile;
using qv::test::SmallDisk;

namespace {

const QByteArray kOld = "the user's own file\n";

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// Every entry of the folder (hidden ones too) with the bytes of each file: what a failed write
// must leave exactly as it was.
QMap<QString, QByteArray> folderState(const QString& folder) {
    QMap<QString, QByteArray> state;
    const QDir dir(folder);
    for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        state.insert(e.fileName(), e.isDir() ? QByteArray("<folder>") : readBytes(e.filePath()));
    return state;
}

// Writes past a size fail with EFBIG while it lives, as on a file system with a small file size limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_saved{};
    void (*m_signal)(int) = nullptr;
};

enum FailsAt { AtOpen, AtWrite, AtCommit };

struct Failure {
    const char* name;
    // Makes the folder fail the way the case says: the file to write, and what the reason names.
    std::function<void(const QString& folder, QString& target, QString& named)> prepare;
    qsizetype bytes; // written in one piece
    int code;
    FailsAt failsAt;
    // Runs between the writes and the commit.
    std::function<void(const QString& target)> beforeCommit = nullptr;
};

// An old file of the user's at folder/calendar.csv.
void oldFile(const QString& folder, QString& target, QString&) {
    target = folder + "/calendar.csv";
    ASSERT_TRUE(writeBytes(target, kOld));
}

// Writes c.bytes to the file c.prepare names in folder; the write must fail as the case says and
// leave the folder as it was.
void checkFailure(const Failure& c, const QString& folder, const std::function<void()>& breakIt = {}) {
    SCOPED_TRACE(c.name);
    QString target, named;
    c.prepare(folder, target, named);
    if (breakIt)
        breakIt();
    std::optional<FileSizeLimit> limit;
    if (c.code == EFBIG)
        limit.emplace(c.bytes > 64 * 1024 ? 64 * 1024 : 0);

    auto before = folderState(folder);
    AtomicFile file(target);
    const bool opened = file.open();
    EXPECT_EQ(opened, c.failsAt != AtOpen);
    if (opened) {
        const QByteArray data(c.bytes, 'x');
        EXPECT_EQ(file.write(data) == data.size(), c.failsAt != AtWrite);
        if (c.beforeCommit) {
            c.beforeCommit(target);
            before = folderState(folder);
        }
        EXPECT_FALSE(file.commit());
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.handle(), -1);
    }
    limit.reset();

    EXPECT_EQ(file.error().code, c.code) << std::strerror(file.error().code);
    EXPECT_EQ(file.error().file, target);
    const QString reason = file.error().reason();
    EXPECT_FALSE(reason.isEmpty());
    if (!named.isEmpty()) {
        EXPECT_TRUE(reason.contains(named)) << reason.toStdString();
    }
    EXPECT_EQ(file.error().message(), "Cannot write the file " + target + ".\n" + reason);
    EXPECT_EQ(file.errorString(), QString::fromLocal8Bit(std::strerror(c.code)));
    // The old file keeps its bytes, and nothing of the write is left beside it.
    EXPECT_EQ(folderState(folder), before);
}

TEST(AtomicFile, AFailureKeepsTheOldFileAndSaysWhichFileAndWhy) {
    const Failure cases[] = {
        {"a rename onto a folder that took the file's place",
         [](const QString& folder, QString& target, QString& named) {
             oldFile(folder, target, named);
             named = target;
         },
         100, EISDIR, AtCommit,
         [](const QString& target) {
             ASSERT_TRUE(QFile::remove(target));
             ASSERT_TRUE(QDir().mkpath(target));
             ASSERT_TRUE(writeBytes(target + "/inside", kOld));
         }},
        {"a missing folder",
         [](const QString& folder, QString& target, QString& named) {
             named = folder + "/nowhere";
             target = named + "/calendar.csv";
         },
         100, ENOENT, AtOpen},
        {"a file where the folder should be",
         [](const QString& folder, QString& target, QString& named) {
             named = folder + "/plain";
             ASSERT_TRUE(writeBytes(named, kOld));
             target = named + "/sub/calendar.csv";
         },
         100, ENOTDIR, AtOpen},
        {"a folder in the file's place",
         [](const QString& folder, QString& target, QString& named) {
             named = target = folder + "/calendar.csv";
             ASSERT_TRUE(QDir().mkpath(target));
         },
         100, EISDIR, AtOpen},
        {"a write past the size the system lets a file grow to", oldFile, 1 << 20, EFBIG, AtWrite},
        {"a flush past the size the system lets a file grow to", oldFile, 100, EFBIG, AtCommit},
    };
    for (const Failure& c : cases) {
        QTemporaryDir temp;
        checkFailure(c, temp.path());
    }
}

TEST(AtomicFile, AFullOrReadOnlyDiskKeepsTheOldFile) {
    const Failure cases[] = {
        {"a write that finds the disk full", oldFile, 1 << 20, ENOSPC, AtWrite},
        // A few bytes wait in the buffer for the commit, whose flush must be checked: the case that
        // once reported success and left an empty file.
        {"a flush that finds the disk full", oldFile, 100, ENOSPC, AtCommit},
        {"a read-only disk", oldFile, 100, EROFS, AtOpen},
    };
    for (const Failure& c : cases) {
        SmallDisk disk;
        QV_SKIP_WITHOUT(disk);
        checkFailure(c, disk.path(), [&] { ASSERT_TRUE(c.code == EROFS ? disk.makeReadOnly() : disk.fill()); });
    }
}

TEST(AtomicFile, ReasonsAreInTheUsersWords) {
    const struct {
        int code;
        QString where;
        QString reason;
    } cases[] = {
        {ENOSPC, "/d/f", "The disk is full."},
        {EDQUOT, "/d/f", "Your share of the disk is used up."},
        {EACCES, "/d", "You have no permission to write to /d."},
        {EPERM, "/d/f", "You have no permission to write to /d/f."},
        {EROFS, "/d", "The disk is read-only."},
        {ENOENT, "/d/e", "The folder /d/e does not exist."},
        {EISDIR, "/d/f", "/d/f is a folder."},
        {EFBIG, "/d/f", "The file is too large for the disk."},
        {ENAMETOOLONG, "/d", "The name is too long."},
        {EIO, "/d/f", "The disk reported an error while writing."},
        {ELOOP, "/d/f", "Too many levels of symbolic links."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ((qv::FileWriteError{"/d/f", c.where, c.code}.reason()), c.reason);
    }
    EXPECT_EQ(qv::FileWriteError{}.reason(), "");

    // In the interface language once one is given.
    qv::setFileTextTranslator([](const QString& key, const QString& english) {
        return key == "File message2" ? QStringLiteral("Voll.") : key + ":" + english;
    });
    const qv::FileWriteError full{"/d/f", "/d/f", ENOSPC};
    EXPECT_EQ(full.reason(), "Voll.");
    EXPECT_EQ(full.message(), "File message1:Cannot write the file /d/f.\nVoll.");
    qv::setFileTextTranslator({});
    EXPECT_EQ(full.reason(), "The disk is full.");
}

TEST(AtomicFile, ReplacesTheFileWholeAndPrivate) {
    QTemporaryDir temp;
    const QString target = temp.filePath("notes.txt");
    ASSERT_TRUE(writeBytes(target, kOld));
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const mode_t umask = ::umask(0);

    // Small pieces that stay in the buffer, one larger than it, and small ones again.
    QByteArray expected;
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        for (const qsizetype size : {7, 30000, 40000, 200000, 3, 0, 65536}) {
            const QByteArray piece(size, char('a' + size % 26));
            ASSERT_EQ(file.write(piece), size);
            expected += piece;
        }
        EXPECT_EQ(readBytes(target), kOld) << "the old file stands until the commit";
        ASSERT_TRUE(file.commit());
        EXPECT_FALSE(file.isOpen());
        struct stat st {};
        ASSERT_EQ(::fstat(file.handle(), &st), 0);
        EXPECT_EQ(st.st_size, expected.size());
    }
    ::umask(umask);
    EXPECT_EQ(readBytes(target), expected);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"notes.txt"});

    // A symbolic link stays one: the file it names is replaced.
    const QString link = temp.filePath("link.txt");
    ASSERT_TRUE(QFile::link(target, link));
    QString reason = "untouched";
    ASSERT_TRUE(qv::writeFileAtomically(link, "through the link", &reason));
    EXPECT_EQ(reason, "untouched");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(target), "through the link");
    // A file of the program's replaces the link instead: the file it named keeps its bytes.
    {
        AtomicFile own(link, AtomicFile::Durability::Synced, AtomicFile::Links::Replace);
        ASSERT_TRUE(own.open());
        own.write("in the link's place");
        ASSERT_TRUE(own.commit());
    }
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(link), "in the link's place");
    EXPECT_EQ(readBytes(target), "through the link");
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(target, link));

    // A write that is dropped, or never committed, leaves the old file and nothing beside it.
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        file.write("dropped");
        file.close();
        EXPECT_FALSE(file.commit());
        AtomicFile forgotten(temp.filePath("new.txt"));
        ASSERT_TRUE(forgotten.open());
        forgotten.write("never committed");
    }
    EXPECT_EQ(readBytes(target), "through the link");
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"link.txt", "notes.txt"}));

    // An empty file is a whole file too.
    ASSERT_TRUE(qv::writeFileAtomically(target, QByteArray()));
    EXPECT_EQ(QFileInfo(target).size(), 0);
}

TEST(AtomicFile, ACopyIsWholeOrNotMadeAtAll) {
    QTemporaryDir temp;
    const QString source = temp.filePath("picture.bmp");
    QByteArray bytes;
    for (int i = 0; bytes.size() < 3 * 1024 * 1024 + 5; ++i) // several pieces, the last a short one
        bytes += QByteArray::number(i);
    ASSERT_TRUE(writeBytes(source, bytes));
    const QString target = temp.filePath("copy.bmp");
    ASSERT_TRUE(writeBytes(target, kOld));
    qv::FileWriteError error;
    ASSERT_TRUE(qv::copyFileAtomically(source, target, &error));
    EXPECT_EQ(readBytes(target), bytes);

    // A source that cannot be read leaves the copy as it was.
    EXPECT_FALSE(qv::copyFileAtomically(temp.filePath("missing.bmp"), target, &error));
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(readBytes(target), bytes);

    SmallDisk disk;
    QV_SKIP_WITHOUT(disk);
    const QString onDisk = disk.filePath("copy.bmp");
    ASSERT_TRUE(writeBytes(onDisk, kOld));
    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(qv::copyFileAtomically(source, onDisk, &error));
    EXPECT_EQ(error.code, ENOSPC);
    EXPECT_EQ(error.file, onDisk);
    EXPECT_EQ(readBytes(onDisk), kOld);
}

} // namespace
