// Under a real X server (Xvfb, -noreset): the wallpaper on the root window, clicks through
// xdotool, the hotkey, "/uninstall" and two monitors.
#include "app/CalendarState.h"
#include "app/DisplayState.h"
#include "app/GlobalHotkey.h"
#include "app/OptionsControls.h"
#include "app/OptionsFrm.h"
#include "app/OptionsView.h"
#include "app/Services.h"
#include "app/SiblingPrograms.h"
#include "desktop/DesktopCalendar.h"
#include "desktop/DesktopClicks.h"
#include "desktop/ShownMonth.h"
#include "desktop/StorageEntrySource.h"
#include "desktop/WallpaperComposer.h"
#include "platform/core/DateSerial.h"
#include "platform/core/ProgramFolder.h"
#include "platform/desktop/DesktopChanges.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/desktop/X11Input.h"
#include "platform/desktop/X11Root.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"
#include "platform/winmsg/ModalDialog.h"
#include "platform/winmsg/SingleInstance.h"
#include "platform/winmsg/WinMessage.h"

#include "Controls.h"
#include "FakeParts.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"
#include "OptionsDialog.h"
#include "SettingsModel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <utility>

namespace {

// A PNG whose header gives the size and whose pixel data is a few bytes: what a decoder sees of a
// picture far too large before it must allocate it.
QByteArray pngClaiming(quint32 width, quint32 height) {
    const auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (const char b : bytes) {
            c ^= quint8(b);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    const auto be32 = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return be32(quint32(data.size())) + type + data + be32(crc(type + data));
    };
    const QByteArray header = be32(width) + be32(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n") + chunk("IHDR", header) +
           chunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + chunk("IEND", {});
}

constexpr unsigned WM_USER_TEST_REDRAW = 0x7F00;

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(qv::test::kProgramWaitMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool xdotool(const QStringList& args) {
    return run(QStringLiteral("xdotool"), args);
}

QImage captureRoot() {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!qv::x11::captureRoot(pixels, w, h))
        return {};
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        memcpy(img.scanLine(y), pixels.data() + size_t(y) * w, size_t(w) * 4);
    return img;
}

// The background as the applied settings hold it, shown in the dialog as code shows it.
void setBackground(int mode, const QString& path, int position, TColor colour) {
    using Key = qv::settings::Key;
    for (const auto& [key, value] : {std::pair<Key, QVariant>{Key::BackgroundMode, mode},
                                     {Key::BackgroundPicturePath, path},
                                     {Key::BackgroundPicturePosition, position},
                                     {Key::DesktopBackgroundColor, colour}}) {
        qv::test::setApplied(key, value);
        qv::app::optionsView().showValue(key, value);
    }
}

// The dialog's preview of a page, drawn as the dialog asks for it.
void drawPreviewOf(int page) {
    optionsFrm()->SetCurrentPage(page);
    optionsFrm()->drawPreview();
}

QImage ownWallpaper() {
    return QImage(qv::programPath(QStringLiteral("Quorvel.bmp"))).convertToFormat(QImage::Format_RGB32);
}

// A fresh program world with the calendar on the desktop's left half.
class DesktopX11 : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<qv::test::TestEnvironment>();
        options = qv::test::newOptionsDialog();
        calendar = std::make_unique<TDesktopCalendar>();
        qv::app::setDesktop(calendar.get());
        qv::app::setMainWindow(&mainWindow);
        qv::app::setEntryViews(&dayList);
        setBackground(0, QString(), 0, qv::rgbColor(20, 60, 90));
        qv::test::setApplied(qv::settings::Key::CellMode, 2);
        qv::test::setApplied(qv::settings::Key::CellColor, qv::rgbColor(230, 230, 240));
        qv::test::setApplied(qv::settings::Key::CellTransparency, 20);
        qv::test::setApplied(qv::settings::Key::CellSpacing, 2);
        CalendarWeek mondayFirst = ShownWeek();
        mondayFirst.startsSunday = false;
        SetShownWeek(mondayFirst);
        qv::test::setApplied(qv::settings::Key::ShowOnPrimaryMonitor, true);
        const int pw = qv::test::control<QLabel>(optionsFrm(), "PreviewImage")->width();
        qv::test::setApplied(qv::settings::Key::CalendarLeft, 1 + pw / 10);
        qv::test::setApplied(qv::settings::Key::CalendarTop, 1 + pw / 12);
        qv::test::setApplied(qv::settings::Key::CalendarWidth, pw / 2);
        qv::test::setApplied(qv::settings::Key::CalendarHeight, pw / 3);
        ShownYear = 2025;
        ShownMonth = 3;
        ShownDay = 1;
    }
    void TearDown() override {
        calendar->stopHookThread();
        qv::app::setDesktop(nullptr);
        qv::app::setMainWindow(nullptr);
        qv::app::setEntryViews(nullptr);
        calendar.reset();
        options.reset();
        env.reset();
    }
    QPoint centre(const QRect& r) const { return QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2); }

    std::unique_ptr<qv::test::TestEnvironment> env;
    qv::test::DialogRecorder dialogs;
    std::unique_ptr<TOptionsFrm> options;
    std::unique_ptr<TDesktopCalendar> calendar;
    qv::test::FakeMainWindow mainWindow;
    qv::test::FakeEntryViews dayList;
};

} // namespace

TEST_F(DesktopX11, TheRootShowsOurWallpaper) {
    // The desktop's own colour is adopted at start when the wallpaper is not ours.
    QString error;
    ASSERT_TRUE(qv::wallpaperBackend()->setNoPicture(&error));
    ASSERT_TRUE(qv::wallpaperBackend()->setDesktopColor(qv::rgbColor(20, 60, 90), &error));
    setBackground(0, QString(), 0, clWhite);
    calendar->InitDesktopCalendar();
    EXPECT_EQ(AppliedSettings().FDesktopBackgroundColor, qv::rgbColor(20, 60, 90));
    const QImage bmp = ownWallpaper();
    ASSERT_FALSE(bmp.isNull());
    EXPECT_EQ(bmp.size(), QGuiApplication::primaryScreen()->size());
    EXPECT_EQ(captureRoot(), bmp);
    EXPECT_EQ(qv::app::wallpaperState().file, qv::programPath(QStringLiteral("Quorvel.bmp")));
    EXPECT_TRUE(qv::app::wallpaperState().stretched);
    EXPECT_GT(StoredHitGeometry().cellWidth, 0);
    const qv::CurrentWallpaper current = qv::wallpaperBackend()->current();
    EXPECT_EQ(current.kind, qv::CurrentWallpaper::Kind::File);
    EXPECT_EQ(current.path, qv::programPath(QStringLiteral("Quorvel.bmp")));
    EXPECT_EQ(qv::wallpaperBackend()->desktopColor(), qv::rgbColor(20, 60, 90));
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(DesktopX11, ArrowClicksSwitchTheMonth) {
    calendar->UpdateDesktopWallpaper(QString(), true, false);
    const QImage march = captureRoot();
    calendar->startHookThread();
    ASSERT_TRUE(calendar->hasHookThread());
    const QPoint forward = centre(StoredHitGeometry().monthForward);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(forward.x()), QString::number(forward.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(qv::test::waitFor([] { return ShownMonth == 4; }, qv::test::kStateWaitMs));
    EXPECT_EQ(ShownYear, 2025);
    const QImage april = captureRoot();
    EXPECT_NE(april, march);
    EXPECT_EQ(april, ownWallpaper());

    // Year back, then month back across January.
    const QPoint yearBack = centre(StoredHitGeometry().yearBack);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(yearBack.x()), QString::number(yearBack.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(qv::test::waitFor([] { return ShownYear == 2024; }, qv::test::kStateWaitMs));
    ShownMonth = 1;
    const QPoint back = centre(StoredHitGeometry().monthBack);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(back.x()), QString::number(back.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(qv::test::waitFor([] { return ShownMonth == 12; }, qv::test::kStateWaitMs));
    EXPECT_EQ(ShownYear, 2023);
}

TEST_F(DesktopX11, DoubleClickOnADayReachesTheDayList) {
    calendar->UpdateDesktopWallpaper(QString(), true, false);
    calendar->startHookThread();
    const int c = 3, r = 2;
    const HitGeometry g = StoredHitGeometry();
    const QRect cell(g.gridLeft + c * (g.cellWidth + g.cellSpacing), g.gridTop + r * (g.cellHeight + g.cellSpacing),
                     g.cellWidth, g.cellHeight);
    const QPoint p = centre(cell);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                         QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")}));
    ASSERT_TRUE(qv::test::waitFor([&] { return !dayList.dayLists.empty(); }, qv::test::kStateWaitMs));
    ASSERT_EQ(dayList.dayLists.size(), 1u);
    EXPECT_EQ(dayList.dayLists[0].date, QDate(2025, 3, 13)); // Monday-first: March 2025 starts on a Saturday
    EXPECT_EQ(dayList.dayLists[0].cell, cell);
    EXPECT_EQ(ShownMonth, 3); // a day is no arrow

    // While a dialog is up, a double click only brings the program forward. The arrow click after
    // it still works, and once it has arrived the double click has been handled too.
    ModalDialogActive = true;
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                         QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")}));
    const QPoint forward = centre(StoredHitGeometry().monthForward);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(forward.x()), QString::number(forward.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    const bool arrived = qv::test::waitFor([] { return ShownMonth == 4; }, qv::test::kStateWaitMs);
    ModalDialogActive = false;
    ASSERT_TRUE(arrived);
    EXPECT_EQ(dayList.dayLists.size(), 1u);
}

TEST_F(DesktopX11, HotkeyFiresWithNumLockOn) {
    int hotkeys = 0;
    qv::ApplicationHook hook([&](qv::Message& m, bool& handled) {
        if (m.message == WM_HOTKEY && m.wParam == quintptr(GlobalHotkeyAtom())) {
            ++hotkeys;
            handled = true;
        }
    });
    // Hand-edited lower case: Ctrl+Alt+K is grabbed.
    ASSERT_EQ(RegisterGlobalHotkey(QStringLiteral("Ctrl+Alt+k")), HotkeyResult::Registered);
    EXPECT_NE(GlobalHotkeyAtom(), 0);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}));
    EXPECT_TRUE(qv::test::waitFor([&] { return hotkeys == 1; }, qv::test::kStateWaitMs));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}));
    EXPECT_TRUE(qv::test::waitFor([&] { return hotkeys == 2; }, qv::test::kStateWaitMs));
    // Ctrl+Alt+J is not ours: another client can take it, and its press reaches that client.
    qv::x11::KeyGrabber other;
    ASSERT_EQ(other.grab(0x006a /* j */, true), qv::x11::KeyGrabber::Result::Ok);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+j")}));
    int otherPresses = 0;
    EXPECT_TRUE(qv::test::waitFor([&] { return (otherPresses += other.takePresses()) == 1; }, qv::test::kStateWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(hotkeys, 2);
    UnregisterGlobalHotkey();

    // Another client holds Ctrl+Alt+J: a clear failure.
    EXPECT_EQ(RegisterGlobalHotkey(QStringLiteral("Ctrl+Alt+J")), HotkeyResult::Taken);
    EXPECT_EQ(RegisterGlobalHotkey(QStringLiteral("F13")), HotkeyResult::Nothing);
}

TEST_F(DesktopX11, UninstallRestoresTheUsersPictureOnlyOverOurs) {
    const QString picture = env->root() + QStringLiteral("/holiday.png");
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(qRgb(200, 10, 10));
    ASSERT_TRUE(img.save(picture));
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\Options\\Calendar"), true));
        reg.writeInteger(QStringLiteral("BackgroundMode"), 1);
        reg.writeString(QStringLiteral("BackgroundPicturePath"), picture);
        reg.writeInteger(QStringLiteral("BackgroundPicturePosition"), 2); // Fit
    }
    calendar->UpdateDesktopWallpaper(QString(), true, false);
    RestoreUserWallpaper();
    // The user's picture, fitted (64x48 on 1920x1080: the colour on both sides), and no name of
    // ours beside it that a later start could take for its own.
    const QImage root = captureRoot();
    EXPECT_EQ(root.pixel(root.width() / 2, root.height() / 2), qRgb(200, 10, 10));
    EXPECT_NE(root.pixel(2, root.height() / 2), qRgb(200, 10, 10));
    EXPECT_EQ(qv::wallpaperBackend()->current().kind, qv::CurrentWallpaper::Kind::Unknown);

    // Over a foreign wallpaper nothing changes.
    {
        qv::Registry reg;
        reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\Options\\Calendar"), true);
        reg.writeInteger(QStringLiteral("BackgroundPicturePosition"), 4);
    }
    RestoreUserWallpaper();
    EXPECT_EQ(captureRoot(), root);

    // A picture set by another program is unknown, never "no picture": adopting keeps the settings.
    ASSERT_TRUE(
        run(QStringLiteral("xprop"),
            {QStringLiteral("-root"), QStringLiteral("-format"), QStringLiteral("_XROOTPMAP_ID"), QStringLiteral("32x"),
             QStringLiteral("-set"), QStringLiteral("_XROOTPMAP_ID"), QStringLiteral("0x123456")}));
    EXPECT_EQ(qv::wallpaperBackend()->current().kind, qv::CurrentWallpaper::Kind::Unknown);
    setBackground(1, picture, 2, clBlack);
    calendar->ImportDesktopWallpaperSettings();
    EXPECT_EQ(AppliedSettings().FBackgroundMode, 1);
    EXPECT_EQ(AppliedSettings().FBackgroundPicturePath, picture);
    RestoreUserWallpaper(); // not ours: nothing
    EXPECT_EQ(qv::wallpaperBackend()->current().kind, qv::CurrentWallpaper::Kind::Unknown);
}

// The desktop reaches the dialog only through what it tells: a foreign picture it adopts, and a
// cell picture gone while the dialog is closed, show in the controls without offering to apply.
TEST_F(DesktopX11, TheDialogShowsWhatTheDesktopChangedItself) {
    const QString foreign = env->root() + QStringLiteral("/foreign.png");
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(qRgb(90, 20, 200));
    ASSERT_TRUE(img.save(foreign));
    QString error;
    ASSERT_TRUE(qv::wallpaperBackend()->setWallpaper(foreign, qv::WallpaperStyle::Center, &img, &error));
    calendar->ImportDesktopWallpaperSettings();
    EXPECT_TRUE(qv::test::control<QRadioButton>(optionsFrm(), "pictureRadio")->isChecked());
    EXPECT_EQ(qv::test::control<TButtonEdit>(optionsFrm(), "picturePathEdit")->text(), foreign);
    EXPECT_EQ(qv::test::control<QComboBox>(optionsFrm(), "picturePositionCombo")->currentIndex(), 1); // Center
    EXPECT_EQ(GetBackgroundPictureFile(true), GetBackgroundPictureFile(false));

    qv::test::setApplied(qv::settings::Key::CellMode, 1);
    qv::app::optionsView().showValue(qv::settings::Key::CellMode, 1);
    qv::test::setApplied(qv::settings::Key::CellPicturePath, env->root() + QStringLiteral("/gone.png"));
    const int said = dialogs.count();
    calendar->UpdateDesktopWallpaper(QString(), true, false);
    EXPECT_EQ(dialogs.count(), said + 1); // "File not found."
    EXPECT_EQ(AppliedSettings().FCellMode, 2);
    EXPECT_TRUE(qv::test::control<QRadioButton>(optionsFrm(), "cellColorRadio")->isChecked());
    EXPECT_FALSE(qv::test::control<QPushButton>(optionsFrm(), "applyButton")->isEnabled());
}

TEST_F(DesktopX11, ForeignWallpaperWithoutExtensionIsCopiedNotTouched) {
    const QString cached = env->root() + QStringLiteral("/TranscodedWallpaper");
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(qRgb(1, 200, 3));
    ASSERT_TRUE(img.save(cached, "PNG"));
    const QByteArray original = [&] {
        QFile f(cached);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QString error;
    ASSERT_TRUE(qv::wallpaperBackend()->setWallpaper(cached, qv::WallpaperStyle::Center, &img, &error));
    calendar->ImportDesktopWallpaperSettings();
    const QString adopted = AppliedSettings().FBackgroundPicturePath;
    EXPECT_TRUE(adopted.startsWith(qv::programFolder())) << qPrintable(adopted);
    EXPECT_TRUE(adopted.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(AppliedSettings().FBackgroundPicturePosition, 1); // Center
    EXPECT_TRUE(qv::app::wallpaperState().centered);
    QFile f(cached);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original); // the user's file is as it was
    EXPECT_FALSE(QFile::exists(cached + QStringLiteral(".jpg")));
    // The adopted copy loads and composes.
    calendar->UpdateDesktopWallpaper(adopted, true, false);
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(captureRoot(), ownWallpaper());
}

TEST_F(DesktopX11, NestedRedrawsAreQueuedOnce) {
    // A redraw asked for from the events one redraw lets through runs after it, once.
    int asked = 0;
    qv::ApplicationHook hook([&](qv::Message& m, bool& handled) {
        if (m.message == WM_USER_TEST_REDRAW) {
            ++asked;
            calendar->UpdateDesktopWallpaper(QString(), true, false);
            handled = true;
        }
    });
    for (int i = 0; i < 3; ++i)
        qv::postMessage(options.get(), WM_USER_TEST_REDRAW);
    const int before = calendar->redrawCount();
    calendar->UpdateDesktopWallpaper(QString(), true, false);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(calendar->redrawCount() - before, 2);
}

TEST_F(DesktopX11, ForeignWallpaperChangesComposeAgainOwnOnesDoNot) {
    calendar->InitDesktopCalendar(); // starts watching the desktop
    // Each change notice, counted after the calendar has handled it.
    auto* changes = QCoreApplication::instance()->findChild<qv::DesktopChangeNotifier*>();
    ASSERT_TRUE(changes);
    int notices = 0;
    QObject::connect(changes, &qv::DesktopChangeNotifier::changed, changes, [&notices] { ++notices; });
    // The start-up's own wallpaper comes back as a notice, and no redraw follows it.
    const int first = calendar->redrawCount();
    ASSERT_TRUE(qv::test::waitFor([&] { return notices > 0; }, qv::test::kStateWaitMs));
    EXPECT_EQ(calendar->redrawCount(), first);
    // What the desktop changed itself is shown in the dialog, never offered to apply.
    const auto* apply = qv::test::control<QPushButton>(options.get(), "applyButton");
    ASSERT_FALSE(apply->isEnabled());
    ASSERT_TRUE(
        run(QStringLiteral("xprop"),
            {QStringLiteral("-root"), QStringLiteral("-format"), QStringLiteral("_XROOTPMAP_ID"), QStringLiteral("32x"),
             QStringLiteral("-set"), QStringLiteral("_XROOTPMAP_ID"), QStringLiteral("0x654321")}));
    ASSERT_TRUE(qv::test::waitFor([&] { return calendar->redrawCount() > first; }, qv::test::kStateWaitMs));
    const qv::CurrentWallpaper now = qv::wallpaperBackend()->current();
    EXPECT_EQ(now.kind, qv::CurrentWallpaper::Kind::File);
    EXPECT_EQ(now.path, qv::programPath(QStringLiteral("Quorvel.bmp")));
    EXPECT_FALSE(apply->isEnabled());
    // Its own redraw does not come back as a change: its notice arrives, and nothing is redrawn.
    const int settled = calendar->redrawCount();
    const int handled = notices;
    ASSERT_TRUE(qv::test::waitFor([&] { return notices > handled; }, qv::test::kStateWaitMs));
    EXPECT_EQ(calendar->redrawCount(), settled);
}

TEST_F(DesktopX11, BackgroundPicturesThatFail) {
    // Missing: said once, and the background becomes None for good while the dialog is hidden.
    const QString missing = env->root() + QStringLiteral("/gone.png");
    setBackground(1, missing, 0, qv::rgbColor(5, 5, 5));
    calendar->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.lastMessageText(), QStringLiteral("File not found. (") + missing + QLatin1Char(')'));
    EXPECT_EQ(dialogs.entries().back().request.flags & 0xF0, MB_ICONWARNING);
    EXPECT_EQ(AppliedSettings().FBackgroundMode, 0);
    EXPECT_TRUE(qv::test::control<QRadioButton>(optionsFrm(), "noBackgroundRadio")->isChecked());
    calendar->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(captureRoot(), ownWallpaper());

    // Exists but cannot be read: the error is shown, the settings stay.
    const QString bad = env->root() + QStringLiteral("/bad.jpg");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no picture");
    f.close();
    setBackground(1, bad, 2, qv::rgbColor(5, 5, 5));
    calendar->UpdateDesktopWallpaper(bad, true, false);
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.lastMessageText(), "Cannot load " + bad + ".");
    EXPECT_EQ(dialogs.entries().back().request.flags & 0xF0, MB_ICONERROR);
    EXPECT_EQ(AppliedSettings().FBackgroundMode, 1);
    EXPECT_EQ(captureRoot().pixel(1900, 1070), qRgb(5, 5, 5));
    // ... unless the pictures-folder changer will move on by itself.
    qv::test::setApplied(qv::settings::Key::BackgroundMode, 2);
    qv::test::setApplied(qv::settings::Key::EnableRotation, true);
    calendar->UpdateDesktopWallpaper(bad, true, false);
    EXPECT_EQ(dialogs.count(), 2);

    // Too large to decode in the memory a picture may take: said so, with the file and its size.
    const QString huge = env->root() + QStringLiteral("/huge.png");
    QFile h(huge);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write(pngClaiming(30000, 30000));
    h.close();
    setBackground(1, huge, 2, qv::rgbColor(5, 5, 5));
    calendar->UpdateDesktopWallpaper(huge, true, false);
    ASSERT_EQ(dialogs.count(), 3);
    EXPECT_EQ(dialogs.lastMessageText(), "The picture " + huge + " is too large to show: 30000 x 30000 pixels.");
    EXPECT_EQ(captureRoot().pixel(1900, 1070), qRgb(5, 5, 5));
}

TEST_F(DesktopX11, MissingCellPictureFallsBackToColourCells) {
    qv::test::setApplied(qv::settings::Key::CellMode, 1);
    qv::test::setApplied(qv::settings::Key::CellPicturePath, env->root() + QStringLiteral("/cell.png"));
    calendar->UpdateDesktopWallpaper(QString(), true, false);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.lastMessageText().startsWith(QStringLiteral("File not found.")));
    EXPECT_EQ(AppliedSettings().FCellMode, 2);
    EXPECT_TRUE(qv::test::control<QRadioButton>(optionsFrm(), "cellColorRadio")->isChecked());
    {
        qv::Registry reg; // saved, so it is said once
        ASSERT_TRUE(reg.openKeyReadOnly(QStringLiteral("\\Software\\Velmora\\Quorvel\\Options\\Calendar")));
        EXPECT_EQ(reg.readInteger(QStringLiteral("CellMode")), 2);
    }
    EXPECT_EQ(captureRoot(), ownWallpaper());
    // A real cell picture is used.
    QImage cell(40, 30, QImage::Format_RGB32);
    cell.fill(qRgb(250, 0, 250));
    const QString cellPath = env->root() + QStringLiteral("/cell.png");
    ASSERT_TRUE(cell.save(cellPath));
    qv::test::setApplied(qv::settings::Key::CellMode, 1);
    qv::test::setApplied(qv::settings::Key::CellPicturePath, cellPath);
    qv::test::setApplied(qv::settings::Key::CellTransparency, 0);
    calendar->UpdateDesktopWallpaper(QString(), true, false);
    EXPECT_EQ(dialogs.count(), 1);
    const QImage root = captureRoot();
    const int x = StoredHitGeometry().gridLeft + StoredHitGeometry().cellWidth - 4;
    const int y = StoredHitGeometry().gridTop + 2 * (StoredHitGeometry().cellHeight + StoredHitGeometry().cellSpacing) +
                  StoredHitGeometry().cellHeight - 4;
    EXPECT_EQ(qRed(root.pixel(x, y)), 249) << x << "," << y;
}

TEST_F(DesktopX11, AnUnwritableWallpaperFileKeepsTheDesktop) {
    calendar->UpdateDesktopWallpaper(QString(), true, false);
    const QImage before = captureRoot();
    const QString file = qv::programPath(QStringLiteral("Quorvel.bmp"));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file)); // a folder in its place: the file cannot be written
    ++ShownMonth;
    calendar->UpdateDesktopWallpaper(QString(), true, false);
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.entries().back().request.flags & 0xF0, MB_ICONERROR);
    EXPECT_EQ(captureRoot(), before);
    QDir().rmdir(file);
}

TEST_F(DesktopX11, OwnWallpaperWithItsBackgroundGoneBecomesTheBackground) {
    const QString picture = env->root() + QStringLiteral("/sea.png");
    QImage img(48, 27, QImage::Format_RGB32);
    img.fill(qRgb(0, 100, 200));
    ASSERT_TRUE(img.save(picture));
    setBackground(1, picture, 0, qv::rgbColor(1, 2, 3));
    calendar->UpdateDesktopWallpaper(picture, true, false);
    ASSERT_TRUE(QFile::remove(picture));
    calendar->InitDesktopCalendar();
    const QString recovered = qv::programPath(QStringLiteral("Calendar.bmp"));
    EXPECT_TRUE(QFile::exists(recovered));
    EXPECT_EQ(AppliedSettings().FBackgroundMode, 1);
    EXPECT_EQ(AppliedSettings().FBackgroundPicturePath, recovered);
    EXPECT_EQ(AppliedSettings().FBackgroundPicturePosition, 0);
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(captureRoot(), ownWallpaper());
    EXPECT_EQ(captureRoot().pixel(1900, 1070), qRgb(0, 100, 200));
}

TEST_F(DesktopX11, OptionsPreviewAndItsBox) {
    calendar->UpdateDesktopWallpaper(QString(), true, false);
    const int gridLeft = StoredHitGeometry().gridLeft;
    const QRect arrows = StoredHitGeometry().yearBack;
    setBackground(0, QString(), 0, qv::rgbColor(0, 0, 255));
    drawPreviewOf(0);
    EXPECT_FALSE(qv::test::control<QLabel>(optionsFrm(), "PreviewImage")->pixmap().isNull());
    EXPECT_EQ(StoredHitGeometry().gridLeft, gridLeft); // a preview stores no geometry
    EXPECT_EQ(StoredHitGeometry().yearBack, arrows);
    drawPreviewOf(1);
    const QImage tint = optionsFrm()->FPreviewTint;
    ASSERT_EQ(tint.size(), qv::test::control<QLabel>(optionsFrm(), "PreviewImage")->size());
    // Blue blended toward yellow with weight 200.
    EXPECT_EQ(tint.pixel(2, 2), qRgb((55 * 255) >> 8, (55 * 255) >> 8, (200 * 255) >> 8));
    drawPreviewOf(2);
    EXPECT_FALSE(qv::test::control<QLabel>(optionsFrm(), "PreviewImage")->pixmap().isNull());

    // The box: at its default place inside the preview, kept there, and saved.
    QWidget* box = qv::test::control<TOptionsPaintBox>(optionsFrm(), "CalendarAreaPB");
    box->setGeometry(-50, -50, 120, 80);
    optionsFrm()->layOutPreview(true);
    const QRect preview = qv::test::control<QLabel>(optionsFrm(), "PreviewImage")->geometry();
    EXPECT_TRUE(preview.contains(box->geometry())) << box->geometry().x() << "," << box->geometry().y();
    EXPECT_EQ(preview.width(), preview.height() * 1920 / 1080);
    // The preview fills its frame, the frame's border alike on every side.
    const QWidget* inner = qv::test::control<QWidget>(optionsFrm(), "previewPanel");
    const int border = inner->x();
    EXPECT_GT(border, 0);
    EXPECT_EQ(inner->geometry(), qv::test::control<QWidget>(optionsFrm(), "previewFrame")
                                     ->rect()
                                     .marginsRemoved(QMargins(border, border, border, border)));
    EXPECT_EQ(preview, inner->rect());
    EXPECT_EQ(AppliedSettings().FCalendarLeft, box->x());
    EXPECT_EQ(AppliedSettings().FCalendarWidth, box->width());
    box->setGeometry(preview.right() - 10, preview.top() + 5, 120, 80);
    optionsFrm()->layOutPreview(false);
    EXPECT_EQ(box->geometry().right(), preview.right());
    EXPECT_EQ(AppliedSettings().FCalendarLeft, box->x());
    qv::Registry reg;
    ASSERT_TRUE(reg.openKeyReadOnly(QStringLiteral("\\Software\\Velmora\\Quorvel\\Options\\Calendar")));
    EXPECT_EQ(reg.readInteger(QStringLiteral("CalendarLeft")), box->x());
}

// The start leaves the preview undrawn: the dialog draws it as it shows, as a drawing asked for
// directly would.
TEST_F(DesktopX11, TheOptionsDialogDrawsItsPreviewAsItShows) {
    setBackground(0, QString(), 0, qv::rgbColor(0, 0, 255));
    calendar->UpdateDesktopWallpaper(QString(), true, false);
    ASSERT_TRUE(qv::test::control<QLabel>(optionsFrm(), "PreviewImage")->pixmap().isNull());
    optionsFrm()->show();
    const QImage shown = qv::test::control<QLabel>(optionsFrm(), "PreviewImage")->pixmap().toImage();
    optionsFrm()->reject();
    ASSERT_FALSE(shown.isNull());
    optionsFrm()->drawPreview();
    EXPECT_EQ(qv::test::control<QLabel>(optionsFrm(), "PreviewImage")->pixmap().toImage(), shown);
}

TEST_F(DesktopX11, AToggledWorkDayBoxTintsThePreviewAtOnce) {
    qv::app::optionsView().showValue(qv::settings::Key::WorkDays, QStringLiteral("0111110")); // Monday to Friday
    optionsFrm()->drawPreview();
    const QImage before = qv::test::control<QLabel>(optionsFrm(), "PreviewImage")->pixmap().toImage();
    ASSERT_EQ(CalendarSettingsFromOptions(DialogSettings()).workDays, QStringLiteral("0111110"));
    // Wednesday's box off, through its own handler: the preview follows the box, the applied
    // settings wait for OK.
    optionsFrm()->weekDayBox(3)->click();
    EXPECT_EQ(CalendarSettingsFromOptions(DialogSettings()).workDays, QStringLiteral("0110110"));
    EXPECT_EQ(CalendarSettingsFromOptions(AppliedSettings()).workDays, QStringLiteral("0111110"));
    const QImage toggled = qv::test::control<QLabel>(optionsFrm(), "PreviewImage")->pixmap().toImage();
    EXPECT_NE(toggled, before);
    optionsFrm()->weekDayBox(3)->click();
    EXPECT_EQ(qv::test::control<QLabel>(optionsFrm(), "PreviewImage")->pixmap().toImage(), before);
}

// The program itself: its first wallpaper is on the root window, and "/uninstall" afterwards puts
// the user's picture back with its style.
// A month switch keeps the decoded background and asks the storage once for the 42 days; its
// wallpaper must be what a fresh composition of that month gives, and what the plain per-day
// list of the same entries gives.
TEST_F(DesktopX11, AMonthSwitchDrawsWhatAFreshCompositionDraws) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Large enough for the JPEG library's reduction to take part.
    QImage big(screen * 2 + QSize(37, 23), QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb((x / 7) & 255, (y / 5) & 255, ((x ^ y) / 3) & 255));
    const QString picture = QDir(env->programFolder()).filePath(QStringLiteral("big.jpg"));
    ASSERT_TRUE(big.save(picture, "JPEG", 85));
    setBackground(1, picture, bpStretch, clBlack);

    qv::SchedulerStorage storage({QStringLiteral("Completion")});
    auto add = [&](const QDateTime& start, const QDateTime& finish, const QString& caption) {
        qv::SchedulerEvent* e = storage.createEvent();
        e->setCaption(caption);
        e->setStart(qv::toDateSerial(start));
        e->setFinish(qv::toDateSerial(finish));
        return e;
    };
    // Crowded days (more than a cell holds, ties at the same time), an all-day entry ending at
    // midnight, one spanning weeks, and a daily series with a deleted occurrence.
    for (int i = 0; i < 160; ++i) {
        const QDate d = QDate(2025, 3, 20).addDays(i % 30);
        add(QDateTime(d, QTime(8 + i % 3, 0)), QDateTime(d, QTime(12, 0)), QStringLiteral("Entry %1").arg(i))->post();
    }
    add(QDateTime(QDate(2025, 4, 9), QTime(0, 0)), QDateTime(QDate(2025, 4, 10), QTime(0, 0)), "All day")->post();
    add(QDateTime(QDate(2025, 3, 30), QTime(15, 0)), QDateTime(QDate(2025, 4, 21), QTime(9, 0)), "Weeks")->post();
    qv::SchedulerEvent* daily =
        add(QDateTime(QDate(2025, 1, 1), QTime(7, 0)), QDateTime(QDate(2025, 1, 1), QTime(7, 30)), "Daily");
    daily->setEventType(qv::EventType::Pattern);
    daily->post();
    storage
        .createOccurrence(daily, qv::toDateSerial(QDateTime(QDate(2025, 4, 2), QTime(7, 0))), qv::EventType::Exception)
        ->post();

    StorageEntrySource source(&storage);
    SetCalendarEntrySource(&source);
    const auto freshComposition = [&] {
        TDesktopCalendar fresh;
        qv::app::setDesktop(&fresh);
        fresh.UpdateDesktopWallpaper(picture, true, false);
        const QImage image = ownWallpaper();
        qv::app::setDesktop(calendar.get());
        return image;
    };
    calendar->UpdateDesktopWallpaper(picture, true, false);
    // Each switch puts back only the calendar's area and writes and uploads only what changed;
    // the file and the root must still hold exactly what a fresh composition draws. A switch after
    // the program went idle builds the wallpaper's bitmap anew.
    QImage switched;
    for (const auto& [month, idleBefore] : {std::pair{4, false}, {5, true}, {6, false}, {4, true}}) {
        if (idleBefore)
            calendar->ReleaseIdleMemory();
        ShownMonth = month;
        calendar->UpdateDesktopWallpaper(picture, true, false);
        const QImage image = ownWallpaper();
        ASSERT_EQ(image.size(), screen);
        EXPECT_TRUE(captureRoot() == image) << "month " << month;
        if (month == 4)
            switched = image;
    }
    EXPECT_TRUE(freshComposition() == switched) << "a fresh composition of April differs";
    // After another program wrote the file and the root, the next switch still ends up right.
    ShownMonth = 5;
    calendar->UpdateDesktopWallpaper(picture, true, false);
    const QImage may = ownWallpaper();
    EXPECT_TRUE(captureRoot() == may);
    EXPECT_TRUE(freshComposition() == may) << "a fresh composition of May differs";
    ShownMonth = 4;
    calendar->UpdateDesktopWallpaper(picture, true, false);
    EXPECT_TRUE(ownWallpaper() == switched);

    ListEntrySource list;
    qv::SchedulerEventList copies;
    storage.getEvents(copies, qv::toDateSerial(QDate(2025, 3, 1)), qv::toDateSerial(QDate(2025, 6, 1)));
    for (int i = 0; i < copies.count(); ++i)
        list.entries.append({copies.at(i)->caption(), qv::fromDateSerial(copies.at(i)->start()),
                             qv::fromDateSerial(copies.at(i)->finish()), false, 0});
    SetCalendarEntrySource(&list);
    calendar->UpdateDesktopWallpaper(picture, true, false);
    EXPECT_TRUE(ownWallpaper() == switched) << "the day-by-day list of the same entries differs";
    SetCalendarEntrySource(nullptr);
}

TEST(DesktopProgram, WallpaperAtStartAndUninstall) {
    qv::test::TestEnvironment env;
    // No window of the program may cover the root that is compared.
    qv::test::storeReturningUser(false);
    const QString bmp = env.programFolder() + QStringLiteral("/Quorvel.bmp");
    qv::test::ProgramUnderTest program(env);
    ASSERT_TRUE(program.start());
    const bool shown = qv::test::waitFor(
        [&] {
            const QImage file(bmp);
            return !file.isNull() && captureRoot() == file.convertToFormat(QImage::Format_RGB32);
        },
        30000);
    EXPECT_TRUE(shown) << "the root never showed " << qPrintable(bmp);
    // A run that never reaches its Exit leaves the calendar up.
    program.process().kill();
    ASSERT_TRUE(program.process().waitForFinished(qv::test::kProgramWaitMs));

    const QString picture = env.root() + QStringLiteral("/mine.png");
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(qRgb(40, 160, 90));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 15; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(10, 10, 160));
    ASSERT_TRUE(img.save(picture));
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\Options\\Calendar"), true));
        reg.writeInteger(QStringLiteral("BackgroundMode"), 1);
        reg.writeString(QStringLiteral("BackgroundPicturePath"), picture);
        reg.writeInteger(QStringLiteral("BackgroundPicturePosition"), 4); // Tile
    }
    qv::test::ProgramUnderTest uninstall(env);
    ASSERT_TRUE(uninstall.start({QStringLiteral("/uninstall")}, QProcess::SeparateChannels));
    ASSERT_TRUE(uninstall.process().waitForFinished(qv::test::kProgramWaitMs));
    EXPECT_EQ(uninstall.process().exitCode(), 0);
    // The picture tiled from the corner, and nothing left that names a file of ours.
    const QImage root = captureRoot();
    EXPECT_EQ(root.pixel(30 + 2, 2), qRgb(40, 160, 90));
    EXPECT_EQ(root.pixel(30 + 17, 2), qRgb(10, 10, 160));
    EXPECT_EQ(qv::wallpaperBackend()->current().kind, qv::CurrentWallpaper::Kind::Unknown);
}

// The pictures-folder changer in the real program: the housekeeping tick takes the next picture
// of the folder, shows it and saves it, and comes round to the first again.
TEST(DesktopProgram, PictureChangerTurnsThroughTheFolder) {
    qv::test::TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/pictures");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QRgb red = qRgb(210, 20, 20), blue = qRgb(20, 20, 210);
    for (const auto& [name, colour] : {std::pair{QStringLiteral("a.png"), red}, {QStringLiteral("b.png"), blue}}) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(folder + QLatin1Char('/') + name));
    }
    const QString calendarKey = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options\\Calendar");
    qv::test::storeReturningUser(false);
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(calendarKey, true));
        reg.writeInteger(QStringLiteral("BackgroundMode"), 2);
        reg.writeString(QStringLiteral("BackgroundFolderPath"), folder);
        reg.writeString(QStringLiteral("FolderPictureName"), QStringLiteral("a.png"));
        reg.writeInteger(QStringLiteral("BackgroundPicturePosition"), 0); // Stretch
        reg.writeBool(QStringLiteral("EnableRotation"), true);
        reg.writeInteger(QStringLiteral("RotationValue"), 2);
        reg.writeInteger(QStringLiteral("RotationValueType"), 0); // seconds
    }
    {
        // The desktop shows our own picture already, as after an earlier run: a picture of
        // anyone else would be taken over as the background.
        const QString own = qv::programPath(QStringLiteral("Quorvel.bmp"));
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(qRgb(90, 90, 90));
        ASSERT_TRUE(img.save(own, "BMP"));
        QString error;
        ASSERT_TRUE(qv::wallpaperBackend()->setWallpaper(own, qv::WallpaperStyle::Stretch, &img, &error))
            << qPrintable(error);
    }
    const auto savedPicture = [&] {
        qv::Registry reg;
        return reg.openKey(calendarKey, false) ? reg.readString(QStringLiteral("FolderPictureName")) : QString();
    };
    // A corner of the screen, away from the calendar.
    const auto corner = [] {
        const QImage root = captureRoot();
        return root.isNull() ? QRgb(0) : root.pixel(root.width() - 3, root.height() - 3);
    };
    qv::test::ProgramUnderTest program(env);
    ASSERT_TRUE(program.start());
    EXPECT_TRUE(qv::test::waitFor([&] { return corner() == blue && savedPicture() == QStringLiteral("b.png"); },
                                  qv::test::kStateWaitMs))
        << "picture saved: " << qPrintable(savedPicture());
    EXPECT_TRUE(qv::test::waitFor([&] { return corner() == red && savedPicture() == QStringLiteral("a.png"); },
                                  qv::test::kStateWaitMs))
        << "picture saved: " << qPrintable(savedPicture());
    ASSERT_TRUE(program.end());
}

// Two monitors: the parent sets them up with xrandr and runs the checks in a child process,
// whose display connection starts with them.
TEST(TwoMonitors, CalendarOnEitherMonitor) {
    if (qEnvironmentVariableIsSet("QUORVEL_TWO_MONITOR_CHILD"))
        GTEST_SKIP() << "runs in the parent";
    for (const bool primaryLeft : {true, false}) {
        const QString left = primaryLeft ? QStringLiteral("*LEFTM") : QStringLiteral("LEFTM");
        const QString right = primaryLeft ? QStringLiteral("RIGHTM") : QStringLiteral("*RIGHTM");
        ASSERT_TRUE(run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), left,
                                                   QStringLiteral("960/254x1080/286+0+0"), QStringLiteral("screen")}));
        ASSERT_TRUE(run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), right,
                                                   QStringLiteral("960/254x1080/286+960+0"), QStringLiteral("none")}));
        QProcess child;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QUORVEL_TWO_MONITOR_CHILD"),
                 primaryLeft ? QStringLiteral("left") : QStringLiteral("right"));
        child.setProcessEnvironment(e);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TwoMonitorsChild.*")});
        const bool ended = child.waitForFinished(qv::test::kProgramWaitMs);
        const QByteArray out = child.readAll();
        ASSERT_TRUE(ended) << out.constData();
        EXPECT_EQ(child.exitCode(), 0) << out.constData();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
        run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("LEFTM")});
        run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("RIGHTM")});
    }
}

TEST(TwoMonitorsChild, Compose) {
    const QString which = qEnvironmentVariable("QUORVEL_TWO_MONITOR_CHILD");
    if (which.isEmpty())
        GTEST_SKIP() << "runs as a child of TwoMonitors";
    qv::test::TestEnvironment env;
    qv::test::DialogRecorder dialogs;
    const std::unique_ptr<TOptionsFrm> options = qv::test::newOptionsDialog();
    TDesktopCalendar calendar;
    qv::app::setDesktop(&calendar);
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the X server offers no RandR monitors";
    setBackground(0, QString(), 0, qv::rgbColor(0, 90, 0));
    qv::test::setApplied(qv::settings::Key::CellMode, 2);
    qv::test::setApplied(qv::settings::Key::ShowOnPrimaryMonitor, false); // the calendar goes on the other monitor
    const int pw = qv::test::control<QLabel>(optionsFrm(), "PreviewImage")->width();
    qv::test::setApplied(qv::settings::Key::CalendarLeft, 1 + pw / 10);
    qv::test::setApplied(qv::settings::Key::CalendarTop, 1 + pw / 12);
    qv::test::setApplied(qv::settings::Key::CalendarWidth, pw / 2);
    qv::test::setApplied(qv::settings::Key::CalendarHeight, pw / 3);
    ShownYear = 2025;
    ShownMonth = 3;
    calendar.UpdateDesktopWallpaper(QString(), true, false);
    const QImage bmp = ownWallpaper();
    ASSERT_EQ(bmp.size(), QSize(1920, 1080));
    const QImage root = captureRoot();
    // Tiled from the primary's top-left: the root is the bitmap turned by the primary's offset.
    const int shift = which == QLatin1String("left") ? 0 : 960;
    for (int y = 0; y < 1080; y += 7)
        for (int x = 0; x < 1920; x += 5)
            ASSERT_EQ(root.pixel(x, y), bmp.pixel((x - shift + 1920) % 1920, y)) << x << "," << y;
    // The calendar is on the other monitor and its geometry says so in desktop coordinates.
    if (which == QLatin1String("left"))
        EXPECT_GE(StoredHitGeometry().gridLeft, 960);
    else
        EXPECT_LT(StoredHitGeometry().gridLeft, 0);
    EXPECT_TRUE(qv::app::wallpaperState().stretched);
    EXPECT_EQ(qv::wallpaperBackend()->current().style, qv::WallpaperStyle::Tile);
    qv::app::setDesktop(nullptr);
}
