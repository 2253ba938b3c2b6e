/*
 * Checks qv::messageBox in two ways: with a DialogRecorder alive, which answers from a script and
 * logs the requests, and without one, where a real QMessageBox runs modally. The call blocks until
 * the box is answered, so the real-box tests arm a polling timer first and act from inside the
 * box's event loop. ModalDialogActive links both halves: it must be up while a box is shown and
 * afterwards be back at the value it had before the call.
 */
#include "platform/ui/MessageBox.h"
#include "dialogs/DialogRecorder.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using qv::DialogKind;
using qv::test::DialogRecorder;

TEST(MessageBox, RecorderAnswersAndSeesCaptionTextFlagsAndTheRaisedFlag) {
    DialogRecorder recorder;
    // Answers are queued before the calls and used in order: IDNO for the first box, IDCANCEL for
    // the second.
    recorder.answerNext(IDNO);
    recorder.answerNext(IDCANCEL);

    EXPECT_EQ(qv::messageBox("Delete the entry?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(qv::messageBox("Save changes?", MB_YESNOCANCEL | MB_ICONWARNING), IDCANCEL);
    // Scripted answers used up: the default button answers.
    EXPECT_EQ(qv::messageBox("Overwrite?", MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING), IDCANCEL);
    EXPECT_FALSE(ModalDialogActive);

    ASSERT_EQ(recorder.count(DialogKind::MessageBox), 3);
    const auto& first = recorder.entries().front();
    EXPECT_EQ(first.request.caption, "Quorvel");
    EXPECT_EQ(first.request.text, "Delete the entry?");
    // The mask keeps the icon bits and drops the button bits: with the Win32 values the flags are
    // 0x24, and 0x20 is left.
    EXPECT_EQ(first.request.flags & 0xF0, MB_ICONQUESTION);
    EXPECT_EQ(recorder.lastMessageText(), "Overwrite?");
    // The flag is down again by now, so each entry carries the value seen while its box was being
    // answered.
    for (const auto& e : recorder.entries())
        EXPECT_TRUE(e.modalDialogActive) << e.request.text.toStdString();
}

TEST(MessageBox, LeavesAFlagRaisedByAnOuterDialogRaised) {
    DialogRecorder recorder;
    // Raised by hand in place of an outer dialog. A call that simply cleared the flag on its way
    // out, without restoring it, would fail here. It is lowered by hand at the end because other
    // tests expect it down.
    ModalDialogActive = true;
    qv::messageBox("Inner", MB_OK);
    EXPECT_TRUE(ModalDialogActive);
    ModalDialogActive = false;
}

// The real box: icon, buttons, default button (Enter) and the result it maps to.
struct RealBoxCase {
    unsigned flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    // What Enter must return, which tells which button was made the default.
    int enterResult;
};

// Calls act from inside the real box's loop once the box is up.
void whenTheBoxIsUp(QTimer* poll, std::function<void(QMessageBox*)> act) {
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A tick may come before the box is modal and shown; the next one, 10 ms later, tries
        // again.
        if (!box || !box->isVisible())
            return;
        // Stopped first, so that a tick arriving while act runs cannot answer a second time.
        poll->stop();
        act(box);
    });
    poll->start(10);
}

class RealMessageBox : public ::testing::TestWithParam<RealBoxCase> {};

TEST_P(RealMessageBox, ShowsTheIconButtonsAndDefaultTheFlagsAskFor) {
    const RealBoxCase c = GetParam();
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool flagWhileUp = false;
    Qt::WindowModality modality = Qt::NonModal;
    QTimer poll;
    // The box's state is copied out while it is up, since it can no longer be asked once
    // messageBox has returned.
    whenTheBoxIsUp(&poll, [&](QMessageBox* box) {
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        flagWhileUp = ModalDialogActive;
        modality = box->windowModality();
        QTest::keyClick(box, Qt::Key_Return);
    });

    EXPECT_EQ(qv::messageBox("Real text", c.flags), c.enterResult);
    EXPECT_EQ(title, "Quorvel");
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_TRUE(flagWhileUp);
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_FALSE(ModalDialogActive);
}

// MB_DEFBUTTON2 counts in the order the buttons are named: for MB_YESNOCANCEL the second is No, so
// Enter gives IDNO, and for MB_OKCANCEL it is Cancel, so Enter gives IDCANCEL. Without it the
// first button answers, as in the IDYES case.
INSTANTIATE_TEST_SUITE_P(
    Flags, RealMessageBox,
    ::testing::Values(RealBoxCase{MB_OK | MB_ICONERROR, QMessageBox::Critical, QMessageBox::Ok, IDOK},
                      RealBoxCase{MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, QMessageBox::Warning,
                                  QMessageBox::Ok | QMessageBox::Cancel, IDCANCEL},
                      RealBoxCase{MB_YESNO | MB_ICONQUESTION, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                  IDYES},
                      RealBoxCase{MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, QMessageBox::Question,
                                  QMessageBox::Yes | QMessageBox::No, IDNO},
                      RealBoxCase{MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONINFORMATION, QMessageBox::Information,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, IDNO},
                      RealBoxCase{MB_OK, QMessageBox::NoIcon, QMessageBox::Ok, IDOK}));

// A question with Cancel: Escape, as typed in the box, and its close button both answer Cancel,
// whichever button is the default.
TEST(MessageBox, EscapeAndTheCloseButtonAnswerCancel) {
    for (const unsigned flags : {MB_YESNOCANCEL | MB_ICONWARNING, MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION,
                                 MB_OKCANCEL | MB_ICONWARNING}) {
        for (const bool escape : {true, false}) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << (escape ? " Escape" : " close button"));
            QTimer poll;
            whenTheBoxIsUp(&poll, [&](QMessageBox* box) {
                if (escape) {
                    // A typed key goes to the focused widget first and climbs to the box if nobody
                    // takes it. The box gets it directly when the focus is nowhere inside it.
                    QWidget* focus = QApplication::focusWidget();
                    QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box, Qt::Key_Escape);
                } else {
                    box->close();
                }
            });
            EXPECT_EQ(qv::messageBox("The record was modified. Save changes?", flags), IDCANCEL);
        }
    }
}

} // namespace
