// The program under faults, as a user meets them: damaged calendar files, the end of the session
// with a dialog open, a wide umask, an unreadable picture. Real processes on a real X server.
#include "platform/db/Database.h"
#include "platform/registry/Registry.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/SingleInstance.h"
#include "CalendarLocks.h"
#include "CalendarRows.h"
#include "DamagedPages.h"
#include "DateSerials.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The same string gives the socket path that listening() probes and the address of each request
// sent to the program. If it differed from the name the program listens under, those waits would
// run out.
const QString kChannel = QStringLiteral("PopupMenuControlsFrm (Quorvel)");
const QString kOptions = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options");

// xdotool reads the name as a regular expression and exits with 0 when some visible window
// matches, so a caller anchors it: "^Options$" does not match a title that merely contains the
// word. The search does not wait for a window to appear; callers poll it through waitFor.
bool windowVisible(const QString& name) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", name});
    p.waitForFinished(qv::test::kProgramWaitMs);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A fingerprint to compare a path before and after a run. A path that does not exist gives
// "unreadable:0", while an empty file gives the hash of no bytes, so a start that creates an empty
// calendar where none was is noticed.
QByteArray digest(const QString& path) {
    QFileInfo info(path);
    if (info.isDir())
        return "folder";
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "unreadable:" + QByteArray::number(info.size());
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// Root reads and writes every file whatever its mode; without these two capabilities the
// permission cases behave for root as they do for any user.
QStringList withoutFileRightsOverride() {
    // The result is a prefix for start(). For an ordinary user it is empty and the program is run
    // directly.
    if (::geteuid() != 0)
        return {};
    // When root executes a program, its permitted capabilities are rebuilt from the inheritable
    // and the bounding set together, so both capabilities have to leave both sets. The closing
    // "--" ends setpriv's own options; the executable follows it.
    return {"setpriv", "--inh-caps=-dac_override,-dac_read_search", "--bounding-set=-dac_override,-dac_read_search",
            "--"};
}

// Gives each test a fresh environment and owns the programs that start() launches, so a test that
// stops at a failed ASSERT leaves none of them running.
class ReliabilityTest : public ::testing::Test {
protected:
    void SetUp() override { env = std::make_unique<qv::test::TestEnvironment>(); }
    void TearDown() override {
        // The programs go first: one still running could write into the folders while they are
        // being opened up and removed.
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(qv::test::kProgramWaitMs);
            }
        }
        // Folders made unreadable by a case must not keep the temporary folder from going.
        QDirIterator it(env->root(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        ::chmod(QFile::encodeName(env->programFolder()).constData(), 0700);
        while (it.hasNext())
            ::chmod(QFile::encodeName(it.next()).constData(), 0700);
    }

    // Writes the settings of somebody who has used the program before; a test that leaves this out
    // meets the first run with its Options dialog. Call it before start(), so that the program
    // finds the values as it comes up.
    void returningUser() {
        qv::Registry reg(env->registryFile());
        reg.openKey("\\Software\\Velmora\\Quorvel\\MainForm", true);
        reg.writeInteger("ToolbarsVersion", 4);
        reg.openKey(kOptions, true);
        reg.writeBool("Open", false);
        reg.writeBool("Splash", false);
    }

    // Launches the program and returns a pointer that the fixture keeps owning. With dialogLog the
    // program's dialogs go to a file that dialogs() reads; without it they open on the screen and
    // wait. The prefix is a command that runs the program in its turn, such as setpriv.
    QProcess* start(bool dialogLog = true, const QStringList& prefix = {}, std::optional<mode_t> umask = {}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = env->processEnvironment();
        if (!dialogLog)
            e.remove(QStringLiteral("QUORVEL_DIALOG_LOG"));
        p->setProcessEnvironment(e);
        // Standard output goes on to the test's own, while standard error stays with the QProcess,
        // where a test can read it as the program's log.
        p->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        // The modifier runs in the child between fork and exec, so the test's own umask stays as
        // it is.
        if (umask)
            p->setChildProcessModifier([m = *umask] { ::umask(m); });
        QStringList command = prefix;
        command << qv::test::TestEnvironment::executable();
        // With an empty prefix takeFirst() yields the executable and leaves no arguments; with the
        // setpriv prefix it yields "setpriv", and the executable ends up as the last argument.
        // start() takes the list by reference and therefore sees it already shortened, whichever
        // argument is evaluated first.
        p->start(command.takeFirst(), command);
        // An ASSERT returns without a value and so cannot stand in a function that returns a
        // pointer.
        EXPECT_TRUE(p->waitForStarted(qv::test::kProgramWaitMs));
        processes.push_back(std::move(p));
        // The QProcess lives on the heap, so the pointer survives growth of the vector, but not
        // processes.clear().
        return processes.back().get();
    }

    // Looks for the socket file without connecting. Tests wait for it before they send a request,
    // as there is nobody to answer earlier.
    bool listening() const { return QFileInfo::exists(qv::SingleInstance::socketPathFor(kChannel)); }
    // waitForFinished() also returns false for a process that has already ended, hence the look at
    // the state first.
    static bool finished(QProcess* p, int timeoutMs = 15000) {
        return p->state() == QProcess::NotRunning || p->waitForFinished(timeoutMs);
    }
    QString dialogs() const { return qv::test::readTextFile(env->dialogLog()); }
    QString calendar() const { return env->programFolder() + "/calendar.qvd"; }

    // Declared before processes and so destroyed after them: the folders outlast the programs that
    // use them.
    std::unique_ptr<qv::test::TestEnvironment> env;
    std::vector<std::unique_ptr<QProcess>> processes;
};

// A file holding the schema of another program; and one encrypted with a key we do not know.
void makeDatabase(const QString& path, const QString& key, const QString& table) {
    QFile::remove(path);
    // The temporary QFile closes at the end of the statement and leaves an empty file. SQLite
    // takes a file of no bytes as a new database, so nothing of the earlier calendar remains in
    // it.
    QFile(path).open(QIODevice::WriteOnly);
    qv::db::Connection db;
    db.open(path, qv::db::OpenMode::Exclusive, key);
    db.exec(QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, Name TEXT)").arg(table));
    db.exec(QStringLiteral("INSERT INTO %1 (Name) VALUES ('x')").arg(table));
}

// Each case puts back a sound calendar, spoils it in one way, and starts the program on it. The
// program has to end by itself with status 1, give the matching reason, leave no socket behind and
// leave the file's content alone.
TEST_F(ReliabilityTest, AnUnusableCalendarFileIsNamedLeftAloneAndEndsTheStart) {
    returningUser();
    const QString good = env->root() + "/good.qvd";
    ASSERT_TRUE(QFile::copy(calendar(), good));
    const struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        const char* says;
        // Set for the cases that rest on file modes: those run through
        // withoutFileRightsOverride(), since root would otherwise read and write regardless of the
        // mode.
        bool needsRights = false;
    } cases[] = {
        {"missing", [](const QString& p) { QFile::remove(p); }, "Database not found."},
        {"empty", [](const QString& p) { QFile::resize(p, 0); }, "It is empty."},
        {"truncated", [](const QString& p) { QFile::resize(p, QFileInfo(p).size() / 2); },
         "It is damaged, or it is not"},
        {"random bytes",
         [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             QByteArray noise(65536, '\0');
             // The fixed seed gives the same bytes on each run, so a failure can be repeated.
             // fillRange counts 32-bit words: 65536 bytes are 16384 of them.
             QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
             f.write(noise);
         },
         "It is damaged, or it is not"},
        {"no Calendar table", [](const QString& p) { makeDatabase(p, {}, "Other"); }, "It is damaged, or it is not"},
        {"another key", [](const QString& p) { makeDatabase(p, "secret", "Calendar"); }, "It is damaged, or it is not"},
        {"a folder",
         [](const QString& p) {
             // mkdir fails while a file of that name is there.
             QFile::remove(p);
             QDir().mkdir(p);
         },
         "It is a folder, not a file."},
        {"unreadable file", [](const QString& p) { ::chmod(QFile::encodeName(p).constData(), 0200); },
         "You have no permission to read it.", true},
        {"read-only file", [](const QString& p) { ::chmod(QFile::encodeName(p).constData(), 0400); }, "It is read-only",
         true},
        {"read-only folder",
         [](const QString& p) { ::chmod(QFile::encodeName(QFileInfo(p).absolutePath()).constData(), 0500); },
         "Its folder is read-only", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(QFile::encodeName(env->programFolder()).constData(), 0700);
        // The case before may have left a folder, a file or nothing here. The first call clears a
        // folder and does nothing for a file, the second clears a file; QFile::copy refuses to
        // overwrite, so the path has to be free.
        QDir(calendar()).removeRecursively();
        QFile::remove(calendar());
        ASSERT_TRUE(QFile::copy(good, calendar()));
        ::chmod(QFile::encodeName(calendar()).constData(), 0600);
        // Otherwise the message of an earlier case could satisfy this one.
        QFile::remove(env->dialogLog());
        c.make(calendar());
        // Taken after the damage: it is the damaged state that the program must leave as it is.
        const QByteArray before = digest(calendar());

        QProcess* p = start(true, c.needsRights ? withoutFileRightsOverride() : QStringList());
        ASSERT_TRUE(finished(p));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 1);
        const QString said = dialogs();
        EXPECT_TRUE(said.contains(QLatin1String(c.says))) << qPrintable(said);
        if (QLatin1String(c.what) != QLatin1String("missing")) {
            EXPECT_TRUE(said.contains(calendar())) << qPrintable(said); // the message names the file
        }
        EXPECT_FALSE(said.contains("OptionsFrm"));
        EXPECT_FALSE(listening());
        ::chmod(QFile::encodeName(env->programFolder()).constData(), 0700);
        ::chmod(QFile::encodeName(calendar()).constData(), 0600);
        EXPECT_EQ(digest(calendar()), before);
        // SQLite keeps its rollback journal under this name. One left behind would mean that a
        // write had been begun, and the next open could play it back into the file.
        EXPECT_FALSE(QFileInfo::exists(calendar() + "-journal"));
    }
}

TEST_F(ReliabilityTest, ACalendarHeldByAnotherProcessEndsTheStart) {
    returningUser();
    // The holder has to be a process of its own, because POSIX locks do not conflict within one
    // process.
    QProcess holder;
    holder.start(QStringLiteral(QV_DB_HOLDER), {calendar()});
    ASSERT_TRUE(holder.waitForReadyRead(qv::test::kProgramWaitMs));
    // Without this wait the program could reach the calendar before the holder does.
    ASSERT_TRUE(holder.readAll().startsWith("ready"));
    const QByteArray before = digest(calendar());
    QProcess* p = start();
    ASSERT_TRUE(finished(p));
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_TRUE(dialogs().contains("Database is already opened by another user.")) << qPrintable(dialogs());
    // The end of its input is the holder's cue to finish.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(qv::test::kProgramWaitMs));
    EXPECT_EQ(digest(calendar()), before);
}

// The POSIX locks a process holds on a file, as the kernel lists them.
TEST_F(ReliabilityTest, TheCalendarStaysLockedFromTheStartToExit) {
    returningUser();
    QProcess* p = start();
    // Kept now, because processId() gives 0 once the program has ended.
    const qint64 pid = p->processId();
    // From the first wallpaper on, the calendar is open; its lock must never go before Exit.
    ASSERT_TRUE(
        qv::test::waitFor([&] { return listening() && QFileInfo::exists(env->programFolder() + "/Quorvel.bmp"); },
                          qv::test::kProgramWaitMs));
    EXPECT_GT(qv::test::locksHeldOn(calendar(), pid), 0);
    EXPECT_FALSE(qv::test::outsideWriteGoesThrough(calendar()));

    // Another session on the same program folder: its own settings and runtime folders.
    {
        // Declared before the process, so that the folder is removed after the process object is
        // gone.
        QTemporaryDir other;
        QProcess second;
        // With a runtime folder of its own the second program does not find the first one's
        // socket, so it gets as far as the calendar and is stopped by the lock there.
        qv::test::startOtherSession(second, *env, other);
        ASSERT_TRUE(second.waitForStarted(qv::test::kProgramWaitMs));
        ASSERT_TRUE(finished(&second, qv::test::kProgramWaitMs));
        EXPECT_EQ(second.exitCode(), 1);
        EXPECT_TRUE(qv::test::readTextFile(other.path() + "/dialogs.jsonl")
                        .contains("Database is already opened by another user."));
    }
    // Still held once the first instance has answered a later request.
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_ACTIVATE_INSTANCE, 0, 0, qv::test::kStateWaitMs));
    // A process loses all its POSIX locks on a file as soon as it closes any descriptor of that
    // file. Code that merely opened the calendar a second time and closed it would drop the lock
    // unnoticed, which is why it is looked at again here.
    EXPECT_GT(qv::test::locksHeldOn(calendar(), pid), 0);
    EXPECT_FALSE(qv::test::outsideWriteGoesThrough(calendar()));

    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, qv::test::kStateWaitMs));
    ASSERT_TRUE(finished(p, qv::test::kProgramWaitMs));
    EXPECT_EQ(p->exitCode(), 0);
    // The same attempt that failed twice under the lock must succeed now, which also shows that
    // those failures came from the lock.
    EXPECT_TRUE(qv::test::outsideWriteGoesThrough(calendar()));
    qv::db::Connection db;
    db.open(calendar(), qv::db::OpenMode::Shared);
    qv::db::Query check(db, QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.next());
    // integrity_check gives the single row "ok" when it finds nothing wrong.
    EXPECT_EQ(check.textValue(0), QStringLiteral("ok"));
    qv::db::Query outside(db, QStringLiteral("SELECT count(*) FROM Calendar WHERE Title = 'outside'"));
    ASSERT_TRUE(outside.next());
    // Three writes were tried and one row is there: the two refused under the lock left nothing,
    // and the one after the exit went in.
    EXPECT_EQ(outside.intValue(0), 1);
}

TEST_F(ReliabilityTest, TheEndOfTheSessionCancelsTheFirstRunOptionsDialog) {
    // No dialog log: the first-run Options dialog really opens and waits for a person.
    QProcess* p = start(false);
    // The signal must find the dialog open; sent earlier, it would test the end of a start still
    // under way.
    ASSERT_TRUE(qv::test::waitFor([] { return windowVisible(QStringLiteral("^Options$")); }, qv::test::kStateWaitMs));
    // It ends by itself on the signal: the dialog does not wait for an answer. The bound is only
    // there so a hang fails the test; how fast it ends is not measured here.
    ::kill(pid_t(p->processId()), SIGTERM);
    ASSERT_TRUE(finished(p, 30000)) << "still running after SIGTERM";
    // A process killed by SIGTERM's default action would be reported as CrashExit, so this shows
    // that the program handled the signal itself.
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    // The first-run settings were saved.
    qv::Registry reg(env->registryFile());
    // The false asks for no new key, so opening succeeds only if the program wrote it.
    ASSERT_TRUE(reg.openKey(kOptions, false));
    EXPECT_TRUE(reg.valueExists(QStringLiteral("Open")));
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\Software\\Velmora\\Quorvel\\Options\\Calendar")));
}

// Counts each time registry.reg is replaced or written in place (a replacement's own close reports
// the new name too, so closes are not counted).
class RegistryWrites {
public:
    explicit RegistryWrites(const QString& folder) {
        // A watch needs an existing folder, and before a first run the program may not have made
        // it yet.
        QDir().mkpath(folder);
        // Non-blocking, so that count() gets an error instead of hanging when no event is left;
        // close-on-exec, so that the programs started later do not inherit the descriptor.
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_MODIFY);
    }
    ~RegistryWrites() { ::close(m_fd); }
    // Drains the events waiting and adds them to a running total, so calling it twice does not
    // lose or repeat a write: both calls give the number since construction.
    int count() {
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return m_count;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // The name is padded with zero bytes and ends at the first of them; len is 0 for
                // an event without a name.
                if (e->len && QByteArray(e->name) == "registry.reg")
                    ++m_count;
                // len includes the padding, so the step lands on the next header. "registry.reg"
                // has 12 characters and a zero byte, padded to 16; with the 16-byte header the
                // next event begins 32 bytes on.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int m_fd = -1;
    int m_count = 0;
};

// The second pass goes on in the folders the first run left, so it covers a user with settings
// already on disk.
TEST_F(ReliabilityTest, AStartAndCloseWritesTheSettingsFileAtMostTwice) {
    for (const bool firstRun : {true, false}) {
        SCOPED_TRACE(firstRun ? "first run" : "returning user");
        if (!firstRun) {
            // Destroys the QProcess of the first pass, which has ended; pointers from its start()
            // are invalid from here.
            processes.clear();
            returningUser();
        }
        // Made after returningUser() and before the start, so that the test's own writes are not
        // counted and the program's first one is not missed.
        RegistryWrites writes(QFileInfo(env->registryFile()).absolutePath());
        QProcess* p = start();
        ASSERT_TRUE(qv::test::waitFor([&] { return listening(); }, qv::test::kStateWaitMs));
        ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, 5000));
        ASSERT_TRUE(finished(p));
        EXPECT_EQ(p->exitCode(), 0);
        // A first run has settings to create, whereas a returning user's may stay as they are, so
        // no write at all is accepted there.
        EXPECT_GE(writes.count(), firstRun ? 1 : 0);
        EXPECT_LE(writes.count(), 2);
        // The spelling settings are saved with the windows' at the end.
        qv::Registry reg(env->registryFile());
        ASSERT_TRUE(reg.openKeyReadOnly(QStringLiteral("\\Software\\Velmora\\Quorvel\\SpellCheck")));
        EXPECT_GE(reg.getValueNames().size(), 13) << qPrintable(reg.getValueNames().join(','));
        EXPECT_TRUE(reg.keyExists(QStringLiteral("\\Software\\Velmora\\Quorvel\\SpellCheck\\Dictionaries")));
    }
}

// A umask of 0 takes no bits away, so files get exactly the mode the program asks for. The
// calendar begins at 0644, so the program also has to narrow a file it did not create.
TEST_F(ReliabilityTest, UnderUmaskZeroNothingOfOursIsOpenToOthers) {
    returningUser();
    ::chmod(QFile::encodeName(calendar()).constData(), 0644); // as an installer may leave it
    QProcess* p = start(true, {}, mode_t(0));
    ASSERT_TRUE(qv::test::waitFor([&] { return listening(); }, qv::test::kStateWaitMs));
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, 5000));
    ASSERT_TRUE(finished(p));
    EXPECT_EQ(p->exitCode(), 0);
    const QString folder = env->programFolder();
    QStringList ours = {folder + "/calendar.qvd", folder + "/Quorvel.bmp", folder + "/TmpFiles", env->registryFile(),
                        QFileInfo(env->registryFile()).absolutePath()};
    // Everything the run created in the runtime and settings folders counts as well.
    for (const QString& root : {env->runtimeFolder(), env->configHome()}) {
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            ours << it.next();
    }
    // The loop below passes over paths that do not exist, so a wallpaper that was not written
    // would otherwise go unnoticed.
    ASSERT_TRUE(QFileInfo::exists(folder + "/Quorvel.bmp"));
    for (const QString& path : ours) {
        // lstat looks at a link itself rather than at what it points to.
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        // 077 picks the bits of group and others: 0600 leaves 0 and passes, 0644 leaves 044 and
        // fails.
        EXPECT_EQ(st.st_mode & 077, 0u) << qPrintable(path) << " has mode " << std::oct << (st.st_mode & 07777);
    }
}

TEST_F(ReliabilityTest, AnUnreadablePictureKeepsItsSettingAndNothingShowsAtExit) {
    returningUser();
    // A first run leaves the background it composed at Exit, a picture nobody names, so the next
    // start keeps the settings rather than adopting the desktop's.
    QProcess* first = start();
    ASSERT_TRUE(qv::test::waitFor([&] { return listening(); }, qv::test::kStateWaitMs));
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, 5000));
    ASSERT_TRUE(finished(first));

    const QString folder = env->root() + "/private-pictures";
    QDir().mkpath(folder);
    const QString picture = folder + "/sky.png";
    // A sound picture, so that the folder's mode is the one thing that keeps the program from it.
    QImage sky(64, 48, QImage::Format_RGB32);
    sky.fill(Qt::blue);
    ASSERT_TRUE(sky.save(picture));
    {
        qv::Registry reg(env->registryFile());
        reg.openKey(kOptions + "\\Calendar", true);
        reg.writeInteger("BackgroundMode", 1);
        reg.writeString("BackgroundPicturePath", picture);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0);
    // The first run wrote to the same log; the checks below are about the second alone.
    QFile::remove(env->dialogLog());

    QProcess* p = start(true, withoutFileRightsOverride());
    ASSERT_TRUE(qv::test::waitFor([&] { return listening(); }, qv::test::kStateWaitMs));
    ASSERT_TRUE(qv::test::waitFor([&] { return dialogs().contains("no permission to read"); }))
        << qPrintable(dialogs());
    // Without search rights on the folder a plain existence test fails too, so the program has to
    // tell a refused picture from a missing one.
    EXPECT_FALSE(dialogs().contains("File not found.")) << qPrintable(dialogs());
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, 5000));
    ASSERT_TRUE(finished(p));
    EXPECT_EQ(p->exitCode(), 0);
    // The exit's plain wallpaper met the picture again and said so in the log, not in a box.
    const QString log = QString::fromLocal8Bit(p->readAllStandardError());
    EXPECT_TRUE(log.contains("Not shown while the program ends: Quorvel The file cannot be read")) << qPrintable(log);
    // Besides the word on how to reach a program started without its window where there is no tray.
    for (const QString& line : dialogs().split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.contains("no permission to read") || line.contains("no system tray")) << qPrintable(line);
    qv::Registry reg(env->registryFile());
    ASSERT_TRUE(reg.openKey(kOptions + "\\Calendar", false));
    // A picture that cannot be read now may be readable later, so the failure must not reset the
    // choice.
    EXPECT_EQ(reg.readInteger("BackgroundMode"), 1);
    EXPECT_EQ(reg.readString("BackgroundPicturePath"), picture);
}

TEST_F(ReliabilityTest, ACalendarFoundDamagedAfterTheStartIsNamedAndTheProgramGoesOn) {
    returningUser();
    // A run on the sound file first, as before the disk failed: the calendar gets what a run adds.
    QProcess* first = start();
    ASSERT_TRUE(qv::test::waitFor([&] { return listening(); }, qv::test::kStateWaitMs));
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, 5000));
    ASSERT_TRUE(finished(first));
    {
        qv::db::Connection c;
        c.open(calendar(), qv::db::OpenMode::Exclusive);
        // Years back, so that the first wallpaper's weeks do without them and the rest meets the damage.
        for (int i = 0; i < 40; ++i)
            qv::test::insertCalendarRow(c, {{"Title", QStringLiteral("row %1").arg(i, 3, 10, QLatin1Char('0'))},
                                            {"B_Date", qv::test::at(2010, 1, 4, 9)},
                                            {"End_Date", qv::test::at(2010, 1, 4, 10)},
                                            {"Description", QByteArray(600, 'n')}});
        qv::test::insertCalendarRow(c, {{"Title", "today"},
                                        {"B_Date", qv::test::at(QDate::currentDate(), 9)},
                                        {"End_Date", qv::test::at(QDate::currentDate(), 10)}});
    }
    // Titles are padded to three digits, so this text stands for one row; unpadded, "row 2" would
    // also be found in "row 20". The 600-byte descriptions make the rows large enough to spread
    // over several pages of the usual size.
    ASSERT_TRUE(qv::test::damagePageHolding(calendar(), "row 020"));
    QFile::remove(env->dialogLog());

    // Started here rather than by start() because it needs a variable of its own. TearDown does
    // not know it, but the QProcess destructor kills a program still running.
    QProcess p;
    QProcessEnvironment e = env->processEnvironment();
    // Puts the category before each message; the last check looks for "qv.store: " in front of
    // SQLite's text.
    e.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
    p.setProcessEnvironment(e);
    p.start(qv::test::TestEnvironment::executable(), {});
    ASSERT_TRUE(qv::test::waitFor([&] { return dialogs().contains("could not read the whole calendar file"); }))
        << qPrintable(dialogs());
    const QString said = dialogs();
    EXPECT_TRUE(said.contains(calendar())) << qPrintable(said);
    EXPECT_TRUE(said.contains("The file is damaged.")) << qPrintable(said);
    EXPECT_TRUE(said.contains("The entries read so far are shown")) << qPrintable(said);
    // "malformed" is SQLite's own wording. It belongs in the log, as checked at the end, and not
    // in front of the user.
    EXPECT_FALSE(said.contains("malformed")) << qPrintable(said);
    // It goes on, holding the file, so that a backup can be restored from its menu.
    ASSERT_TRUE(qv::test::waitFor([&] { return listening(); }, qv::test::kStateWaitMs));
    EXPECT_EQ(p.state(), QProcess::Running);
    ASSERT_TRUE(qv::SingleInstance::sendToRunning(kChannel, WM_CLOSE_INSTANCE, 0, 0, 5000));
    ASSERT_TRUE(finished(&p));
    EXPECT_EQ(p.exitCode(), 0);
    const QString log = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(log.contains(QRegularExpression("qv\\.store: .*malformed"))) << qPrintable(log);
}

TEST(ReliabilityNoDisplay, SaysSoInOneLineAndEndsWithStatusOne) {
    qv::test::TestEnvironment env;
    QProcess p;
    QProcessEnvironment e = env.processEnvironment();
    e.remove(QStringLiteral("DISPLAY"));
    e.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Asks for the X11 plugin by name, so that Qt does not turn to another platform when both
    // display variables are gone.
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(e);
    p.start(qv::test::TestEnvironment::executable(), {});
    ASSERT_TRUE(p.waitForFinished(qv::test::kProgramWaitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    // The closing line break is trimmed, so none left means one line at most; the next check rules
    // out an empty one.
    EXPECT_EQ(err.count(QLatin1Char('\n')), 0) << qPrintable(err);
    EXPECT_TRUE(err.contains(QLatin1String("display"))) << qPrintable(err);
}

} // namespace
