#include "app/WinMain.h"
#include "editor/PopupMenuControlsFrm.h"
#include "mainwin/MainFrm.h"
#include "store/DatabasesDM.h"

int main(int argc, char** argv) {
    RegisterStorePart();
    RegisterMainWindowPart();
    RegisterEditorParts();
    return WinMain(argc, argv);
}
