/*
 * Registers the program's parts, each with one call, and only then passes the command line to
 * WinMain, whose result becomes the exit code.
 */
#include "app/WinMain.h"
#include "desktop/DesktopPart.h"
#include "editor/PopupMenuControlsFrm.h"
#include "exchange/ExchangePart.h"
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
    RegisterExchangePart();
    RegisterInfoPart();
    RegisterPrintPart();
    return WinMain(argc, argv);
}
