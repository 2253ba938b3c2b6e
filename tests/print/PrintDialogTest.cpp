// The Print dialog as a user meets it: modes, defaults, the printer dialog, the printed page.
#include "print/CalendarPrintFrm2.h"

#include "app/CalendarState.h"
#include "app/Services.h"
#include "dialogs/DialogRecorder.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/StoreMessages.h"
#include "print/PrintPreviewFrm1.h"
#include "store/DatabasesDM.h"
#include "Controls.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Opens the dialog as the Print command does (modal) and runs body inside it.
void withDialog(const std::function<void(TCalendarPrintFrm2*)>& body) {
    // The pointer turns null by itself if the dialog is destroyed while it is open, which keeps
    // the visibility check after the body and the final delete valid.
    QPointer<TCalendarPrintFrm2> dialog = new TCalendarPrintFrm2;
    bool ran = false;
    // exec() blocks until the dialog closes, so the body is queued beforehand and runs from the
    // modal loop once that loop starts. An ASSERT that fails inside the body leaves just that
    // lambda: ran still becomes true, the dialog is still closed and the test goes on after
    // withDialog.
    QTimer::singleShot(0, dialog, [&] {
        body(dialog);
        ran = true;
        // A body that pressed OK may have closed the dialog already. One that is still visible has
        // to be rejected, or exec() would not return.
        if (dialog && dialog->isVisible())
            QTimer::singleShot(0, dialog, [&] { dialog->reject(); });
    });
    // A modal loop of its own, as the command's.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->exec();
    // Without this check, a loop that ended before the timer fired would skip the body's
    // expectations and the test would still pass.
    EXPECT_TRUE(ran);
    delete dialog.data();
}

} // namespace

TEST(PrintDialog, OpensOnTheWallCalendarWithTheShownMonthAndTheLocaleMonthNames) {
    // Both values are set before withDialog, because the dialog is constructed inside it. Months
    // count from 1 here and from 0 in the combo box, so month 7 is expected at index 6.
    ShownYear = 2031;
    ShownMonth = 7;
    withDialog([](TCalendarPrintFrm2* d) {
        EXPECT_EQ(d->windowTitle(), "Print"); // no language file: the design caption
        EXPECT_TRUE(qv::test::control<QRadioButton>(d, "wallCalendarButton")->isChecked());
        EXPECT_EQ(qv::test::control<QStackedWidget>(d, "modePages")->currentWidget(),
                  qv::test::control<QWidget>(d, "wallCalendarPage"));
        ASSERT_EQ(qv::test::control<QComboBox>(d, "monthCombo")->count(), 12);
        EXPECT_EQ(qv::test::control<QComboBox>(d, "monthCombo")->itemText(0), QLocale().standaloneMonthName(1));
        EXPECT_EQ(qv::test::control<QComboBox>(d, "monthCombo")->currentIndex(), 6);
        EXPECT_EQ(qv::test::control<QSpinBox>(d, "yearSpin")->value(), 2031);
        EXPECT_TRUE(qv::test::control<QCheckBox>(d, "fullSizeBox")->isChecked());
        EXPECT_TRUE(qv::test::control<QCheckBox>(d, "backgroundBox")->isChecked());
        EXPECT_FALSE(qv::test::control<QCheckBox>(d, "blankBox")->isChecked());
        EXPECT_FALSE(qv::test::control<QCheckBox>(d, "blackFontBox")->isChecked());
        EXPECT_TRUE(qv::test::control<QPushButton>(d, "okButton")->isEnabled());
    });
}

TEST(PrintDialog, CancelledPrinterKeepsTheDialogOpenAndConfirmedPrinterPrintsOnePage) {
    QTemporaryDir dir;
    const QString pdf = dir.path() + "/calendar.pdf";
    qv::test::DialogRecorder recorder;
    // Answers are used in the order they are queued: the first OK click meets the cancel, the
    // second the accepting callback.
    recorder.answerNext(qv::DialogAnswer::cancel());
    // The callback works on the printer the dialog passed in, so the format and file name set here
    // decide where the page goes. Landscape must already be set when the request arrives.
    recorder.answerNext([&](const qv::DialogRequest& r) {
        EXPECT_EQ(r.printer->pageLayout().orientation(), QPageLayout::Landscape);
        // The user picks "Print to file".
        r.printer->setOutputFormat(QPrinter::PdfFormat);
        r.printer->setOutputFileName(pdf);
        return qv::DialogAnswer::accept();
    });
    ShownYear = 2015;
    ShownMonth = 6;
    bool stillOpenAfterCancel = false;
    bool closedAfterPrint = false;
    withDialog([&](TCalendarPrintFrm2* d) {
        qv::test::control<QSpinBox>(d, "marginTopSpin")->setValue(30);
        QTest::mouseClick(qv::test::control<QPushButton>(d, "okButton"), Qt::LeftButton);
        // Visibility is noted inside the body, since withDialog closes a dialog that is still open
        // once the body ends.
        stillOpenAfterCancel = d->isVisible();
        EXPECT_FALSE(QFile::exists(pdf));
        QTest::mouseClick(qv::test::control<QPushButton>(d, "okButton"), Qt::LeftButton);
        closedAfterPrint = !d->isVisible();
        // The bar can still be read after closing because withDialog turns off deletion on close.
        EXPECT_EQ(qv::test::control<QProgressBar>(d, "progressBar")->value(),
                  qv::test::control<QProgressBar>(d, "progressBar")->maximum());
    });
    EXPECT_TRUE(stillOpenAfterCancel);
    EXPECT_TRUE(closedAfterPrint);
    ASSERT_EQ(recorder.count(qv::DialogKind::Print), 2);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    EXPECT_TRUE(data.startsWith("%PDF"));
    // The character after "/Page" keeps the page tree's "/Type /Pages" out of the count. The three
    // searches cover the different separators, so their sum is the number of pages.
    EXPECT_EQ(data.count("/Type /Page\n") + data.count("/Type /Page\r") + data.count("/Type /Page "), 1);
}

TEST(PrintDialog, AFailedRecordsReportIsReportedAndTheNextPrintBuildsIt) {
    qv::test::TestEnvironment env;
    qv::test::DialogRecorder recorder;
    RegisterStoreMessages(); // the build's failure reaches the user as the program shows it
    // These locals outlive the dialog and are destroyed in reverse order, the database last.
    auto db = std::make_unique<TDatabasesDM>();
    auto module = std::make_unique<TRichTextActionsDM>();
    auto palette = std::make_unique<TPopupMenuControlsFrm>();
    db->OpenDatabase(env.programFolder() + "/calendar.qvd");
    // The templates connection has to be open before the table can be renamed through it.
    ASSERT_TRUE(db->OpenPrintTemplates());
    // The scratch table the build fills is out of reach: the build fails part-way.
    db->ADOConnectionTemplates.exec("ALTER TABLE CalendarPrint RENAME TO Hidden");
    bool openAfterFailure = false;
    bool closedAfterReport = false;
    withDialog([&](TCalendarPrintFrm2* d) {
        QTest::mouseClick(qv::test::control<QRadioButton>(d, "recordsListButton"), Qt::LeftButton);
        ASSERT_TRUE(qv::test::control<QPushButton>(d, "okButton")->isEnabled());
        QTest::mouseClick(qv::test::control<QPushButton>(d, "okButton"), Qt::LeftButton);
        openAfterFailure = d->isVisible();
        EXPECT_EQ(qv::print::reportWindow(), nullptr); // no window left behind, shown or hidden
        EXPECT_EQ(recorder.count(qv::DialogKind::MessageBox), 1);
        // With the table's name restored, the second OK click in the same dialog can build the
        // report.
        db->ADOConnectionTemplates.exec("ALTER TABLE Hidden RENAME TO CalendarPrint");
        QTest::mouseClick(qv::test::control<QPushButton>(d, "okButton"), Qt::LeftButton);
        closedAfterReport = !d->isVisible();
    });
    EXPECT_TRUE(openAfterFailure);
    EXPECT_TRUE(closedAfterReport);
    ASSERT_NE(qv::print::reportWindow(), nullptr);
    EXPECT_TRUE(qv::print::reportWindow()->isVisible());
    // The count is still one, so the successful second attempt raised no further message.
    EXPECT_EQ(recorder.count(qv::DialogKind::MessageBox), 1);
    // The report window outlives the Print dialog, so the test deletes it while the database
    // objects still exist.
    delete qv::print::reportWindow();
    // The handler registered at the start is removed so that it does not carry over into later
    // tests.
    qv::app::setStoreMessages(nullptr);
}

TEST(PrintDialog, TypedRecordsDatesAreTakenOnLeavingTheFieldAndOnEnter) {
    qv::test::DialogRecorder recorder;
    recorder.setDefault([](const qv::DialogRequest&) { return qv::DialogAnswer::cancel(); });
    withDialog([&](TCalendarPrintFrm2* d) {
        // Leaving a field is a focus change, and Qt delivers those dependably just in an active
        // window, hence the wait before typing.
        QApplication::setActiveWindow(d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(d, qv::test::kStateWaitMs));
        QTest::mouseClick(qv::test::control<QRadioButton>(d, "recordsListButton"), Qt::LeftButton);
        auto* from = qv::test::control<QDateTimeEdit>(d, "fromDateEdit");
        auto* to = qv::test::control<QDateTimeEdit>(d, "toDateEdit");
        ASSERT_TRUE(from->isVisible());
        // The click moves the focus, which makes the previous field take its text. Ctrl+A then
        // selects the old text so that the typed one replaces it.
        auto type = [](QDateTimeEdit* field, const QString& text) {
            QTest::mouseClick(field->findChild<QLineEdit*>(), Qt::LeftButton);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, text);
        };
        type(from, "01 Dec 2026");
        type(to, "24 Dec 2026"); // the click into "To" leaves "Print From"
        EXPECT_EQ(from->date(), QDate(2026, 12, 1));
        // The focus stays in the field here, so Return alone has to commit the text.
        QTest::keyClick(to, Qt::Key_Return);
        EXPECT_EQ(to->date(), QDate(2026, 12, 24));
        // Text that names no day gives the field its day back.
        type(from, "sometime");
        QTest::keyClick(from, Qt::Key_Tab);
        // "sometime" cannot be read as a date, so the field returns to 1 December, the day
        // committed earlier.
        EXPECT_EQ(from->date(), QDate(2026, 12, 1));
    });
}
