/*
 * Posts Windows-style messages to a plain QObject and checks which ones the program's hook
 * consumes and which still reach the object. Each HubTest case starts the program with its main
 * window hidden, posts a message and runs the event loop, then reads the receiver's list, the
 * window's visibility or the termination flag. A message missing from the list was swallowed by
 * the hook, whether it was acted on or refused. The session-end test runs without the fixture: it
 * installs its own desktop and wallpaper fakes and has to put the shared program state back
 * itself.
 */
#include "app/DisplayState.h"
#include "app/GlobalHotkey.h"
#include "app/GridEditValues.h"
#include "app/OptionSettings.h"
#include "app/OptionsFrm.h"
#include "app/Services.h"
#include "app/WinMain.h"
#include "mainwin/MainFrm.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/ModalDialog.h"
#include "platform/winmsg/WinMessage.h"
#include "store/DatabasesDM.h"
#include "FakeParts.h"
#include "ProgramFixture.h"
#include "SettingsModel.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Counts the posted messages that get past the hook.
class Receiver : public QObject {
public:
    QList<unsigned> received;

protected:
    bool event(QEvent* e) override {
        if (e->type() == qv::WinMessageEvent::eventType()) {
            // The type check above makes this cast valid. Only the message number is kept, so the
            // tests compare numbers and counts, not parameters.
            received.append(static_cast<qv::WinMessageEvent*>(e)->message().message);
            return true;
        }
        return QObject::event(e);
    }
};

class HubTest : public qv::test::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_TRUE(startMain(false).created());
    }
    // The hotkey is global to the program, so it is dropped here even after a failed assertion,
    // and before the fixture takes the program down.
    void TearDown() override {
        UnregisterGlobalHotkey();
        ProgramFixture::TearDown();
    }
    // Delivery is queued, so the events are processed before returning. The caller can then check
    // the outcome on its very next line.
    void post(unsigned message, quintptr wParam, qintptr lParam = 0) {
        qv::postMessage(&receiver, message, wParam, lParam);
        QCoreApplication::processEvents();
    }

    Receiver receiver;
};

TEST_F(HubTest, HotkeyOnlyWhenItIsOurs) {
    post(WM_HOTKEY, 0); // none registered: every hotkey passes through
    EXPECT_EQ(receiver.received, QList<unsigned>{WM_HOTKEY});
    EXPECT_FALSE(main->isVisible());

    // A function key past F12 takes the identifier but grabs no key of the display.
    EXPECT_EQ(RegisterGlobalHotkey(QStringLiteral("F13")), HotkeyResult::Nothing);
    const int ours = GlobalHotkeyAtom();
    // Zero would make the rest pointless: wParam 0 was just shown to pass through as a foreign
    // hotkey.
    ASSERT_NE(ours, 0);
    post(WM_HOTKEY, quintptr(ours) + 1); // someone else's
    // Two now: the message with wParam 0 from the start and this one with the identifier plus one.
    EXPECT_EQ(receiver.received.size(), 2);
    EXPECT_FALSE(main->isVisible());

    post(WM_HOTKEY, quintptr(ours));
    // The count stays at 2 because our own hotkey is consumed, and the window appears instead.
    EXPECT_EQ(receiver.received.size(), 2);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(HubTest, ActivateShowsTheMainWindowUnlessADialogIsUp) {
    // The flag is set by hand in place of a real dialog. It is global, so it must be cleared again
    // before the second post can show the window.
    ModalDialogActive = true;
    post(WM_ACTIVATE_INSTANCE, 0);
    EXPECT_FALSE(main->isVisible());
    ModalDialogActive = false;
    post(WM_ACTIVATE_INSTANCE, 0);
    EXPECT_TRUE(main->isVisible());
    // Both posts were consumed, including the one refused while the dialog flag was set.
    EXPECT_TRUE(receiver.received.isEmpty());
}

TEST_F(HubTest, GridEditWithForeignWParamIsSwallowedUntouched) {
    // The smart pointer keeps ownership in the test: with wParam 2 the hub must not delete the
    // record, or it would be freed twice.
    auto values = std::make_unique<TEditAppGridValues>();
    values->Apply = true;
    values->TitleChanged = true;
    values->Title = QStringLiteral("kept");
    values->Categories = {QStringLiteral("a")};
    post(WM_GRID_EDIT, 2, reinterpret_cast<qintptr>(values.get()));
    EXPECT_TRUE(receiver.received.isEmpty());
    // Still ours, still as it was.
    EXPECT_EQ(values->Title, QStringLiteral("kept"));
    EXPECT_EQ(values->Categories, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(values->Apply);
}

TEST_F(HubTest, GridEditIsOwnedByTheHub) {
    // The hub frees the record; under a leak checker a missing delete shows here.
    auto* values = new TEditAppGridValues;
    values->Title = QStringLiteral("freed by the hub");
    // With wParam 1 the record passes to the hub, so values must not be read or deleted after this
    // call.
    post(WM_GRID_EDIT, 1, reinterpret_cast<qintptr>(values));
    EXPECT_TRUE(receiver.received.isEmpty());
}

TEST_F(HubTest, CloseInstanceEndsTheProgram) {
    post(WM_CLOSE_INSTANCE, 0);
    EXPECT_TRUE(receiver.received.isEmpty());
    EXPECT_TRUE(ApplicationTerminated());
}

// The session ends before any Options dialog was built (a start still in its splash): the
// desktop still gets the background alone, then loses every name of ours, and the program ends.
TEST(SessionEnd, LeavesTheDesktopWithoutAnOptionsDialog) {
    struct Desktop : qv::test::FakeDesktop {
        void UpdateDesktopWallpaper(const QString& path, bool calendar, bool reapply) override {
            calls.push_back({path, calendar, reapply});
        }
        struct Call {
            QString path;
            bool calendar, reapply;
        };
        std::vector<Call> calls;
    } desktop;
    struct Root : qv::WallpaperBackend {
        QString name() const override { return QStringLiteral("root"); }
        qv::CurrentWallpaper current() override { return {}; }
        bool setWallpaper(const QString&, qv::WallpaperStyle, const QImage*, QString*) override { return true; }
        bool setNoPicture(QString*) override { return true; }
        TColor desktopColor() override { return clBlack; }
        bool setDesktopColor(TColor, QString*) override { return true; }
        bool showsPixels() const override { return true; }
        // Notes how many desktop updates had been made when the names were dropped: 1 means after
        // the update, 0 means before it, and the initial -1 means it was not called.
        void forgetOurs() override { forgotAfter = int(updates->size()); }
        const std::vector<Desktop::Call>* updates = nullptr;
        int forgotAfter = -1;
    } root;
    root.updates = &desktop.calls;
    // A precondition: with an Options dialog present this would not be the early-ending session
    // the test is about.
    ASSERT_EQ(optionsFrm(), nullptr);
    const TAppliedSettings kept = AppliedSettings();
    qv::test::setApplied(qv::settings::Key::BackgroundMode, 1);
    qv::test::setApplied(qv::settings::Key::BackgroundPicturePath, QStringLiteral("/pictures/mine.png"));
    // Starts as true so that the false expected below proves the session end cleared it.
    qv::app::wallpaperState().calendarShown = true;
    qv::app::setDesktop(&desktop);
    qv::setWallpaperBackend(&root);

    WMQueryEndSession();

    // Everything is put back before the first check, because a failing ASSERT returns at once and
    // would leave global pointers to the local fakes behind.
    qv::setWallpaperBackend(nullptr);
    qv::app::setDesktop(nullptr);
    qv::test::setApplied(qv::settings::Key::BackgroundMode, kept.FBackgroundMode);
    qv::test::setApplied(qv::settings::Key::BackgroundPicturePath, kept.FBackgroundPicturePath);
    // Takes the resulting state for the checks and leaves a default one for later tests in a
    // single step.
    const qv::app::WallpaperState state = std::exchange(qv::app::wallpaperState(), {});
    ASSERT_EQ(desktop.calls.size(), 1u);
    EXPECT_EQ(desktop.calls[0].path, QStringLiteral("/pictures/mine.png"));
    EXPECT_FALSE(desktop.calls[0].calendar);
    EXPECT_FALSE(desktop.calls[0].reapply);
    EXPECT_EQ(root.forgotAfter, 1);
    EXPECT_FALSE(state.calendarShown);
    EXPECT_TRUE(state.settingWallpaper); // no change of the desktop is handled any more
    EXPECT_TRUE(ApplicationTerminated());
}

} // namespace
