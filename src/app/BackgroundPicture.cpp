#include "app/BackgroundPicture.h"

#include "app/OptionsControls.h"
#include "app/OptionsFrm.h"

#include <QComboBox>
#include <QDir>

void LoadFolderPictureList(const QString& folder) {
    if (!OptionsFrm || !OptionsFrm->cxPopupEdit1)
        return;
    // Names only: the list shows no thumbnails. No metafiles: nothing here can draw them.
    const QStringList masks = {"*.bmp",  "*.png", "*.gif", "*.dib",  "*.rle",
                               "*.jpeg", "*.jpg", "*.jpe", "*.jfif", "*.ico"};
    const QStringList names = QDir(folder).entryList(masks, QDir::Files, QDir::Name | QDir::IgnoreCase);
    OptionsFrm->cxPopupEdit1->clear();
    OptionsFrm->cxPopupEdit1->addItems(names);
    OptionsFrm->FFolderPictureCount = int(names.size());
    OptionsFrm->FFolderPictureIndex = names.isEmpty() ? -1 : 0;
    OptionsFrm->cxPopupEdit1->setCurrentIndex(OptionsFrm->FFolderPictureIndex);
}

int FolderPictureListIndex(const QString& name) {
    return OptionsFrm && OptionsFrm->cxPopupEdit1 ? OptionsFrm->cxPopupEdit1->findText(name) : -1;
}
