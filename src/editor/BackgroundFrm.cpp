/*
 * Lets the user choose a note's background colour, picture, picture position and padding, and try
 * them on a sample text first. Showing the dialog reads the note's present values into FColor,
 * FStyle, FPicture and the spin boxes. The handlers then change those values and redraw the
 * preview, which is a document of its own, so the note stays as it was until OK writes everything
 * to it. The position buttons, their icons and their hints are tied together only by an index from
 * 0 to 7, whose meaning kPositions gives.
 */
#include "editor/BackgroundFrm.h"

#include "app/Localization.h"
#include "editor/NoteColorBox.h"
#include "mainwin/MainFrm.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "ui_BackgroundFrm.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

using qv::rt::BackgroundStyle;

namespace {

// The order must match Images() and the hints in ApplyLanguage: index 2, for example, is Centered
// here, centerButton there and "Center" among the hints. None is left out because no button stands
// for it.
const BackgroundStyle kPositions[8] = {BackgroundStyle::Tiled,      BackgroundStyle::Stretched,
                                       BackgroundStyle::Centered,   BackgroundStyle::TiledAndScrolled,
                                       BackgroundStyle::TopLeft,    BackgroundStyle::TopRight,
                                       BackgroundStyle::BottomLeft, BackgroundStyle::BottomRight};

// Padding is kept as the margins of the document's root frame. QMarginsF takes left, top, right,
// bottom, the same order in which setDocumentPadding is called below.
QMarginsF paddingOf(const QTextDocument* doc) {
    const QTextFrameFormat f = doc->rootFrame()->frameFormat();
    return QMarginsF(f.leftMargin(), f.topMargin(), f.rightMargin(), f.bottomMargin());
}

// A small page showing where the picture goes.
QPixmap positionPicture(int index, bool chosen, const QColor& highlight) {
    QPixmap pm(50, 50);
    pm.fill(Qt::white);
    QPainter p(&pm);
    // QRect counts its last pixel in, so this page runs from 6 to 43 both ways; the offsets of 11
    // and 9 below put a 12 by 10 picture exactly against the right and bottom edges, at 32 to 43
    // and 34 to 43.
    const QRect page(6, 6, 38, 38);
    p.fillRect(page, QColor(0xF0, 0xF0, 0xF0));
    const QColor pic(0x5B, 0x8D, 0xD6);
    const QSize s(12, 10);
    switch (kPositions[index]) {
    case BackgroundStyle::Tiled:
    case BackgroundStyle::TiledAndScrolled:
        // Steps of 13 from 6 give tiles at 6, 19 and 32, three by three; the next would start at
        // 45, beyond the page.
        for (int y = page.top(); y < page.bottom(); y += 13)
            for (int x = page.left(); x < page.right(); x += 13)
                p.fillRect(QRect(QPoint(x, y), s).intersected(page), pic);
        // A grey strip at the right edge, like a scroll bar, is all that tells this icon from the
        // plain tiled one.
        if (kPositions[index] == BackgroundStyle::TiledAndScrolled)
            p.fillRect(QRect(page.right() - 3, page.top(), 4, page.height()), QColor(0x90, 0x90, 0x90));
        break;
    case BackgroundStyle::Stretched:
        p.fillRect(page.adjusted(2, 2, -2, -2), pic);
        break;
    case BackgroundStyle::Centered:
        p.fillRect(QRect(QPoint(page.center().x() - 6, page.center().y() - 5), s), pic);
        break;
    case BackgroundStyle::TopLeft:
        p.fillRect(QRect(page.topLeft(), s), pic);
        break;
    case BackgroundStyle::TopRight:
        p.fillRect(QRect(QPoint(page.right() - 11, page.top()), s), pic);
        break;
    case BackgroundStyle::BottomLeft:
        p.fillRect(QRect(QPoint(page.left(), page.bottom() - 9), s), pic);
        break;
    case BackgroundStyle::BottomRight:
        p.fillRect(QRect(QPoint(page.right() - 11, page.bottom() - 9), s), pic);
        break;
    case BackgroundStyle::None:
        break;
    }
    p.setBrush(Qt::NoBrush);
    // A button not chosen gets a white frame on the white ground, so it looks unframed.
    p.setPen(QPen(chosen ? highlight : QColor(Qt::white), 2));
    p.drawRect(QRect(QPoint(3, 3), QPoint(48, 48)));
    return pm;
}

} // namespace

TBackgroundFrm::TBackgroundFrm(qv::RichTextEditor* Editor, QWidget* parent)
    : TNoteDialog(Editor, parent), m_ui(std::make_unique<Ui::TBackgroundFrm>()) {
    m_ui->setupUi(this);
    m_ui->preview->setFocusPolicy(Qt::NoFocus); // a preview is never the note the commands work on
    FPictureFolder = mainFrm() ? mainFrm()->lastBackgroundFolder() : QString();
    if (FPictureFolder.isEmpty())
        FPictureFolder = qv::programFolder() + QStringLiteral("/Background");
    m_ui->colorBox->setSpecial(TNoteColorBox::Special::None);
    const QList<QToolButton*> images = Images();
    // The lambda keeps i by value, so each button goes on reporting its own place in kPositions.
    for (int i = 0; i < images.size(); ++i)
        connect(images[i], &QToolButton::clicked, this, [this, i] { ImagePositionClick(i); });
    connect(m_ui->colorBox, &TNoteColorBox::colorChosen, this, [this](TColor c) {
        FColor = c;
        ShowPreview();
    });
    connect(m_ui->openPictureButton, &QPushButton::clicked, this, &TBackgroundFrm::cxButton1Click);
    connect(m_ui->savePictureButton, &QPushButton::clicked, this, &TBackgroundFrm::cxButton2Click);
    connect(m_ui->clearPictureButton, &QPushButton::clicked, this, &TBackgroundFrm::cxButton3Click);
    connect(m_ui->okButton, &QPushButton::clicked, this, &TBackgroundFrm::cxButton4Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // One slot serves all four boxes and reads them all again, so it needn't know which one
    // changed.
    for (QSpinBox* s : {m_ui->paddingTopSpin, m_ui->paddingBottomSpin, m_ui->paddingLeftSpin, m_ui->paddingRightSpin})
        connect(s, &QSpinBox::valueChanged, this, &TBackgroundFrm::cxSpinEditPaddingChange);
    m_ui->preview->setReadOnly(true);
    DrawPositionFrames();
    ApplyLanguage();
    m_ui->preview->setAccessibleName(Text(QStringLiteral("Buttons"), QStringLiteral("Preview")));
    NameControls();
}

// Defined here because destroying the form held by a unique_ptr needs its complete type, which
// ui_BackgroundFrm.h supplies.
TBackgroundFrm::~TBackgroundFrm() = default;

QList<QToolButton*> TBackgroundFrm::Images() const {
    return {m_ui->tileButton,    m_ui->stretchButton,  m_ui->centerButton,     m_ui->fixedTilesButton,
            m_ui->topLeftButton, m_ui->topRightButton, m_ui->bottomLeftButton, m_ui->bottomRightButton};
}

// Without a language file the controls keep the texts that setupUi gave them.
void TBackgroundFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    const QString bars = QStringLiteral("Text Editor Toolbars");
    const QString opts = QStringLiteral("Options");
    const QString buttons = QStringLiteral("Buttons");
    setWindowTitle(Text(bars, QStringLiteral("Background")));
    m_ui->okButton->setText(Text(buttons, QStringLiteral("OK")));
    m_ui->cancelButton->setText(Text(buttons, QStringLiteral("Cancel")));
    m_ui->openPictureButton->setText(Text(buttons, QStringLiteral("Open")));
    m_ui->savePictureButton->setText(Text(bars, QStringLiteral("Save")));
    m_ui->clearPictureButton->setText(Text(buttons, QStringLiteral("Clear")));
    m_ui->backgroundGroup->setTitle(Text(bars, QStringLiteral("Background")));
    m_ui->colorLabel->setText(AddColon(Text(opts, QStringLiteral("Background Color"))));
    m_ui->positionLabel->setText(
        AddColon(Text(QStringLiteral("Text Editor Miscellaneous"), QStringLiteral("Picture Position"))));
    const QStringList hints = {"Tiles",    "Stretched", "Center",      "Fixed Tiles",
                               "Top Left", "Top Right", "Bottom Left", "Bottom Right"};
    for (int i = 0; i < 8; ++i)
        Images()[i]->setToolTip(Text(opts, hints[i]));
    m_ui->paddingGroup->setTitle(Text(opts, QStringLiteral("Padding")));
    m_ui->paddingTopLabel->setText(AddColon(Text(opts, QStringLiteral("Top"))));
    m_ui->paddingBottomLabel->setText(AddColon(Text(opts, QStringLiteral("Bottom"))));
    m_ui->paddingLeftLabel->setText(AddColon(Text(opts, QStringLiteral("Left"))));
    m_ui->paddingRightLabel->setText(AddColon(Text(opts, QStringLiteral("Right"))));
    m_ui->colorBox->setTexts(Text(buttons, QStringLiteral("None")),
                             AddEllipsis(Text(bars, QStringLiteral("More Colors"))));
}

// The values are read at show time rather than in the constructor, so a dialog shown again starts
// from what the note holds then.
void TBackgroundFrm::showEvent(QShowEvent* e) {
    if (FTargetEditor)
        ReadBackground();
    TNoteDialog::showEvent(e);
}

// Gives -1 for BackgroundStyle::None, in which case no button is framed and a click on any of them
// counts as a change.
int TBackgroundFrm::TaggedPosition() const {
    for (int i = 0; i < 8; ++i)
        if (kPositions[i] == FStyle)
            return i;
    return -1;
}

void TBackgroundFrm::DrawPositionFrames() {
    const int tagged = TaggedPosition();
    const QColor highlight = palette().color(QPalette::Highlight);
    const QList<QToolButton*> images = Images();
    for (int i = 0; i < images.size(); ++i) {
        images[i]->setIcon(positionPicture(i, i == tagged, highlight));
        images[i]->setProperty("Tag", i == tagged ? 1 : 0);
    }
}

void TBackgroundFrm::ReadBackground() {
    QTextDocument* doc = FTargetEditor->document();
    const qv::rt::DocumentBackground bg = qv::rt::documentBackground(doc);
    FStyle = bg.style;
    // Emptied first, so that FPicture stays empty when the note has no picture store or the store
    // doesn't know the id.
    FPicture.clear();
    if (const qv::rt::PictureStore* store = qv::rt::PictureStore::find(doc))
        if (const qv::rt::Picture* pic = store->get(bg.pictureId))
            FPicture = pic->data;
    // A note without a colour of its own shows, and on OK keeps, the colour it is drawn on.
    FColor = bg.color == clNone ? qv::fromQColor(FTargetEditor->palette().color(QPalette::Base)) : bg.color;
    DrawPositionFrames();
    EnablePictureButtons();
    m_ui->colorBox->setColor(FColor);
    const QMarginsF pad = paddingOf(doc);
    // Each setValue may emit valueChanged, and the slot would then pad the preview with a mix of
    // new and old numbers. The flag mutes it until all four are set, which is why the padding is
    // passed to the preview directly further down.
    FUpdatingPadding = true;
    m_ui->paddingTopSpin->setValue(int(pad.top()));
    m_ui->paddingBottomSpin->setValue(int(pad.bottom()));
    m_ui->paddingLeftSpin->setValue(int(pad.left()));
    m_ui->paddingRightSpin->setValue(int(pad.right()));
    FUpdatingPadding = false;
    QTextDocument* preview = m_ui->preview->document();
    preview->clear();
    QTextCursor c(preview);
    // The sample takes the format at the note's cursor, but without its tag and anchor, so the
    // sample lines don't act as links.
    QTextCharFormat style = FTargetEditor->currentCharFormat();
    style.clearProperty(qv::rt::Tag);
    style.setAnchor(false);
    for (int i = 0; i < 50; ++i) {
        if (i > 0)
            c.insertBlock();
        c.insertText(QStringLiteral("Sample Text"), style);
    }
    qv::rt::setDocumentPadding(preview, pad.left(), pad.top(), pad.right(), pad.bottom());
    ShowPreview();
}

void TBackgroundFrm::ShowPreview() {
    QTextDocument* preview = m_ui->preview->document();
    qv::rt::DocumentBackground bg;
    bg.color = FColor;
    bg.style = FStyle;
    // A picture id is looked up in the store of one document, so the picture is added to the
    // preview's own store here and to the note's store on OK. Without a picture the id keeps its
    // default.
    if (!FPicture.isEmpty())
        bg.pictureId = qv::rt::PictureStore::of(preview)->add(FPicture);
    qv::rt::setDocumentBackground(preview, bg);
    m_ui->preview->viewport()->update();
}

void TBackgroundFrm::EnablePictureButtons() {
    m_ui->savePictureButton->setEnabled(!FPicture.isEmpty());
    m_ui->clearPictureButton->setEnabled(!FPicture.isEmpty());
}

// The position can be picked before there is a picture: FStyle keeps it, and cxButton1Click
// replaces it only if it is None.
void TBackgroundFrm::ImagePositionClick(int Index) {
    if (Index == TaggedPosition())
        return;
    FStyle = kPositions[Index];
    DrawPositionFrames();
    ShowPreview();
}

void TBackgroundFrm::cxButton1Click() {
    const QString file =
        qv::getOpenFileName(this, {}, FPictureFolder,
                            QStringLiteral("All (*.png *.gif *.dib *.jpeg *.jpe *.jpg *.jfif *.ico *.bmp);;"
                                           "Windows bitmaps (*.bmp);;Portable network graphic images (*.png);;"
                                           "CompuServe images (*.gif);;JPEG images (*.jpeg *.jpg)"));
    if (!file.isEmpty()) {
        QFile f(file);
        // A file that can't be opened and an empty one both end as empty bytes, and so take the
        // error branch below.
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        // The picture is decoded only as a test; what is kept are the file's own bytes, in their
        // own format. On failure the former picture and position stay.
        if (bytes.isEmpty() || reader.read().isNull()) {
            qWarning().noquote() << QStringLiteral("The picture %1 cannot be read: %2")
                                        .arg(file, bytes.isEmpty() ? f.errorString() : reader.errorString());
            qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Picture cannot be read"),
                                           QStringLiteral("The picture %1 cannot be read."))
                               .arg(QFileInfo(file).fileName()),
                           MB_OK | MB_ICONERROR);
        } else {
            FPicture = bytes;
            // A picture needs a position to be drawn, so after None or Clear it starts out tiled,
            // and the frames are redrawn to mark the first button.
            if (FStyle == BackgroundStyle::None) {
                FStyle = BackgroundStyle::Tiled;
                DrawPositionFrames();
            }
            ShowPreview();
            FPictureFolder = QFileInfo(file).absolutePath() + QLatin1Char('/');
            // The main window remembers the folder, and the constructor starts from it the next
            // time.
            if (mainFrm())
                mainFrm()->setLastBackgroundFolder(FPictureFolder);
        }
    }
    EnablePictureButtons();
}

void TBackgroundFrm::cxButton2Click() {
    if (FPicture.isEmpty())
        return;
    QString file = qv::getSaveFileName(this, {}, FPictureFolder, QStringLiteral("Bitmaps (*.bmp)"));
    if (file.isEmpty())
        return;
    // "sky" becomes "sky.bmp"; a name that already has a suffix is left alone.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".bmp");
    QImage image;
    // Bytes that can't be decoded leave the image null; save then returns false and the error
    // branch reports it.
    image.loadFromData(FPicture);
    qv::AtomicFile out(file);
    // The order matters: commit is reached only once the whole image has been written, so a failed
    // write is never committed.
    if (!out.open() || !image.save(&out, "BMP") || !out.commit()) {
        out.close();
        // The disk's reason when the disk failed; else the picture could not be made.
        qWarning().noquote() << QStringLiteral("Cannot write the picture %1").arg(file);
        qv::messageBox(out.error().code
                           ? out.error().message()
                           : GetLanguageText(QStringLiteral("Messages"), QStringLiteral("File cannot be written"),
                                             QStringLiteral("Cannot write the file %1."))
                                 .arg(file),
                       MB_OK | MB_ICONERROR);
    }
}

void TBackgroundFrm::cxButton3Click() {
    FPicture.clear();
    // The position goes with the picture, so no button stays framed. Colour and padding are kept.
    FStyle = BackgroundStyle::None;
    EnablePictureButtons();
    DrawPositionFrames();
    ShowPreview();
}

void TBackgroundFrm::cxSpinEditPaddingChange() {
    // Set while ReadBackground fills the boxes; see there.
    if (FUpdatingPadding)
        return;
    qv::rt::setDocumentPadding(m_ui->preview->document(), m_ui->paddingLeftSpin->value(), m_ui->paddingTopSpin->value(),
                               m_ui->paddingRightSpin->value(), m_ui->paddingBottomSpin->value());
}

void TBackgroundFrm::cxButton4Click() {
    // With no editor, or a read-only one, nothing is written, yet the dialog still closes as
    // accepted.
    if (FTargetEditor && !FTargetEditor->isReadOnly()) {
        QTextDocument* doc = FTargetEditor->document();
        QTextCursor c(doc);
        // Puts the changes to the document up to endEditBlock into one block, so that one undo
        // takes back those that can be undone.
        c.beginEditBlock();
        qv::rt::DocumentBackground bg;
        bg.color = FColor;
        bg.style = FStyle;
        if (!FPicture.isEmpty())
            bg.pictureId = qv::rt::PictureStore::of(doc)->add(FPicture);
        qv::rt::setDocumentBackground(doc, bg);
        // Read from the note itself, not the preview, so the padding is written only where it
        // differs from the spin boxes.
        const QMarginsF now = paddingOf(doc);
        const QMarginsF want(m_ui->paddingLeftSpin->value(), m_ui->paddingTopSpin->value(),
                             m_ui->paddingRightSpin->value(), m_ui->paddingBottomSpin->value());
        if (now != want)
            qv::rt::setDocumentPadding(doc, want.left(), want.top(), want.right(), want.bottom());
        c.endEditBlock();
        // Set on every OK, even when the values are the same as before.
        doc->setModified(true);
        FTargetEditor->viewport()->update();
    }
    accept();
}
