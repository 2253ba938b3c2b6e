#pragma once

#include "editor/NoteDialog.h"

#include <memory>

class QToolButton;

namespace Ui {
class TBackgroundFrm;
}

// "Background": the note's colour, background picture with its position, and padding. Works on a
// preview and writes everything back to the editor on OK, in one undo step.
class TBackgroundFrm : public TNoteDialog {
    Q_OBJECT
public:
    explicit TBackgroundFrm(qv::RichTextEditor* Editor, QWidget* parent = nullptr);
    ~TBackgroundFrm() override;

    // Where the picture-open dialog starts; remembered by the main window for the program's run.
    QString FPictureFolder;
    bool FUpdatingPadding = false;

    // The preview's state.
    TColor FColor = clNone;
    QByteArray FPicture; // the picture's bytes; empty = none
    qv::rt::BackgroundStyle FStyle = qv::rt::BackgroundStyle::None;

    void ReadBackground();
    void DrawPositionFrames();
    QList<QToolButton*> Images() const;
    // The position picture whose style the preview has, or -1.
    int TaggedPosition() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ApplyLanguage();
    void ShowPreview();
    void EnablePictureButtons();
    void ImagePositionClick(int Index);
    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();
    void cxButton4Click();
    void cxSpinEditPaddingChange();
    std::unique_ptr<Ui::TBackgroundFrm> m_ui; // the layout (BackgroundFrm.ui)
};
