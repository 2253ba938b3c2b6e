#pragma once

#include "editor/NoteDialog.h"

#include <memory>

class QMimeData;

namespace Ui {
class TPasteSpecialFrm;
}

// "Paste Special": the clipboard's formats that a note takes, in a fixed order; OK pastes the chosen one.
class TPasteSpecialFrm : public TNoteDialog {
    Q_OBJECT
public:
    explicit TPasteSpecialFrm(qv::RichTextEditor* Editor, QWidget* parent = nullptr);
    ~TPasteSpecialFrm() override;

    enum Code { pfNative = 1, pfRtf, pfText, pfUnicodeText, pfBitmap, pfMetafile, pfHtml };
    // The formats of data a note can take, as (list text, code), in the list's order.
    static QList<QPair<QString, int>> AvailableFormats(const QMimeData* Data);
    void FillFormats();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ApplyLanguage();
    void cxButton1Click();
    void Paste(int Code);
    std::unique_ptr<Ui::TPasteSpecialFrm> m_ui; // the layout (PasteSpecialFrm.ui)
};
