#pragma once

#include "editor/NoteDialog.h"
#include "platform/richtext/ParagraphValues.h"

#include <array>
#include <memory>

class QAbstractButton;

namespace Ui {
class TParagraphFrm;
}

// "Paragraph": alignment, spacing, line spacing, indents, background and border of the selected
// paragraphs. Values that differ across the selection show blank and stay as they are unless changed.
class TParagraphFrm : public TNoteDialog {
    Q_OBJECT
public:
    explicit TParagraphFrm(qv::RichTextEditor* Editor, QWidget* parent = nullptr);
    ~TParagraphFrm() override;

    void ReadParagraphs();
    void UpdatePreview();
    void ApplyParagraphs();
    // What OK applies: every value the user set or that the selection shared.
    qv::rt::ParagraphChange Change() const;

    // A colour box or side box still showing a mixed value the user has not touched (the "Tag").
    bool FBackgroundMixed = false;
    bool FBorderColorMixed = false;
    std::array<bool, 4> FSideMixed{};

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ApplyLanguage();
    void BuildPreview();
    void BtnIndentedClick(QAbstractButton* Button, bool Checked);
    void cxSpinEdit1PropertiesChange(QObject* Sender);
    void cxComboBox1PropertiesChange();
    std::optional<qv::rt::ParaAlign> Alignment() const;
    QList<QAbstractButton*> AlignButtons() const;

    bool FReading = false;
    std::unique_ptr<Ui::TParagraphFrm> m_ui; // the layout (ParagraphFrm.ui)
};
