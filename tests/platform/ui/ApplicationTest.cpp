/*
 * Runs a helper program as a child process and checks how it copes with exceptions thrown from its
 * handlers and with SIGTERM. A mode word given as argument picks the scenario. The tests then
 * judge by what leaves the process: its exit status, its standard output and the dialog log, one
 * JSON object per line, in a temporary directory that lives as long as the test.
 */
#include "TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

struct ProbeRun {
    QProcess process;
    QString log;
};

void startProbe(ProbeRun& run, const QString& mode, const QTemporaryDir& dir) {
    run.log = dir.filePath(QStringLiteral("dialogs.jsonl"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUORVEL_DIALOG_LOG"), run.log);
    // Scripted answers inherited from the caller's environment would otherwise reach the child's
    // dialogs.
    env.remove(QStringLiteral("QUORVEL_DIALOG_ANSWERS"));
    run.process.setProcessEnvironment(env);
    run.process.start(QStringLiteral(QV_APP_PROBE), {mode});
    // A failed assertion leaves only this helper; the test itself goes on and fails at its own
    // wait.
    ASSERT_TRUE(run.process.waitForStarted());
}

TEST(Application, AnExceptionEscapingAHandlerEndsInOneErrorBoxAndTheProgramGoesOn) {
    QTemporaryDir dir;
    ProbeRun run;
    startProbe(run, QStringLiteral("throw"), dir);
    ASSERT_TRUE(run.process.waitForFinished(qv::test::kProgramWaitMs));
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(run.process.readAllStandardOutput()), "alive\n") << "closing the last window quit";

    const QStringList lines = qv::test::readTextFile(run.log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList texts = {"The disk is on fire.", "Unknown exception.", "Second fault."};
    ASSERT_EQ(lines.size(), texts.size()) << qv::test::readTextFile(run.log).toStdString();
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject box = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        EXPECT_EQ(box.value("kind").toString(), "messageBox");
        EXPECT_EQ(box.value("caption").toString(), "Quorvel");
        EXPECT_EQ(box.value("text").toString(), texts[i]);
        EXPECT_EQ(box.value("flags").toInt(), 0x10) << "MB_OK | MB_ICONERROR";
    }
}

TEST(Application, SigtermEndsTheSessionOnceAndQuits) {
    QTemporaryDir dir;
    ProbeRun run;
    startProbe(run, QStringLiteral("term"), dir);
    QString out;
    ASSERT_TRUE(qv::test::waitFor([&] {
        // Each read drains the pipe and may bring part of a line, so the output is gathered across
        // polls.
        out += QString::fromUtf8(run.process.readAllStandardOutput());
        return out.contains("ready\n");
    }));
    ::kill(pid_t(run.process.processId()), SIGTERM);
    ASSERT_TRUE(run.process.waitForFinished(qv::test::kProgramWaitMs));
    out += QString::fromUtf8(run.process.readAllStandardOutput());
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit) << "killed by the signal instead of handling it";
    // Comparing the whole output also catches a second sessionEnding or a wrong order.
    EXPECT_EQ(out, "ready\nsessionEnding\nquit\n");
}

} // namespace
