/*
 * Carries out the report window's commands (save, print, page setup, preview) and hooks them into
 * the program's services. Printing and preview share one printer and one paginator, made on first
 * use. FormatReport must lay the document out on them first, and a page count of 0 stops either
 * command. Saving goes by the file name and format number kept on the window itself.
 * RegisterReportPart makes all this reachable and adds the report to the question asked when the
 * editors close.
 */
#include "print/ReportCommands.h"

#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/Services.h"
#include "editor/RichTextActionsDM.h"
#include "platform/richtext/NoteOutput.h"
#include "platform/richtext/Paginator.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/ui/Dialogs.h"
#include "platform/winmsg/ModalDialog.h"
#include "print/PageSetupFrm.h"
#include "print/PrintPreviewFrm1.h"
#include "print/PrintPreviewFrm2.h"
#include "print/PrintSettings.h"

#include <QAction>
#include <QFileInfo>
#include <QPrinter>
#include <QStringList>
#include <QTextDocument>

#include <memory>

namespace qv::print {

namespace {

// The save dialog's filters; the chosen one's position is the file format (1 RTF ... 4 Unicode text).
const QStringList& saveFilters() {
    // The order is tied to kExtensions and to the format numbers: moving an entry here alone would
    // save under the wrong extension or in the wrong format.
    static const QStringList filters = {QStringLiteral("RTF Files (*.rtf)"), QStringLiteral("HTML Files (*.htm)"),
                                        QStringLiteral("Text Files (*.txt)"),
                                        QStringLiteral("Text Files - Unicode (*.txt)")};
    return filters;
}

// Indexed like saveFilters. The last two are both .txt, so the extension cannot tell the text
// formats apart and FFileFormat has to carry the choice.
const char* const kExtensions[] = {".rtf", ".htm", ".txt", ".txt"};

struct PrintEngine {
    std::unique_ptr<QPrinter> printer;
    qv::rt::Paginator paginator;
};

PrintEngine& engine() {
    static PrintEngine e;
    // Made at the first call, as a QPrinter needs the application object to exist. It is then
    // kept, so what the printer dialog sets on it is still there for the next layout.
    if (!e.printer) {
        e.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        e.printer->setDocName(QStringLiteral("Quorvel"));
    }
    return e;
}

// The header and footer bands of the print settings, drawn on every page printed or previewed.
void drawBands(const qv::rt::PageContext& page) {
    // Without the settings module the pages simply have no bands. The settings are read as each
    // page is drawn, not when the hook is set.
    if (!RichTextActionsDM)
        return;
    const TRichTextActionsDM& m = *RichTextActionsDM;
    qv::rt::drawHeaderFooter(
        page, {m.FPrintHeaderText, m.FPrintHeaderAlignment, m.FPrintHeaderFont, m.FPrintHeaderOnFirstPage}, true);
    qv::rt::drawHeaderFooter(
        page, {m.FPrintFooterText, m.FPrintFooterAlignment, m.FPrintFooterFont, m.FPrintFooterOnFirstPage}, false);
}

} // namespace

// The engine keeps ownership; callers must not delete the printer.
QPrinter* ReportPrinter() {
    return engine().printer.get();
}

qv::rt::Paginator* ReportPaginator() {
    return &engine().paginator;
}

// Margins, page hook and document are all set before format(), which works from them. Without the
// settings module the paginator keeps the margins it has.
int FormatReport() {
    PrintEngine& e = engine();
    if (RichTextActionsDM)
        e.paginator.setMarginsMm(QMarginsF(RichTextActionsDM->FPrintMarginLeft, RichTextActionsDM->FPrintMarginTop,
                                           RichTextActionsDM->FPrintMarginRight,
                                           RichTextActionsDM->FPrintMarginBottom));
    e.paginator.setPageHook(drawBands);
    TPrintPreviewFrm1* report = reportWindow();
    e.paginator.setDocument(report ? report->GetActiveEditor()->document() : nullptr);
    const int pages = e.paginator.format(e.printer.get());
    // Gives the editor the page starts just computed, so its soft breaks agree with this layout.
    if (report)
        report->GetActiveEditor()->setSoftPageBreaks(e.paginator.pageStarts());
    return pages;
}

bool SaveReport(TPrintPreviewFrm1* Window) {
    if (!Window)
        return false;
    // SaveReportAs sets the name before it calls back here, so the two functions do not go round
    // in a circle.
    if (Window->FFileName.isEmpty())
        return SaveReportAs(Window);
    // A format number out of range is pulled to the nearest valid one: 0 saves as RTF, 9 as
    // Unicode text.
    const auto format = qv::rt::SaveFormat(std::clamp(Window->FFileFormat, 1, 4));
    // The writer's result decides: a file that could not be written keeps the document modified.
    const bool saved =
        qv::rt::saveDocumentReporting(Window->GetActiveEditor()->document(), Window->FFileName, format, Window);
    // Called after a failure too, so the window follows the document's state either way.
    Window->RichViewEdit1Change();
    return saved;
}

bool SaveReportAs(TPrintPreviewFrm1* Window) {
    if (!Window || !RichTextActionsDM)
        return false;
    QString chosen;
    QString path;
    {
        // The guard covers the file dialog only and is gone before the save, which may show a
        // message of its own.
        qv::ModalDialogGuard modal;
        path =
            qv::getSaveFileName(Window, QString(), RichTextActionsDM->FUntitledText, saveFilters().join(";;"), &chosen);
    }
    if (path.isEmpty())
        return false;
    // An unrecognised filter gives -1 and falls back to RTF. The Unicode filter has index 3, which
    // gives ".txt" and format 4.
    const int index = std::max<int>(0, saveFilters().indexOf(chosen));
    path = qv::rt::forceExtension(path, QString::fromLatin1(kExtensions[index]));
    // Name and format are set before the write, so after a failed write a plain Save tries the
    // same file again.
    Window->FFileName = path;
    Window->FFileFormat = index + 1;
    Window->setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" - ") + RichTextActionsDM->FPrintPreviewText);
    return SaveReport(Window);
}

// The pages come from reportWindow() through FormatReport; Window itself only serves as the
// dialog's parent.
bool PrintReport(TPrintPreviewFrm1* Window) {
    if (!Window)
        return false;
    PrintEngine& e = engine();
    qv::ModalDialogGuard modal;
    e.printer->setDocName(QStringLiteral("Quorvel"));
    // Laying out first means the printer dialog does not open for a report without pages.
    if (FormatReport() <= 0)
        return false;
    const QRectF paper = e.printer->paperRect(QPrinter::DevicePixel);
    const int resolution = e.printer->resolution();
    // The printer object outlives each print, so a page range from last time is cleared; 0, 0
    // stands for the whole document.
    e.printer->setFromTo(0, 0);
    if (!qv::execPrintDialog(e.printer.get(), Window))
        return false;
    // The dialog may have changed the paper or the printer: only then are the pages laid out again, as
    // a long report takes as long to lay out as to print.
    if ((e.printer->paperRect(QPrinter::DevicePixel) != paper || e.printer->resolution() != resolution) &&
        FormatReport() <= 0)
        return false;
    return e.paginator.print(e.printer.get());
}

namespace {
// Centred over the report window, as far as it is known.
void centreOverReport(QWidget* w) {
    if (!reportWindow())
        return;
    const QRect r = reportWindow()->frameGeometry();
    // Half the difference in size goes on each side: a 400 wide dialog over a 1000 wide window at
    // 100 lands at 400. A dialog larger than the window sticks out evenly.
    w->move(r.left() + (r.width() - w->width()) / 2, r.top() + (r.height() - w->height()) / 2);
}
} // namespace

bool PageSetup() {
    // Made for each opening, so that it reads the settings afresh.
    TPageSetupFrm dialog(reportWindow());
    centreOverReport(&dialog);
    // Nothing is laid out again here; the next FormatReport picks up the margins.
    return qv::execDialog(&dialog, QStringLiteral("TPageSetupFrm")) == QDialog::Accepted;
}

bool PrintPreview() {
    TPrintPreviewFrm1* report = reportWindow();
    if (!report)
        return false;
    // Held by pointer so that it can be destroyed before printing starts, not at the end of the
    // function.
    std::unique_ptr<TPrintPreviewFrm2> preview = std::make_unique<TPrintPreviewFrm2>(report);
    centreOverReport(preview.get());
    // No page (no printer, nothing to lay out): nothing to show.
    if (FormatReport() <= 0)
        return false;
    // Comes after FormatReport, so the preview connects to a finished layout.
    preview->Connect();
    qv::execDialog(preview.get(), QStringLiteral("TPrintPreviewFrm2"));
    const bool print = preview->FPrintRequested;
    preview.reset();
    // The window is looked up again because it may have closed while the preview ran. The result
    // of printing is not passed on: true means the preview was shown.
    if (print && reportWindow())
        PrintReport(reportWindow());
    return true;
}

void PrintDescription() {
    if (!RichTextActionsDM)
        return;
    qv::RichTextEditor* note = RichTextActionsDM->TargetEditor();
    // A busy report window is left alone, and the command does nothing.
    if (!note || ReportWindowBusy())
        return;
    ShowReportDocument(*note->document());
}

} // namespace qv::print

namespace {

// Before the program ends, a changed report is asked about like a changed entry: it is never
// dropped without a question.
class ReportAwareEditors : public EntryEditorServices {
public:
    // Forwards to the wrapped services and adds the report to CloseAllEditors. The inner object is
    // not owned and must outlive this one.
    explicit ReportAwareEditors(EntryEditorServices* inner) : m_inner(inner) {}
    void OpenNewEntryEditor(const QDate& day) override { m_inner->OpenNewEntryEditor(day); }
    void OpenEntryEditor(qv::SchedulerEvent* event) override { m_inner->OpenEntryEditor(event); }
    QList<EntryEditorView*> openEntryEditors() override { return m_inner->openEntryEditors(); }
    void CloseEditorsOfEvent(qv::SchedulerEvent* event) override { m_inner->CloseEditorsOfEvent(event); }
    void CancelEditors(const QList<EntryEditorView*>& editors) override { m_inner->CancelEditors(editors); }
    bool CloseAllEditors(bool assumeYes) override {
        // Entry editors go first; if one stays open, the report is not asked about at all.
        if (!m_inner->CloseAllEditors(assumeYes))
            return false;
        TPrintPreviewFrm1* report = qv::print::reportWindow();
        return !report || report->CloseForExit(assumeYes);
    }

private:
    EntryEditorServices* m_inner;
};

class TReportServices : public ReportServices {
public:
    bool ReportWindowBusy() override { return qv::print::ReportWindowBusy(); }
    void ShowReport(const QTextDocument& document) override { qv::print::ShowReportDocument(document); }
    void RunReportCommand(ReportCommand command) override {
        using namespace qv::print;
        // These two commands come before the window check: a description can be printed with no
        // report open, and PrintPreview checks for itself.
        if (command == ReportCommand::PrintDescription) {
            PrintDescription();
            return;
        }
        if (command == ReportCommand::PrintPreview) {
            PrintPreview();
            return;
        }
        // The rest work on the open report window.
        TPrintPreviewFrm1* report = reportWindow();
        if (!report)
            return;
        switch (command) {
        case ReportCommand::Save:
            SaveReport(report);
            break;
        case ReportCommand::SaveAs:
            SaveReportAs(report);
            break;
        case ReportCommand::Print:
            PrintReport(report);
            break;
        case ReportCommand::PageSetup:
            PageSetup();
            break;
        // Already handled above; listed so that the switch names them too.
        case ReportCommand::PrintDescription:
        case ReportCommand::PrintPreview:
            break;
        }
    }
};

} // namespace

void RegisterReportPart() {
    // Static because setReport is handed a bare pointer to it.
    static TReportServices report;
    qv::app::setReport(&report);
    if (RichTextActionsDM)
        RichTextActionsDM->HandlersChanged();
    static std::unique_ptr<ReportAwareEditors> wrapped;
    // Wraps the entry editor services registered by now, so they must be set before this call. On
    // a repeated call the registered object is the wrapper itself, and the comparison keeps it
    // from wrapping itself.
    if (EntryEditorServices* editors = qv::app::entryEditors(); editors && editors != wrapped.get()) {
        wrapped = std::make_unique<ReportAwareEditors>(editors);
        qv::app::setEntryEditors(wrapped.get());
    }
}
