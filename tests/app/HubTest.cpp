#include "app/GlobalHotkey.h"
#include "app/GridEditValues.h"
#include "app/OptionsFrm.h"
#include "app/Services.h"
#include "app/WinMain.h"
#include "mainwin/MainFrm.h"
#include "platform/winmsg/Messages.h"
#include "platform/winmsg/ModalDialog.h"
#include "platform/winmsg/WinMessage.h"
#include "store/DatabasesDM.h"
#include "ProgramFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the posted messages that get past the hook.
class Receiver : public QObject {
public:
    QList<unsigned> received;

protected:
    bool event(QEvent* e) override {
        if (e->type() == qv::WinMessageEvent::eventType()) {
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
    void TearDown() override {
        UnregisterGlobalHotkey();
        ProgramFixture::TearDown();
    }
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
    ASSERT_NE(ours, 0);
    post(WM_HOTKEY, quintptr(ours) + 1); // someone else's
    EXPECT_EQ(receiver.received.size(), 2);
    EXPECT_FALSE(main->isVisible());

    post(WM_HOTKEY, quintptr(ours));
    EXPECT_EQ(receiver.received.size(), 2);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(HubTest, ActivateShowsTheMainWindowUnlessADialogIsUp) {
    ModalDialogActive = true;
    post(WM_ACTIVATE_INSTANCE, 0);
    EXPECT_FALSE(main->isVisible());
    ModalDialogActive = false;
    post(WM_ACTIVATE_INSTANCE, 0);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(receiver.received.isEmpty());
}

TEST_F(HubTest, GridEditWithForeignWParamIsSwallowedUntouched) {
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
    post(WM_GRID_EDIT, 1, reinterpret_cast<qintptr>(values));
    EXPECT_TRUE(receiver.received.isEmpty());
}

TEST_F(HubTest, CloseInstanceEndsTheProgram) {
    post(WM_CLOSE_INSTANCE, 0);
    EXPECT_TRUE(receiver.received.isEmpty());
    EXPECT_TRUE(ApplicationTerminated());
}

} // namespace
