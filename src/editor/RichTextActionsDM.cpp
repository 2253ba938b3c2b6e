#include "editor/RichTextActionsDM.h"

TRichTextActionsDM* RichTextActionsDM = nullptr;

TRichTextActionsDM::TRichTextActionsDM(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("RichTextActionsDM"));
    RichTextActionsDM = this;
    DataModuleCreate();
}

TRichTextActionsDM::~TRichTextActionsDM() {
    DataModuleDestroy();
    if (RichTextActionsDM == this)
        RichTextActionsDM = nullptr;
}

void TRichTextActionsDM::DataModuleCreate() {}

void TRichTextActionsDM::DataModuleDestroy() {}
