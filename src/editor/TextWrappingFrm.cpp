/*
 * Lets the user pick how a picture sits in its text and writes the choice to the document.
 * CreateTextWrappingDialog finds the picture, frames its present alignment and connects the
 * accepted signal to the code that stores the new one; the dialog itself never touches the
 * document. The choice is the single nonzero entry of m_tags. An index means the same picture in
 * m_tags, m_images and kImageAligns, so their orders must agree. Each change of choice redraws all
 * seven pictures.
 */
#include "editor/TextWrappingFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "editor/RichTextActionsDM.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextEditor.h"
#include "ui_TextWrappingFrm.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>

namespace {

using qv::rt::PictureAlign;

// The alignment each picture stands for, in the order of the dialog.
constexpr std::array<PictureAlign, 7> kImageAligns = {
    PictureAlign::Baseline, PictureAlign::Middle,    PictureAlign::LeftFloat, PictureAlign::RightFloat,
    PictureAlign::AbsTop,   PictureAlign::AbsMiddle, PictureAlign::AbsBottom};

// A small framed picture among grey text lines, placed as the alignment places it.
QImage illustration(PictureAlign align) {
    QImage img(110, 110, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const QColor text(0xA0, 0xA0, 0xA0), picture(0x37, 0x9B, 0xCD);
    // Draws a text line as a bar four pixels high from x1 up to, but not including, x2.
    auto line = [&](int x1, int x2, int y) { p.fillRect(QRect(x1, y, x2 - x1, 4), text); };
    auto box = [&](QRect r) {
        p.fillRect(r, QColor(0xD2, 0xE7, 0xFF));
        p.setPen(picture);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    };
    switch (align) {
    case PictureAlign::LeftFloat:
    case PictureAlign::RightFloat: {
        const bool left = align == PictureAlign::LeftFloat;
        box(left ? QRect(12, 24, 36, 36) : QRect(62, 24, 36, 36));
        for (int y = 16; y <= 92; y += 10) {
            // The box covers y 24 to 59, so the bars at 26, 36, 46 and 56 are shortened. They
            // start at 54 beside a left box ending at 48, or end at 56 before a right box starting
            // at 62, a gap of six pixels either way.
            const bool beside = y >= 22 && y <= 60;
            line(beside && left ? 54 : 12, beside && !left ? 56 : 98, y);
        }
        break;
    }
    default: {
        // One line of text with the picture in it, between lines above and below.
        line(12, 98, 16);
        line(12, 98, 92);
        // Top and bottom bound the text line and base is its baseline. With a box 22 high,
        // Baseline puts its top at 44 so that it stands on 66, Middle gives 66 - 11 - 2 = 53,
        // AbsTop 34 and AbsBottom 76 - 22 = 54.
        const int top = 34, bottom = 76, base = 66, boxH = 22;
        int y = base - boxH;
        if (align == PictureAlign::Middle)
            y = base - boxH / 2 - 2;
        else if (align == PictureAlign::AbsTop)
            y = top;
        else if (align == PictureAlign::AbsMiddle)
            y = (top + bottom - boxH) / 2;
        else if (align == PictureAlign::AbsBottom)
            y = bottom - boxH;
        // Two short bars resting on the baseline, with a gap from 40 to 70 for the box at 44 to
        // 66.
        line(12, 40, base - 4);
        line(70, 98, base - 4);
        box(QRect(44, y, 22, boxH));
        break;
    }
    }
    return img;
}

} // namespace

// Returns the position of the picture's character. A picture is a single object replacement
// character in the text, but other embedded objects use the same one, so the format is checked
// too.
int TextWrappingPicture(const qv::RichTextEditor* editor) {
    const QTextCursor c = editor->textCursor();
    QTextDocument* doc = editor->document();
    auto pictureAt = [doc](int pos) {
        // characterCount includes the final paragraph separator, so the last position that can
        // hold a picture is two below the count.
        if (pos < 0 || pos >= doc->characterCount() - 1 || doc->characterAt(pos) != QChar::ObjectReplacementCharacter)
            return false;
        QTextCursor at(doc);
        // charFormat describes the character before the cursor, hence the step past the picture.
        at.setPosition(pos + 1);
        return qv::rt::isPicture(at.charFormat());
    };
    // A selection must be exactly the picture; a longer one gives -1 even if it contains a picture
    // or the caret touches one.
    if (c.hasSelection())
        return c.selectionEnd() - c.selectionStart() == 1 && pictureAt(c.selectionStart()) ? c.selectionStart() : -1;
    // The character after the caret goes first: with pictures at 4 and 5 and the caret at 5, the
    // result is 5.
    if (pictureAt(c.position()))
        return c.position();
    return pictureAt(c.position() - 1) ? c.position() - 1 : -1;
}

TTextWrappingFrm::TTextWrappingFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TTextWrappingFrm>()) {
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // In the order of kImageAligns, as the two are matched by index alone.
    m_images = {m_ui->baselinePicture, m_ui->middlePicture,     m_ui->leftFloatPicture, m_ui->rightFloatPicture,
                m_ui->lineTopPicture,  m_ui->lineMiddlePicture, m_ui->lineBottomPicture};
    // A QLabel has no click signal, so presses are caught in eventFilter.
    for (QLabel* l : m_images)
        l->installEventFilter(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ApplyColorScheme();
    ApplyLanguage();
    // Last, because the frame colour is taken from the dialog's palette. No tag is set yet, so
    // nothing appears framed until SetSelectedAlign is called.
    RedrawFrames();
}

TTextWrappingFrm::~TTextWrappingFrm() = default;

void TTextWrappingFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    for (QFrame* f : {m_ui->baselineFrame, m_ui->middleFrame, m_ui->leftFloatFrame, m_ui->rightFloatFrame,
                      m_ui->lineTopFrame, m_ui->lineMiddleFrame, m_ui->lineBottomFrame}) {
        QPalette p = f->palette();
        // A plain QFrame draws its line in the WindowText colour.
        p.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
        f->setPalette(p);
    }
}

void TTextWrappingFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    auto text = [](const char* section, const QString& key) {
        return ReadLanguageText(QLatin1String(section), key, key);
    };
    setWindowTitle(text("Text Editor Toolbars", QStringLiteral("Text Wrapping")));
    m_ui->okButton->setText(text("Buttons", QStringLiteral("OK")));
    m_ui->cancelButton->setText(text("Buttons", QStringLiteral("Cancel")));
    m_ui->alignmentGroup->setTitle(text("Paragraph", QStringLiteral("Alignment")));
    const std::array<QLabel*, 7> captions = {m_ui->baselineLabel,   m_ui->middleLabel,  m_ui->leftFloatLabel,
                                             m_ui->rightFloatLabel, m_ui->lineTopLabel, m_ui->lineMiddleLabel,
                                             m_ui->lineBottomLabel};
    // The tooltip supplies the key and is then replaced by the caption found, so it has to be read
    // before it is set.
    for (int i = 0; i < 7; ++i) {
        // The design keys are the English captions.
        const QString caption = text("Text Editor Miscellaneous", m_images[i]->toolTip());
        captions[i]->setText(caption);
        m_images[i]->setToolTip(caption);
        // The label shows only an image, so a screen reader needs the caption as its name.
        m_images[i]->setAccessibleName(caption);
    }
}

void TTextWrappingFrm::SetSelectedAlign(int Value) {
    // Cleared first, so that exactly one tag is set afterwards. A value that matches no entry
    // leaves index 0 chosen.
    m_tags.fill(0);
    int chosen = 0;
    for (int i = 0; i < 7; ++i)
        if (static_cast<int>(kImageAligns[i]) == Value)
            chosen = i;
    m_tags[chosen] = 1;
    RedrawFrames();
}

// The search starts at 1, as the first picture and no choice at all both give 0; FramedImage tells
// the two apart.
int TTextWrappingFrm::GetSelectedAlign() const {
    for (int i = 1; i < 7; ++i)
        if (m_tags[i])
            return static_cast<int>(kImageAligns[i]);
    return 0;
}

int TTextWrappingFrm::FramedImage() const {
    for (int i = 0; i < 7; ++i)
        if (m_tags[i])
            return i + 1;
    return 0;
}

void TTextWrappingFrm::ImageAlignmentClick(int Index) {
    if (m_tags[Index])
        return;
    m_tags.fill(0);
    m_tags[Index] = 1;
    RedrawFrames();
}

void TTextWrappingFrm::RedrawFrames() {
    const QColor highlight = palette().color(QPalette::Highlight);
    for (int i = 0; i < 7; ++i) {
        QImage img = illustration(kImageAligns[i]);
        QPainter p(&img);
        // An unchosen picture gets a white frame, which disappears against its white background.
        p.setPen(QPen(m_tags[i] ? highlight : QColor(Qt::white), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(3, 3), QPoint(img.width() - 2, img.height() - 2)));
        // Painting is finished before the image is converted to a pixmap.
        p.end();
        m_images[i]->setPixmap(QPixmap::fromImage(img));
    }
}

bool TTextWrappingFrm::eventFilter(QObject* Watched, QEvent* Event) {
    // Any mouse button chooses. A press on a picture is used up here; other events go on to the
    // base class.
    if (Event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 7; ++i)
            if (Watched == m_images[i]) {
                ImageAlignmentClick(i);
                return true;
            }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TTextWrappingFrm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ShowHelpTopic(15);
        return;
    }
    QDialog::keyPressEvent(e);
}

TTextWrappingFrm* CreateTextWrappingDialog(qv::RichTextEditor* Editor) {
    // Callers have to expect nullptr, returned before any dialog is created.
    const int position = TextWrappingPicture(Editor);
    if (position < 0)
        return nullptr;
    auto* dialog = new TTextWrappingFrm;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QTextCursor at(Editor->document());
    // One past the picture, for the same reason as in TextWrappingPicture.
    at.setPosition(position + 1);
    dialog->SetSelectedAlign(static_cast<int>(qv::rt::pictureInfo(at.charFormat()).align));
    // The editor may be destroyed while the dialog is open; the pointer then turns null and OK
    // writes nothing.
    QPointer<qv::RichTextEditor> target = Editor;
    // Writes to the position found at opening, wherever the caret is by now. Read-only is tested
    // at this point because it may have been switched on since. With the dialog as context, the
    // connection ends when the dialog is deleted.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, target, position] {
        if (target && !target->isReadOnly())
            qv::rt::setPictureAlign(target->document(), position,
                                    static_cast<qv::rt::PictureAlign>(dialog->GetSelectedAlign()));
    });
    return dialog;
}
