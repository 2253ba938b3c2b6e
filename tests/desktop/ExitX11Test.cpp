// The real program on a bare X root, started and ended again and again: whatever the background
// mode, every end leaves the user's background and no name of ours on the root, so the next start,
// of this program folder or another, finds the settings as the user left them.
#include "platform/core/Colors.h"
#include "platform/desktop/X11Root.h"

#include "BackgroundSettings.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>

using namespace qv::test;

namespace {

using Background = BackgroundSettings;

// The root's properties as xprop lists them.
QString rootProperties() {
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-root")});
    p.waitForFinished(kProgramWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Success when no property names a wallpaper of ours on the root; the ones left otherwise.
::testing::AssertionResult noMarkOfOurs() {
    QStringList marks;
    for (const QString& line : rootProperties().split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("_QUORVEL_WALLPAPER")))
            marks.append(line);
    if (marks.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << qPrintable(marks.join(QLatin1Char('\n')));
}

QImage picture(QRgb left, QRgb right) {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(left);
    for (int y = 0; y < img.height(); ++y)
        for (int x = img.width() / 2; x < img.width(); ++x)
            img.setPixel(x, y, right);
    return img;
}

QRgb rootPixel(int x, int y) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!qv::x11::captureRoot(pixels, w, h) || x >= w || y >= h)
        return 0;
    return pixels[size_t(y) * w + x] | 0xFF000000u;
}

// The desktop as a user's earlier session left it: a picture nobody names (or none at all for the
// plain colour), in the desktop colour the settings hold.
void userDesktop(const Background& b) {
    std::string error;
    ASSERT_TRUE(qv::x11::setRootColour(uint32_t(b.colour), &error)) << error;
    if (b.mode == 0) {
        ASSERT_TRUE(qv::x11::clearRootPicture(uint32_t(b.colour), &error)) << error;
        return;
    }
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(qRgb(77, 77, 77));
    ASSERT_TRUE(qv::x11::setRootPicture(reinterpret_cast<const uint32_t*>(img.constBits()), img.width(), img.height(),
                                        "/nowhere/user.png", 2, &error))
        << error;
    qv::x11::dropRootMarks();
}

// Starts the program of folder and waits until the root shows its calendar.
bool startAndWaitForCalendar(ProgramUnderTest& program, const QString& folder) {
    if (!program.start())
        return false;
    const std::string bmp = (folder + QStringLiteral("/Quorvel.bmp")).toStdString();
    return waitFor(
        [&] {
            const qv::x11::RootState s = qv::x11::readRootState();
            return s.ours && s.path == bmp && QFile::exists(QString::fromStdString(bmp));
        },
        kProgramWaitMs);
}

// Exit, or the end of the desktop session.
bool endProgram(ProgramUnderTest& program, bool sessionEnd) {
    if (!sessionEnd)
        return program.end(kProgramWaitMs);
    ::kill(pid_t(program.process().processId()), SIGTERM);
    return program.process().waitForFinished(kProgramWaitMs) && program.process().exitStatus() == QProcess::NormalExit;
}

class ExitX11 : public ::testing::Test {
protected:
    void SetUp() override {
        storeReturningUser(false);
        folder = env.root() + QStringLiteral("/pictures");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(picture(qRgb(200, 40, 40), qRgb(40, 40, 200)).save(folder + QStringLiteral("/b.png")));
        mine = env.root() + QStringLiteral("/mine.png");
        ASSERT_TRUE(picture(qRgb(40, 160, 90), qRgb(250, 250, 0)).save(mine));
    }

    TestEnvironment env;
    QString folder, mine;
};

} // namespace

TEST_F(ExitX11, FiveExitsAndStartsKeepEveryBackgroundMode) {
    // What the desktop shows at (1, 1) and (21, 1) once the program has ended: the user's picture
    // tiled from the corner, its left and right halves, or the plain colour.
    const struct {
        const char* name;
        Background background;
        QRgb left, right;
    } cases[] = {
        {"none", {0, {}, {}, {}, 0, int(qv::rgbColor(20, 60, 90))}, qRgb(20, 60, 90), qRgb(20, 60, 90)},
        {"picture", {1, mine, {}, {}, 4, int(qv::rgbColor(1, 2, 3))}, qRgb(40, 160, 90), qRgb(250, 250, 0)},
        {"pictures folder",
         {2, {}, folder, QStringLiteral("b.png"), 4, int(qv::rgbColor(5, 6, 7))},
         qRgb(200, 40, 40),
         qRgb(40, 40, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeBackground(c.background);
        userDesktop(c.background);
        for (int round = 1; round <= 5; ++round) {
            SCOPED_TRACE(round);
            ProgramUnderTest program(env);
            ASSERT_TRUE(startAndWaitForCalendar(program, env.programFolder()));
            ASSERT_TRUE(endProgram(program, round % 2 == 0));
            EXPECT_EQ(storedBackground(), c.background);
            EXPECT_TRUE(noMarkOfOurs());
            EXPECT_FALSE(QFile::exists(env.programFolder() + QStringLiteral("/Calendar.bmp")));
            EXPECT_EQ(rootPixel(1, 1), c.left);
            EXPECT_EQ(rootPixel(21, 1), c.right);
        }
    }
}

// Two program folders on one display share the user's settings. Neither takes the other's
// wallpaper for the user's: not after the other's Exit, nor after a run of it that never ended.
TEST_F(ExitX11, TwoProgramFoldersNeverAdoptEachOthersWallpaper) {
    const QString second = env.root() + QStringLiteral("/second");
    ASSERT_TRUE(copyTree(env.programFolder(), second));
    const Background background{1, mine, {}, {}, 0, int(qv::rgbColor(9, 9, 9))};
    storeBackground(background);
    userDesktop(background);
    const auto run = [&](const QString& programFolder, bool crash) {
        ProgramUnderTest program(env);
        program.setVariable(QStringLiteral("QUORVEL_HOME"), programFolder);
        EXPECT_TRUE(startAndWaitForCalendar(program, programFolder)) << qPrintable(programFolder);
        if (crash) {
            program.process().kill();
            program.process().waitForFinished(kProgramWaitMs);
        } else {
            EXPECT_TRUE(program.end(kProgramWaitMs));
        }
        EXPECT_EQ(storedBackground(), background) << qPrintable(programFolder);
    };
    run(env.programFolder(), false);
    run(second, false);
    EXPECT_TRUE(noMarkOfOurs());
    // The first folder's run ends without its Exit: its calendar and its names stay on the root.
    run(env.programFolder(), true);
    EXPECT_FALSE(noMarkOfOurs());
    run(second, false);
    EXPECT_TRUE(noMarkOfOurs());
    run(env.programFolder(), false);
    EXPECT_TRUE(noMarkOfOurs());
    for (const QString& f : {env.programFolder(), second})
        EXPECT_FALSE(QFile::exists(f + QStringLiteral("/Calendar.bmp"))) << qPrintable(f);
    EXPECT_EQ(rootPixel(1, 1), qRgb(40, 160, 90));
}
