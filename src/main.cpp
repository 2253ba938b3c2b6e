#include "app/WinMain.h"
#include "desktop/DesktopPart.h"
#include "editor/PopupMenuControlsFrm.h"
#include "exchange/ExportPart.h"
#include "exchange/ImportFrm.h"
#include "info/InfoPart.h"
#include "mainwin/MainFrm.h"
#include "print/ReportCommands.h"
#include "print/PrintPart.h"
#include "store/DatabasesDM.h"

int main(int argc, char** argv) {
    RegisterStorePart();
    RegisterDesktopPart();
    RegisterMainWindowPart();
    RegisterEditorParts();
    RegisterReportPart();
    RegisterExportPart();
    RegisterInfoPart();
    RegisterImportPart();
    RegisterPrintPart();
    return WinMain(argc, argv);
}
