#include "app/Services.h"

#include "app/OptionsFrm.h"
#include "app/WinMain.h"

namespace {

MainWindowServices g_mainWindowStandIn;
DesktopServices g_desktopStandIn;
StoreServices g_storeStandIn;
EditorServices g_editorStandIn;
ProgramParts g_parts;

MainWindowServices* g_mainWindow = nullptr;
DesktopServices* g_desktop = nullptr;
StoreServices* g_store = nullptr;
EditorServices* g_editor = nullptr;

} // namespace

void MainWindowServices::dxBarButtonExit() {
    ApplicationTerminate();
}

QString DesktopServices::GetBackgroundPictureFile(bool fromControls) {
    if (fromControls || !OptionsFrm)
        return {};
    switch (OptionsFrm->FBackgroundMode) {
    case 1:
        return OptionsFrm->FBackgroundPicturePath;
    case 2:
        if (!OptionsFrm->FBackgroundFolderPath.isEmpty() && !OptionsFrm->FFolderPictureName.isEmpty())
            return OptionsFrm->FBackgroundFolderPath + QLatin1Char('/') + OptionsFrm->FFolderPictureName;
        return {};
    default:
        return {};
    }
}

namespace qv::app {

MainWindowServices& mainWindow() { return g_mainWindow ? *g_mainWindow : g_mainWindowStandIn; }
DesktopServices& desktop() { return g_desktop ? *g_desktop : g_desktopStandIn; }
StoreServices& store() { return g_store ? *g_store : g_storeStandIn; }
EditorServices& editor() { return g_editor ? *g_editor : g_editorStandIn; }
ProgramParts& programParts() { return g_parts; }

void setMainWindow(MainWindowServices* services) { g_mainWindow = services; }
void setDesktop(DesktopServices* services) { g_desktop = services; }
void setStore(StoreServices* services) { g_store = services; }
void setEditor(EditorServices* services) { g_editor = services; }

} // namespace qv::app
