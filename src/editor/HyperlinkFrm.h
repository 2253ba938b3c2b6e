#pragma once

#include "editor/NoteDialog.h"

#include <QTextCharFormat>

#include <memory>

class QAction;
class QMenu;

namespace Ui {
class THyperlinkFrm;
}

// "Hyperlink": makes the selection (or a new text at the caret) a link, changes the link at the caret,
// or removes it. A link is text whose format is an anchor and whose tag holds the target.
class THyperlinkFrm : public TNoteDialog {
    Q_OBJECT
public:
    explicit THyperlinkFrm(qv::RichTextEditor* Editor, QWidget* parent = nullptr);
    ~THyperlinkFrm() override;

    QMenu* dxBarPopupMenuHyperlink = nullptr;
    QAction* dxBarButtonWebAddressLink = nullptr;
    QAction* dxBarButtonEmailAddressLink = nullptr;
    QAction* dxBarButtonFileLink = nullptr;
    QAction* dxBarButtonFolderLink = nullptr;
    QAction* dxBarButtonRemoveLink = nullptr;

    // Texts that let the Text box follow the Link box.
    QString FLastText, FLastLink;

    // Whether OK may use the link: not blank, not a bare "http://" or "mailto:".
    static bool IsValidLink(const QString& Link);
    void ReadLink();
    void ApplyLink();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ApplyLanguage();
    void FormShow();
    void cxButton1Click();
    void cxTextEdit1PropertiesChange();
    void cxButtonEdit1PropertiesChange();
    void FocusLink();
    std::unique_ptr<Ui::THyperlinkFrm> m_ui; // the layout (HyperlinkFrm.ui)
};
