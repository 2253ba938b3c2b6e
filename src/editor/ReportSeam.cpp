/*
 * Keeps the one process-wide TReportOutput, which SetReportOutput replaces and ReportOutput lends
 * by reference.
 */
#include "editor/ReportSeam.h"

namespace {

TReportOutput& installed() {
    static TReportOutput output;
    return output;
}

} // namespace

void SetReportOutput(TReportOutput Output) {
    installed() = std::move(Output);
}

const TReportOutput& ReportOutput() {
    return installed();
}
