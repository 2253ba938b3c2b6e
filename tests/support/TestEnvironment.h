#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace qv::test {

// A private world for one test: a copy of the staged program folder, its own registry
// ($XDG_CONFIG_HOME) and its own runtime folder ($XDG_RUNTIME_DIR). The variables are set in
// this process too, so code under test and programs started from the test both see them.
class TestEnvironment {
public:
    explicit TestEnvironment(bool copyProgramFolder = true);
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    QString root() const { return m_dir.path(); }
    QString programFolder() const { return m_programFolder; }
    QString configHome() const { return m_configHome; }
    QString runtimeFolder() const { return m_runtime; }
    QString registryFile() const;
    // The staged executable (build/Quorvel/quorvel), run against this environment.
    static QString executable();
    static QString stagedProgramFolder();
    // Environment for a child process: QUORVEL_HOME, XDG_* and the dialog log.
    QProcessEnvironment processEnvironment() const;
    QString dialogLog() const { return m_dir.path() + QStringLiteral("/dialogs.jsonl"); }

private:
    QTemporaryDir m_dir;
    QString m_programFolder;
    QString m_configHome;
    QString m_runtime;
    QByteArray m_savedHome, m_savedConfig, m_savedRuntime;
};

bool copyTree(const QString& from, const QString& to);
// Reads a whole text file (empty when missing).
QString readTextFile(const QString& path);
// How long a test waits for a state that must come. The wait ends as soon as the state holds, so the
// bound only counts when something is broken or the machine is very busy: it is generous.
inline constexpr int kStateWaitMs = 60000;
// Starting or ending a whole program, with the desktop services it talks to, takes longer than one
// state of a running one when the machine is loaded.
inline constexpr int kProgramWaitMs = 3 * kStateWaitMs;

// Spins the event loop until pred() is true or the time is up.
bool waitFor(const std::function<bool()>& pred, int timeoutMs = kStateWaitMs);

} // namespace qv::test
