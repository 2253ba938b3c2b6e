// Each way the real program ends, by the user or by the session: what stays in the runtime folder
// (nothing of ours), what is saved (the same settings whichever way it ends), and what is said when
// the settings cannot be written (a box at Exit, the log at the end of a session, the exit status
// both ways).
#include "app/WinMain.h"
#include "platform/registry/Registry.h"
#include "ProgramX11.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

using namespace qv::test;

namespace {

// Each test starts the real program as a child process in a fresh TestEnvironment, ends it, and
// judges it from outside by its exit status, the entries left in the runtime folder, the stored
// value names and the logged box texts. The order matters: the returning user's settings are
// stored before the start, startAndWait returns before a menu pick or a signal is sent, and
// results are read once the process has finished. The helpers return plain strings or lists, so a
// failed comparison prints what was found.
const QString kProgramKey = QStringLiteral("\\Software\\Velmora\\Quorvel");

// What the runtime folder holds, one name a line.
std::string runtimeEntries(const TestEnvironment& env) {
    // On Unix, Qt lists sockets and FIFOs only with the System flag, so without it a leftover
    // channel could go unseen. Sorting by name lets two listings be compared as text.
    return QDir(env.runtimeFolder())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(QLatin1Char('\n'))
        .toStdString();
}

// The texts of the message boxes the program asked, in order.
QStringList boxTexts(const TestEnvironment& env) {
    QStringList texts;
    // The log holds one JSON object a line. A line that does not parse still adds an empty text,
    // so it shows up in a comparison instead of vanishing.
    for (const QString& line : readTextFile(env.dialogLog()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        texts << QJsonDocument::fromJson(line.toUtf8()).object().value(QStringLiteral("text")).toString();
    return texts;
}

// Every value stored under key and its subkeys, as "subkey\name", sorted.
QStringList storedValueNames(const QString& key, const QString& prefix = {}) {
    qv::Registry reg;
    // A key that cannot be opened gives the same empty list as a key without values.
    if (!reg.openKeyReadOnly(key))
        return {};
    QStringList names;
    for (const QString& name : reg.getValueNames())
        names << prefix + name;
    // Each level opens its own Registry and passes the path down in the prefix: starting at
    // SpellCheck, the value DictionaryCount in the subkey Dictionaries comes back as
    // "Dictionaries\DictionaryCount". The prefix is relative to the key first asked for.
    for (const QString& sub : reg.getKeyNames())
        names << storedValueNames(key + QLatin1Char('\\') + sub, prefix + sub + QLatin1Char('\\'));
    names.sort(Qt::CaseInsensitive);
    return names;
}

// File > Exit, picked as a user does.
bool exitFromFileMenu(ProgramUnderTest& program, const QString& main) {
    // The condition handed over is the end of the process itself, not the closing of its window.
    return pickFromMenu(main, 14, QStringLiteral("x"),
                        [&] { return program.process().waitForFinished(kProgramWaitMs); });
}

// The program started as a returning user sees it, once its window and its channel are there.
bool startAndWait(ProgramUnderTest& program, const TestEnvironment& env, QString* main,
                  QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) {
    if (!program.start({}, channels))
        return false;
    *main = waitForMainWindow();
    const QString channel = env.runtimeFolder() + QLatin1Char('/') + QString::fromLatin1(qv::app::kPaletteCaption);
    // The window alone is not enough: a runtime folder listed before the channel exists would
    // differ from a later one, and the second start case compares two such listings.
    return !main->isEmpty() && waitFor([&] { return QFileInfo::exists(channel); });
}

} // namespace

TEST(ProgramEndX11, NothingOfOursStaysInTheRuntimeFolderAtAnyEnd) {
    enum class End { Exit, Signal, SecondStart, Uninstall, NoCalendar };
    // The signal is read only for End::Signal. The exit code is that of the first program; the
    // second start's own code is checked inside its case.
    const struct {
        const char* name;
        End end;
        int signal;
        int exitCode;
    } cases[] = {
        {"File > Exit", End::Exit, 0, 0},
        {"SIGTERM", End::Signal, SIGTERM, 0},
        {"SIGINT", End::Signal, SIGINT, 0},
        {"SIGHUP", End::Signal, SIGHUP, 0},
        {"a second start", End::SecondStart, 0, 0},
        {"/uninstall", End::Uninstall, 0, 0},
        {"no calendar file", End::NoCalendar, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment env;
        storeReturningUser();
        ProgramUnderTest program(env);
        QString main;
        switch (c.end) {
        case End::Uninstall:
            // This run ends by itself, so there is no window to wait for.
            ASSERT_TRUE(program.start({QStringLiteral("/uninstall")}));
            ASSERT_TRUE(program.process().waitForFinished(kProgramWaitMs));
            break;
        case End::NoCalendar:
            ASSERT_TRUE(QFile::remove(env.programFolder() + QStringLiteral("/calendar.qvd")));
            ASSERT_TRUE(program.start());
            ASSERT_TRUE(program.process().waitForFinished(kProgramWaitMs));
            // Comparing the joined list also fails on an additional box, not just on a wrong text.
            EXPECT_EQ(boxTexts(env).join(QLatin1Char('\n')).toStdString(), "Database not found.");
            break;
        case End::Exit:
            ASSERT_TRUE(startAndWait(program, env, &main));
            ASSERT_TRUE(exitFromFileMenu(program, main));
            break;
        case End::Signal:
            ASSERT_TRUE(startAndWait(program, env, &main));
            ::kill(pid_t(program.process().processId()), c.signal);
            ASSERT_TRUE(program.process().waitForFinished(kProgramWaitMs));
            break;
        case End::SecondStart: {
            ASSERT_TRUE(startAndWait(program, env, &main));
            // Taken while the first program runs, so it includes that program's channel.
            const std::string held = runtimeEntries(env);
            ProgramUnderTest second(env);
            ASSERT_TRUE(second.start());
            ASSERT_TRUE(second.process().waitForFinished(kProgramWaitMs));
            EXPECT_EQ(second.process().exitCode(), 0);
            // The refused start leaves only what the running one holds.
            EXPECT_EQ(runtimeEntries(env), held);
            ASSERT_TRUE(exitFromFileMenu(program, main));
            break;
        }
        }
        // QProcess reports a process killed by a signal as CrashExit, so the signal cases pass
        // only if the program catches the signal and leaves in the ordinary way.
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), c.exitCode);
        EXPECT_EQ(runtimeEntries(env), "");
    }
}

TEST(ProgramEndX11, TheEndOfTheSessionSavesWhatExitSaves) {
    // Indexed by the bool session: 0 holds the names after File > Exit, 1 those after SIGTERM.
    std::string saved[2];
    for (const bool session : {false, true}) {
        SCOPED_TRACE(session ? "SIGTERM" : "File > Exit");
        TestEnvironment env;
        storeReturningUser();
        // With nothing under SpellCheck beforehand, the names found there afterwards come from
        // this run.
        ASSERT_TRUE(storedValueNames(kProgramKey + QStringLiteral("\\SpellCheck")).isEmpty());
        ProgramUnderTest program(env);
        QString main;
        ASSERT_TRUE(startAndWait(program, env, &main));
        if (session) {
            ::kill(pid_t(program.process().processId()), SIGTERM);
            ASSERT_TRUE(program.process().waitForFinished(kProgramWaitMs));
        } else {
            ASSERT_TRUE(exitFromFileMenu(program, main));
        }
        EXPECT_EQ(program.process().exitCode(), 0);
        saved[session] = storedValueNames(kProgramKey).join(QLatin1Char('\n')).toStdString();
        const QStringList spelling = storedValueNames(kProgramKey + QStringLiteral("\\SpellCheck"));
        // These names also keep the final comparison from passing on two empty lists.
        for (const char* name :
             {"AutoCorrectionActive", "IgnoreEmails", "IgnoreWordsWithNumbers", "Dictionaries\\DictionaryCount"})
            EXPECT_TRUE(spelling.contains(QString::fromLatin1(name))) << name << qPrintable(spelling.join(' '));
    }
    EXPECT_EQ(saved[true], saved[false]);
}

TEST(ProgramEndX11, SettingsThatCannotBeWrittenAtTheEndAreSaidAndFailTheEnd) {
    for (const bool session : {false, true}) {
        SCOPED_TRACE(session ? "SIGTERM" : "File > Exit");
        TestEnvironment env;
        // The small disk takes the settings file's folder before storeReturningUser writes to it.
        SmallDisk disk(QFileInfo(env.registryFile()).absolutePath());
        QV_SKIP_WITHOUT(disk);
        storeReturningUser();
        ProgramUnderTest program(env);
        QString main;
        // Separate channels let the test read the program's standard error afterwards; the default
        // forwards it to the test's own output.
        ASSERT_TRUE(startAndWait(program, env, &main, QProcess::SeparateChannels));
        // Filled only once the program is up, so the start has room to write and the save at the
        // end has none.
        ASSERT_TRUE(disk.fill());
        const QByteArray before = readTextFile(env.registryFile()).toUtf8();
        // An unreadable or empty file here would let the last comparison pass without proving
        // anything.
        ASSERT_FALSE(before.isEmpty());

        if (session) {
            ::kill(pid_t(program.process().processId()), SIGTERM);
            ASSERT_TRUE(program.process().waitForFinished(kProgramWaitMs));
        } else {
            ASSERT_TRUE(exitFromFileMenu(program, main));
        }
        const QString said =
            "Cannot save the settings.\nCannot write the file " + env.registryFile() + ".\nThe disk is full.";
        const QStringList boxes = boxTexts(env);
        const QString log = QString::fromLocal8Bit(program.process().readAllStandardError());
        if (session) {
            // Nothing waits on a box at the end of a session.
            EXPECT_FALSE(boxes.contains(said)) << qPrintable(boxes.join('\n'));
            // The log may hold other lines, so the message is searched for, while the Exit branch
            // demands exactly one box.
            EXPECT_TRUE(log.contains(QStringLiteral("qv.app: ") + said)) << qPrintable(log);
        } else {
            EXPECT_EQ(boxes.join(QLatin1Char('\n')).toStdString(), said.toStdString());
        }
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        // Failing to save still counts as an orderly end: NormalExit, but with code 1.
        EXPECT_EQ(program.process().exitCode(), 1);
        // The settings file stays whole as it was.
        EXPECT_EQ(readTextFile(env.registryFile()).toUtf8(), before);
    }
}
