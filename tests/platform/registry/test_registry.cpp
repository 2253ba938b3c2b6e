/*
 * Checks the registry layer, which keeps keys and typed values in one text file in the format of
 * regedit. Most tests write through one Registry and then read a copy of the file through another,
 * so that the text on disk is tested and not a tree kept in memory. Others put hand-made or
 * damaged text in place first, and compare bytes, inode numbers or reported damage. The last ones
 * run the registry_child program beside the test, to kill it in the middle of its writes or to let
 * several writers compete for the same file.
 */
#include "platform/registry/Registry.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

using qv::RegDataType;
using qv::Registry;
using qv::RegistryError;

namespace {

// The leading backslash makes the path start at the root; without it openKey would look below the
// key that is open at the time.
const QString kOptions = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options");
const QByteArray kHeader = "Windows Registry Editor Version 5.00\n";

// A file that cannot be opened gives the same empty result as an empty one, so compare against
// expected content and do not use this to ask whether a file exists.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the folder first, since tests may have removed it. The ASSERT only leaves this helper: the
// calling test records the failure but carries on. The file is closed, and so flushed, on return.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives each test its own temporary folder and gathers the damage reports made while it runs.
// Tests write to path(), then call reopened() to see what the file really holds.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The reporter is set on the class, not on one Registry, so it also hears of damage found
        // by any Registry the test makes. The two lists grow together: the same index means the
        // same report.
        Registry::setDamageReporter([this](const QString& copy, const QString& reason) {
            m_damagedCopies.append(copy);
            m_damageReasons.append(reason);
        });
    }
    // The reporter holds a pointer to this fixture, so it must be taken away before the fixture
    // goes, or a later report would write into a dead object.
    void TearDown() override { Registry::setDamageReporter({}); }

    // The Velmora folder does not exist at the start; the first write through the layer has to
    // create it.
    QString path() const { return m_dir.path() + QStringLiteral("/Velmora/registry.reg"); }

    // The same file parsed afresh: a copy under a new name has no tree cached for it.
    Registry reopened() {
        // QFile::copy does not overwrite, so each copy needs a new number. The copies lie outside
        // the Velmora folder, where brokenCopies() does not look.
        const QString copy = m_dir.path() + QStringLiteral("/copy%1.reg").arg(m_copies++);
        EXPECT_TRUE(QFile::copy(path(), copy));
        return Registry(copy);
    }

    QStringList brokenCopies() const {
        return QDir(m_dir.path() + QStringLiteral("/Velmora"))
            .entryList({QStringLiteral("registry.reg.broken-*")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir m_dir;
    int m_copies = 0;
    QStringList m_damagedCopies;
    QStringList m_damageReasons;
};

// Strings that the file's quoting and escaping must carry, used both as names and as data.
const QStringList kOddStrings = {
    QStringLiteral("plain"),
    QStringLiteral("say \"hi\""),
    QStringLiteral("C:\\path\\ends with\\"),
    QStringLiteral("\\n is not a line feed"),
    QStringLiteral("two\nlines\r\nand a CR\r"),
    QStringLiteral("tab\there"),
    QStringLiteral("ünïcödé — 日本語 🙂"),
    QStringLiteral("a=b]c[d"),
    QStringLiteral("@"),
    QStringLiteral("\"=\""),
    QStringLiteral("  spaced  "),
};

TEST_F(RegistryTest, EveryTypeSurvivesTheFile) {
    {
        Registry reg(path());
        ASSERT_TRUE(reg.openKey(kOptions, true));
        // Each string serves once as its own name and once as data under a plain name, so a
        // failure shows whether the name or the data was spoiled.
        for (int i = 0; i < kOddStrings.size(); ++i) {
            reg.writeString(kOddStrings[i], kOddStrings[i]);
            reg.writeString(QStringLiteral("s%1").arg(i), kOddStrings[i]);
        }
        // The default value has the empty name and is written as a bare @ in the file. One of the
        // odd strings is "@" as an ordinary name, and the two must not run into each other.
        reg.writeString(QString(), QStringLiteral("the default value"));
        reg.writeString(QStringLiteral("empty"), QString());
        reg.writeExpandString(QStringLiteral("expand"), QStringLiteral("%APPDATA%\\Velmora ü"));
        // The extremes and -1 show that the sign survives storage as 32 unsigned bits, where -1
        // becomes ffffffff.
        reg.writeInteger(QStringLiteral("min"), INT_MIN);
        reg.writeInteger(QStringLiteral("minusOne"), -1);
        reg.writeInteger(QStringLiteral("max"), INT_MAX);
        // Booleans are stored as integers: yes must read back as 1, and the integer 5 must read as
        // true.
        reg.writeBool(QStringLiteral("yes"), true);
        reg.writeBool(QStringLiteral("no"), false);
        reg.writeInteger(QStringLiteral("five"), 5);
        reg.writeDateTime(QStringLiteral("when"), 45000.75);
        // The double nearest to zero below it. It comes back exactly only if the eight raw bytes
        // are stored and not a rounded decimal text.
        reg.writeFloat(QStringLiteral("tiny"), -4.9e-324);
        reg.writeFloat(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN());
        reg.writeBinaryData(QStringLiteral("noBytes"), QByteArray());
        // Long enough to be spread over many continuation lines. The pattern wraps at 256: the
        // last byte is 999 * 37 = 36963, which leaves 99, and that is checked after reading.
        QByteArray big(1000, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 37);
        reg.writeBinaryData(QStringLiteral("big"), big);
    }

    Registry reg = reopened();
    ASSERT_TRUE(reg.openKey(kOptions, false));
    for (int i = 0; i < kOddStrings.size(); ++i) {
        SCOPED_TRACE(kOddStrings[i].toStdString());
        EXPECT_EQ(reg.readString(kOddStrings[i]), kOddStrings[i]);
        EXPECT_EQ(reg.readString(QStringLiteral("s%1").arg(i)), kOddStrings[i]);
    }
    EXPECT_EQ(reg.readString(QString()), QStringLiteral("the default value"));
    EXPECT_EQ(reg.readString(QStringLiteral("empty")), QString());
    EXPECT_EQ(reg.getDataType(QStringLiteral("empty")), RegDataType::String);
    EXPECT_EQ(reg.readString(QStringLiteral("expand")), QStringLiteral("%APPDATA%\\Velmora ü"));
    EXPECT_EQ(reg.getDataType(QStringLiteral("expand")), RegDataType::ExpandString);
    EXPECT_EQ(reg.readInteger(QStringLiteral("min")), INT_MIN);
    EXPECT_EQ(reg.readInteger(QStringLiteral("minusOne")), -1);
    EXPECT_EQ(reg.readInteger(QStringLiteral("max")), INT_MAX);
    EXPECT_TRUE(reg.readBool(QStringLiteral("yes")));
    EXPECT_EQ(reg.readInteger(QStringLiteral("yes")), 1);
    EXPECT_FALSE(reg.readBool(QStringLiteral("no")));
    EXPECT_TRUE(reg.readBool(QStringLiteral("five")));
    EXPECT_EQ(reg.getDataType(QStringLiteral("yes")), RegDataType::Integer);
    EXPECT_EQ(reg.readDateTime(QStringLiteral("when")), 45000.75);
    EXPECT_EQ(reg.readFloat(QStringLiteral("tiny")), -4.9e-324);
    // NaN differs from everything, itself included, so an equality check would fail even on a
    // perfect copy.
    EXPECT_TRUE(std::isnan(reg.readFloat(QStringLiteral("nan"))));
    EXPECT_EQ(reg.getDataType(QStringLiteral("when")), RegDataType::Binary);
    EXPECT_EQ(reg.readBinaryData(QStringLiteral("noBytes")), QByteArray());
    EXPECT_EQ(reg.readBinaryData(QStringLiteral("big")).size(), 1000);
    EXPECT_EQ(reg.readBinaryData(QStringLiteral("big"))[999], char(999 * 37));
    // Asking for the type of a missing value gives Unknown, where the typed reads throw.
    EXPECT_EQ(reg.getDataType(QStringLiteral("missing")), RegDataType::Unknown);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    Registry reg(path());
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Velmora"), true));
    reg.writeInteger(QStringLiteral("Width"), 1);
    reg.writeInteger(QStringLiteral("Ärger"), 1);
    reg.writeInteger(QStringLiteral("Last"), 1);
    // Replacing a value changes its type and data but neither its place in the list nor the
    // spelling it was first given.
    reg.writeString(QStringLiteral("WIDTH"), QStringLiteral("now text")); // another type, same place
    reg.writeInteger(QStringLiteral("ärger"), 2);
    // Finds the existing keys despite the other case and adds only Sub; a second Software would
    // show in the list of root keys below.
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\SOFTWARE\\velmora\\Sub"), true));

    Registry again = reopened();
    ASSERT_TRUE(again.openKey(QStringLiteral("\\software\\VELMORA"), false));
    EXPECT_EQ(again.getValueNames(), QStringList({"Width", "Ärger", "Last"}));
    EXPECT_EQ(again.readString(QStringLiteral("width")), QStringLiteral("now text"));
    EXPECT_EQ(again.readInteger(QStringLiteral("ÄRGER")), 2);
    EXPECT_TRUE(again.valueExists(QStringLiteral("LAST")));
    EXPECT_EQ(again.getKeyNames(), QStringList({"Sub"}));
    // With no key open, names are looked up from the root, so the list now holds the top-level
    // keys.
    again.closeKey();
    EXPECT_EQ(again.getKeyNames(), QStringList({"Software"}));
    EXPECT_TRUE(again.keyExists(QStringLiteral("software\\velmora\\SUB")));
}

TEST_F(RegistryTest, EnumerationKeepsInsertionOrder) {
    Registry reg(path());
    for (const char* key : {"Zeta", "Alpha", "Mid"})
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Order\\%1").arg(QLatin1String(key)), true));
    // Going back to Alpha to add a subkey must not move it behind Mid.
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Order\\Alpha\\Deep"), true));
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Order"), false));
    for (const char* name : {"c", "a", "b"})
        reg.writeInteger(QLatin1String(name), 0);
    // Overwriting a value keeps its place, but deleting it gives the place up: a, then A, ends as
    // c, b, A.
    ASSERT_TRUE(reg.deleteValue(QStringLiteral("a")));
    reg.writeInteger(QStringLiteral("A"), 1); // a new value again: it goes last, in its new spelling

    Registry again = reopened();
    ASSERT_TRUE(again.openKey(QStringLiteral("\\Order"), false));
    EXPECT_EQ(again.getValueNames(), QStringList({"c", "b", "A"}));
    EXPECT_EQ(again.getKeyNames(), QStringList({"Zeta", "Alpha", "Mid"}));
    EXPECT_TRUE(again.hasSubKeys());
    ASSERT_TRUE(again.openKey(QStringLiteral("Zeta"), false));
    EXPECT_FALSE(again.hasSubKeys());
    EXPECT_TRUE(again.getValueNames().isEmpty());
}

TEST_F(RegistryTest, DeletesValuesAndWholeKeys) {
    Registry reg(path());
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A\\B\\C\\D"), true));
    reg.writeInteger(QStringLiteral("v"), 1);
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A\\Other"), true));
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A"), false));

    EXPECT_TRUE(reg.deleteKey(QStringLiteral("b"))); // relative, with its subkeys
    // The second delete finds nothing, whatever the letter case, and says so with false instead of
    // throwing. The root itself cannot be deleted either.
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("B")));
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("\\Nothing\\Here")));
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("\\")));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("B\\C")));
    EXPECT_EQ(reg.getKeyNames(), QStringList({"Other"}));

    ASSERT_TRUE(reg.openKey(QStringLiteral("Other"), false));
    reg.writeString(QStringLiteral("x"), QStringLiteral("1"));
    EXPECT_TRUE(reg.deleteValue(QStringLiteral("X")));
    EXPECT_FALSE(reg.deleteValue(QStringLiteral("x")));
    // The key outlives its last value, and its parent outlives its last subkey.
    EXPECT_TRUE(reg.deleteKey(QStringLiteral("\\A\\Other")));
    // Key A now has neither values nor subkeys, so it must have a line of its own in the file to
    // be found again here.
    Registry again = reopened();
    EXPECT_TRUE(again.keyExists(QStringLiteral("\\A")));
    ASSERT_TRUE(again.openKey(QStringLiteral("A"), false));
    EXPECT_FALSE(again.hasSubKeys());
}

TEST_F(RegistryTest, TypedReadsFailOnMissingValuesAndOtherTypes) {
    Registry reg(path());
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Err"), true));
    reg.writeString(QStringLiteral("text"), QStringLiteral("12"));
    reg.writeInteger(QStringLiteral("number"), 12);
    // Four bytes are the size of an integer, yet the stored type decides: reading them as an
    // integer has to fail.
    reg.writeBinaryData(QStringLiteral("four"), QByteArray(4, '\1'));

    const struct {
        const char* name;
        std::function<void()> read;
    } cases[] = {
        {"missing", [&] { reg.readString(QStringLiteral("missing")); }},
        {"missing", [&] { reg.readInteger(QStringLiteral("missing")); }},
        {"missing", [&] { reg.readDateTime(QStringLiteral("missing")); }},
        {"text", [&] { reg.readInteger(QStringLiteral("text")); }},
        {"text", [&] { reg.readBool(QStringLiteral("text")); }},
        {"text", [&] { reg.readBinaryData(QStringLiteral("text")); }},
        {"number", [&] { reg.readString(QStringLiteral("number")); }},
        {"number", [&] { reg.readFloat(QStringLiteral("number")); }},
        {"four", [&] { reg.readFloat(QStringLiteral("four")); }}, // binary, but not 8 bytes
        {"four", [&] { reg.readInteger(QStringLiteral("four")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            ADD_FAILURE() << "no RegistryError";
        } catch (const RegistryError& e) {
            // The message must name both the value and the full key, since that is what tells a
            // user which entry is wrong.
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(QLatin1String(c.name))) << e.what();
            EXPECT_TRUE(message.contains(QLatin1String("HKEY_CURRENT_USER\\Software\\Err"))) << e.what();
        }
    }
}

TEST_F(RegistryTest, KeyPathsAreAbsoluteOrRelativeToTheCurrentKey) {
    Registry reg(path());
    EXPECT_EQ(reg.currentPath(), QString());
    EXPECT_FALSE(reg.openKey(QStringLiteral("\\Software\\Velmora"), false));
    EXPECT_FALSE(reg.openKeyReadOnly(QStringLiteral("\\Software\\Velmora")));
    // Neither a plain open nor a read-only one may leave an empty file behind.
    EXPECT_FALSE(QFile::exists(path())); // asking does not create anything

    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Velmora"), true));
    EXPECT_EQ(reg.currentPath(), QStringLiteral("Software\\Velmora"));
    ASSERT_TRUE(reg.openKey(QStringLiteral("Quorvel\\Options"), true));
    EXPECT_EQ(reg.currentPath(), QStringLiteral("Software\\Velmora\\Quorvel\\Options"));
    reg.writeInteger(QStringLiteral("here"), 1);

    // A failed open leaves the current key as it was, so the relative paths that follow still
    // start at Options.
    EXPECT_FALSE(reg.openKey(QStringLiteral("Quorvel"), false)); // relative to Options: no such key
    EXPECT_EQ(reg.currentPath(), QStringLiteral("Software\\Velmora\\Quorvel\\Options"));
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\Software\\Velmora\\Quorvel")));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("Options")));
    // A key stands on one line of the file, so a name with a line feed cannot be stored; it is
    // refused even when creation is asked for.
    EXPECT_FALSE(reg.keyExists(QStringLiteral("bad\nname")));
    EXPECT_FALSE(reg.openKey(QStringLiteral("bad\nname"), true));

    // Closing goes back to the root: the value is out of reach, and a path without the leading
    // backslash now starts at the top.
    reg.closeKey();
    EXPECT_EQ(reg.currentPath(), QString());
    EXPECT_FALSE(reg.valueExists(QStringLiteral("here")));
    EXPECT_TRUE(reg.keyExists(QStringLiteral("Software\\Velmora\\Quorvel\\Options")));
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Velmora\\Quorvel\\Options"), false));
    EXPECT_TRUE(reg.valueExists(QStringLiteral("here")));
}

TEST_F(RegistryTest, ReadOnlyKeysRefuseChanges) {
    {
        Registry reg(path());
        ASSERT_TRUE(reg.openKey(kOptions, true));
        reg.writeInteger(QStringLiteral("kept"), 7);
    }
    // Comparing the whole file at the end shows that the refused calls left no trace, not even a
    // rewrite in another form.
    const QByteArray before = readBytes(path());
    Registry reg(path());
    ASSERT_TRUE(reg.openKeyReadOnly(kOptions));
    EXPECT_EQ(reg.readInteger(QStringLiteral("kept")), 7);
    EXPECT_THROW(reg.writeInteger(QStringLiteral("kept"), 8), RegistryError);
    EXPECT_THROW(reg.writeString(QStringLiteral("new"), QStringLiteral("x")), RegistryError);
    EXPECT_THROW(reg.deleteValue(QStringLiteral("kept")), RegistryError);
    EXPECT_THROW(reg.deleteKey(QStringLiteral("\\Software")), RegistryError);
    EXPECT_EQ(readBytes(path()), before);
}

TEST_F(RegistryTest, WritesThatCannotReachTheFileThrowWithTheReason) {
    // A plain file where the folder should be: refused even for root.
    writeBytes(m_dir.path() + QStringLiteral("/notAFolder"), "x");
    Registry reg(m_dir.path() + QStringLiteral("/notAFolder/registry.reg"));
    // A key that cannot be created is reported by false, while the write below throws; callers
    // have to handle both ways.
    EXPECT_FALSE(reg.openKey(QStringLiteral("\\Software"), true));
    try {
        reg.writeString(QStringLiteral("Name"), QStringLiteral("v"));
        ADD_FAILURE() << "no RegistryError";
    } catch (const RegistryError& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(QLatin1String("\"Name\""))) << e.what();
        // The system's own text for the error, so the message tells the real cause and not just
        // that the write failed.
        EXPECT_TRUE(message.contains(QLatin1String("Not a directory"))) << e.what();
    }

    Registry ok(path());
    // The length 3 is passed by hand, because the text would otherwise end at the NUL. Both data
    // and names with a NUL inside are refused.
    EXPECT_THROW(ok.writeString(QStringLiteral("nul"), QString::fromUtf16(u"a\0b", 3)), RegistryError);
    EXPECT_THROW(ok.writeInteger(QString::fromUtf16(u"a\0b", 3), 1), RegistryError);
}

TEST_F(RegistryTest, WritesTheRegeditTextFormat) {
    Registry reg(path());
    ASSERT_TRUE(reg.openKey(kOptions, true));
    reg.writeInteger(QStringLiteral("Width"), 10);
    reg.writeInteger(QStringLiteral("Negative"), -1);
    // Holds a backslash followed by n as well as a real line feed. The file must keep them apart:
    // \\n for the first, \n for the second.
    reg.writeString(QStringLiteral("Title"), QStringLiteral("Say \"hi\"\\n\nnext"));
    reg.writeString(QString(), QStringLiteral("default"));
    reg.writeBinaryData(QStringLiteral("Blob"), QByteArray::fromHex("0001feff"));
    // Expandable strings are stored as UTF-16 bytes, low byte first, with a closing zero: % is
    // 25,00 and the last pair is 00,00.
    reg.writeExpandString(QStringLiteral("Path"), QStringLiteral("%A%"));
    // Stored as the eight bytes of the double, lowest first: 45000.75 is 40e5f91800000000 in hex,
    // so the file shows 18,f9,e5,40 at the end.
    reg.writeDateTime(QStringLiteral("When"), 45000.75);
    ASSERT_TRUE(reg.openKey(QStringLiteral("Bars"), true));
    QByteArray forty;
    // Forty bytes do not fit on one line: 22 go on the first, which is 78 characters long with its
    // backslash, and 18 on the next after two blanks.
    for (int i = 0; i < 40; ++i)
        forty.append(char(i));
    reg.writeBinaryData(QStringLiteral("Data"), forty);
    // A key without values still gets its own line, or it would be lost. Software and Velmora get
    // none, as the longer paths imply them.
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\Empty"), true));

    const QByteArray expected = "Windows Registry Editor Version 5.00\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Velmora\\Quorvel\\Options]\n"
                                "\"Width\"=dword:0000000a\n"
                                "\"Negative\"=dword:ffffffff\n"
                                "\"Title\"=\"Say \\\"hi\\\"\\\\n\\nnext\"\n"
                                "@=\"default\"\n"
                                "\"Blob\"=hex:00,01,fe,ff\n"
                                "\"Path\"=hex(2):25,00,41,00,25,00,00,00\n"
                                "\"When\"=hex:00,00,00,00,18,f9,e5,40\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Velmora\\Quorvel\\Options\\Bars]\n"
                                "\"Data\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
                                "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Velmora\\Quorvel\\Empty]\n"
                                "\n";
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(readBytes(path()).toStdString(), expected.toStdString());
}

TEST_F(RegistryTest, ReadsHandWrittenFilesAndKeepsForeignTypes) {
    // CRLF line ends, a comment, upper-case hex, implied parents and types this layer only carries along.
    writeBytes(path(), "Windows Registry Editor Version 5.00\r\n"
                       "\r\n"
                       "; written by hand\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Velmora\\Quorvel\\Options]\r\n"
                       "\"Width\"=dword:A\r\n"
                       "\"Multi\"=hex(7):61,00,00,00,\\\r\n"
                       "    62,00,00,00,00,00\r\n"
                       "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                       "\"Bin\"=hex(3):FF\r\n");
    {
        Registry reg(path());
        // No line names this key; it exists because a longer path runs through it.
        EXPECT_TRUE(reg.keyExists(QStringLiteral("\\Software\\Velmora")));
        ASSERT_TRUE(reg.openKey(kOptions, false));
        EXPECT_EQ(reg.readInteger(QStringLiteral("Width")), 10);
        // A type the layer does not handle shows as Unknown and cannot be read as a string, but it
        // must not make the file count as damaged.
        EXPECT_EQ(reg.getDataType(QStringLiteral("Multi")), RegDataType::Unknown);
        EXPECT_THROW(reg.readString(QStringLiteral("Multi")), RegistryError);
        EXPECT_EQ(reg.readBinaryData(QStringLiteral("Bin")), QByteArray("\xff"));
        // Any write puts out the whole file again, so this is the step that would drop the foreign
        // values if they were not carried along. Multi comes back joined into one line.
        reg.writeInteger(QStringLiteral("Width"), 11);
    }
    const QString text = QString::fromUtf8(readBytes(path()));
    EXPECT_TRUE(text.contains(QLatin1String("\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QLatin1String("\"Big\"=hex(b):01,00,00,00,00,00,00,00\n"))) << qPrintable(text);
    EXPECT_TRUE(m_damagedCopies.isEmpty());
}

TEST_F(RegistryTest, ForeignButReadableFilesLoadWhole) {
    const QByteArray utf8 = "Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Velmora\\Quorvel\\Options]\r\n"
                            "\"Odd\"=\"a\\qb\\t\"\r\n"
                            "\"Name\"=\"Zoë\"\r\n"
                            "\"Width\"=dword:0000000a\r\n";
    QByteArray utf16 = "\xff\xfe";
    const QString text = QString::fromUtf8(utf8);
    // Copies the 16-bit units as they lie in memory, two bytes each, which matches the FF FE mark
    // on a little-endian machine.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    for (const auto& [what, bytes] : {std::pair{"unknown escapes", utf8}, std::pair{"UTF-16LE with a BOM", utf16}}) {
        SCOPED_TRACE(what);
        // Starts each round without the folder, so that a copy set aside in one round cannot be
        // counted in the next.
        QDir(m_dir.path() + QStringLiteral("/Velmora")).removeRecursively();
        writeBytes(path(), bytes);
        {
            Registry reg(path());
            ASSERT_TRUE(reg.openKey(kOptions, false));
            // Neither \q nor \t is an escape of this format, so the backslash and the letter both
            // stay: no tab appears.
            EXPECT_EQ(reg.readString(QStringLiteral("Odd")), QStringLiteral("a\\qb\\t"));
            EXPECT_EQ(reg.readString(QStringLiteral("Name")), QStringLiteral("Zoë"));
            EXPECT_EQ(reg.readInteger(QStringLiteral("Width")), 10);
            // Forces the file to be written, which turns either input into the layer's own form.
            reg.writeInteger(QStringLiteral("Width"), 11);
        }
        EXPECT_TRUE(m_damagedCopies.isEmpty());
        EXPECT_TRUE(brokenCopies().isEmpty());
        // Written back in our own form: UTF-8, the odd escapes spelled so that they read back the same.
        const QByteArray written = readBytes(path());
        EXPECT_TRUE(written.startsWith(kHeader)) << written.left(40).toHex().constData();
        Registry again = reopened();
        ASSERT_TRUE(again.openKey(kOptions, false));
        EXPECT_EQ(again.readString(QStringLiteral("Odd")), QStringLiteral("a\\qb\\t"));
        EXPECT_EQ(again.readString(QStringLiteral("Name")), QStringLiteral("Zoë"));
        EXPECT_EQ(again.readInteger(QStringLiteral("Width")), 11);
    }
}

TEST_F(RegistryTest, ABatchReplacesTheFileOnceAndKeepsOtherWriters) {
    {
        Registry reg(path());
        ASSERT_TRUE(reg.openKey(kOptions, true));
        reg.writeInteger(QStringLiteral("Kept"), 1);
    }
    // The layer replaces the file with a new one instead of writing into it, so the inode number
    // tells whether a write has reached the disk.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
    {
        // From here the writes of this thread are held back until commit(). The batch is not
        // handed to any Registry; it takes effect simply by existing.
        qv::RegistryBatch batch;
        Registry reg(path());
        ASSERT_TRUE(reg.openKey(kOptions, true));
        for (int i = 0; i < 50; ++i)
            reg.writeInteger(QStringLiteral("V%1").arg(i), i);
        // Written and deleted within the same batch, so V0 must never show up, neither to the
        // reader below nor in the file.
        EXPECT_TRUE(reg.deleteValue(QStringLiteral("V0")));
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\Grid"), true));
        reg.writeString(QStringLiteral("Columns"), QStringLiteral("1,2"));
        // This thread reads what it wrote; the file is not touched yet.
        Registry reader(path());
        ASSERT_TRUE(reader.openKey(kOptions, false));
        EXPECT_EQ(reader.readInteger(QStringLiteral("V49")), 49);
        EXPECT_FALSE(reader.valueExists(QStringLiteral("V0")));
        struct stat during {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &during), 0);
        // The same inode after more than fifty writes: nothing has gone to the file yet.
        EXPECT_EQ(during.st_ino, before.st_ino);
        // Another writer meanwhile (another process would do the same through the lock).
        QThread* other = QThread::create([this] {
            Registry reg(path());
            reg.openKey(kOptions, true);
            reg.writeInteger(QStringLiteral("Other"), 7);
        });
        other->start();
        // Waiting here puts the other thread's value on disk before the commit. That thread is
        // outside the batch, so its write goes straight to the file.
        other->wait();
        delete other;
        // The other writer has replaced the file, so the number to compare with has to be taken
        // again, or the check after the commit would prove nothing.
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
        // The commit has to apply the held changes to the file as it is now. Writing out the tree
        // from the start of the batch would lose Other, which is checked at the end.
        batch.commit();
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino); // replaced exactly once here
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
    }
    struct stat end {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &end), 0);
    EXPECT_EQ(end.st_ino, before.st_ino); // the destructor after commit() writes nothing more
    Registry again = reopened();
    ASSERT_TRUE(again.openKey(kOptions, false));
    EXPECT_EQ(again.readInteger(QStringLiteral("Kept")), 1);
    EXPECT_EQ(again.readInteger(QStringLiteral("Other")), 7);
    EXPECT_EQ(again.readInteger(QStringLiteral("V49")), 49);
    EXPECT_FALSE(again.valueExists(QStringLiteral("V0")));
    EXPECT_TRUE(again.keyExists(QStringLiteral("\\Software\\Velmora\\Quorvel\\Grid")));
}

TEST_F(RegistryTest, DamagedFilesAreKeptAsideAndReportedOnce) {
    // Each text breaks one rule of the format. The utf-16 case holds NUL bytes and therefore gives
    // its length: two bytes of mark and six for "Win", which decodes but is no full header.
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"empty file", ""},
        {"no header", "[HKEY_CURRENT_USER\\Software]\n\"a\"=dword:00000001\n"},
        {"utf-16", QByteArray("\xff\xfeW\0i\0n\0", 8)},
        {"malformed line", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\ngarbage\n"},
        {"bad hex", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"b\"=hex:01,zz\n"},
        {"hex cut short", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"b\"=hex:01,\\\n"},
        {"bad dword", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"d\"=dword:123456789\n"},
        {"unterminated string", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"s\"=\"open\n"},
        {"unterminated name", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"s=\"x\"\n"},
        {"not utf-8", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"s\"=\"\xff\"\n"},
        {"larger than the bound",
         "Windows Registry Editor Version 5.00\n\n; " + QByteArray(5 * 1024 * 1024, 'x') + "\n"},
        {"value outside a key", "Windows Registry Editor Version 5.00\n\n\"s\"=\"x\"\n"},
        {"other root", "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n"},
        {"unclosed key", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The damage may first be met by a read or by a write; both ways must set the file aside
        // once and then go on with an empty tree.
        for (const bool writeFirst : {false, true}) {
            QDir(m_dir.path() + QStringLiteral("/Velmora")).removeRecursively();
            m_damagedCopies.clear();
            m_damageReasons.clear();
            writeBytes(path(), c.text);

            Registry reg(path());
            if (writeFirst) {
                ASSERT_TRUE(reg.openKey(kOptions, true));
            } else {
                // In several cases the line for key A is sound and only a later one is broken. The
                // key must still be absent: a damaged file is dropped whole, not loaded up to the
                // fault.
                EXPECT_FALSE(reg.keyExists(QStringLiteral("\\A")));
                EXPECT_FALSE(reg.keyExists(QStringLiteral("\\A"))); // not reported again
                ASSERT_TRUE(reg.openKey(kOptions, true));
            }
            reg.writeString(QStringLiteral("after"), QStringLiteral("works"));

            // Exactly one report, although the file was looked at several times.
            ASSERT_EQ(m_damagedCopies.size(), 1);
            EXPECT_FALSE(m_damageReasons[0].isEmpty());
            // The reason points at the line, or says why the whole file is refused.
            EXPECT_TRUE(m_damageReasons[0].contains(QLatin1String("line ")) ||
                        m_damageReasons[0].contains(QLatin1String("larger than")))
                << qPrintable(m_damageReasons[0]);
            EXPECT_EQ(brokenCopies().size(), 1);
            // The copy set aside holds the original bytes, so nothing the user had is lost.
            EXPECT_EQ(readBytes(m_damagedCopies[0]), c.text);
            EXPECT_TRUE(QFileInfo(m_damagedCopies[0]).fileName().startsWith(QLatin1String("registry.reg.broken-")));
            Registry again = reopened();
            ASSERT_TRUE(again.openKey(kOptions, false));
            EXPECT_EQ(again.readString(QStringLiteral("after")), QStringLiteral("works"));
            // Only the new value is there: the fresh file takes over nothing from the damaged one.
            EXPECT_EQ(again.getValueNames(), QStringList({"after"}));
        }
    }
}

TEST(RegistryDefaultFile, LivesInThePrivateConfigFolder) {
    // Must stand before the Registry below, which is made without a path and so takes the default
    // file; the test expects it inside this environment.
    qv::test::TestEnvironment env(false);
    Registry reg;
    EXPECT_EQ(reg.fileName(), env.registryFile());
    ASSERT_TRUE(reg.openKey(kOptions, true));
    reg.writeInteger(QStringLiteral("x"), 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(env.registryFile()).absolutePath()).constData(), &st), 0);
    // The mask leaves the permission bits alone. The folder and the file must be open to their
    // owner only, whatever the settings of the calling process.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(env.registryFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(Registry(env.registryFile()).keyExists(kOptions));
}

// ---- other processes ----

std::unique_ptr<QProcess> startChild(const QStringList& arguments) {
    auto child = std::make_unique<QProcess>();
    // Errors of the child appear in the test's own output, while its standard output stays on the
    // pipe, where the crash test waits for "ready".
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QStringLiteral(REGISTRY_CHILD), arguments);
    return child;
}

// Has to give the same bytes as the function of this name in registry_child, or each round would
// look like a torn file. The length changes with the step: step 1 gives 2000 + 7919 = 9919 bytes,
// step 4 gives 2000 + 31676 % 30000 = 3676. The first four bytes hold the step itself, so a blob
// tells which step wrote it.
QByteArray crashPayload(int step) {
    QByteArray bytes(2000 + (step * 7919) % 30000, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((step * 31 + i * 7) & 0xff);
    std::memcpy(bytes.data(), &step, sizeof step);
    return bytes;
}

TEST_F(RegistryTest, KilledWritersNeverLeaveAHalfFile) {
    int lastBlob = 0;
    int killedMidStep = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        auto child = startChild({QStringLiteral("crash"), path()});
        // The child prints only after one full step, so from here on the key and all the values
        // read below are known to exist.
        ASSERT_TRUE(child->waitForReadyRead(qv::test::kProgramWaitMs)) << "the writer never got going";
        // A random pause of less than 15 ms makes the kill land at a different point of a step in
        // each round.
        QThread::usleep(QRandomGenerator::global()->bounded(15000));
        ::kill(child->processId(), SIGKILL);
        ASSERT_TRUE(child->waitForFinished(qv::test::kProgramWaitMs));
        // Proves that the signal ended the child; a normal exit would mean that it had failed to
        // open its key.
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit);

        // Read the file as it is now, parsed afresh; damage would be reported and set aside.
        Registry reg = reopened();
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\Crash"), false));
        const QByteArray blob = reg.readBinaryData(QStringLiteral("Blob"));
        int blobStep = 0;
        ASSERT_GE(blob.size(), 4);
        // Takes the step out of the blob and builds the whole payload again from it, so a mix of
        // two writes fails the comparison.
        std::memcpy(&blobStep, blob.constData(), sizeof blobStep);
        ASSERT_EQ(blob, crashPayload(blobStep));
        const int step = reg.readInteger(QStringLiteral("Step"));
        // A step writes the blob, the odd marker and then the step: the file is at one of those points.
        ASSERT_TRUE(step == blobStep || step == blobStep - 1) << step << " " << blobStep;
        // Equal numbers mean that all three writes of the step are done, so the odd marker must be
        // there exactly for odd steps.
        if (step == blobStep) {
            EXPECT_EQ(reg.valueExists(QStringLiteral("Odd")), step % 2 == 1);
        } else {
            ++killedMidStep;
        }
        if (reg.valueExists(QStringLiteral("Odd"))) {
            // Example: killed after blob 6 but before the marker was deleted, the file still holds
            // the marker of step 5. With blob 7 a marker, if present, is that of step 7, as step 6
            // had removed the one before.
            const int oddStep = blobStep % 2 ? blobStep : blobStep - 1;
            EXPECT_EQ(reg.readString(QStringLiteral("Odd")), QStringLiteral("step \"%1\"\nis odd").arg(oddStep));
        }
        // The next child goes on from the stored step. Killed with blob 7 and step 6, it writes
        // blob 7 again, so the number may repeat but must not fall.
        ASSERT_GE(blobStep, lastBlob) << "a finished write was lost";
        lastBlob = blobStep;
    }
    EXPECT_TRUE(m_damagedCopies.isEmpty());
    EXPECT_TRUE(brokenCopies().isEmpty());
    // Only recorded, since chance decides how many kills land inside a step.
    RecordProperty("killedMidStep", killedMidStep);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    const int perWriter = 40;
    const QString shared = QStringLiteral("\\Software\\Velmora\\Quorvel\\Shared");
    Registry reg(path());
    ASSERT_TRUE(reg.openKey(shared, true));
    reg.writeInteger(QStringLiteral("before"), 1);
    // Reading once makes this Registry hold a tree from before the children start, which is the
    // stale state it must not go on using.
    EXPECT_EQ(reg.getValueNames(), QStringList({"before"})); // cached now: later reads must see the others

    std::vector<std::unique_ptr<QProcess>> children;
    const QStringList prefixes = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // All children are started before the loop below, so that four writers work on the one file at
    // the same time.
    for (const QString& prefix : prefixes)
        children.push_back(startChild({QStringLiteral("writer"), path(), prefix, QString::number(perWriter)}));
    for (int i = 0; i < perWriter; ++i)
        reg.writeInteger(QStringLiteral("self_%1").arg(i), i);
    for (auto& child : children) {
        // The names may be counted only when each child has ended, and ended well: exit code 3
        // would mean that its subkey could not be made.
        ASSERT_TRUE(child->waitForFinished(qv::test::kProgramWaitMs));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0);
    }

    const QStringList names = reg.getValueNames();
    // The value written at first plus 40 from each of four writers: 161. Had one writer saved an
    // old tree over another's work, some would be missing.
    EXPECT_EQ(names.size(), 1 + perWriter * (prefixes.size() + 1));
    for (const QString& prefix : prefixes + QStringList{QStringLiteral("self")}) {
        for (int i = 0; i < perWriter; ++i) {
            const QString name = QStringLiteral("%1_%2").arg(prefix).arg(i);
            ASSERT_TRUE(reg.valueExists(name)) << qPrintable(name);
            EXPECT_EQ(reg.readInteger(name), i);
        }
        // Each child also makes a subkey named after its prefix; this process makes none, so self
        // is left out.
        if (prefix != QLatin1String("self")) {
            EXPECT_TRUE(reg.keyExists(prefix)) << qPrintable(prefix);
        }
    }
    // No temporary file may remain beside the registry once the writers are done.
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".tmp")));
}

} // namespace
