#include "platform/core/Leftovers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcTest, "qv.test")

const QDateTime kBefore = QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
const QDateTime kAfter = kBefore.addSecs(3600);

// Sets the modification time of a file, folder or link itself.
void age(const QString& path, const QDateTime& modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(modified.toSecsSinceEpoch()), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

void make(const QString& path, const QDateTime& modified) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write("x");
    f.close();
    age(path, modified);
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

TEST(Leftovers, OnlyOurScratchNamesOlderThanTheProcessGo) {
    QTemporaryDir dir;
    const QString f = dir.path();
    const QDateTime start = kBefore.addSecs(1800);
    struct Case {
        const char* name;
        QDateTime modified;
        bool goes;
    } const cases[] = {
        {".calendar2024-05-01.qvd.copy.Ab12Cd", kBefore, true},
        {".calendar2024-05-01(3).qvd.copy.zzzzzz", kBefore, true},
        {".calendar2024-05-01.qvd.copy.Ab12Cd", kAfter, false}, // a backup being written now
        {"calendar2024-05-01.qvd.copy", kBefore, false},        // the user's backup itself
        {".calendar2024-05-01.qvd.copy.Ab12C", kBefore, false}, // five letters: not mkstemp's
        {".calendar2024-05-01.qvd.copy.Ab1-Cd", kBefore, false},
        {".export-Q9w8E7", kBefore, true},
        {".export-Q9w8E7-journal", kBefore, true},
        {".export-Q9w8E7-wal", kBefore, true},
        {".export-Q9w8E7-journal.bak", kBefore, false},
        {"export-Q9w8E7", kBefore, false},
        {".export-mine", kBefore, false},
        {"notes.txt", kBefore, false},
    };
    int expectedGone = 0;
    for (const Case& c : cases) {
        // The same name twice in the table stands for two runs; give each its own folder.
        const QString sub = f + QStringLiteral("/%1").arg(&c - cases);
        QDir().mkpath(sub);
        make(sub + QLatin1Char('/') + QLatin1String(c.name), c.modified);
        const int gone = qv::sweepLeftovers(sub, {qv::backupScratch(), qv::exportScratch()}, lcTest(), start);
        EXPECT_EQ(gone, c.goes ? 1 : 0) << c.name;
        EXPECT_EQ(entries(sub).isEmpty(), c.goes) << c.name;
        expectedGone += c.goes;
    }
    EXPECT_GT(expectedGone, 0);
}

TEST(Leftovers, KindsStayInTheirPlaceAndLinksAndFoldersOfOthersStay) {
    QTemporaryDir dir;
    const QString f = dir.path();
    const QDateTime start = kAfter;
    make(f + "/PrintTemplates.tmp", kBefore);
    make(f + "/PrintTemplates.tmp-journal", kBefore);
    make(f + "/Other.tmp", kBefore);
    make(f + "/target.qvd", kBefore);
    // A link with our name must not take its target along, nor go itself: it is not ours to judge.
    ASSERT_EQ(::symlink(QFile::encodeName(f + "/target.qvd").constData(),
                        QFile::encodeName(f + "/.export-L1nk00").constData()),
              0);
    // A folder with a file name of ours, and a file with a folder name of ours.
    QDir().mkpath(f + "/.export-Dir000");
    make(f + "/.extract-File00", kBefore);
    // An interrupted extraction: the folder and its one member go together.
    QDir().mkpath(f + "/.extract-Ab12Cd");
    make(f + "/.extract-Ab12Cd/member", kBefore);
    // One holding something newer stays whole.
    QDir().mkpath(f + "/.extract-Xy98Zw");
    make(f + "/.extract-Xy98Zw/member", kAfter.addSecs(60));
    for (const char* name : {"/.export-L1nk00", "/.export-Dir000", "/.extract-Ab12Cd", "/.extract-Xy98Zw"})
        age(f + name, kBefore);

    const int gone = qv::sweepLeftovers(
        f, {qv::compactionScratch(), qv::exportScratch(), qv::extractScratch()}, lcTest(), start);
    EXPECT_EQ(gone, 3);
    EXPECT_EQ(entries(f), (QStringList{".export-Dir000", ".export-L1nk00", ".extract-File00", ".extract-Xy98Zw",
                                       "Other.tmp", "target.qvd"}));
    EXPECT_TRUE(QFileInfo::exists(f + "/.extract-Xy98Zw/member"));
}

TEST(Leftovers, TheDefaultAgeIsThisProcessesStart) {
    QTemporaryDir dir;
    make(dir.path() + "/.export-Old000", qv::processStartTime().addSecs(-5));
    make(dir.path() + "/.export-New000", qv::processStartTime().addSecs(5)); // a write of this run
    EXPECT_LE(qv::processStartTime(), QDateTime::currentDateTimeUtc());
    EXPECT_EQ(qv::sweepLeftovers(dir.path(), {qv::exportScratch()}, lcTest()), 1);
    EXPECT_EQ(entries(dir.path()), QStringList{".export-New000"});
    EXPECT_EQ(qv::sweepLeftovers(QString(), {qv::exportScratch()}, lcTest()), 0);
}
