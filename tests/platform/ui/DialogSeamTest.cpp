/*
 * Checks that dialogs opened through the qv functions can be answered without a user, and that
 * windows closed under a message box outlive it. The first tests install a DialogRecorder, which
 * takes queued answers and keeps each request for inspection. One test drives a real box from a
 * timer inside the box's own loop. The last group works with no handler, through two environment
 * variables that name a log file and list the answers. Answers are used up in order, so the order
 * of the calls in a test matters.
 */
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "dialogs/DialogRecorder.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using qv::DialogAnswer;
using qv::DialogKind;
using qv::test::DialogRecorder;

TEST(DialogSeam, EveryDialogKindIsAnsweredByTheHandlerWithoutShowing) {
    // Seven answers are queued for eight dialogs, in the order the calls below open them; the
    // eighth falls back to the default.
    DialogRecorder recorder;
    recorder.answerNext(DialogAnswer::file("/data/a.qvd", "Calendars (*.qvd)"));
    recorder.answerNext(DialogAnswer::files({"/x/1.txt", "/x/2.txt"}));
    recorder.answerNext(DialogAnswer::file("/out/b.rtf"));
    recorder.answerNext(DialogAnswer::cancel()); // folder
    recorder.answerNext(DialogAnswer::colour(Qt::red));
    recorder.answerNext(DialogAnswer::fontChoice(QFont("DejaVu Sans", 14)));
    recorder.answerNext(DialogAnswer::accept()); // print
    // page setup: default answer (cancelled)

    QString filter = "All (*)";
    // The filter argument works both ways: "All (*)" goes in as the preselected one, and the
    // answer's "Calendars (*.qvd)" comes back in the same variable.
    EXPECT_EQ(qv::getOpenFileName(nullptr, "Open", "/data", "Calendars (*.qvd);;All (*)", &filter), "/data/a.qvd");
    EXPECT_EQ(filter, "Calendars (*.qvd)");
    EXPECT_EQ(qv::getOpenFileNames(nullptr, "Insert"), QStringList({"/x/1.txt", "/x/2.txt"}));
    EXPECT_EQ(qv::getSaveFileName(nullptr, "Export"), "/out/b.rtf");
    EXPECT_EQ(qv::getExistingDirectory(nullptr, "Folder", "/home"), QString());
    bool ok = false;
    EXPECT_EQ(qv::getColor(Qt::blue, nullptr, "Colour", &ok), QColor(Qt::red));
    EXPECT_TRUE(ok);
    const QFont initial("DejaVu Serif", 9);
    // The size tells the answer (14) from the initial font (9).
    EXPECT_EQ(qv::getFont(&ok, initial, nullptr, "Font").pointSize(), 14);
    EXPECT_TRUE(ok);
    QPrinter printer;
    EXPECT_TRUE(qv::execPrintDialog(&printer));
    EXPECT_FALSE(qv::execPageSetupDialog(&printer));
    // The flag is down again after the calls, while the entries checked below show it was up as
    // each request was handled.
    EXPECT_FALSE(ModalDialogActive);

    const std::vector<DialogKind> kinds = {DialogKind::OpenFile,  DialogKind::OpenFiles, DialogKind::SaveFile,
                                           DialogKind::Directory, DialogKind::Color,     DialogKind::Font,
                                           DialogKind::Print,     DialogKind::PageSetup};
    // The entries are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(recorder.count(), int(kinds.size()));
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(recorder.entries()[i].request.kind, kinds[i]) << i;
        EXPECT_TRUE(recorder.entries()[i].modalDialogActive) << i;
    }
    const auto& open = recorder.entries()[0].request;
    EXPECT_EQ(open.caption, "Open");
    EXPECT_EQ(open.directory, "/data");
    EXPECT_EQ(open.filter, "Calendars (*.qvd);;All (*)");
    EXPECT_EQ(open.selectedFilter, "All (*)");
    EXPECT_EQ(recorder.last(DialogKind::Color)->request.initialColor, QColor(Qt::blue));
    EXPECT_EQ(recorder.last(DialogKind::Print)->request.printer, &printer);

    // Cancelled answers: Qt's conventions for what comes back.
    EXPECT_FALSE(qv::getColor(Qt::blue, nullptr, {}, &ok).isValid());
    // The flag was still true from the font call, so this shows that cancelling resets it. A
    // cancelled font hands back the initial one, as there is no invalid font to return.
    EXPECT_FALSE(ok);
    EXPECT_EQ(qv::getFont(&ok, initial), initial);
    EXPECT_FALSE(ok);
}

// One of our own dialogs: the handler presses its OK button, so the dialog's own accept path runs.
TEST(DialogSeam, OwnDialogsCanBeAnsweredByPressingTheirButtons) {
    QDialog dialog;
    dialog.setWindowTitle("Options");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    (new QVBoxLayout(&dialog))->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    int accepted = 0;
    QObject::connect(&dialog, &QDialog::accepted, [&] { ++accepted; });

    DialogRecorder recorder;
    recorder.answerNext([](const qv::DialogRequest& r) {
        // The click runs synchronously through accepted to QDialog::accept, so the result is
        // already set when fromDialog is called on the next line.
        r.dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return DialogAnswer::fromDialog(r.dialog);
    });
    EXPECT_EQ(qv::execDialog(&dialog, "OptionsFrm"), QDialog::Accepted);
    // One signal only: handing back the answer must not accept the dialog a second time.
    EXPECT_EQ(accepted, 1);
    // Without a script our dialogs are rejected.
    EXPECT_EQ(qv::execDialog(&dialog, "OptionsFrm"), QDialog::Rejected);
    ASSERT_EQ(recorder.count(DialogKind::Dialog), 2);
    // The name comes from the execDialog argument, the caption from the dialog's window title.
    EXPECT_EQ(recorder.entries()[0].request.name, "OptionsFrm");
    EXPECT_EQ(recorder.entries()[0].request.caption, "Options");
}

// A box lives on its caller's stack as a child of its window: the window, or the window that one
// belongs to, closed while the box is up would take the box with it under its own loop. Such a close
// waits until the box has been answered; a window the box has nothing to do with closes at once.
TEST(DialogSeam, AWindowClosedWhileItsBoxIsUpGoesOnlyOnceTheBoxHas) {
    // The owner is a window of its own but still a child of top, so deleting top would delete the
    // owner and, with it, the box.
    auto* top = new QWidget;
    auto* owner = new QWidget(top, Qt::Window);
    auto* other = new QWidget;
    for (QWidget* w : {top, owner, other}) {
        // The windows delete themselves on closing, which is why they are on the heap and the test
        // never deletes them.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    // These turn null when the windows are destroyed, so they can be asked safely after a close.
    QPointer<QWidget> topAlive(top), ownerAlive(owner), otherAlive(other);
    bool asked = false;
    // messageBox blocks until the box is answered, so the closing and checking has to be done by a
    // timer that fires within the box's loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer may fire before the box is up; such ticks do nothing.
        if (!box || !box->isVisible())
            return;
        if (!asked) {
            // The first tick with the box visible tries the three closes; later ticks only wait
            // for the other window to go and then check the two held ones.
            asked = true;
            EXPECT_FALSE(ownerAlive->close());
            EXPECT_FALSE(topAlive->close());
            EXPECT_TRUE(otherAlive->close());
            return;
        }
        // The unrelated window was released by this very loop; the held ones are still there.
        if (otherAlive)
            return;
        poll.stop();
        EXPECT_TRUE(ownerAlive && ownerAlive->isVisible());
        EXPECT_TRUE(topAlive && topAlive->isVisible());
        // Return presses the OK button, which ends the loop and lets messageBox return IDOK.
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start(10);
    EXPECT_EQ(qv::messageBox("Held", MB_OK, owner), IDOK);
    EXPECT_TRUE(asked);
    // The held closes are carried out after the call, not necessarily before it returns, hence the
    // wait.
    EXPECT_TRUE(qv::test::waitFor([&] { return topAlive.isNull() && ownerAlive.isNull(); }));

    // Answered by a handler, the same.
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<QWidget> windowAlive(window);
    DialogRecorder recorder;
    recorder.answerNext([&](const qv::DialogRequest&) {
        EXPECT_FALSE(windowAlive->close());
        return DialogAnswer::code(IDOK);
    });
    qv::messageBox("Held", MB_OK, window);
    // Deferred deletes are delivered by hand here, and the window must survive even that: it goes
    // only during the wait that follows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(windowAlive.isNull());
    EXPECT_TRUE(qv::test::waitFor([&] { return windowAlive.isNull(); }));
}

// Programs run by tests as child processes: requests go to a JSON-lines log and are answered from
// QUORVEL_DIALOG_ANSWERS, then by default.
class DialogLog : public ::testing::Test {
protected:
    void SetUp() override {
        // A handler left over from another test would answer in place of the environment; failing
        // here also keeps the test body from running.
        ASSERT_FALSE(qv::DialogSeam::handler());
        qputenv("QUORVEL_DIALOG_LOG", QFile::encodeName(log()));
    }
    void TearDown() override {
        // The environment belongs to the whole process, so both variables are removed, including
        // the answers that a test body sets itself.
        qunsetenv("QUORVEL_DIALOG_LOG");
        qunsetenv("QUORVEL_DIALOG_ANSWERS");
    }
    QString log() const { return m_dir.filePath("dialogs.jsonl"); }
    // Reads the file afresh on each call, so it shows what has been logged so far. A line that is
    // not valid JSON gives an empty object, which fails the value checks.
    QList<QJsonObject> lines() const {
        QList<QJsonObject> result;
        for (const QString& line : qv::test::readTextFile(log()).split('\n', Qt::SkipEmptyParts))
            result.append(QJsonDocument::fromJson(line.toUtf8()).object());
        return result;
    }
    // Each test gets its own fixture and so its own directory and an empty log.
    QTemporaryDir m_dir;
};

TEST_F(DialogLog, WritesOneLinePerRequestAndAnswersInOrderThenByDefault) {
    // 7 is IDNO, 2 is IDCANCEL and 1 is QDialog::Accepted. If the save dialog took an answer, it
    // would use up the 2 and the second box would get the 1. The blank after the comma must not
    // matter.
    qputenv("QUORVEL_DIALOG_ANSWERS", "7, 2,1");
    QDialog dialog;
    // The quotes and the line break have to be escaped in the log, or this request would spread
    // over two lines and the count of four would be off.
    EXPECT_EQ(qv::messageBox("First \"quoted\"\nline", MB_YESNO | MB_ICONQUESTION), IDNO);
    // File dialogs stay cancelled and take no scripted answer.
    EXPECT_EQ(qv::getSaveFileName(nullptr, "Export"), QString());
    EXPECT_EQ(qv::messageBox("Second", MB_OKCANCEL, nullptr, "Other"), IDCANCEL);
    EXPECT_EQ(qv::execDialog(&dialog, "OptionsFrm"), QDialog::Accepted);
    EXPECT_FALSE(ModalDialogActive);

    const QList<QJsonObject> log = lines();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0].value("kind").toString(), "messageBox");
    EXPECT_EQ(log[0].value("caption").toString(), "Quorvel");
    EXPECT_EQ(log[0].value("text").toString(), "First \"quoted\"\nline");
    EXPECT_EQ(log[0].value("flags").toInt(), int(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(log[1].value("kind").toString(), "saveFile");
    EXPECT_EQ(log[1].value("caption").toString(), "Export");
    EXPECT_EQ(log[2].value("caption").toString(), "Other");
    EXPECT_EQ(log[3].value("kind").toString(), "dialog");
    EXPECT_EQ(log[3].value("name").toString(), "OptionsFrm");
}

TEST_F(DialogLog, WithoutScriptedAnswersTheDefaultButtonAnswers) {
    // With no default button named the first one answers; MB_DEFBUTTON2 picks the second, so
    // Yes/No/Cancel gives IDNO.
    const std::pair<unsigned, int> cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
    };
    // The icon bits are added to show that they do not disturb the choice of button.
    for (const auto& [flags, result] : cases)
        EXPECT_EQ(qv::messageBox("?", flags | MB_ICONQUESTION), result) << flags;
    QDialog dialog;
    EXPECT_EQ(qv::execDialog(&dialog, "SomeFrm"), QDialog::Rejected);
    // Seven boxes and one dialog make eight lines: requests answered by default are logged too.
    EXPECT_EQ(lines().size(), int(std::size(cases)) + 1);
}

} // namespace
