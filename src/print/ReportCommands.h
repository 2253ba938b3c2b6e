#pragma once

class QPrinter;
class TPrintPreviewFrm1;

namespace qv::rt {
class Paginator;
}

namespace qv::print {

// Save: to the report's file in its format, through Save As while it has none. False when nothing
// was written (cancelled or failed; a failure is reported). The document stays modified then.
bool SaveReport(TPrintPreviewFrm1* Window);
// Asks for a file and a format, then saves. False when cancelled or failed.
bool SaveReportAs(TPrintPreviewFrm1* Window);
// The printer dialog, then the report's pages with their header and footer. False when cancelled
// or nothing printed.
bool PrintReport(TPrintPreviewFrm1* Window);
// The page setup dialog over the report window; true on OK.
bool PageSetup();
// The page preview of the report; false when there is no page to show.
bool PrintPreview();
// Copies the note of the focused note editor into a new report window and shows it.
void PrintDescription();

// The print engine: the printer the report goes to and the paginator laid out for it, with the
// margins, header and footer of the print settings.
QPrinter* ReportPrinter();
qv::rt::Paginator* ReportPaginator();
// Lays the report window's document out for the printer; the page count (0: none).
int FormatReport();

} // namespace qv::print

// Installs the report window behind the note editors' Print Description and the report commands.
void RegisterReportPart();
