/*
 * Checks the reader of language files against real files in a temporary folder. Each test writes
 * raw bytes, opens an IniFile on them and compares what readString gives, with a default that
 * shows when nothing was found. Covered are the encodings, the lookup rules, the length and size
 * bounds, and the reloading of a file that changes under an open IniFile.
 */
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Gives each call a new file name, so no test reads an earlier content. The QFile closes on
    // return, which puts the bytes on disk before an IniFile opens the path.
    QString write(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("file%1.qvlg").arg(++n));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    int n = 0;
};

const QString kRussian = QString::fromUtf8("Параметры");
const QString kGerman = QString::fromUtf8("Schriftgröße ändern");

struct EncodingCase {
    const char* name;
    QByteArray bytes;
    QString expected;
};

TEST_F(IniFileTest, ReadsEveryEncodingItIsGiven) {
    const QString body = QStringLiteral("[Toolbars]\r\nOptions=%1\r\n");
    // QStringEncoder writes no byte order mark by default, so the next line puts FF FE in front by
    // hand.
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    const QByteArray utf16Bytes = QByteArray("\xFF\xFE") + QByteArray(utf16(body.arg(kRussian)));
    // In the last case the e after \xDF is spelled \x65, because a plain e would be read as one
    // more hex digit of the escape.
    const EncodingCase cases[] = {
        {"utf-16le with bom", utf16Bytes, kRussian},
        {"utf-8 with bom", "\xEF\xBB\xBF" + body.arg(kRussian).toUtf8(), kRussian},
        {"utf-8 without bom", body.arg(kRussian).toUtf8(), kRussian},
        // "Параметры" in Windows-1251
        {"windows-1251", QByteArray("[Toolbars]\r\nOptions=\xCF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xFB\r\n"), kRussian},
        // "Schriftgröße ändern" in Windows-1252
        {"windows-1252", QByteArray("[Toolbars]\r\nOptions=Schriftgr\xF6\xDF\x65 \xE4ndern\r\n"), kGerman},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qv::IniFile ini(write(c.bytes));
        EXPECT_EQ(ini.readString(QStringLiteral("Toolbars"), QStringLiteral("Options"), QStringLiteral("x")),
                  c.expected);
    }
}

TEST_F(IniFileTest, NamesIgnoreCaseAndTheFirstOccurrenceWins) {
    // Blanks around names and values are dropped unless quotes hold them, and "use proxy=second"
    // loses to the earlier spelling of the same name.
    const qv::IniFile ini(write("; comment\n[Options]\n  Use Proxy = Proxy benutzen  \nuse proxy=second\n"
                                "Empty=\nQuoted=\"  padded  \"\n[options]\nGrid=late section\n"));
    const QString d = QStringLiteral("default");
    EXPECT_EQ(ini.readString("OPTIONS", "use proxy", d), QStringLiteral("Proxy benutzen"));
    EXPECT_EQ(ini.readString("Options", "Empty", d), QString()); // present but empty blanks the text
    EXPECT_EQ(ini.readString("Options", "Quoted", d), QStringLiteral("  padded  "));
    EXPECT_EQ(ini.readString("Options", "Grid", d), d); // only the first [Options] counts
    EXPECT_EQ(ini.readString("Options", "Missing", d), d);
    EXPECT_EQ(ini.readString("Nowhere", "Use Proxy", d), d);
    EXPECT_TRUE(ini.valueExists("options", "EMPTY"));
    EXPECT_FALSE(ini.valueExists("options", "missing"));
}

TEST_F(IniFileTest, LongValuesAreCutAndMissingFilesReadAsEmpty) {
    const QByteArray longValue(5000, 'x');
    const qv::IniFile ini(write("[Tip of the Day]\nTip1=" + longValue + "\n"));
    const QString value = ini.readString("Tip of the Day", "Tip1", {});
    EXPECT_EQ(value.size(), qv::IniFile::kMaxValueLength);
    EXPECT_EQ(value, QString(2047, QLatin1Char('x')));

    const qv::IniFile missing(dir.filePath("nothing.qvlg"));
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(missing.readString("Buttons", "OK", "OK"), QStringLiteral("OK"));
}

TEST_F(IniFileTest, AnEditedFileIsReadAgain) {
    const QString path = write("[Buttons]\nOK=Ja\n");
    const qv::IniFile ini(path);
    EXPECT_EQ(ini.readString("Buttons", "OK", "OK"), QStringLiteral("Ja"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file grows from 16 to 20 bytes. The close that follows flushes it, so the next read
    // through the same IniFile can see the change.
    f.write("[Buttons]\nOK=Gut so\n"); // another size, so the change shows even within one second
    f.close();
    EXPECT_EQ(ini.readString("Buttons", "OK", "OK"), QStringLiteral("Gut so"));
}

// Resident memory of this process in bytes.
qint64 residentBytes() {
    std::ifstream statm("/proc/self/statm");
    qint64 pages = 0, resident = 0;
    // The second field of statm is the resident size in pages, taken here as 4096 bytes each.
    statm >> pages >> resident;
    return resident * 4096;
}

TEST_F(IniFileTest, AnOversizedFileIsRefusedWithoutBeingRead) {
    // 100 MB of real language text: only the bound keeps it out of memory.
    const QString path = dir.filePath(QStringLiteral("Huge.qvlg"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Buttons]\nOK=Ja\n");
        const QByteArray line = "[Tip of the Day]\nTip1=" + QByteArray(1000, 'x') + "\n";
        for (qint64 written = 0; written < 100 * 1024 * 1024; written += line.size())
            f.write(line);
    }
    // Measured after the file is written, so that only opening and reading through IniFile count
    // towards the 8 MB allowed.
    const qint64 before = residentBytes();
    const qv::IniFile ini(path);
    EXPECT_TRUE(ini.exists());
    EXPECT_TRUE(ini.refused());
    EXPECT_EQ(ini.readString("Buttons", "OK", "OK"), QStringLiteral("OK"));
    EXPECT_LT(residentBytes() - before, 8 * 1024 * 1024);

    // At the bound it is still a language file.
    QFile::resize(path, qv::IniFile::kMaxFileSize);
    // Cutting the file keeps its first lines, so OK=Ja is there again; the IniFile that refused it
    // before must look at the size anew.
    EXPECT_FALSE(ini.refused());
    EXPECT_EQ(ini.readString("Buttons", "OK", "OK"), QStringLiteral("Ja"));
}

} // namespace
