#pragma once

#include <QDialog>

#include <array>
#include <memory>

class QLabel;
namespace Ui {
class TTextWrappingFrm;
}

// "Text Wrapping": picks one of the seven ways a picture sits in its line. It only chooses; the
// command reads the picture's alignment into it and writes the choice back.
class TTextWrappingFrm : public QDialog {
    Q_OBJECT
public:
    explicit TTextWrappingFrm(QWidget* parent = nullptr);
    ~TTextWrappingFrm() override;

    // Frames the picture of the value; a value outside 0..6 frames the first one.
    void SetSelectedAlign(int Value);
    int GetSelectedAlign() const;
    // The picture (1..7) framed now, 0 when none.
    int FramedImage() const;

    void ApplyColorScheme();
    void ApplyLanguage();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ImageAlignmentClick(int Index);
    void RedrawFrames();

    std::array<QLabel*, 7> m_images{};
    std::array<int, 7> m_tags{};                // 1 for the chosen picture
    std::unique_ptr<Ui::TTextWrappingFrm> m_ui; // the layout (TextWrappingFrm.ui)
};

namespace qv {
class RichTextEditor;
}
// The picture the command works on: the one selected alone, else the one at the caret; -1 for none.
int TextWrappingPicture(const qv::RichTextEditor* Editor);
// The dialog on the picture at the editor's caret, writing the choice back on OK and deleted when it
// closes; nullptr when there is no picture there.
TTextWrappingFrm* CreateTextWrappingDialog(qv::RichTextEditor* Editor);
