#pragma once

#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RichTextActionsDM.h"
#include "print/PrintPreviewFrm1.h"
#include "print/PrintSettings.h"
#include "print/ReportCommands.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>

// The report window as the program has it: the command module with the report commands installed,
// the palette, a private registry, and every dialog answered by a recorder.
class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<qv::test::TestEnvironment>(false);
        RegisterReportPart();
        module = std::make_unique<TRichTextActionsDM>();
        LoadPrintSettings(*module);
        palette = std::make_unique<TPopupMenuControlsFrm>();
        dialogs = std::make_unique<qv::test::DialogRecorder>();
    }
    void TearDown() override {
        if (qv::print::reportWindow()) {
            // Leave without questions.
            qv::print::reportWindow()->GetActiveEditor()->document()->setModified(false);
            delete qv::print::reportWindow();
        }
        dialogs.reset();
        palette.reset();
        module.reset();
        env.reset();
    }

    // A report of the given paragraphs, shown as a filler shows it.
    TPrintPreviewFrm1* showReport(const QStringList& paragraphs) {
        QTextDocument doc;
        QTextCursor c(&doc);
        for (int i = 0; i < paragraphs.size(); ++i) {
            if (i)
                c.insertBlock();
            c.insertText(paragraphs[i]);
        }
        TPrintPreviewFrm1* w = qv::print::ShowReportDocument(doc);
        QApplication::setActiveWindow(w);
        w->GetActiveEditor()->setFocus();
        QApplication::processEvents();
        return w;
    }
    // The user types at the end of the report.
    static void type(TPrintPreviewFrm1* w, const QString& text) {
        w->GetActiveEditor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(w->GetActiveEditor(), text);
    }
    void trigger(const char* name) {
        QAction* a = module->Action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    // Print with the print dialog accepted, the report printer writing a PDF of that name; its path.
    QString printToPdf(const QString& name) {
        const QString pdf = env->root() + QLatin1Char('/') + name;
        QFile::remove(pdf);
        QPrinter* printer = qv::print::ReportPrinter();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        dialogs->answerNext(qv::DialogAnswer::accept());
        trigger("rvActionPrint1");
        return pdf;
    }
    // Text of the PDF's pages first..last, read back with pdftotext.
    static QString pdfText(const QString& pdf, int first = 0, int last = 0) {
        QStringList args = {QStringLiteral("-layout")};
        if (first > 0)
            args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
        args << pdf << QStringLiteral("-");
        QProcess p;
        p.start(QStringLiteral("pdftotext"), args);
        p.waitForFinished(qv::test::kProgramWaitMs);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    std::unique_ptr<qv::test::TestEnvironment> env;
    std::unique_ptr<TRichTextActionsDM> module;
    std::unique_ptr<TPopupMenuControlsFrm> palette;
    std::unique_ptr<qv::test::DialogRecorder> dialogs;
};
