/*
 * Exercises the cabinet writer, lister, checker and extractor on real files in a temporary folder.
 * In the round-trip tests data goes from a source file into a cabinet and back out through our own
 * reader and also through cabextract or gcab, so a mistake shared by our writer and reader still
 * shows. The refusal tests look at the folder as well as the result: existing files keep their
 * bytes and no partial output may remain.
 */
#include "platform/cab/Cabinet.h"
#include "GcabTool.h"
#include "TestEnvironment.h"

#include "CabinetMaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string n(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT returns from this helper alone; the calling test is marked failed but runs on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Some compressible and some random bytes, larger than one 32 KiB cabinet block.
QByteArray sample() {
    QByteArray bytes;
    for (int i = 0; i < 4000; ++i)
        bytes += "row " + QByteArray::number(i) + " of the calendar\n";
    // The random part alone, 70000 bytes, fills two blocks of 32768 and starts a third. It comes
    // from the global generator and differs on each run, so callers must keep the array to compare
    // with.
    for (int i = 0; i < 70000; ++i)
        bytes += char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

class CabinetTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(CabinetTest, WrittenCabinetReadsBackByOtherToolsAndOurs) {
    const QByteArray data = sample();
    writeAll(path("calendar.qvd"), data);
    std::string error;
    ASSERT_TRUE(qv::cab::writeSingleFileCabinet(n(path("b.qvd.copy")), "calendar.qvd", n(path("calendar.qvd")), error))
        << error;
    EXPECT_EQ(QFileInfo(path("b.qvd.copy")).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    QProcess cabextract;
    // -p sends the member to standard output and -q keeps messages out of the way, so the output
    // can be compared byte for byte with the source.
    cabextract.start(QStringLiteral("cabextract"), {QStringLiteral("-q"), QStringLiteral("-p"), path("b.qvd.copy")});
    ASSERT_TRUE(cabextract.waitForFinished(qv::test::kProgramWaitMs));
    EXPECT_EQ(cabextract.exitCode(), 0) << cabextract.readAllStandardError().toStdString();
    EXPECT_TRUE(cabextract.readAllStandardOutput() == data);

    std::vector<std::string> names;
    ASSERT_TRUE(qv::cab::listMembers(n(path("b.qvd.copy")), names, error)) << error;
    EXPECT_EQ(names, std::vector<std::string>{"calendar.qvd"});
    ASSERT_TRUE(qv::cab::extractOnlyMember(n(path("b.qvd.copy")), n(path("out.qvd")), error)) << error;
    EXPECT_TRUE(readAll(path("out.qvd")) == data);
    // Nothing of ours is left beside the results.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(), 3);
}

// The writer seeks back to patch the header once the data is out: a cabinet larger than any buffer
// in between must still read back whole, by our reader, its checksums and by another tool.
TEST_F(CabinetTest, CabinetsOfRealSizesReadBackByteForByte) {
    for (const int bytes : {70 * 1024, 1100 * 1024, 9 * 1024 * 1024}) {
        SCOPED_TRACE(bytes);
        QByteArray data(bytes, Qt::Uninitialized);
        // Seeding with the size gives the same bytes on every run. The sizes must be multiples of
        // four: 71680 / 4 fills 17920 whole words, while a remainder would leave uninitialized
        // bytes at the end.
        QRandomGenerator(unsigned(bytes)).fillRange(reinterpret_cast<quint32*>(data.data()), bytes / 4);
        writeAll(path("calendar.qvd"), data);
        const QString cab = path("size.qvd.copy");
        // The writer refuses a target that exists, so the cabinet of the previous size has to go
        // first.
        QFile::remove(cab);
        std::string error;
        ASSERT_TRUE(qv::cab::writeSingleFileCabinet(n(cab), "calendar.qvd", n(path("calendar.qvd")), error)) << error;

        std::string detail;
        EXPECT_EQ(qv::cab::inspect(n(cab), std::uint64_t(1) << 30, detail), qv::cab::Verdict::Sound) << detail;
        QFile::remove(path("out.qvd"));
        ASSERT_TRUE(qv::cab::extractOnlyMember(n(cab), n(path("out.qvd")), error)) << error;
        EXPECT_TRUE(readAll(path("out.qvd")) == data);

        // The tool unpacks under the stored name calendar.qvd; in the test's own folder that would
        // be the source file, and the comparison would prove nothing.
        QTemporaryDir other;
        EXPECT_EQ(qv::test::extractWithGcabTool(cab, other.path()), QString());
        EXPECT_TRUE(readAll(QDir(other.path()).filePath(QStringLiteral("calendar.qvd"))) == data);
    }
}

TEST_F(CabinetTest, WritingNeverReplacesAFileAndLeavesNothingOnFailure) {
    writeAll(path("calendar.qvd"), "data");
    writeAll(path("taken.qvd.copy"), "someone else's");
    std::string error;
    EXPECT_FALSE(
        qv::cab::writeSingleFileCabinet(n(path("taken.qvd.copy")), "calendar.qvd", n(path("calendar.qvd")), error));
    EXPECT_EQ(readAll(path("taken.qvd.copy")), QByteArray("someone else's"));
    EXPECT_FALSE(
        qv::cab::writeSingleFileCabinet(n(path("new.qvd.copy")), "missing.qvd", n(path("missing.qvd")), error));
    EXPECT_FALSE(QFileInfo::exists(path("new.qvd.copy")));
    // Only the source and the taken file may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no scratch file left";
}

TEST_F(CabinetTest, MemberNamesNeverBecomePaths) {
    // Extracting into a subfolder gives the stored ../ somewhere to lead: if it were followed, the
    // payload would land at x.qvd in the test folder, which is checked below.
    QDir(dir.path()).mkpath(QStringLiteral("inner"));
    const QString cab = path("hostile.cab");
    ASSERT_TRUE(qv::test::makeCabinet(n(cab), {{"../x.qvd", "payload"}}));
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(qv::cab::listMembers(n(cab), names, error));
    // Stored with the cabinet's own separator.
    EXPECT_EQ(names, std::vector<std::string>{"..\\x.qvd"});
    ASSERT_TRUE(qv::cab::extractOnlyMember(n(cab), n(path("inner/ours.qvd")), error)) << error;
    EXPECT_EQ(readAll(path("inner/ours.qvd")), QByteArray("payload"));
    EXPECT_FALSE(QFileInfo::exists(path("x.qvd")));
    EXPECT_EQ(QDir(path("inner")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
}

TEST_F(CabinetTest, RefusesOtherShapesUnopened) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members; // empty: not a cabinet at all
    };
    const Case cases[] = {
        {"two members", {{"a.qvd", "one"}, {"b.qvd", "two"}}},
        {"not a cabinet", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString cab = path("shape.cab");
        QFile::remove(cab);
        // The text starts with MSCF, the signature of a real cabinet, so matching those four bytes
        // must not be enough to be accepted.
        if (c.members.empty())
            writeAll(cab, "MSCF but not really a cabinet at all, only text");
        else
            ASSERT_TRUE(qv::test::makeCabinet(n(cab), c.members));
        std::string error;
        EXPECT_FALSE(qv::cab::extractOnlyMember(n(cab), n(path("target.qvd")), error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(QFileInfo::exists(path("target.qvd")));
    }
}

} // namespace
