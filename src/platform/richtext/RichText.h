#pragma once

// Rich text for notes, report templates and the entries clipboard.
//
// API overview
// ------------
// The model is a plain QTextDocument; everything Qt has no place for rides in user properties of its
// formats (qv::rt::Prop) and in a picture store attached to the document. Use the helpers below rather
// than the raw properties, so that every writer and the editor agree on them.
//
//   RichText.h      colours (Automatic / None kept apart from RGB), fragment tags, links, paragraph
//                   borders, horizontal lines, check boxes, pictures (original bytes, displayed size,
//                   seven vertical alignments), document background, tables (defaults, merge, split,
//                   cell colours), structural dump, copying documents with their pictures.
//   NoteStream.h    the native note stream: writeNoteStream / readNoteStream (versioned, lossless,
//                   damaged input is an error).
//   TextFormat.h    plain text out (UTF-16LE with BOM, UTF-8 or the locale's encoding; wrapped at 80)
//                   and in.
//   HtmlFormat.h    HTML out without CSS (pictures into "<name>.images") and HTML in (never fetches).
//   RtfFormat.h     RTF out and in.
//   RichTextEditor.h  the editor and the read-only viewer widgets, undo groups, word-end signal,
//                   link hover and Ctrl+click, check boxes, spelling hook, format painter, tab ruler.
//   Paginator.h     pages on QPrinter with margins in mm and a header/footer hook; preview.
//   NoteOutput.h    note-level operations: hasContent, convertPicturesToJpeg, applyEditorDefaults,
//                   saveDocument (RTF/HTML/text), viewer commands.

#include "platform/core/Colors.h"

#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextFormat>
#include <QHash>
#include <QPointF>
#include <QRectF>

class QPainter;

#include <functional>
#include <optional>

class QTextBlock;
class QTextCursor;
class QTextDocument;
class QTextTable;

namespace qv::rt {

// The window-text system colour stands for the "Automatic" text and border colour.
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);

// Our own format properties.
enum Prop : int {
    Tag = QTextFormat::UserProperty + 1, // QString on a character format: link target, placeholder, ...
    LinkHoverColor,                      // int TColor: colour of a link under the mouse
    BarTabs,                             // QVariantList of double: bar tab positions (px) of a paragraph
    BorderStyle,                         // int ParagraphBorderStyle
    BorderWidth,                         // double px
    BorderColor,                         // int TColor (clWindowText = automatic)
    BorderSides,                         // int Side mask
    BorderPadding,                       // double px between border and text
    HRuleColor,                          // int TColor of a horizontal line paragraph
    HRuleWidth,                          // double px: the line's thickness
    TableHSpacing,                       // double px between cells, horizontally
    TableVSpacing,                       // double px between cells, vertically
    TableBorderHSpacing,                 // double px between table border and cells, horizontally
    TableBorderVSpacing,                 // double px between table border and cells, vertically
    TableBorderColor,                    // int TColor
    CellBorderColor,                     // int TColor (default for cells)
    CellBorderWidth,                     // double px (default for cells)
    CellBestWidth,                       // double px, <= 0 = automatic
    PictureId,                           // reserved
    PictureVAlign,                       // int PictureAlign
    ItemName,                            // QString: an item's name (pictures)
    CheckBoxChecked,                     // bool on a check box object
    BackgroundPicture,                   // QString picture id on the root frame
    BackgroundPosition,                  // int BackgroundStyle on the root frame
    BackgroundColor,                     // int TColor on the root frame (painted by our views, under the picture)
    BorderPaddingTop,                    // double px; BorderPadding is the left side and the fallback
    BorderPaddingRight,                  // double px
    BorderPaddingBottom,                 // double px
};

// Object type of a check box character (U+FFFC with this object type).
constexpr int CheckBoxObject = QTextFormat::UserObject + 1;

enum Side : int { Left = 1, Top = 2, Right = 4, Bottom = 8, AllSides = 15 };

enum class ParagraphBorderStyle : int { None = 0, Single, Double, Triple, ThickInside, ThickOutside };

// The seven ways a picture sits on its line.
enum class PictureAlign : int { Baseline = 0, Middle, AbsTop, AbsBottom, AbsMiddle, LeftFloat, RightFloat };

// Document background picture positions, in the order of the Options list.
enum class BackgroundStyle : int {
    None = -1,
    Tiled = 0,
    Stretched,
    Centered,
    TiledAndScrolled,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

// ---- Colours -----------------------------------------------------------------------------------------
// Text colour: clWindowText when automatic (no colour of its own).
TColor textColor(const QTextCharFormat& f);
void setTextColor(QTextCharFormat& f, TColor c);
// Highlight: clNone when there is none.
TColor backColor(const QTextCharFormat& f);
void setBackColor(QTextCharFormat& f, TColor c);

// ---- Tags and links ----------------------------------------------------------------------------------
// A link's tag is its target unless it has a tag of its own.
QString tag(const QTextCharFormat& f);
void setTag(QTextCharFormat& f, const QString& tag);
// Link targets lose CR and LF (blanks stay).
QString cleanLinkTarget(const QString& target);
struct LinkStyle {
    TColor color = rgbColor(43, 94, 196);
    TColor hoverColor = rgbColor(255, 111, 75);
    QString hint;
};
// A link format derived from base: anchor, href = tag = cleaned target, colours, tool tip.
QTextCharFormat linkFormat(const QTextCharFormat& base, const QString& target, const LinkStyle& style = {});
bool isLink(const QTextCharFormat& f);
// Inserts text as a link at the cursor; the cursor's own format is left as it was.
void insertLink(QTextCursor& cursor, const QString& text, const QString& target, const LinkStyle& style = {});

// ---- Paragraphs --------------------------------------------------------------------------------------
struct ParagraphBorder {
    ParagraphBorderStyle style = ParagraphBorderStyle::None;
    double width = 1;
    TColor color = clWindowText;
    int sides = AllSides;
    QMarginsF padding; // between the border and the text, per side
    bool operator==(const ParagraphBorder&) const = default;
};
ParagraphBorder paragraphBorder(const QTextBlockFormat& f);
void setParagraphBorder(QTextBlockFormat& f, const ParagraphBorder& b);
QList<double> barTabs(const QTextBlockFormat& f);
void setBarTabs(QTextBlockFormat& f, const QList<double>& positions);

// A horizontal line is a paragraph of its own.
void insertHorizontalLine(QTextCursor& cursor, TColor color = clWindowText, double width = 1);
bool isHorizontalLine(const QTextBlockFormat& f);

// ---- Check boxes -------------------------------------------------------------------------------------
void insertCheckBox(QTextCursor& cursor, bool checked);
bool isCheckBox(const QTextCharFormat& f);
// Flips the check box at the document position; returns false when there is none. Undoable, marks the
// document modified.
bool toggleCheckBox(QTextDocument* doc, int position);

// ---- Pictures ----------------------------------------------------------------------------------------
// The original bytes of every picture of a document, keyed by id ("qvpic:..."). It lives as a child of
// the document, so clear() does not lose them. Pictures are decoded only where they are drawn, at the
// size they are drawn: a photo of many megapixels costs its file's bytes, not its pixels.
struct Picture {
    QByteArray data;          // the original file bytes
    QByteArray format;        // "png", "jpeg", "gif", "bmp", ... (lower case)
    QSize size;               // its own size in pixels, read from its header (a placeholder's: its box)
    bool placeholder = false; // bytes Qt cannot draw (Windows metafiles): kept, written back, not shown
    bool isNull() const { return size.isEmpty(); }
    // The pixels, scaled to at (its own size when at is not valid); for a placeholder, the box shown in
    // its place. Null when the bytes cannot be decoded, or not within the memory a picture may take.
    QImage image(QSize at = {}) const;
};

class PictureStore : public QObject {
public:
    // The store of doc, created on first use.
    static PictureStore* of(QTextDocument* doc);
    static const PictureStore* find(const QTextDocument* doc);

    // Adds encoded bytes as they are; returns the id, or "" when the bytes are no picture Qt can read
    // and no Windows metafile (which is kept as a placeholder).
    QString add(const QByteArray& data, const QByteArray& format = {});
    // Adds pixels that came without any file bytes, encoded once as JPEG (over white).
    QString addImage(const QImage& image);
    // Puts a picture under a known id (stream reader, copies).
    bool put(const QString& id, const QByteArray& data, const QByteArray& format);
    // Replaces an existing picture's bytes in place (JPEG conversion).
    bool replace(const QString& id, const QByteArray& data, const QByteArray& format);
    // Holds bytes equal to the picture's own in their place (its bytes inside a note stream just written),
    // so that the picture and the stream keep one copy between them. What was decoded stays.
    void shareBytes(const QString& id, const QByteArray& sameBytes);
    const Picture* get(const QString& id) const;
    QStringList ids() const { return m_order; }
    // The picture decoded to fit size (device pixels; never beyond its own size), kept for the next
    // paint at that size. Null when it cannot be decoded.
    QImage drawn(const QString& id, QSize size) const;
    // The sizes the picture is kept decoded at since it was last drawn.
    QList<QSize> decodedSizes(const QString& id) const;

private:
    explicit PictureStore(QTextDocument* doc);
    QTextDocument* m_doc;
    QHash<QString, Picture> m_pictures;
    QStringList m_order;
    struct Drawn {
        QString id;
        QImage image;
    };
    mutable QList<Drawn> m_drawn; // most recently drawn first
};

// JPEG of an image over white, with the encoder's default settings.
QByteArray encodeJpeg(const QImage& image);
// The size of encoded picture bytes, read from their header alone; an invalid size when they are no
// picture Qt can read.
QSize pictureSize(const QByteArray& data, const QByteArray& format = {});
// The size rect takes on the painter's device, in device pixels.
QSize devicePixels(const QPainter* p, const QRectF& rect);
// Draws a picture of doc's store into rect, decoded at the size rect takes on the painter's device (a
// printer's page gets the printer's resolution); a picture that cannot be decoded shows as a box.
void drawPicture(QPainter* p, const QTextDocument* doc, const QString& id, const QRectF& rect);

// Bytes [from, from + size) of whole, sharing whole's buffer rather than copying it (a copy when whole
// does not own its bytes). Unlike a raw view it keeps the buffer alive; unlike other arrays it is not
// followed by a terminating zero.
QByteArray sharedSlice(const QByteArray& whole, qsizetype from, qsizetype size);

// Sniffs the format of encoded picture bytes ("png", "jpeg", "gif", "bmp", ... or "").
QByteArray pictureFormat(const QByteArray& data);

struct PictureInfo {
    QString id;
    QSize displaySize; // in pixels; may differ from the picture's own size
    PictureAlign align = PictureAlign::Baseline;
    QString name;
    QString tag;
};
bool isPicture(const QTextCharFormat& f);
PictureInfo pictureInfo(const QTextCharFormat& f);
// Inserts a picture from encoded bytes. A zero display size means the picture's own size. Returns false
// (and inserts nothing) for bytes that are no readable picture or a picture of zero width or height.
bool insertPicture(QTextCursor& cursor, const QByteArray& data, QSize displaySize = {},
                   PictureAlign align = PictureAlign::Baseline, const QString& name = {});
QTextImageFormat pictureFormatFor(const QString& id, QSize displaySize, PictureAlign align, const QString& name = {});
// Sets the displayed size of the picture at a position (the picture data stays as it is).
bool setPictureDisplaySize(QTextDocument* doc, int position, QSize size);
// Sets how the picture at a position sits in its line; an undoable edit.
bool setPictureAlign(QTextDocument* doc, int position, PictureAlign align);
// Positions of all picture characters, tables and nested tables included.
QList<int> picturePositions(const QTextDocument* doc);
// The names of the pictures the text shows, each once, in order of first use. Read from the text
// alone: nothing of the document gets laid out for it, as a cursor placed there would have.
QStringList pictureNames(const QTextDocument* doc);

// ---- Document background -----------------------------------------------------------------------------
struct DocumentBackground {
    TColor color = clNone;
    QString pictureId; // in the document's PictureStore
    BackgroundStyle style = BackgroundStyle::None;
};
DocumentBackground documentBackground(const QTextDocument* doc);
void setDocumentBackground(QTextDocument* doc, const DocumentBackground& bg);
// Padding between the page edge and the text (the root frame's margins).
void setDocumentPadding(QTextDocument* doc, double left, double top, double right, double bottom);
// Draws the background colour and picture into rect (the visible document area), scrolled by offset.
void paintDocumentBackground(QPainter* p, const QTextDocument* doc, const QRectF& viewRect, QPointF scroll);
// Calls visit for the blocks whose layout may meet the band of document coordinates [top, bottom], in
// document order, without walking the document from its start: the paragraphs and frames of the root
// frame, and those of each table cell, lie one below the other, so the first one to reach the band is
// found by halving, and the walk ends below it. Only blocks up to lastPosition are looked at (-1: all
// of them), so that a document laid out only as far as it is shown stays so.
void forEachBlockInBand(const QTextDocument* doc, double top, double bottom, int lastPosition,
                        const std::function<void(const QTextBlock&)>& visit);
// A position a little below clip, found laying the document out only that far: the last one
// forEachBlockInBand needs to look at for clip.
int lastShown(const QTextDocument* doc, const QRectF& clip);
// Draws what Qt's layout does not: paragraph borders and the colour of horizontal lines, for the blocks
// that intersect clip (document coordinates). laidOut: the whole document is laid out (a printed page);
// otherwise only the part down to the clip is looked at.
void paintBlockDecorations(QPainter* p, const QTextDocument* doc, const QRectF& clip, bool laidOut = false);
// Dotted lines along the cells of tables that draw no border, so that a borderless table can still
// be seen while it is edited (document coordinates; screen only, never printed).
void paintTableGridLines(QPainter* p, const QTextDocument* doc, const QRectF& clip, const QColor& color);
// Lets the document's layout draw check boxes. Editors, viewers and the paginator call it.
void registerObjectHandlers(QTextDocument* doc);

// ---- Tables ------------------------------------------------------------------------------------------
struct TableStyle {
    TColor color = clWhite; // table background; clNone = transparent
    TColor borderColor = rgbColor(0xC0, 0xC0, 0xC0);
    double borderWidth = 1;
    TColor cellBorderColor = rgbColor(0xC0, 0xC0, 0xC0);
    double cellBorderWidth = 1;
    double widthPercent = 100;                     // > 0: percent of the available width
    double widthPixels = 0;                        // used when widthPercent <= 0; 0 = automatic
    double hSpacing = 0, vSpacing = 0;             // between cells
    double borderHSpacing = 0, borderVSpacing = 0; // between border and cells
    double cellPadding = 2;
};
QTextTableFormat tableFormat(const TableStyle& style);
QTextTable* insertTable(QTextCursor& cursor, int rows, int columns, const TableStyle& style = {});
// A table's style as tableFormat wrote it; per-axis spacings fall back to Qt's one cell spacing.
TableStyle tableStyle(const QTextTable* table);
// Gives the table the style (column widths and alignment stay) in one undo step.
void setTableStyle(QTextTable* table, const TableStyle& style);
// Table background colour (clNone when transparent) and a cell's own colour.
TColor tableColor(const QTextTable* table);
TColor cellColor(const QTextTable* table, int row, int column);
// Colours the cells in the selection (or the one at the cursor) in one undo step. False when the
// cursor is not in a table.
bool setSelectedCellsColor(QTextCursor& cursor, TColor color);
// Splits the cell at the cursor (or every selected cell) into two columns (vertical) or two rows. A
// merged cell gives up its merge first; an unmerged cell makes room by a new column or row whose other
// cells are merged with their neighbours. One undo step.
bool splitSelectedCells(QTextCursor& cursor, bool vertically);
bool mergeSelectedCells(QTextCursor& cursor);
struct CellBorders {
    double left = -1, top = -1, right = -1, bottom = -1; // -1 = table default
    TColor color = clWindowText;
};
void setCellBorders(QTextTable* table, int row, int column, const CellBorders& b);
// Cell vertical alignment (Qt::AlignTop / AlignVCenter / AlignBottom).
void setCellVerticalAlignment(QTextTable* table, int row, int column, Qt::Alignment a);
// Joins next into prev when both have the same columns with the same best widths (CellBestWidth of the
// first existing cell of each column): next's rows are appended to prev, its cells keep their content,
// merges and formats (a transparent cell takes next's table colour when the table colours differ), and
// next goes together with the paragraph between the tables. One undo step; false when they differ.
bool joinTables(QTextTable* prev, QTextTable* next);
// The table under the cursor, innermost when nested.
QTextTable* tableAt(const QTextCursor& cursor);

// ---- Whole documents ---------------------------------------------------------------------------------
// A readable dump of the document's structure and every format property; equal documents give equal
// dumps. Pictures are listed by their bytes' hash.
QString dumpStructure(const QTextDocument* doc);
// Inserts src at the cursor, pictures included.
void insertDocument(QTextCursor& cursor, const QTextDocument* src);
// Makes dst a copy of src (content, background, pictures).
void copyDocument(QTextDocument* dst, const QTextDocument* src);
// A copy of src (content, background, pictures) taken from the document as it stands, without writing
// and reading it again; the pictures' bytes are shared. Nothing lays it out until it is given a size.
QTextDocument* cloneDocument(const QTextDocument* src, QObject* parent = nullptr);

} // namespace qv::rt
