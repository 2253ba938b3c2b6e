// The real program under Xvfb: a note typed in a new entry goes to the report window with Print
// Description, is saved as RTF, previewed and printed to a PDF file through the system's dialogs.
// The entry stays open and unsaved; the test ends the program itself.
#include "platform/registry/Registry.h"
#include "Accessibility.h"
#include "ProgramX11.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using qv::test::AccessibleNode;
using qv::test::chooseMenuItem;
using qv::test::clickNode;
using qv::test::focusWindow;
using qv::test::programWindow;
using qv::test::xdotool;

QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    p.waitForFinished(qv::test::kProgramWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(ReportProgram, ANoteIsPrintedPreviewedAndSavedFromTheEntryEditor) {
    qv::test::TestEnvironment env;
    qv::test::storeReturningUser();
    {
        qv::Registry reg(env.registryFile());
        reg.openKey("\\Software\\Velmora\\Quorvel\\Print", true);
        reg.writeString("HeaderText", "Page &p of &P");
    }
    // The file and print dialogs on screen.
    qv::test::ProgramUnderTest program(env, qv::test::ProgramUnderTest::Dialogs::OnScreen);
    program.enableAccessibility();
    // The print dialog offers a PDF file in the home folder.
    program.setVariable(QStringLiteral("HOME"), env.root());
    program.setWorkingDirectory(env.root());
    const QDBusConnection bus = qv::test::accessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << "no accessibility bus";
    ASSERT_TRUE(program.start());

    // A new entry; its note on the Description tab.
    ASSERT_TRUE(focusWindow(QStringLiteral("Quorvel")));
    xdotool({"key", "--clearmodifiers", "ctrl+n"});
    const auto editor = [&] { return programWindow(bus, QStringLiteral("Untitled - Quorvel")); };
    ASSERT_TRUE(clickNode(editor, QStringLiteral("page tab"), QStringLiteral("Description")))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    ASSERT_TRUE(clickNode(editor, QStringLiteral("text"), QStringLiteral("Description")));
    xdotool({"type", "--delay", "10", "Bring the X-rays"});
    xdotool({"key", "--clearmodifiers", "ctrl+p"});

    // The report window holds the note; Save asks for a file first.
    const auto report = [&] { return programWindow(bus, QStringLiteral("Print Preview")); };
    ASSERT_TRUE(qv::test::waitFor([&] { return !report().isNull(); }))
        << qPrintable(qv::test::windowNames(bus).join('|'));
    ASSERT_TRUE(clickNode(report, QStringLiteral("text"), QStringLiteral("Document")));
    xdotool({"key", "--clearmodifiers", "ctrl+s"});
    ASSERT_TRUE(focusWindow(QStringLiteral("Save As")));
    const QString rtf = env.root() + "/note.rtf";
    xdotool({"type", "--delay", "5", rtf});
    xdotool({"key", "Return"});
    ASSERT_TRUE(qv::test::waitFor([&] { return QFileInfo(rtf).size() > 0; }));
    {
        QFile f(rtf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("Bring the X-rays"));
    }
    const auto saved = [&] { return programWindow(bus, QStringLiteral("note.rtf - Print Preview")); };
    ASSERT_TRUE(qv::test::waitFor([&] { return !saved().isNull(); }));
    // The status bar: saved, and the lock keys as the keyboard has them.
    EXPECT_FALSE(saved().findNamed(QStringLiteral("label"), QStringLiteral("Ready")).isNull());
    ASSERT_TRUE(clickNode(saved, QStringLiteral("text"), QStringLiteral("Document")));
    xdotool({"key", "Caps_Lock"});
    EXPECT_TRUE(qv::test::waitFor(
        [&] { return !saved().findNamed(QStringLiteral("label"), QStringLiteral("CAPS INS")).isNull(); }));
    xdotool({"key", "Caps_Lock"});
    EXPECT_TRUE(
        qv::test::waitFor([&] { return !saved().findNamed(QStringLiteral("label"), QStringLiteral("INS")).isNull(); }));

    // The page preview: one page; its Print closes it and opens the system's print dialog.
    ASSERT_TRUE(chooseMenuItem(bus, saved, QStringLiteral("File"), QStringLiteral("Print Preview...")));
    const auto preview = [&] { return programWindow(bus, QStringLiteral("Print Preview")); };
    ASSERT_TRUE(qv::test::waitFor([&] {
        const AccessibleNode p = preview();
        return !p.isNull() && !p.findNamed(QStringLiteral("label"), QStringLiteral("1 of 1")).isNull();
    })) << qPrintable(qv::test::windowNames(bus).join('|'));
    ASSERT_TRUE(clickNode(preview, QStringLiteral("push button"), QStringLiteral("Print")));
    ASSERT_TRUE(focusWindow(QStringLiteral("Print")));
    xdotool({"key", "Return"});
    const QString pdf = env.root() + "/Quorvel.pdf";
    ASSERT_TRUE(qv::test::waitFor([&] { return QFileInfo(pdf).size() > 0; }));
    ASSERT_TRUE(qv::test::waitFor([&] { return pdfText(pdf).contains("Bring the X-rays"); }));
    EXPECT_TRUE(pdfText(pdf).contains("Page 1 of 1")) << qPrintable(pdfText(pdf));

    // Saved and unchanged: Close shuts the report window without a question.
    ASSERT_TRUE(chooseMenuItem(bus, saved, QStringLiteral("File"), QStringLiteral("Close")));
    EXPECT_TRUE(qv::test::waitFor([&] { return saved().isNull(); }));
    EXPECT_FALSE(qv::test::windowNames(bus).join('|').contains("Save changes?"));
}

} // namespace
