#include "editor/PopupMenuControlsFrm.h"

#include "app/Services.h"
#include "app/WinMain.h"
#include "editor/RichTextActionsDM.h"

TPopupMenuControlsFrm* PopupMenuControlsFrm = nullptr;

TPopupMenuControlsFrm::TPopupMenuControlsFrm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("PopupMenuControlsFrm"));
    setWindowTitle(QString::fromLatin1(qv::app::kPaletteCaption));
    PopupMenuControlsFrm = this;
}

TPopupMenuControlsFrm::~TPopupMenuControlsFrm() {
    if (PopupMenuControlsFrm == this)
        PopupMenuControlsFrm = nullptr;
}

void RegisterEditorParts() {
    ProgramParts& parts = qv::app::programParts();
    parts.createRichTextActionsDM = [] { return static_cast<QObject*>(new TRichTextActionsDM); };
    parts.createPopupMenuControlsFrm = [] { return static_cast<QWidget*>(new TPopupMenuControlsFrm); };
}
