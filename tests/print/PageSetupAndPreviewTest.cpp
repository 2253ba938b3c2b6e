/*
 * Runs the page setup and preview dialogs through the report window's commands and checks what
 * they leave in the module, the registry, the paginator and a printed PDF. A test hands its dialog
 * handler to answerNext before it triggers the command; the handler works the open dialog's
 * controls and returns the answer. Stored settings are read back through a second
 * TRichTextActionsDM, so values still held by the fixture's module cannot make a check pass.
 */
#include "ReportFixture.h"
#include "Controls.h"
#include "OptionsDialog.h"
#include "TestEnvironment.h"

#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "print/PrintPart.h"

#include "platform/registry/Registry.h"
#include "platform/richtext/Paginator.h"
#include "platform/ui/MessageBox.h"
#include "print/PageSetupFrm.h"
#include "print/PrintPreviewFrm2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>

using qv::DialogAnswer;
using qv::DialogKind;
using qv::DialogRequest;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so a caller
// comparing two snapshots must first make sure that one has content.
QByteArray registryBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Height in points of the first word on page 1 of the PDF (pdftotext's word boxes).
double firstWordHeight(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    // A program that fails to start or prints nothing leaves the text empty; the pattern then
    // finds no match and the result is -1, which no height check accepts.
    p.waitForFinished(qv::test::kProgramWaitMs);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // The two captures are the top and bottom edges of a word box. Only the first match is used,
    // so the text to be measured must be the first word on the page, as "HEAD" is in the header
    // test.
    const QRegularExpression word(R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">)re");
    const auto m = word.match(html);
    return m.hasMatch() ? m.captured(2).toDouble() - m.captured(1).toDouble() : -1;
}

} // namespace

// ---- Page setup ---------------------------------------------------------------------------------------------

TEST_F(ReportFixture, ALargeHeaderFontShowsAtTenPointsButPrintsAtItsSize) {
    // 14 points lies above the 10 at which the dialog's field shows the text, so the shown size
    // and the stored size can be told apart.
    QFont big("DejaVu Sans");
    big.setPointSize(14);
    module->FPrintHeaderFont = big;
    module->FPrintHeaderText = "HEAD";
    module->FPrintHeaderAlignment = "Right";
    module->FPrintFooterText = "";
    TPrintPreviewFrm1* w = showReport({"Body"});

    dialogs->answerNext([](const DialogRequest& r) {
        auto* d = static_cast<TPageSetupFrm*>(r.dialog);
        // The field's own font is reduced for display, while FHeaderFont keeps the real size. If
        // OK took the font back from the field, the header would shrink to 10 points each time the
        // dialog was confirmed.
        EXPECT_EQ(qv::test::control<QLineEdit>(d, "headerTextEdit")->font().pointSize(), 10);
        EXPECT_EQ(d->FHeaderFont.pointSize(), 14);
        EXPECT_TRUE(qv::test::control<QToolButton>(d, "headerRightButton")->isChecked());
        EXPECT_FALSE(qv::test::control<QToolButton>(d, "headerLeftButton")->isChecked());
        QTest::mouseClick(qv::test::control<QPushButton>(d, "okButton"), Qt::LeftButton);
        return DialogAnswer::fromDialog(d);
    });
    // The handler must already be waiting here, because the command opens the dialog and the lines
    // below check its results.
    trigger("ActionPageSetup1");
    EXPECT_EQ(w->findChild<TPageSetupFrm*>(), nullptr); // released when it closed
    EXPECT_EQ(module->FPrintHeaderFont.pointSize(), 14);
    // OK without changes writes the alignment back as it was.
    qv::Registry reg(env->registryFile());
    ASSERT_TRUE(reg.openKeyReadOnly("\\Software\\Velmora\\Quorvel\\Print"));
    EXPECT_EQ(reg.readString("HeaderAlignment"), "Right");
    // The stored font is one comma-separated string that begins with family and size; only that
    // beginning is checked, so the remaining parts are free to differ.
    EXPECT_TRUE(reg.readString("HeaderFont").startsWith("DejaVu Sans,14,"));

    const QString pdf = env->root() + "/header.pdf";
    // Printing to a PDF file needs no real printer and gives a result whose text size can be
    // measured.
    qv::print::ReportPrinter()->setOutputFormat(QPrinter::PdfFormat);
    qv::print::ReportPrinter()->setOutputFileName(pdf);
    dialogs->answerNext(DialogAnswer::accept());
    trigger("rvActionPrint1");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // A 14-point line is about 16 points high; a 10-point one would be about 12.
    const double h = firstWordHeight(pdf);
    // The bounds lie around the expected 16 points and leave out the 12 of a 10-point line, with
    // some room for differences in font metrics. The lower bound also rejects the -1 of a failed
    // measurement.
    EXPECT_GT(h, 14.5) << h;
    EXPECT_LT(h, 19) << h;
    Q_UNUSED(w);
}

TEST_F(ReportFixture, CancelInPageSetupLeavesSettingsAndRegistryAsTheyWere) {
    showReport({"Body"});
    // Stores the settings first, so that the snapshot is taken from a file that already holds the
    // print values.
    SavePrintSettings(*module);
    const QByteArray before = registryBytes(env->registryFile());
    ASSERT_FALSE(before.isEmpty());
    dialogs->answerNext([](const DialogRequest& r) {
        auto* d = static_cast<TPageSetupFrm*>(r.dialog);
        // All three edits differ from the values in force (20, "- &p -" and Center), so each would
        // show in the checks below if Cancel let it through.
        qv::test::control<QSpinBox>(d, "marginTopSpin")->setValue(55);
        qv::test::control<QLineEdit>(d, "headerTextEdit")->setText("changed");
        qv::test::control<QToolButton>(d, "headerLeftButton")->click();
        QTest::mouseClick(qv::test::control<QPushButton>(d, "cancelButton"), Qt::LeftButton);
        return DialogAnswer::fromDialog(d);
    });
    trigger("ActionPageSetup1");
    EXPECT_EQ(module->FPrintMarginTop, 20);
    EXPECT_EQ(module->FPrintHeaderText, "- &p -");
    EXPECT_EQ(module->FPrintHeaderAlignment, "Center");
    // Comparing the whole file also catches a change to a value that the checks above do not name.
    EXPECT_EQ(registryBytes(env->registryFile()), before);
}

TEST_F(ReportFixture, OkStoresTheTypedSettingsAndTheNextLoadReadsThem) {
    showReport({"Body"});
    dialogs->answerNext([](const DialogRequest& r) {
        auto* d = static_cast<TPageSetupFrm*>(r.dialog);
        // Only some of the settings are edited. The left margin and the header text stay
        // untouched, and the checks below expect them to come back as 20 and "- &p -", so OK must
        // not disturb what the user left alone.
        qv::test::control<QSpinBox>(d, "marginTopSpin")->setValue(30);
        qv::test::control<QSpinBox>(d, "marginRightSpin")->setValue(5);
        qv::test::control<QLineEdit>(d, "footerTextEdit")->setText("Page &p of &P");
        qv::test::control<QCheckBox>(d, "footerOnFirstPageBox")->setChecked(false);
        // The footer starts out aligned right, so a stored "Center" can only come from this click.
        qv::test::control<QToolButton>(d, "footerCenterButton")->click();
        QTest::mouseClick(qv::test::control<QPushButton>(d, "okButton"), Qt::LeftButton);
        return DialogAnswer::fromDialog(d);
    });
    trigger("ActionPageSetup1");
    // A new module with its own fields: what it holds after loading shows what a later start would
    // read.
    TRichTextActionsDM fresh;
    LoadPrintSettings(fresh);
    EXPECT_EQ(fresh.FPrintMarginTop, 30);
    EXPECT_EQ(fresh.FPrintMarginRight, 5);
    EXPECT_EQ(fresh.FPrintMarginLeft, 20);
    EXPECT_EQ(fresh.FPrintFooterText, "Page &p of &P");
    EXPECT_FALSE(fresh.FPrintFooterOnFirstPage);
    EXPECT_EQ(fresh.FPrintFooterAlignment, "Center");
    EXPECT_EQ(fresh.FPrintHeaderText, "- &p -");
}

TEST_F(ReportFixture, OptionsOkWritesThePrintSettingsToo) {
    {
        qv::Registry reg;
        reg.openKey("\\Software\\Velmora\\Quorvel\\MainForm", true);
        reg.writeInteger("ToolbarsVersion", 4);
        reg.openKey("\\Software\\Velmora\\Quorvel\\Options\\Calendar", true);
        reg.writeInteger("BackgroundMode", 0); // no picture for OK to look for
    }
    const std::unique_ptr<TOptionsFrm> options = qv::test::newOptionsDialog();
    RegisterPrintPart();
    // Held in the module and not yet stored.
    module->FPrintMarginTop = 33;
    // Set directly in the module and not through any dialog, so these values are in memory only
    // when the options dialog opens.
    module->FPrintFooterText = "Footer &p";
    options->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options.get(), qv::test::kStateWaitMs));
    // Only this box and OK are clicked, and neither carries a print value. If 33 and the footer
    // text are found in the registry, the dialog's OK must have stored the module's settings along
    // with its own.
    qv::test::control<QCheckBox>(options.get(), "confirmDeleteBox")->click();
    QTest::mouseClick(qv::test::control<QPushButton>(options.get(), "okButton"), Qt::LeftButton);
    EXPECT_FALSE(options->isVisible());
    TRichTextActionsDM fresh;
    LoadPrintSettings(fresh);
    EXPECT_EQ(fresh.FPrintMarginTop, 33);
    EXPECT_EQ(fresh.FPrintFooterText, "Footer &p");
}

// Nothing is stored before these checks. Other tests here build on the same defaults: they expect
// 20, "- &p -" and Center for whatever they have not changed.
TEST_F(ReportFixture, WithNoPrintKeyTheDefaultsHold) {
    EXPECT_EQ(module->FPrintMarginTop, 20);
    EXPECT_EQ(module->FPrintMarginLeft, 20);
    EXPECT_EQ(module->FPrintHeaderText, "- &p -");
    EXPECT_EQ(module->FPrintHeaderAlignment, "Center");
    EXPECT_EQ(module->FPrintFooterText, "&d");
    EXPECT_EQ(module->FPrintFooterAlignment, "Right");
    EXPECT_TRUE(module->FPrintHeaderOnFirstPage);
    EXPECT_TRUE(module->FPrintFooterOnFirstPage);
    EXPECT_EQ(module->FPrintHeaderFont.family(), "Tahoma");
    EXPECT_EQ(module->FPrintHeaderFont.pointSize(), 8);
}

// Each stored value is taken only with its own type; one of another type keeps its default.
TEST_F(ReportFixture, AValueOfAnotherTypeKeepsItsDefaultAndTheOthersLoad) {
    {
        qv::Registry reg;
        reg.openKey("\\Software\\Velmora\\Quorvel\\Print", true);
        // The wrong types are picked so that a conversion would show. "7" would become a margin of
        // 7 instead of 20, the number 5 a header text, and the string "0" would switch off the
        // footer on the first page.
        reg.writeString("TopMargin", "7");
        reg.writeInteger("LeftMargin", 12);
        reg.writeInteger("HeaderText", 5);
        reg.writeString("FooterText", "Foot");
        // A number is the right type for this switch, so 0 is taken and turns the header off,
        // while the string "0" for the footer below is passed over.
        reg.writeInteger("PrintHeader", 0);
        reg.writeString("PrintFooter", "0");
        reg.writeString("HeaderFont", "Arial,12,0000,-16777208,1");
    }
    TRichTextActionsDM fresh;
    LoadPrintSettings(fresh);
    // Wrong and right types alternate in the stored values, so a loader that stopped at the first
    // mismatch would miss LeftMargin, the first value of the right type.
    EXPECT_EQ(fresh.FPrintMarginTop, 20);
    EXPECT_EQ(fresh.FPrintMarginLeft, 12);
    EXPECT_EQ(fresh.FPrintHeaderText, "- &p -");
    EXPECT_EQ(fresh.FPrintFooterText, "Foot");
    EXPECT_FALSE(fresh.FPrintHeaderOnFirstPage);
    EXPECT_TRUE(fresh.FPrintFooterOnFirstPage);
    EXPECT_EQ(fresh.FPrintHeaderFont.family(), "Arial");
    EXPECT_EQ(fresh.FPrintHeaderFont.pointSize(), 12);
}

// ---- Page preview ---------------------------------------------------------------------------------------------

namespace {
// A command of the preview's bar, its own or one it shows from the notes' module.
QAction* barAction(QWidget* preview, const char* name) {
    // Searches every toolbar under the preview by object name, so a command borrowed from the
    // notes' module is found in the same way as the preview's own.
    for (const QToolBar* bar : preview->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
    // An ASSERT cannot be used in a function that returns a value, so the missing name is recorded
    // as a failure before null is returned.
    ADD_FAILURE() << "no command " << name;
    return nullptr;
}

QStringList manyLines(int n) {
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    return lines;
}
} // namespace

// The checks run inside the dialog handler, while the preview is open. Each case replaces the zoom
// text by keyboard and compares the result with the state taken just before it, so accepted and
// refused inputs can follow each other in any order.
TEST_F(ReportFixture, TypedZoomIsTakenOnlyBetweenTenAndFiveHundredPercent) {
    showReport({"One page"});
    qv::print::ReportPrinter()->setOutputFormat(QPrinter::PdfFormat);
    dialogs->answerNext([this](const DialogRequest& r) {
        auto* p = static_cast<TPrintPreviewFrm2*>(r.dialog);
        p->show();
        auto* zoom = qv::test::control<QComboBox>(p, "dxBarComboZoom");
        auto* pages = qv::test::control<QPrintPreviewWidget>(p, "RVPrintPreview1");
        // One page: "1 of 1", nowhere to go.
        EXPECT_EQ(p->pageNumberLabel()->text(), "1 of 1");
        // With a single page the first page is also the last, so both directions must be disabled
        // at once.
        for (const char* name : {"dxBarButtonFirst", "dxBarButtonPrevious", "dxBarButtonNext", "dxBarButtonLast"})
            EXPECT_FALSE(barAction(p, name)->isEnabled()) << name;
        EXPECT_TRUE(zoom->currentText().endsWith('%')) << zoom->currentText().toStdString();

        struct Case {
            const char* typed;
            double factor; // 0: refused
        };
        // The percent sign is optional and blanks around the input are dropped, so " 10% " gives
        // 0.1, which also shows that the lower limit is included. A blank inside, as in "75 %", is
        // refused, and 501 lies just above the upper limit.
        const Case cases[] = {{"75", 0.75}, {"150%", 1.5}, {"75%", 0.75}, {"5%", 0},     {"501", 0},
                              {"abc", 0},   {"", 0},       {"75 %", 0},   {" 10% ", 0.1}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            const double before = pages->zoomFactor();
            // Counted anew for each case, because the message boxes of earlier refusals stay in
            // the total.
            const int messages = dialogs->count(DialogKind::MessageBox);
            // The old text is removed by key before typing. For the empty case nothing is typed
            // after that, so Return is pressed on a field that is really empty.
            zoom->lineEdit()->selectAll();
            QTest::keyClick(zoom->lineEdit(), Qt::Key_Backspace);
            QTest::keyClicks(zoom->lineEdit(), QString::fromLatin1(c.typed));
            QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
            if (c.factor > 0) {
                EXPECT_NEAR(pages->zoomFactor(), c.factor, 1e-9);
                EXPECT_EQ(dialogs->count(DialogKind::MessageBox), messages);
            } else {
                // A refusal must show exactly one message, keep the zoom as it was and leave the
                // typed text in the field, where the user can correct it.
                EXPECT_EQ(dialogs->count(DialogKind::MessageBox), messages + 1);
                EXPECT_EQ(dialogs->lastMessageText(), "Invalid input value. Please enter a value between 10 and 500.");
                EXPECT_DOUBLE_EQ(pages->zoomFactor(), before);
                EXPECT_EQ(zoom->currentText(), QString::fromLatin1(c.typed));
            }
        }
        // Page width shows the percentage it gives.
        zoom->setCurrentText(p->FPageWidthText);
        // Applied by a direct call instead of the Return key. The caption is then replaced by the
        // resulting percentage, rounded to a whole number: a factor of 1.234 would show as "123%".
        p->ApplyZoomText();
        EXPECT_EQ(zoom->currentText(), QString::number(qRound(pages->zoomFactor() * 100)) + "%");
        return DialogAnswer::code(QDialog::Rejected);
    });
    trigger("ActionPrintPreview1");
    // The preview must be gone after it closes; one that stayed a child of the report window would
    // be found here.
    EXPECT_EQ(qv::print::reportWindow()->findChild<TPrintPreviewFrm2*>(), nullptr);
}

TEST_F(ReportFixture, ThePreviewWalksThePagesAndFollowsPageSetup) {
    showReport(manyLines(150));
    qv::print::ReportPrinter()->setOutputFormat(QPrinter::PdfFormat);
    // The paper size is fixed, as the page count depends on it and the 150 lines have to fill at
    // least three pages.
    qv::print::ReportPrinter()->setPageSize(QPageSize(QPageSize::A4));
    dialogs->answerNext([this](const DialogRequest& r) {
        auto* p = static_cast<TPrintPreviewFrm2*>(r.dialog);
        p->show();
        // The count is read from the paginator and not written into the test, because it depends
        // on the font's line height. With four pages the label would go from "1 of 4" to "2 of 4"
        // and then "4 of 4".
        const int pages = qv::print::ReportPaginator()->pageCount();
        // With three pages or more, page 2 lies strictly between the first and the last, so the
        // steps below visit three different states of the buttons.
        EXPECT_GE(pages, 3);
        const QString of = QStringLiteral(" of %1").arg(pages);
        EXPECT_EQ(p->pageNumberLabel()->text(), "1" + of);
        EXPECT_FALSE(barAction(p, "dxBarButtonPrevious")->isEnabled());
        EXPECT_TRUE(barAction(p, "dxBarButtonNext")->isEnabled());
        barAction(p, "dxBarButtonNext")->trigger();
        EXPECT_EQ(p->pageNumberLabel()->text(), "2" + of);
        EXPECT_TRUE(barAction(p, "dxBarButtonFirst")->isEnabled());
        barAction(p, "dxBarButtonLast")->trigger();
        EXPECT_EQ(p->pageNumberLabel()->text(), QString::number(pages) + of);
        EXPECT_FALSE(barAction(p, "dxBarButtonNext")->isEnabled());
        EXPECT_FALSE(barAction(p, "dxBarButtonLast")->isEnabled());

        // Page Setup from the preview with a much larger top margin: more pages.
        dialogs->answerNext([](const DialogRequest& r2) {
            // This second handler is set while the outer one is still running; it answers the page
            // setup dialog that the preview opens on top of itself.
            auto* d = static_cast<TPageSetupFrm*>(r2.dialog);
            // The top margin grows from the default 20 to 100, which leaves so much less room for
            // lines that the count must rise and not just stay equal.
            qv::test::control<QSpinBox>(d, "marginTopSpin")->setValue(100);
            QTest::mouseClick(qv::test::control<QPushButton>(d, "okButton"), Qt::LeftButton);
            return DialogAnswer::fromDialog(d);
        });
        barAction(p, "ActionPageSetup1")->trigger();
        // Read again after the command has returned, when the new margins have been taken and the
        // text has been divided anew.
        const int more = qv::print::ReportPaginator()->pageCount();
        EXPECT_GT(more, pages);
        // Only the total is compared; which page is current after the new division is left open.
        EXPECT_TRUE(p->pageNumberLabel()->text().endsWith(QStringLiteral(" of %1").arg(more)))
            << p->pageNumberLabel()->text().toStdString();

        // Print closes the preview; the print dialog follows.
        barAction(p, "dxBarButtonPrint")->trigger();
        return DialogAnswer::code(QDialog::Rejected);
    });
    trigger("ActionPrintPreview1");
    EXPECT_EQ(qv::print::reportWindow()->findChild<TPrintPreviewFrm2*>(), nullptr);
    // The print dialog is counted only after the preview command has returned, since Print first
    // closes the preview.
    EXPECT_EQ(dialogs->count(DialogKind::Print), 1);
}

// In German the preview's buttons and pages are heard in German: a button's hint (its description for a
// reader) says what its caption says.
TEST_F(ReportFixture, ThePreviewIsHeardInTheInterfaceLanguage) {
    TPrintPreviewFrm1* report = showReport({"One page"});
    qv::print::ReportPrinter()->setOutputFormat(QPrinter::PdfFormat);
    // Loaded after the report window was made, so the window's document name and its menu must
    // follow a change of language while they already exist.
    LoadLanguageFile(QStringLiteral(QUORVEL_SHARE_DIR "/Language/German.qvlg"));
    // The report window under it too: its document and Format's line spacing.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(report->GetActiveEditor())->text(QAccessible::Name).toStdString(),
              "Dokument");
    QStringList format;
    // The ampersand marks the shortcut letter and may stand anywhere in the caption, so it is
    // removed before the texts are compared.
    for (QAction* a : qv::test::control<QMenu>(report, "dxBarSubItemFormatMain")->actions())
        format << a->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(format.contains("Zeilenabstand")) << format.join('|').toStdString();
    dialogs->answerNext([](const DialogRequest& r) -> DialogAnswer {
        auto* p = static_cast<TPrintPreviewFrm2*>(r.dialog);
        const auto heard = [](QWidget* w, QAccessible::Text text) {
            return QAccessible::queryAccessibleInterface(w)->text(text);
        };
        struct Case {
            const char* button;
            const char* german;
        };
        // Each button is checked for three texts: the action's tool tip, and the name and
        // description that a screen reader gets from the button widget. All three must equal the
        // same German caption.
        for (const Case& c : {Case{"dxBarButtonPrint", "Drucken"}, Case{"dxBarButtonFirst", "Erste Seite"},
                              Case{"dxBarButtonPrevious", "Vorherige Seite"}, Case{"dxBarButtonNext", "Nächste Seite"},
                              Case{"dxBarButtonLast", "Letzte Seite"}, Case{"dxBarButtonClose", "Schließen"}}) {
            SCOPED_TRACE(c.button);
            QAction* a = barAction(p, c.button);
            QWidget* w = p->findChild<QToolBar*>()->widgetForAction(a);
            // A missing button is recorded as a failure and skipped, because the texts below need
            // the widget; the other buttons are still checked.
            if (!w) {
                ADD_FAILURE() << "no button";
                continue;
            }
            EXPECT_EQ(a->toolTip().toStdString(), c.german);
            EXPECT_EQ(heard(w, QAccessible::Name).toStdString(), c.german);
            EXPECT_EQ(heard(w, QAccessible::Description).toStdString(), c.german);
        }
        EXPECT_EQ(heard(qv::test::control<QPrintPreviewWidget>(p, "RVPrintPreview1"), QAccessible::Name).toStdString(),
                  "Seiten");
        return DialogAnswer::code(QDialog::Rejected);
    });
    trigger("ActionPrintPreview1");
    // The language applies to the whole program, so it is closed again before other tests compare
    // English texts.
    CloseLanguageFile();
    // The button checks stand inside the handler and would be passed over silently if the preview
    // never opened; this count shows that a dialog did.
    EXPECT_EQ(dialogs->count(DialogKind::Dialog), 1);
}
