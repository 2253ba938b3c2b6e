#pragma once

#include "platform/richtext/RichText.h"

#include <QFont>
#include <QString>

#include <functional>

class QTextDocument;
class QWidget;

namespace qv {
class RichTextEditor;
class RichTextViewer;
} // namespace qv

namespace qv::rt {

// True at the first top-level item that is content: text other than tabs, a picture, a check box, a
// horizontal line, a list item or a table. Empty paragraphs are no content.
bool hasContent(const QTextDocument* doc);

// Pictures that are not JPEG, GIF or PNG become JPEGs of the same pixel size (default quality), keeping
// every use's displayed size, alignment, name and tag. Returns how many pictures changed.
int convertPicturesToJpeg(QTextDocument* doc);

// The note settings of the Options that a new note editor takes.
struct EditorDefaults {
    QFont font;
    TColor fontColor = clWindowText;
    int paddingTop = 5, paddingBottom = 5, paddingLeft = 5, paddingRight = 5; // pixels, 0-100
    bool addBackground = false;
    bool addBackgroundColor = false;
    TColor backgroundColor = clWhite;
    bool addBackgroundPicture = false;
    QString backgroundPicture;
    int picturePosition = 0; // 0..7 = BackgroundStyle
};

// Applies the defaults: the default font to the current text (through applyDefaultFont when given, so the
// command module can use its own style conversion), padding (5 pixels each when plain), background
// colour and picture when not plain; then clears the modified flag. A missing picture file is skipped;
// a picture that cannot be read leaves the old background and is reported in the result ("" = fine).
QString applyEditorDefaults(RichTextEditor* editor, bool plain, const EditorDefaults& defaults,
                            const std::function<void(RichTextEditor*)>& applyDefaultFont = {});

// The formats a note or report document is saved in (the save dialog's filter index).
enum class SaveFormat { Rtf = 1, Html = 2, AnsiText = 3, UnicodeText = 4 };
// Writes the document; HTML gets "<name>.images" beside it, text is wrapped at 80. False with *error.
bool saveDocument(const QTextDocument* doc, const QString& path, SaveFormat format, QString* error = nullptr);
// The path with its extension replaced by ext (".rtf") unless it already is exactly that (case-sensitive).
QString forceExtension(const QString& path, const QString& ext);

// Saves with a message box on failure; the document's modified flag is cleared only on success.
bool saveDocumentReporting(QTextDocument* doc, const QString& path, SaveFormat format, QWidget* owner = nullptr);

// ---- Viewer commands ---------------------------------------------------------------------------------
struct ViewerMenuState {
    bool copy = false;
    bool savePicture = false;
    bool saveBackground = false;
    bool saveDocument = false;
};
ViewerMenuState viewerMenuState(const RichTextViewer* viewer);
void viewerCopy(RichTextViewer* viewer);
void viewerSelectAll(RichTextViewer* viewer);
// Each asks for a file through the dialog seam (file name preset to untitled) and reports a failed write
// in a message box. They return true when a file was written.
bool savePictureAs(RichTextViewer* viewer, const QString& untitled, QWidget* owner = nullptr);
bool saveBackgroundAs(RichTextViewer* viewer, const QString& untitled, QWidget* owner = nullptr);
// saveDocumentAs writes whole in place of the viewer's document when given (a viewer showing part of it).
bool saveDocumentAs(RichTextViewer* viewer, const QString& untitled, QWidget* owner = nullptr,
                    const QTextDocument* whole = nullptr);

} // namespace qv::rt
