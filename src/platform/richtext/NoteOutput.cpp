/*
 * Gives a new note editor its defaults and writes notes, pictures and backgrounds to files the
 * user picks. A save command first checks that there is something to save, then gets the path and
 * the chosen filter from askFile(), and writes through saveDocument() or writeFileAtomically(). A
 * cancelled dialog returns false without a word, while a failed write is shown by
 * reportWriteFailure() before false is returned. Picture bytes live in the document's PictureStore
 * under an id, apart from the text, so formats and backgrounds refer to a picture by id.
 */
#include "platform/richtext/NoteOutput.h"

#include "platform/core/AtomicFile.h"
#include "platform/richtext/HtmlFormat.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/richtext/RtfFormat.h"
#include "platform/richtext/TextFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PlatformTexts.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace qv::rt {

// Walks the root frame's direct items and returns at the first hit, so a long note normally costs
// one or two steps. A table counts by its presence; its cells are not looked into.
bool hasContent(const QTextDocument* doc) {
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (it.currentFrame())
            return true; // a table
        const QTextBlock b = it.currentBlock();
        if (b.textList() || isHorizontalLine(b.blockFormat()))
            return true;
        for (auto f = b.begin(); !f.atEnd(); ++f) {
            const QTextFragment fr = f.fragment();
            const QTextCharFormat cf = fr.charFormat();
            if (cf.isImageFormat() || isCheckBox(cf))
                return true;
            // An object character left under an ordinary format is no content, since pictures and
            // check boxes have returned above. A paragraph of two tabs ends up empty here, but a
            // single space remains and counts.
            if (!QString(fr.text()).remove(QLatin1Char('\t')).remove(QChar::ObjectReplacementCharacter).isEmpty())
                return true;
        }
    }
    return false;
}

int convertPicturesToJpeg(QTextDocument* doc) {
    PictureStore* store = PictureStore::of(doc);
    int changed = 0;
    for (const QString& id : pictureNames(doc)) {
        // An id that is used in the text but has no picture in the store gives null and is passed
        // over.
        const Picture* p = store->get(id);
        // A placeholder stands for bytes we cannot draw; converting it would lose them.
        if (!p || p->placeholder || p->format == "jpeg" || p->format == "gif" || p->format == "png")
            continue;
        // The id stays, so every use keeps its size, alignment, name and tag.
        if (store->replace(id, encodeJpeg(p->image()), "jpeg"))
            ++changed;
    }
    // Replacing bytes in the store does not touch the text, so the document is told that its whole
    // range needs laying out and painting again.
    if (changed)
        doc->markContentsDirty(0, doc->characterCount());
    return changed;
}

QString applyEditorDefaults(RichTextEditor* editor, bool plain, const EditorDefaults& d,
                            const std::function<void(RichTextEditor*)>& applyDefaultFont) {
    QString problem;
    QTextDocument* doc = editor->document();
    if (applyDefaultFont) {
        applyDefaultFont(editor);
    } else {
        QTextCharFormat f;
        // Copies just the properties set explicitly on d.font. Merging the result therefore leaves
        // the other properties of the present format as they are.
        f.setFont(d.font, QTextCharFormat::FontPropertiesSpecifiedOnly);
        setTextColor(f, d.fontColor);
        QTextCursor c = editor->textCursor();
        c.mergeCharFormat(f);
        editor->mergeCurrentCharFormat(f);
    }
    if (plain) {
        setDocumentPadding(doc, 5, 5, 5, 5);
    } else {
        // Holds stored settings to 0-100 pixels: 250 becomes 100 and -3 becomes 0.
        auto clampPad = [](int v) { return std::clamp(v, 0, 100); };
        setDocumentPadding(doc, clampPad(d.paddingLeft), clampPad(d.paddingTop), clampPad(d.paddingRight),
                           clampPad(d.paddingBottom));
        if (d.addBackground) {
            // Starts from the present background, so a part that is switched off, or a picture
            // that fails to load, keeps its old value.
            DocumentBackground bg = documentBackground(doc);
            if (d.addBackgroundColor)
                bg.color = d.backgroundColor;
            if (d.addBackgroundPicture && !d.backgroundPicture.isEmpty() && QFileInfo::exists(d.backgroundPicture)) {
                QFile f(d.backgroundPicture);
                // A file that exists but cannot be opened gives empty bytes. It is not reported
                // here; the empty id from add() is what sets problem.
                const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                const QString id = PictureStore::of(doc)->add(bytes);
                if (id.isEmpty())
                    problem = QStringLiteral("The picture %1 cannot be read.").arg(d.backgroundPicture);
                else
                    bg.pictureId = id;
            }
            // Also reached with the picture the document had before, which then takes the new
            // position. The clamp comes before the cast because the setting may hold a number that
            // is no BackgroundStyle.
            if (!bg.pictureId.isEmpty())
                bg.style = static_cast<BackgroundStyle>(std::clamp(d.picturePosition, 0, 7));
            setDocumentBackground(doc, bg);
        }
    }
    editor->viewport()->update();
    // Stays after the format, padding and background changes, since those can set the flag again.
    doc->setModified(false);
    return problem;
}

// Only the last extension of the file name counts: "a.b/note" gets ".rtf" added, and "note.tar.gz"
// becomes "note.tar.rtf". An empty path stays empty, so a cancelled dialog is not turned into a
// file called ".rtf".
QString forceExtension(const QString& path, const QString& ext) {
    if (path.isEmpty())
        return path;
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString current = dot >= 0 ? name.mid(dot) : QString();
    if (current == ext)
        return path;
    const QString base = dot >= 0 ? name.left(dot) : name;
    // Cuts the name off the given path instead of rebuilding the directory, which keeps relative
    // paths and separators as typed: "dir/x.txt" has 9 characters, the name 5, leaving "dir/".
    const QString dir = path.left(path.size() - name.size());
    return dir + base + ext;
}

bool saveDocument(const QTextDocument* doc, const QString& path, SaveFormat format, QString* error) {
    switch (format) {
    case SaveFormat::Rtf:
        return writeRtfFile(doc, path, error);
    case SaveFormat::Html:
        return writeHtmlFile(doc, path, error);
    case SaveFormat::AnsiText:
        return writeTextFile(doc, path, TextEncoding::Locale, 80, error);
    case SaveFormat::UnicodeText:
        return writeTextFile(doc, path, TextEncoding::Utf16LE, 80, error);
    }
    // Reached with a number cast to SaveFormat that is none of its values; *error is not set then.
    return false;
}

static void reportWriteFailure(const QString& path, const QString& error, QWidget* owner) {
    // Both values go in through one arg() call, so a path that itself contains "%2" is not filled
    // in a second time.
    messageBox(platformText(TextOwner::Notes, QStringLiteral("Cannot write the file %1.\n%2")).arg(path, error),
               MB_OK | MB_ICONWARNING, owner);
}

bool saveDocumentReporting(QTextDocument* doc, const QString& path, SaveFormat format, QWidget* owner) {
    QString error;
    if (!saveDocument(doc, path, format, &error)) {
        reportWriteFailure(path, error, owner);
        return false;
    }
    doc->setModified(false);
    return true;
}

ViewerMenuState viewerMenuState(const RichTextViewer* viewer) {
    ViewerMenuState s;
    s.copy = viewer->textCursor().hasSelection();
    s.savePicture = viewer->rememberedPicture().has_value() && !viewer->rememberedPicture()->isNull();
    const DocumentBackground bg = documentBackground(viewer->document());
    // find() may give null for a document without a store, which ends as a null picture and a
    // disabled command.
    const PictureStore* store = PictureStore::find(viewer->document());
    const Picture* p = store ? store->get(bg.pictureId) : nullptr;
    s.saveBackground = bg.style != BackgroundStyle::None && p && !p->isNull();
    // Both tests are needed: a lone empty list item is "empty" to Qt but has content here, while
    // several blank paragraphs have no content but are not empty to Qt.
    s.saveDocument = !viewer->document()->isEmpty() || hasContent(viewer->document());
    return s;
}

void viewerCopy(RichTextViewer* viewer) {
    if (viewer->textCursor().hasSelection())
        viewer->copy();
}

void viewerSelectAll(RichTextViewer* viewer) {
    viewer->selectAll();
    viewer->viewport()->update();
}

static QByteArray bmpBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // RGB32 carries no transparency, so every source format is written as an opaque bitmap.
    image.convertToFormat(QImage::Format_RGB32).save(&buf, "BMP");
    return bytes;
}

// Asks for a file; filters are Qt filter strings, the first preselected. Returns the path with the
// chosen filter's extension forced, and the filter's index from 1; "" when cancelled.
static QString askFile(QWidget* owner, const QString& untitled, const QStringList& filters,
                       const QStringList& extensions, int* index) {
    QString selected = filters.first();
    const QString path = getSaveFileName(owner, {}, untitled, filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty())
        return {};
    *index = std::max<int>(1, int(filters.indexOf(selected)) + 1);
    // The chosen filter decides the extension, not the typed name: "note.rtf" under a text filter
    // becomes "note.txt". The max() above turns a filter that is not in the list (indexOf gives
    // -1) into the first one. After a cancel, *index is untouched.
    return forceExtension(path, extensions.value(*index - 1, extensions.first()));
}

bool savePictureAs(RichTextViewer* viewer, const QString& untitled, QWidget* owner) {
    // Holds the picture by value, so it stays valid while the dialog is open, whatever the viewer
    // remembers by then.
    const std::optional<Picture> pic = viewer->rememberedPicture();
    if (!pic || pic->isNull())
        return false;
    const bool gif = pic->format == "gif";
    QStringList filters{QStringLiteral("Bitmap (*.bmp)")};
    QStringList exts{QStringLiteral(".bmp")};
    // GIF goes in front, which makes it the preselected filter and moves the bitmap from index 1
    // to index 2.
    if (gif) {
        filters.prepend(QStringLiteral("GIF (*.gif)"));
        exts.prepend(QStringLiteral(".gif"));
    }
    int index = 1;
    const QString path = askFile(owner, untitled, filters, exts, &index);
    if (path.isEmpty())
        return false;
    // A GIF is written with its original bytes, which keeps an animation. The gif test is needed
    // beside the index, because index 1 means bitmap for other pictures.
    const QByteArray bytes = gif && index == 1 ? pic->data : bmpBytes(pic->image());
    QString error;
    if (!writeFileAtomically(path, bytes, &error)) {
        reportWriteFailure(path, error, owner);
        return false;
    }
    return true;
}

bool saveBackgroundAs(RichTextViewer* viewer, const QString& untitled, QWidget* owner) {
    // This check also covers the unchecked pointers below: it is true only when both the store and
    // the picture exist.
    if (!viewerMenuState(viewer).saveBackground)
        return false;
    const DocumentBackground bg = documentBackground(viewer->document());
    const QImage image = PictureStore::find(viewer->document())->get(bg.pictureId)->image();
    int index = 1;
    const QString path = askFile(owner, untitled, {QStringLiteral("Bitmap (*.bmp)")}, {QStringLiteral(".bmp")}, &index);
    if (path.isEmpty())
        return false;
    QString error;
    if (!writeFileAtomically(path, bmpBytes(image), &error)) {
        reportWriteFailure(path, error, owner);
        return false;
    }
    return true;
}

bool saveDocumentAs(RichTextViewer* viewer, const QString& untitled, QWidget* owner, const QTextDocument* whole) {
    if (!viewerMenuState(viewer).saveDocument)
        return false;
    int index = 1;
    const QString path = askFile(owner, untitled,
                                 {QStringLiteral("RTF Files (*.rtf)"), QStringLiteral("Text Files (*.txt)"),
                                  QStringLiteral("Text Files - Unicode (*.txt)")},
                                 {QStringLiteral(".rtf"), QStringLiteral(".txt"), QStringLiteral(".txt")}, &index);
    if (path.isEmpty())
        return false;
    // The index is the position in the filter list above, not a SaveFormat value: position 2 is
    // AnsiText, whose value is 3. HTML is not offered here, so the index must not be cast.
    const SaveFormat format = index == 1   ? SaveFormat::Rtf
                              : index == 2 ? SaveFormat::AnsiText
                                           : SaveFormat::UnicodeText;
    QString error;
    if (!saveDocument(whole ? whole : viewer->document(), path, format, &error)) {
        reportWriteFailure(path, error, owner);
        return false;
    }
    return true;
}

} // namespace qv::rt
