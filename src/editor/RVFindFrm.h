#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <memory>

class QComboBox;
namespace Ui {
class TRVFindFrm;
}
namespace qv {
class RichTextEditor;
}

// "Find and Replace" for a note editor: a Find page and a Replace page over the shared search state.
// It searches forward from the caret and never wraps; Replace All covers the whole note.
class TRVFindFrm : public QDialog {
    Q_OBJECT
public:
    enum Page { FindPage = 0, ReplacePage = 1 };

    explicit TRVFindFrm(QWidget* parent = nullptr);
    ~TRVFindFrm() override;

    QPointer<qv::RichTextEditor> FEditor; // borrowed

    void ApplyColorScheme();
    void ApplyLanguage();
    void SelectPage(Page P);
    // Fills both pages from the search state and the editor's selection.
    void InitControls();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void cxPageControl1PageChanging(int Entered);
    void UpdateButtons();
    // Records the page's texts and options; false when the find text is blank.
    bool PrepareSearch();
    void FindNextClick();
    void cxButton2Click();
    void cxButton3Click();
    QComboBox* FindCombo() const;
    bool m_initializing = false;
    std::unique_ptr<Ui::TRVFindFrm> m_ui; // the layout (RVFindFrm.ui)
};

// Updates the history with the combo's text and refills the combo when the list changed, keeping
// the text that was typed.
void UpdateHistory(QStringList& List, QComboBox* Combo);
