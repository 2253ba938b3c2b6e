#pragma once

#include "editor/NoteDialog.h"

#include <memory>

namespace Ui {
class THorizontalLineFrm;
}

// "Horizontal Line": a line of 1 to 5 pixels in a colour, inserted at the caret in place of the selection.
class THorizontalLineFrm : public TNoteDialog {
    Q_OBJECT
public:
    explicit THorizontalLineFrm(qv::RichTextEditor* Editor, QWidget* parent = nullptr);
    ~THorizontalLineFrm() override;

private:
    void ApplyLanguage();
    void cxButton1Click();
    std::unique_ptr<Ui::THorizontalLineFrm> m_ui; // the layout (HorizontalLineFrm.ui)
};
