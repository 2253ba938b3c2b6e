#include "app/Services.h"

#include "app/OptionsControls.h"
#include "app/OptionsFrm.h"
#include "app/WinMain.h"

#include <QComboBox>
#include <QDir>
#include <QRadioButton>

namespace {

MainWindowServices g_mainWindowStandIn;
DesktopServices g_desktopStandIn;
StoreServices g_storeStandIn;
EditorServices g_editorStandIn;
InfoServices g_infoStandIn;
ProgramParts g_parts;

MainWindowServices* g_mainWindow = nullptr;
DesktopServices* g_desktop = nullptr;
StoreServices* g_store = nullptr;
EditorServices* g_editor = nullptr;
InfoServices* g_info = nullptr;

} // namespace

void MainWindowServices::dxBarButtonExit() {
    ApplicationTerminate();
}

void DesktopServices::LoadPicturesFolder(const QString& folder) {
    if (!OptionsFrm || !OptionsFrm->cxPopupEdit1)
        return;
    // The least of the listing: names only, no thumbnails.
    const QStringList masks = {"*.bmp", "*.png", "*.gif", "*.dib", "*.rle", "*.jpeg",
                               "*.jpg", "*.jpe", "*.jfif", "*.emf", "*.wmf", "*.ico"};
    const QStringList names = QDir(folder).entryList(masks, QDir::Files, QDir::Name | QDir::IgnoreCase);
    OptionsFrm->cxPopupEdit1->clear();
    OptionsFrm->cxPopupEdit1->addItems(names);
    OptionsFrm->FFolderPictureCount = int(names.size());
    OptionsFrm->FFolderPictureIndex = names.isEmpty() ? -1 : 0;
    OptionsFrm->cxPopupEdit1->setCurrentIndex(OptionsFrm->FFolderPictureIndex);
}

int DesktopServices::IndexOfFolderPicture(const QString& name) {
    return OptionsFrm && OptionsFrm->cxPopupEdit1 ? OptionsFrm->cxPopupEdit1->findText(name) : -1;
}

namespace qv::app {

MainWindowServices& mainWindow() { return g_mainWindow ? *g_mainWindow : g_mainWindowStandIn; }
DesktopServices& desktop() { return g_desktop ? *g_desktop : g_desktopStandIn; }
StoreServices& store() { return g_store ? *g_store : g_storeStandIn; }
EditorServices& editor() { return g_editor ? *g_editor : g_editorStandIn; }
InfoServices& info() { return g_info ? *g_info : g_infoStandIn; }
ProgramParts& programParts() { return g_parts; }

void setMainWindow(MainWindowServices* services) { g_mainWindow = services; }
void setDesktop(DesktopServices* services) { g_desktop = services; }
void setStore(StoreServices* services) { g_store = services; }
void setEditor(EditorServices* services) { g_editor = services; }
void setInfo(InfoServices* services) { g_info = services; }

} // namespace qv::app
