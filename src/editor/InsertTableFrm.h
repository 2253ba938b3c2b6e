#pragma once

#include "editor/NoteDialog.h"

#include <memory>

namespace Ui {
class TInsertTableFrm;
}

// "Insert Table": columns and rows, each 1 to 100; OK lets the command module insert the table.
class TInsertTableFrm : public TNoteDialog {
    Q_OBJECT
public:
    explicit TInsertTableFrm(qv::RichTextEditor* Editor, QWidget* parent = nullptr);
    ~TInsertTableFrm() override;

private:
    void ApplyLanguage();
    void cxButton1Click();
    std::unique_ptr<Ui::TInsertTableFrm> m_ui; // the layout (InsertTableFrm.ui)
};
