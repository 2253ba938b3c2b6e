#pragma once

#include <functional>

class QTextDocument;

// The report window belongs to the printing subsystem above the editor; it installs how a finished
// document reaches it. Until then the windows that fill it keep their Print disabled.
struct TReportOutput {
    // True when the report window is open already: the user was told to close it, and it is back in
    // front.
    std::function<bool()> Busy;
    // Puts a copy of the document into the report window and shows it.
    std::function<void(const QTextDocument&)> Show;
};
void SetReportOutput(TReportOutput Output);
// Empty members while none is installed.
const TReportOutput& ReportOutput();
