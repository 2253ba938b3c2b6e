/*
 * Implements the rich text helpers on top of QTextDocument: colours, links, paragraph borders,
 * rules, check boxes, pictures, background, tables and document copies. What Qt's formats cannot
 * express is stored in extra format properties beside the nearest Qt setting, and the readers
 * prefer those properties. Picture bytes live in a PictureStore, a child of its document; image
 * characters carry only an id, which drawPicture() and paintDocumentBackground() resolve through
 * drawn(), a small cache of decoded images. Content that moves to another document must therefore
 * bring its pictures along, as insertDocument() and cloneDocument() do.
 */
#include "platform/richtext/RichText.h"

#include "platform/richtext/NoteStream.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace qv::rt {

// ---- Colours -----------------------------------------------------------------------------------------

TColor textColor(const QTextCharFormat& f) {
    // A missing brush and an explicit NoBrush both count as no colour of its own. The brush's
    // colour would otherwise be reported as if somebody had chosen it.
    if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
        return clWindowText;
    return fromQColor(f.foreground().color());
}

// A colour without a valid QColor removes the property instead of storing a brush, so textColor()
// then answers clWindowText again.
void setTextColor(QTextCharFormat& f, TColor c) {
    const QColor q = toQColor(c);
    if (!q.isValid())
        f.clearForeground();
    else
        f.setForeground(q);
}

// Same rule as textColor(), but the answer for no brush is clNone, which joinTables() relies on to
// recognise transparent cells.
TColor backColor(const QTextCharFormat& f) {
    if (!f.hasProperty(QTextFormat::BackgroundBrush) || f.background().style() == Qt::NoBrush)
        return clNone;
    return fromQColor(f.background().color());
}

// An invalid colour clears the brush, so that backColor() reads the format as clNone afterwards.
void setBackColor(QTextCharFormat& f, TColor c) {
    const QColor q = toQColor(c);
    if (!q.isValid())
        f.clearBackground();
    else
        f.setBackground(q);
}

// ---- Tags and links ----------------------------------------------------------------------------------

QString tag(const QTextCharFormat& f) {
    // A link without a tag of its own (as read from HTML) is tagged with its target.
    if (!f.hasProperty(Tag) && isLink(f))
        return f.anchorHref();
    // A stored tag wins over the link target. Without either, stringProperty() gives an empty
    // string.
    return f.stringProperty(Tag);
}

// An empty tag is removed rather than stored: a stored empty one would count as present in tag()
// and hide the link target.
void setTag(QTextCharFormat& f, const QString& t) {
    if (t.isEmpty())
        f.clearProperty(Tag);
    else
        f.setProperty(Tag, t);
}

// Takes line breaks out wherever they stand, not just at the ends: "ab\r\ncd" becomes "abcd".
QString cleanLinkTarget(const QString& target) {
    QString s = target;
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return s;
}

// Starts from the base format, so font and size of the surrounding text survive. The cleaned
// target goes into both href and tag, which keeps the two equal for a fresh link.
QTextCharFormat linkFormat(const QTextCharFormat& base, const QString& target, const LinkStyle& style) {
    QTextCharFormat f = base;
    const QString t = cleanLinkTarget(target);
    f.setAnchor(true);
    f.setAnchorHref(t);
    setTag(f, t);
    setTextColor(f, style.color);
    // Qt has no property for a hover colour, so it travels as an int in a property of its own.
    f.setProperty(LinkHoverColor, static_cast<int>(style.hoverColor));
    // With an empty hint, a tooltip already in the base format stays.
    if (!style.hint.isEmpty())
        f.setToolTip(style.hint);
    return f;
}

// An anchor that has only a name and no target is not a link.
bool isLink(const QTextCharFormat& f) {
    return f.isAnchor() && !f.anchorHref().isEmpty();
}

// Inserts the text in link format and then puts the cursor's former format back, so that text
// typed afterwards does not continue the link.
void insertLink(QTextCursor& cursor, const QString& text, const QString& target, const LinkStyle& style) {
    const QTextCharFormat before = cursor.charFormat();
    // At the start of a table cell the cursor reports the cell's format; text carries no object type.
    QTextCharFormat base = before;
    // Only the inserted text loses the object type; the format restored at the end is the
    // untouched one.
    base.clearProperty(QTextFormat::ObjectType);
    cursor.insertText(text, linkFormat(base, target, style));
    cursor.setCharFormat(before);
}

// ---- Paragraphs --------------------------------------------------------------------------------------

ParagraphBorder paragraphBorder(const QTextBlockFormat& f) {
    // The parts of a border outlive its style: a paragraph whose border was switched off keeps them.
    ParagraphBorder b;
    // A property that is absent leaves the default of ParagraphBorder standing, so a paragraph
    // without border properties reads as a default border.
    if (f.hasProperty(BorderStyle))
        b.style = static_cast<ParagraphBorderStyle>(f.intProperty(BorderStyle));
    if (f.hasProperty(BorderWidth))
        b.width = f.doubleProperty(BorderWidth);
    if (f.hasProperty(BorderColor))
        b.color = static_cast<TColor>(f.intProperty(BorderColor));
    if (f.hasProperty(BorderSides))
        b.sides = f.intProperty(BorderSides);
    // BorderPadding is the left padding and also the fallback for the three other sides. With
    // BorderPadding 5 and only BorderPaddingTop set, to 2, the margins are left 5, top 2, right 5,
    // bottom 5.
    const double all = f.doubleProperty(BorderPadding);
    auto side = [&](int prop) { return f.hasProperty(prop) ? f.doubleProperty(prop) : all; };
    b.padding = QMarginsF(all, side(BorderPaddingTop), side(BorderPaddingRight), side(BorderPaddingBottom));
    return b;
}

void setParagraphBorder(QTextBlockFormat& f, const ParagraphBorder& b) {
    // Style None removes every border property, unlike a mere change of the style property, so the
    // format equals that of a paragraph that never had a border.
    if (b.style == ParagraphBorderStyle::None) {
        for (int p : {BorderStyle, BorderWidth, BorderColor, BorderSides, BorderPadding, BorderPaddingTop,
                      BorderPaddingRight, BorderPaddingBottom})
            f.clearProperty(p);
        return;
    }
    f.setProperty(BorderStyle, static_cast<int>(b.style));
    f.setProperty(BorderWidth, b.width);
    f.setProperty(BorderColor, static_cast<int>(b.color));
    f.setProperty(BorderSides, b.sides);
    // The left value goes into BorderPadding because paragraphBorder() looks for it there. The
    // other three are always written too, even when equal, so that none falls back to the left
    // one.
    f.setProperty(BorderPadding, b.padding.left());
    f.setProperty(BorderPaddingTop, b.padding.top());
    f.setProperty(BorderPaddingRight, b.padding.right());
    f.setProperty(BorderPaddingBottom, b.padding.bottom());
}

// Positions come back in stored order. A format without the property gives an empty list, since an
// invalid QVariant converts to one.
QList<double> barTabs(const QTextBlockFormat& f) {
    QList<double> out;
    for (const QVariant& v : f.property(BarTabs).toList())
        out << v.toDouble();
    return out;
}

void setBarTabs(QTextBlockFormat& f, const QList<double>& positions) {
    // No positions means no property, which keeps such a format equal to one that never had bar
    // tabs.
    if (positions.isEmpty()) {
        f.clearProperty(BarTabs);
        return;
    }
    QVariantList l;
    for (double d : positions)
        l << d;
    f.setProperty(BarTabs, l);
}

// The line is an empty paragraph with Qt's trailing ruler property, followed by a normal paragraph
// where the cursor ends up. With the cursor in "ab|cd" the result is "ab", the line, then "cd".
// One edit block makes it one undo step.
void insertHorizontalLine(QTextCursor& cursor, TColor color, double width) {
    cursor.beginEditBlock();
    // A block's length counts its paragraph separator, so 1 means empty. An empty paragraph
    // becomes the line itself instead of leaving a blank one above it.
    if (cursor.block().length() > 1)
        cursor.insertBlock();
    QTextBlockFormat f = cursor.blockFormat();
    f.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    f.setProperty(HRuleColor, static_cast<int>(color));
    f.setProperty(HRuleWidth, width);
    cursor.setBlockFormat(f);
    // The following paragraph keeps alignment, indents and the like, but must lose all three ruler
    // properties, or it would be drawn as a second line.
    QTextBlockFormat next = f;
    for (int p : {int(QTextFormat::BlockTrailingHorizontalRulerWidth), int(HRuleColor), int(HRuleWidth)})
        next.clearProperty(p);
    cursor.insertBlock(next);
    cursor.endEditBlock();
}

// Only the presence of the property counts, not the length stored in it. That is why
// insertHorizontalLine() clears it for the next paragraph.
bool isHorizontalLine(const QTextBlockFormat& f) {
    return f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
}

// ---- Check boxes -------------------------------------------------------------------------------------

void insertCheckBox(QTextCursor& cursor, bool checked) {
    // The box takes the font of the text around it. It is a single object replacement character
    // whose object type marks it as a check box and whose property holds the state.
    QTextCharFormat f = cursor.charFormat();
    f.setObjectType(CheckBoxObject);
    f.setProperty(CheckBoxChecked, checked);
    // Restored after the insertion, since text typed next would otherwise inherit the check box
    // object type.
    const QTextCharFormat before = cursor.charFormat();
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
    cursor.setCharFormat(before);
}

bool isCheckBox(const QTextCharFormat& f) {
    return f.objectType() == CheckBoxObject;
}

bool toggleCheckBox(QTextDocument* doc, int position) {
    // The character count includes the final paragraph separator, which can never be a box. In a
    // document with 10 characters, positions 0 to 8 are accepted.
    if (!doc || position < 0 || position >= doc->characterCount() - 1)
        return false;
    QTextCursor c(doc);
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    // Format alone is not enough: ordinary text could carry the object type, so the character
    // itself must be the placeholder too.
    if (c.selectedText() != QString(QChar::ObjectReplacementCharacter))
        return false;
    // The cursor stands behind the selected character, and charFormat() describes the character
    // before the cursor, hence the selected one.
    QTextCharFormat f = c.charFormat();
    if (!isCheckBox(f))
        return false;
    f.setProperty(CheckBoxChecked, !f.boolProperty(CheckBoxChecked));
    c.setCharFormat(f);
    doc->setModified(true);
    return true;
}

// ---- Pictures ----------------------------------------------------------------------------------------

QByteArray pictureFormat(const QByteArray& data) {
    // The format is recognised from the content, whatever a caller believes it to be. The result
    // is empty when no installed image plugin knows the bytes.
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buf).toLower();
}

// Returns a part of a byte array without copying it, so a picture inside a large stream need not
// exist twice. The slice keeps the entire buffer alive as long as it lives. The byte behind it is
// simply the next byte of the buffer, so it must not be read as a zero-terminated string.
QByteArray sharedSlice(const QByteArray& whole, qsizetype from, qsizetype size) {
    Q_ASSERT(from >= 0 && size >= 0 && from + size <= whole.size());
    QByteArray owner = whole;
    QByteArray::DataPointer& d = owner.data_ptr();
    // Without a header there is no reference count to hold the buffer by, as with raw data, so the
    // bytes are copied; an empty slice need not hold the buffer at all.
    if (!d.d_ptr() || size == 0)
        return QByteArray(whole.constData() + from, size);
    // One more reference to the buffer, handed to the slice, which points inside it.
    d.d_ptr()->ref();
    // This constructor adopts a reference and does not add one; without the ref() above, the
    // buffer would be freed while still in use.
    return QByteArray(QByteArray::DataPointer(d.d_ptr(), d.data() + from, size));
}

QSize pictureSize(const QByteArray& data, const QByteArray& format) {
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, format);
    // Size and pixels are both taken without EXIF rotation, here and in Picture::image(), so that
    // the stored size matches what is decoded.
    r.setAutoTransform(false);
    if (!r.canRead())
        return {};
    QSize size = r.size();
    if (!size.isValid()) {
        // A format whose header does not say its size: the pixels tell, within Qt's allocation limit.
        size = r.read().size();
    }
    // Callers get either a usable size or an invalid one, never one with a zero side.
    return size.isEmpty() ? QSize() : size;
}

QByteArray encodeJpeg(const QImage& image) {
    // JPEG has no transparency, so the image is painted over white first; see-through areas would
    // otherwise take whatever colour their pixels hold.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The painter must be finished before flat is saved, hence the inner scope.
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    flat.save(&buf, "JPEG");
    return bytes;
}

namespace {

// A picture drawn smaller than its pixels may take this much while it is decoded (Qt's default is 256).
constexpr int DrawnAllocationLimitMB = 1024;
// The largest reduced JPEG whose pixels' buffer stays for the next decode.
constexpr qint64 KeptDecodeBytes = 16LL * 1024 * 1024;
// Decoded pictures kept per document for the next paint.
constexpr qsizetype DrawnCacheBytes = 64LL * 1024 * 1024;

// Little-endian read, independent of the machine. The cast to quint8 keeps bytes from 0x80 up from
// being sign-extended into the higher ones. The caller must have checked that the bytes exist.
quint32 le32(const QByteArray& d, int at) {
    return quint32(quint8(d[at])) | quint32(quint8(d[at + 1])) << 8 | quint32(quint8(d[at + 2])) << 16 |
           quint32(quint8(d[at + 3])) << 24;
}
// The result lies between 0 and 65535; callers that need a signed coordinate cast it to qint16.
// Bytes 34 12 (hex) give 0x1234.
int le16(const QByteArray& d, int at) {
    return quint8(d[at]) | quint8(d[at + 1]) << 8;
}

// Windows metafiles, which Qt cannot draw. Returns "wmf" or "emf" and the picture's size in pixels when
// the header says it (else an invalid size); "" when the bytes are no metafile.
QByteArray metafileKind(const QByteArray& d, QSize* size) {
    *size = QSize();
    if (d.size() >= 88 && le32(d, 0) == 1 && le32(d, 40) == 0x464D4520) { // " EMF"
        // The edges are signed 32-bit values, so their difference is taken in 64 bits, where it
        // cannot overflow.
        const qint64 w = qint64(qint32(le32(d, 32))) - qint32(le32(d, 24));
        const qint64 h = qint64(qint32(le32(d, 36))) - qint32(le32(d, 28));
        // An inch has 2540 units of 0.01 mm and is taken as 96 pixels: a frame 21000 wide gives
        // 21000 * 96 / 2540 = 793 pixels. The upper bound keeps the result within int; outside it
        // the size stays invalid, though the kind is still reported.
        if (w > 0 && h > 0 && w < 10000000 && h < 10000000) // 0.01 mm
            *size = QSize(int(w * 96 / 2540), int(h * 96 / 2540));
        return "emf";
    }
    if (d.size() >= 22 && le32(d, 0) == 0x9AC6CDD7) { // placeable header
        // Corner coordinates are signed 16-bit values and may be negative, so each is cast before
        // subtracting.
        const int w = qint16(le16(d, 10)) - qint16(le16(d, 6));
        const int h = qint16(le16(d, 12)) - qint16(le16(d, 8));
        const int inch = le16(d, 14);
        // The header gives its own units per inch: with 1440 of them, a width of 2880 becomes 2880
        // * 96 / 1440 = 192 pixels. Zero units would divide by zero and leave the size unknown.
        if (w > 0 && h > 0 && inch > 0)
            *size = QSize(w * 96 / inch, h * 96 / inch);
        return "wmf";
    }
    // A metafile without the placeable header has no size to offer, so *size stays invalid and
    // placeholderSize() chooses one.
    if (d.size() >= 18 && (le16(d, 0) == 1 || le16(d, 0) == 2) && le16(d, 2) == 9 &&
        (le16(d, 4) == 0x100 || le16(d, 4) == 0x300))
        return "wmf";
    return {};
}

// What stands in for a picture we cannot draw: a framed grey box with a cross, so that it is seen and
// its place kept.
QSize placeholderSize(QSize size) {
    // An unknown size becomes 64 x 64. Others are limited per side to between 8 and 1024, so 5000
    // x 3 becomes 1024 x 8; the limit also bounds the memory a claimed size can cost.
    if (!size.isValid() || size.isEmpty())
        size = QSize(64, 64);
    return size.boundedTo(QSize(1024, 1024)).expandedTo(QSize(8, 8));
}

// The image has the limited size, which may differ from the one asked for; drawPicture() stretches
// it to its rectangle.
QImage placeholderImage(QSize size) {
    size = placeholderSize(size);
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&img);
    p.setPen(QColor(0x90, 0x90, 0x90));
    // drawRect() with a one-pixel pen covers one pixel more than the width and height given, hence
    // the - 1, which keeps the right and bottom edges inside the image.
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    p.drawLine(0, 0, size.width() - 1, size.height() - 1);
    p.drawLine(0, size.height() - 1, size.width() - 1, 0);
    return img;
}

} // namespace

// Decodes the picture afresh at each call; PictureStore::drawn() is what keeps results. Without a
// valid size it gives the full pixels under Qt's normal allocation limit, otherwise exactly the
// requested size, except for placeholders. A failed decode gives a null image.
QImage Picture::image(QSize at) const {
    if (isNull())
        return {};
    if (placeholder)
        return placeholderImage(at.isValid() ? at : size);
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, format);
    r.setAutoTransform(false);
    if (!at.isValid() || at.isEmpty())
        return r.read();
    // The other decoders need the full pixels for a moment, which Qt's default limit would refuse for a
    // big picture.
    r.setAllocationLimit(DrawnAllocationLimitMB);
    // At its natural size the picture needs no scaling, so this skips both the reduction search
    // and the extra smoothing pass.
    if (at == size)
        return r.read();
    if (format != "jpeg") {
        r.setScaledSize(at);
        return r.read();
    }
    // The JPEG decoder scales while it decodes, so a large photo never takes its full pixels: it
    // decodes at the smallest of its own reductions that still covers the size drawn, and that is
    // smoothed down to it, as Qt's reader would. The reduced pixels go into a buffer kept between
    // decodes: they are megabytes for a photo, and fresh pages for them each time a note opens cost
    // about as much as the decode itself.
    QSize reduced = size;
    // Tries the strongest reduction first and rounds up, as the JPEG decoder does. For a 4000 x
    // 3000 photo drawn at 900 x 600, 8 gives 500 x 375, too small; 4 gives 1000 x 750, which
    // covers it and is used. If none covers it, the full size is decoded.
    for (const int k : {8, 4, 2}) {
        const QSize step((size.width() + k - 1) / k, (size.height() + k - 1) / k);
        if (step.width() >= at.width() && step.height() >= at.height()) {
            reduced = step;
            break;
        }
    }
    if (reduced != size)
        r.setScaledSize(reduced);
    // One buffer per thread, so decoding needs no lock. 1000 x 750 pixels take 3,000,000 bytes and
    // use it; larger results than KeptDecodeBytes go into a local image that is freed on return.
    thread_local QImage kept;
    QImage fresh;
    QImage& into = qint64(reduced.width()) * reduced.height() * 4 <= KeptDecodeBytes ? kept : fresh;
    if (!r.read(&into))
        return {};
    // The kept buffer must be returned as a deep copy. A shared one would tie it to the caller's
    // image, and the next decode would have to allocate new pixels.
    if (into.size() == at)
        return &into == &kept ? into.copy() : into;
    return into.scaled(at, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The document owns the store through QObject parenthood and asks it for resources through the
// provider installed here.
PictureStore::PictureStore(QTextDocument* doc) : QObject(doc), m_doc(doc) {
    setObjectName(QStringLiteral("qv_picture_store"));
    // Every resource of a note comes from here; nothing is ever looked up on disk or the network. Our
    // layouts draw pictures themselves (registerObjectHandlers); this serves any other at a bounded size.
    QPointer<PictureStore> self(this);
    // The lambda can outlive the store, for instance while the document is being destroyed, so it
    // holds a QPointer and tests it.
    doc->setResourceProvider([self](const QUrl& url) -> QVariant {
        if (self) {
            if (const Picture* p = self->get(url.toString()))
                return self->drawn(url.toString(), p->size.boundedTo(QSize(2048, 2048)));
        }
        // A variant holding a null image is still a valid variant, so Qt takes it as the answer
        // and does not go on to its own loading.
        return QImage();
    });
}

// No meta-object of its own (the reader builds without moc for fuzzing), so children are told apart by type.
const PictureStore* PictureStore::find(const QTextDocument* doc) {
    if (!doc)
        return nullptr;
    // Only direct children are searched, which suffices because the constructor makes the store a
    // direct child.
    for (QObject* child : doc->children())
        if (auto* s = dynamic_cast<PictureStore*>(child))
            return s;
    return nullptr;
}

// Returns the document's store and creates it on first use, so there is one per document as long
// as stores are obtained here. Code that only reads should use find(), which adds nothing.
PictureStore* PictureStore::of(QTextDocument* doc) {
    if (!doc)
        return nullptr;
    if (const PictureStore* s = find(doc))
        return const_cast<PictureStore*>(s);
    return new PictureStore(doc);
}

QString PictureStore::add(const QByteArray& data, const QByteArray& format) {
    // The id comes from the content: the first 24 hex digits, or 12 bytes, of the SHA-1. The same
    // bytes added twice thus get the same id and are stored once.
    const QString id = QStringLiteral("qvpic:") +
                       QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().left(24));
    // Known bytes are not examined again, and the format passed with them is ignored.
    if (m_pictures.contains(id))
        return id;
    return put(id, data, format) ? id : QString();
}

QString PictureStore::addImage(const QImage& image) {
    if (image.isNull())
        return {};
    return add(encodeJpeg(image), "jpeg");
}

// Stores a picture under a given id, new or already used, after finding out its format and size.
// Bytes that yield no usable picture are refused, and then the store is unchanged, including an
// earlier picture with that id.
bool PictureStore::put(const QString& id, const QByteArray& data, const QByteArray& format) {
    Picture p;
    QSize metaSize;
    const QByteArray meta = metafileKind(data, &metaSize);
    // A metafile is accepted when the caller names no format or the same one. If another format is
    // named, the bytes go through Qt's readers like any picture.
    if (!meta.isEmpty() && (format.isEmpty() || format.toLower() == meta)) {
        // Kept as its bytes, shown as a placeholder, written back out as it came.
        p.format = meta;
        p.size = placeholderSize(metaSize);
        p.placeholder = true;
    } else {
        // Only the header is read: the pixels are decoded where the picture is drawn.
        const QByteArray sniffed = pictureFormat(data);
        // What the bytes show takes precedence over the caller's format, which only serves when
        // nothing was recognised.
        p.format = sniffed.isEmpty() ? format.toLower() : sniffed;
        p.size = pictureSize(data, p.format);
    }
    if (p.isNull())
        return false;
    p.data = data;
    // Replacing a picture keeps its place in the order; only a new id goes to the end.
    if (!m_pictures.contains(id))
        m_order << id;
    m_pictures.insert(id, p);
    // Images decoded from the former bytes must go, or drawn() would keep showing the old picture
    // under this id.
    m_drawn.removeIf([&](const Drawn& d) { return d.id == id; });
    return true;
}

// Changes the bytes under an existing id, so places in the text that use the id need no edit.
// Afterwards the id no longer matches the hash of its content.
bool PictureStore::replace(const QString& id, const QByteArray& data, const QByteArray& format) {
    if (!m_pictures.contains(id))
        return false;
    return put(id, data, format);
}

// Swaps the stored buffer for another with the same content, so that one of the two can be freed.
// Only the length is compared: the caller must guarantee equal bytes, since format, size and
// decoded images are left as they are.
void PictureStore::shareBytes(const QString& id, const QByteArray& sameBytes) {
    auto it = m_pictures.find(id);
    if (it != m_pictures.end() && it->data.size() == sameBytes.size())
        it->data = sameBytes;
}

// The pointer reaches into the container, so it must not be kept across a put(), which may move or
// overwrite the entry.
const Picture* PictureStore::get(const QString& id) const {
    auto it = m_pictures.constFind(id);
    return it == m_pictures.constEnd() ? nullptr : &it.value();
}

// Gives the picture decoded for a drawing size, from m_drawn if possible. That list is ordered by
// last use, and it changes even though the method is const.
QImage PictureStore::drawn(const QString& id, QSize size) const {
    const Picture* p = get(id);
    if (!p || p->isNull() || size.isEmpty())
        return {};
    // Never decodes above the natural size, each side on its own: an 800 x 600 picture wanted at
    // 1200 x 300 is decoded at 800 x 300, and the painter stretches the rest.
    const QSize want = size.boundedTo(p->size);
    for (qsizetype i = 0; i < m_drawn.size(); ++i) {
        if (m_drawn[i].id == id && m_drawn[i].image.size() == want) {
            // A hit moves to the front, so the entries at the end are the ones unused for longest.
            m_drawn.move(i, 0);
            return m_drawn.first().image;
        }
    }
    QImage image = p->image(want);
    if (image.isNull())
        return {};
    // Screen-sized pictures stay for the next paint; a printer's page-sized ones go with the page.
    if (image.sizeInBytes() <= DrawnCacheBytes / 2) {
        m_drawn.prepend({id, image});
        qsizetype total = 0;
        for (qsizetype i = 0; i < m_drawn.size(); ++i) {
            total += m_drawn[i].image.sizeInBytes();
            // Sums from the newest and cuts off at the first entry that exceeds the budget, with
            // all older ones. With images of 4,000,000 bytes, 16 stay (64,000,000 of 67,108,864)
            // and the 17th goes.
            if (total > DrawnCacheBytes) {
                m_drawn.resize(i);
                break;
            }
        }
    }
    return image;
}

// Shows which sizes of a picture are cached at the moment, most recently used first, without
// decoding anything.
QList<QSize> PictureStore::decodedSizes(const QString& id) const {
    QList<QSize> sizes;
    for (const Drawn& d : m_drawn)
        if (d.id == id)
            sizes << d.image.size();
    return sizes;
}

bool isPicture(const QTextCharFormat& f) {
    return f.isImageFormat();
}

PictureInfo pictureInfo(const QTextCharFormat& f) {
    PictureInfo info;
    const QTextImageFormat img = f.toImageFormat();
    info.id = img.name();
    // Qt keeps the display size as floating point, so it is rounded to whole pixels. A format
    // without width and height gives 0 x 0.
    info.displaySize = QSize(qRound(img.width()), qRound(img.height()));
    // Read from the extra property, not from Qt's vertical alignment, which several PictureAlign
    // values share.
    info.align = static_cast<PictureAlign>(img.intProperty(PictureVAlign));
    info.name = img.stringProperty(ItemName);
    info.tag = tag(f);
    return info;
}

// Qt distinguishes fewer alignments: Middle and AbsMiddle both become AlignMiddle, and values not
// listed fall on the baseline. The way back is therefore ambiguous, and the exact value is stored
// separately in PictureVAlign.
static QTextCharFormat::VerticalAlignment qtAlign(PictureAlign a) {
    switch (a) {
    case PictureAlign::Middle:
    case PictureAlign::AbsMiddle:
        return QTextCharFormat::AlignMiddle;
    case PictureAlign::AbsTop:
        return QTextCharFormat::AlignTop;
    case PictureAlign::AbsBottom:
        return QTextCharFormat::AlignBottom;
    default:
        return QTextCharFormat::AlignBaseline;
    }
}

// The one place that builds a picture's format from scratch. Qt's alignment drives the layout,
// PictureVAlign preserves the exact choice, and the image name is the id under which the store has
// the bytes.
QTextImageFormat pictureFormatFor(const QString& id, QSize displaySize, PictureAlign align, const QString& name) {
    QTextImageFormat f;
    f.setName(id);
    f.setWidth(displaySize.width());
    f.setHeight(displaySize.height());
    f.setVerticalAlignment(qtAlign(align));
    f.setProperty(PictureVAlign, static_cast<int>(align));
    if (!name.isEmpty())
        f.setProperty(ItemName, name);
    return f;
}

// Stores the bytes first and touches the text only once they are accepted, so a refused picture
// leaves no empty image behind.
bool insertPicture(QTextCursor& cursor, const QByteArray& data, QSize displaySize, PictureAlign align,
                   const QString& name) {
    QTextDocument* doc = cursor.document();
    PictureStore* store = PictureStore::of(doc);
    const QString id = store->add(data);
    if (id.isEmpty())
        return false;
    const Picture* p = store->get(id);
    // If either side is missing, both come from the natural size; a single given side is not used
    // to work out the other.
    if (displaySize.width() <= 0 || displaySize.height() <= 0)
        displaySize = p->size;
    QTextImageFormat f = pictureFormatFor(id, displaySize, align, name);
    cursor.insertImage(f);
    return true;
}

bool setPictureDisplaySize(QTextDocument* doc, int position, QSize size) {
    if (!doc || size.width() <= 0 || size.height() <= 0)
        return false;
    QTextCursor c(doc);
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat f = c.charFormat();
    // Both the image format and the replacement character are required, so ordinary text at that
    // position is never turned into a picture.
    if (!f.isImageFormat() || c.selectedText() != QString(QChar::ObjectReplacementCharacter))
        return false;
    // Editing a copy of the existing format keeps id, name, alignment and tag; only the display
    // size changes, and the stored bytes stay as they are.
    QTextImageFormat img = f.toImageFormat();
    img.setWidth(size.width());
    img.setHeight(size.height());
    c.setCharFormat(img);
    return true;
}

bool setPictureAlign(QTextDocument* doc, int position, PictureAlign align) {
    if (!doc || position < 0)
        return false;
    QTextCursor c(doc);
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    const QTextCharFormat f = c.charFormat();
    if (!f.isImageFormat() || c.selectedText() != QString(QChar::ObjectReplacementCharacter))
        return false;
    QTextImageFormat img = f.toImageFormat();
    // Both alignments have to change together: Qt's is used for layout, while pictureInfo() reads
    // PictureVAlign.
    img.setVerticalAlignment(qtAlign(align));
    img.setProperty(PictureVAlign, static_cast<int>(align));
    c.setCharFormat(img);
    return true;
}

QList<int> picturePositions(const QTextDocument* doc) {
    QList<int> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.charFormat().isImageFormat())
                continue;
            // Neighbouring pictures with identical formats form a single fragment with one
            // character each. A fragment at 5 with length 3 yields positions 5, 6 and 7.
            for (int i = 0; i < frag.length(); ++i)
                out << frag.position() + i;
        }
    }
    return out;
}

// Lists the picture ids used in the text, in order of first appearance and each once. A background
// picture is not among them, as it belongs to the root frame.
QStringList pictureNames(const QTextDocument* doc) {
    QStringList out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QString name = f.toImageFormat().name();
            if (!out.contains(name))
                out << name;
        }
    }
    return out;
}

// ---- Document background -----------------------------------------------------------------------------

DocumentBackground documentBackground(const QTextDocument* doc) {
    DocumentBackground bg;
    // The background is kept in the root frame's format, so it follows the document's undo history
    // and copies of that format.
    const QTextFrameFormat f = doc->rootFrame()->frameFormat();
    if (f.hasProperty(BackgroundColor))
        bg.color = static_cast<TColor>(f.intProperty(BackgroundColor));
    bg.pictureId = f.stringProperty(BackgroundPicture);
    bg.style = f.hasProperty(BackgroundPosition) ? static_cast<BackgroundStyle>(f.intProperty(BackgroundPosition))
                                                 : BackgroundStyle::None;
    return bg;
}

void setDocumentBackground(QTextDocument* doc, const DocumentBackground& bg) {
    QTextFrameFormat f = doc->rootFrame()->frameFormat();
    // Not the frame's own brush: Qt would paint it over the background picture.
    if (toQColor(bg.color).isValid())
        f.setProperty(BackgroundColor, static_cast<int>(bg.color));
    else
        f.clearProperty(BackgroundColor);
    // A position chosen before any picture is kept with the note.
    if (bg.pictureId.isEmpty())
        f.clearProperty(BackgroundPicture);
    else
        f.setProperty(BackgroundPicture, bg.pictureId);
    // None is stored as a missing property, which documentBackground() reads back as None.
    if (bg.style == BackgroundStyle::None)
        f.clearProperty(BackgroundPosition);
    else
        f.setProperty(BackgroundPosition, static_cast<int>(bg.style));
    doc->rootFrame()->setFrameFormat(f);
}

// Padding is the root frame's margins. The format is read, changed and set back as a whole, so the
// background properties in it survive.
void setDocumentPadding(QTextDocument* doc, double left, double top, double right, double bottom) {
    QTextFrameFormat f = doc->rootFrame()->frameFormat();
    f.setLeftMargin(left);
    f.setTopMargin(top);
    f.setRightMargin(right);
    f.setBottomMargin(bottom);
    doc->rootFrame()->setFrameFormat(f);
}

// Converts a rectangle in painter coordinates to real screen or printer pixels, so pictures are
// decoded no larger than needed and stay sharp on high-density screens. A 100 x 50 rectangle at
// ratio 1.5 without scaling gives 150 x 75.
QSize devicePixels(const QPainter* p, const QRectF& rect) {
    const QRectF onDevice = p->transform().mapRect(rect);
    const qreal ratio = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    // Rounded, not raised: a rect at a fractional offset maps a hair wider, and one size decodes once.
    return QSize(qRound(onDevice.width() * ratio), qRound(onDevice.height() * ratio));
}

// Works even for a document without a store: the placeholder is then drawn in the rectangle.
void drawPicture(QPainter* p, const QTextDocument* doc, const QString& id, const QRectF& rect) {
    const PictureStore* store = PictureStore::find(doc);
    const QImage image = store ? store->drawn(id, devicePixels(p, rect)) : QImage();
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // A picture that cannot be decoded keeps its place and shows that something is there.
    p->drawImage(rect, image.isNull() ? placeholderImage(rect.size().toSize()) : image);
    p->restore();
}

void paintDocumentBackground(QPainter* p, const QTextDocument* doc, const QRectF& viewRect, QPointF scroll) {
    const DocumentBackground bg = documentBackground(doc);
    // The colour goes down first, so it shows through transparent pictures and around those that
    // do not fill the view.
    if (const QColor c = toQColor(bg.color); c.isValid())
        p->fillRect(viewRect, c);
    const PictureStore* store = PictureStore::find(doc);
    const Picture* pic = store ? store->get(bg.pictureId) : nullptr;
    if (!pic || pic->isNull() || bg.style == BackgroundStyle::None)
        return;
    const QRectF r = viewRect;
    // Only Stretched depends on the view size; the other styles use the natural size, so resizing
    // the view needs no new decode for them.
    const QImage img =
        store->drawn(bg.pictureId, bg.style == BackgroundStyle::Stretched ? devicePixels(p, r) : pic->size);
    if (img.isNull())
        return;
    p->save();
    // Pictures placed at their natural size may be larger than the view and must not paint outside
    // it.
    p->setClipRect(r);
    switch (bg.style) {
    case BackgroundStyle::Tiled: // scrolls with the text
        // The offset says where in the tile the view starts: with a tile 100 high and a scroll of
        // 250, the top row shows the tile's row 50, so the pattern moves with the text.
        p->drawTiledPixmap(r, QPixmap::fromImage(img), scroll);
        break;
    case BackgroundStyle::TiledAndScrolled: // fixed under scrolling text
        p->drawTiledPixmap(r, QPixmap::fromImage(img));
        break;
    case BackgroundStyle::Stretched:
        p->drawImage(r, img);
        break;
    case BackgroundStyle::Centered:
        // Half the difference goes to each side: a picture 300 wide in a view 800 wide starts 250
        // in. For a larger picture the offset is negative and the clip cuts both edges.
        p->drawImage(QPointF(r.center().x() - img.width() / 2.0, r.center().y() - img.height() / 2.0), img);
        break;
    case BackgroundStyle::TopLeft:
        p->drawImage(r.topLeft(), img);
        break;
    case BackgroundStyle::TopRight:
        p->drawImage(QPointF(r.right() - img.width(), r.top()), img);
        break;
    case BackgroundStyle::BottomLeft:
        p->drawImage(QPointF(r.left(), r.bottom() - img.height()), img);
        break;
    case BackgroundStyle::BottomRight:
        p->drawImage(QPointF(r.right() - img.width(), r.bottom() - img.height()), img);
        break;
    case BackgroundStyle::None:
        break;
    }
    p->restore();
}

// ---- Tables ------------------------------------------------------------------------------------------

QTextTableFormat tableFormat(const TableStyle& s) {
    QTextTableFormat f;
    if (const QColor c = toQColor(s.color); c.isValid())
        f.setBackground(c);
    f.setBorder(s.borderWidth);
    f.setBorderStyle(s.borderWidth > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
    if (const QColor c = toQColor(s.borderColor); c.isValid())
        f.setBorderBrush(c);
    f.setProperty(TableBorderColor, static_cast<int>(s.borderColor));
    f.setProperty(CellBorderColor, static_cast<int>(s.cellBorderColor));
    f.setProperty(CellBorderWidth, s.cellBorderWidth);
    // A percentage takes precedence over pixels. With neither, no width is set and Qt sizes the
    // table itself.
    if (s.widthPercent > 0)
        f.setWidth(QTextLength(QTextLength::PercentageLength, s.widthPercent));
    else if (s.widthPixels > 0)
        f.setWidth(QTextLength(QTextLength::FixedLength, s.widthPixels));
    // Qt has one spacing for both axes: the horizontal one; both are kept.
    f.setCellSpacing(s.hSpacing);
    f.setProperty(TableHSpacing, s.hSpacing);
    f.setProperty(TableVSpacing, s.vSpacing);
    f.setProperty(TableBorderHSpacing, s.borderHSpacing);
    f.setProperty(TableBorderVSpacing, s.borderVSpacing);
    // One padding has to serve both axes, so the larger is used and neither gap comes out too
    // small; the exact pair is in the two properties above.
    f.setPadding(std::max(s.borderHSpacing, s.borderVSpacing));
    f.setCellPadding(s.cellPadding);
    return f;
}

QTextTable* insertTable(QTextCursor& cursor, int rows, int columns, const TableStyle& style) {
    // Qt needs at least one row and one column; otherwise nothing is inserted and the caller gets
    // null.
    if (rows <= 0 || columns <= 0)
        return nullptr;
    return cursor.insertTable(rows, columns, tableFormat(style));
}

TableStyle tableStyle(const QTextTable* table) {
    TableStyle s;
    const QTextTableFormat f = table->format();
    s.color = tableColor(table);
    s.borderWidth = f.border();
    // The extra property is preferred. Tables made by other means, such as HTML, lack it, and then
    // Qt's own brush is the source; the same fallback applies to the fields below.
    if (f.hasProperty(TableBorderColor))
        s.borderColor = static_cast<TColor>(f.intProperty(TableBorderColor));
    else if (f.hasProperty(QTextFormat::FrameBorderBrush))
        s.borderColor = fromQColor(f.borderBrush().color());
    if (f.hasProperty(CellBorderColor))
        s.cellBorderColor = static_cast<TColor>(f.intProperty(CellBorderColor));
    // Without a width of their own, cell borders are taken to be as wide as the table's.
    s.cellBorderWidth = f.hasProperty(CellBorderWidth) ? f.doubleProperty(CellBorderWidth) : s.borderWidth;
    const QTextLength w = f.width();
    // At most one of the two widths is non-zero, depending on the kind of length; a table with
    // automatic width has 0 in both.
    s.widthPercent = w.type() == QTextLength::PercentageLength ? w.rawValue() : 0;
    s.widthPixels = w.type() == QTextLength::FixedLength ? w.rawValue() : 0;
    s.hSpacing = f.hasProperty(TableHSpacing) ? f.doubleProperty(TableHSpacing) : f.cellSpacing();
    s.vSpacing = f.hasProperty(TableVSpacing) ? f.doubleProperty(TableVSpacing) : f.cellSpacing();
    s.borderHSpacing = f.hasProperty(TableBorderHSpacing) ? f.doubleProperty(TableBorderHSpacing) : f.padding();
    s.borderVSpacing = f.hasProperty(TableBorderVSpacing) ? f.doubleProperty(TableBorderVSpacing) : f.padding();
    s.cellPadding = f.cellPadding();
    return s;
}

void setTableStyle(QTextTable* table, const TableStyle& style) {
    QTextTableFormat f = table->format();
    const QTextTableFormat n = tableFormat(style);
    // Whatever the new style leaves out is removed, not kept from before.
    f.clearBackground();
    f.clearProperty(QTextFormat::FrameBorderBrush);
    f.clearProperty(QTextFormat::FrameWidth);
    // merge() only overwrites what n contains, which is why the optional properties are cleared
    // first. Properties unknown to tableFormat() survive.
    f.merge(n);
    QTextCursor edit(table->document());
    edit.beginEditBlock();
    table->setFormat(f);
    edit.endEditBlock();
}

TColor tableColor(const QTextTable* table) {
    const QTextTableFormat f = table->format();
    if (!f.hasProperty(QTextFormat::BackgroundBrush) || f.background().style() == Qt::NoBrush)
        return clNone;
    return fromQColor(f.background().color());
}

// For a position covered by a merged cell, cellAt() returns the covering cell, so its colour is
// the answer.
TColor cellColor(const QTextTable* table, int row, int column) {
    const QTextCharFormat f = table->cellAt(row, column).format();
    return backColor(f);
}

QTextTable* tableAt(const QTextCursor& cursor) {
    return cursor.currentTable();
}

// Looks for the first row in which a cell begins exactly at this column. If row 0 has a cell over
// columns 0 and 1, column 1 is judged by a lower row. With no such cell, or none with the
// property, the result is 0.
static double columnBestWidth(const QTextTable* t, int col) {
    for (int r = 0; r < t->rows(); ++r) {
        const QTextTableCell cell = t->cellAt(r, col);
        if (cell.isValid() && cell.row() == r && cell.column() == col)
            return cell.format().doubleProperty(CellBestWidth);
    }
    return 0;
}

// Moves next's rows to the end of prev as one undo step. next must follow prev in the document,
// and everything between them is deleted. Afterwards next no longer exists, so callers must not
// use the pointer.
bool joinTables(QTextTable* prev, QTextTable* next) {
    if (!prev || !next || prev == next || prev->document() != next->document() || prev->columns() != next->columns())
        return false;
    // The best widths must match exactly in each column. This is checked before anything is
    // changed, so a refusal leaves the document untouched.
    for (int c = 0; c < prev->columns(); ++c)
        if (columnBestWidth(prev, c) != columnBestWidth(next, c))
            return false;
    QTextDocument* doc = prev->document();
    QTextCursor edit(doc);
    edit.beginEditBlock();
    const TColor prevColor = tableColor(prev), nextColor = tableColor(next);
    // Row r of next becomes row base + r: with 3 rows in prev, rows 0 and 1 go to 3 and 4.
    const int base = prev->rows();
    prev->appendRows(next->rows());
    for (int r = 0; r < next->rows(); ++r)
        for (int c = 0; c < next->columns(); ++c) {
            const QTextTableCell from = next->cellAt(r, c);
            if (from.row() != r || from.column() != c)
                continue;
            // The span has to be recreated before the target cell is fetched and filled, so that
            // the content lands in the merged cell.
            if (from.rowSpan() > 1 || from.columnSpan() > 1)
                prev->mergeCells(base + r, c, from.rowSpan(), from.columnSpan());
            QTextTableCell to = prev->cellAt(base + r, c);
            QTextCharFormat f = from.format();
            // Inside prev the rows would lose next's own background; transparent cells keep its look.
            if (prevColor != nextColor && backColor(f) == clNone)
                setBackColor(f, nextColor);
            to.setFormat(f);
            QTextCursor sel(doc);
            // Positions are asked anew for each cell, because each insertion into prev pushes next
            // further down the document.
            sel.setPosition(from.firstPosition());
            sel.setPosition(from.lastPosition(), QTextCursor::KeepAnchor);
            const QTextDocumentFragment content = sel.selection();
            if (!content.isEmpty()) {
                QTextCursor at = to.firstCursorPosition();
                at.insertFragment(content);
            }
        }
    // Remove the paragraph between the tables and next itself.
    QTextCursor del(doc);
    // Selects from just behind prev to just behind next. A table whose full extent is selected is
    // removed as a whole, not merely emptied.
    del.setPosition(prev->lastPosition() + 1);
    del.setPosition(next->lastPosition() + 1, QTextCursor::KeepAnchor);
    del.removeSelectedText();
    edit.endEditBlock();
    return true;
}

// A rectangle in the table's grid, given by its first row and column and a count for each.
struct CellRect {
    int row = 0, rows = 1, col = 0, cols = 1;
};

static CellRect selectedRect(const QTextCursor& cursor, QTextTable* t) {
    CellRect r;
    // A complex selection covers several cells, and Qt reports its rectangle. Otherwise the cell
    // at the cursor counts, with one row and one column even if it is merged, because callers act
    // on its top left position.
    if (cursor.hasComplexSelection()) {
        cursor.selectedTableCells(&r.row, &r.rows, &r.col, &r.cols);
    } else {
        const QTextTableCell cell = t->cellAt(cursor);
        r.row = cell.row();
        r.col = cell.column();
        r.rows = 1;
        r.cols = 1;
    }
    return r;
}

// Colours the selected cells, or the cursor's cell, in one undo step; clNone makes them
// transparent. Returns false only when the cursor is not in a table.
bool setSelectedCellsColor(QTextCursor& cursor, TColor color) {
    QTextTable* t = cursor.currentTable();
    if (!t)
        return false;
    const CellRect r = selectedRect(cursor, t);
    cursor.beginEditBlock();
    for (int row = r.row; row < r.row + r.rows; ++row) {
        for (int col = r.col; col < r.col + r.cols; ++col) {
            QTextTableCell cell = t->cellAt(row, col);
            if (!cell.isValid() || cell.row() != row || cell.column() != col)
                continue; // covered by a merged cell
            QTextCharFormat f = cell.format();
            setBackColor(f, color);
            cell.setFormat(f);
        }
    }
    cursor.endEditBlock();
    return true;
}

// Splits one cell in two. A cell that spans several grid columns or rows in the wanted direction
// is divided along the existing grid; otherwise the grid gets a new column or row, and neighbours
// are widened so that only this cell looks split. row and col must be the cell's top left
// position.
static void splitOne(QTextTable* t, int row, int col, bool vertically) {
    QTextTableCell cell = t->cellAt(row, col);
    const int rs = cell.rowSpan(), cs = cell.columnSpan();
    if (vertically && cs > 1) {
        // The first part gets the larger half: 5 columns become 3 and 2.
        const int first = (cs + 1) / 2;
        t->splitCell(row, col, rs, first);
        // The columns beyond the first part come out as single cells and are joined into one. A
        // lone cell needs no merge.
        if (cs - first > 1 || rs > 1)
            t->mergeCells(row, col + first, rs, cs - first);
        return;
    }
    if (!vertically && rs > 1) {
        const int first = (rs + 1) / 2;
        t->splitCell(row, col, first, cs);
        if (rs - first > 1 || cs > 1)
            t->mergeCells(row + first, col, rs - first, cs);
        return;
    }
    if (vertically) {
        // Only cells one column wide get here, so this is col + 1.
        const int at = col + cs; // new column right of the cell
        t->insertColumns(at, 1);
        // In the other rows, the cell left of the new column absorbs the new one. Splitting row 1
        // of a 3-row table widens the cells in rows 0 and 2, while row 1 ends up with two cells.
        for (int r = 0; r < t->rows(); ++r) {
            if (r >= row && r < row + rs)
                continue;
            QTextTableCell left = t->cellAt(r, at - 1);
            if (left.row() != r)
                continue; // handled at its top row
            // Only a cell ending right before the new column is widened. One that reached across
            // the insertion point was already extended by insertColumns().
            if (left.column() + left.columnSpan() - 1 == at - 1)
                t->mergeCells(left.row(), left.column(), left.rowSpan(), left.columnSpan() + 1);
        }
        // If the split cell is several rows high, its new neighbour consists of that many single
        // cells, which become one of equal height.
        if (rs > 1)
            t->mergeCells(row, at, rs, 1);
    } else {
        // The same with rows: cells here are one row high, so the new row goes directly below, and
        // in the other columns the cell above it grows by one row.
        const int at = row + rs;
        t->insertRows(at, 1);
        for (int c = 0; c < t->columns(); ++c) {
            if (c >= col && c < col + cs)
                continue;
            QTextTableCell above = t->cellAt(at - 1, c);
            if (above.column() != c)
                continue;
            if (above.row() + above.rowSpan() - 1 == at - 1)
                t->mergeCells(above.row(), above.column(), above.rowSpan() + 1, above.columnSpan());
        }
        // A cell spanning several columns gets one equally wide cell below it rather than several.
        if (cs > 1)
            t->mergeCells(at, col, 1, cs);
    }
}

bool splitSelectedCells(QTextCursor& cursor, bool vertically) {
    QTextTable* t = cursor.currentTable();
    if (!t)
        return false;
    const CellRect r = selectedRect(cursor, t);
    // Collect the distinct cells first; splitting changes the grid. Work from the bottom right so the
    // earlier positions stay valid.
    QList<QPair<int, int>> cells;
    for (int row = r.row; row < r.row + r.rows; ++row)
        for (int col = r.col; col < r.col + r.cols; ++col) {
            const QTextTableCell c = t->cellAt(row, col);
            // Only top left positions are collected, so a merged cell is split once and not once
            // for each position it covers.
            if (c.isValid() && c.row() == row && c.column() == col)
                cells << qMakePair(row, col);
        }
    std::reverse(cells.begin(), cells.end());
    cursor.beginEditBlock();
    // splitOne() looks each cell up by position, which is why positions are stored and not cell
    // objects.
    for (const auto& [row, col] : cells)
        splitOne(t, row, col, vertically);
    cursor.endEditBlock();
    return true;
}

bool mergeSelectedCells(QTextCursor& cursor) {
    QTextTable* t = cursor.currentTable();
    // A cursor within a single cell has nothing to merge.
    if (!t || !cursor.hasComplexSelection())
        return false;
    t->mergeCells(cursor);
    return true;
}

// Sets the sides whose width is not negative: -1 leaves a side as it was, while 0 sets a width of
// zero.
void setCellBorders(QTextTable* table, int row, int column, const CellBorders& b) {
    QTextTableCell cell = table->cellAt(row, column);
    if (!cell.isValid())
        return;
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    // Borders without a valid colour are drawn black.
    const QColor col = toQColor(b.color).isValid() ? toQColor(b.color) : QColor(Qt::black);
    if (b.left >= 0) {
        f.setLeftBorder(b.left);
        f.setLeftBorderBrush(col);
        f.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    }
    if (b.top >= 0) {
        f.setTopBorder(b.top);
        f.setTopBorderBrush(col);
        f.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    }
    if (b.right >= 0) {
        f.setRightBorder(b.right);
        f.setRightBorderBrush(col);
        f.setRightBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    }
    if (b.bottom >= 0) {
        f.setBottomBorder(b.bottom);
        f.setBottomBorderBrush(col);
        f.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    }
    // The requested colour is stored as given, even where black was used for drawing, so the
    // difference is not lost.
    f.setProperty(BorderColor, static_cast<int>(b.color));
    cell.setFormat(f);
}

void setCellVerticalAlignment(QTextTable* table, int row, int column, Qt::Alignment a) {
    QTextTableCell cell = table->cellAt(row, column);
    if (!cell.isValid())
        return;
    QTextCharFormat f = cell.format();
    // Centre is tested before bottom, and without either flag the cell is aligned to the top.
    // Horizontal flags have no effect.
    if (a & Qt::AlignVCenter)
        f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    else if (a & Qt::AlignBottom)
        f.setVerticalAlignment(QTextCharFormat::AlignBottom);
    else
        f.setVerticalAlignment(QTextCharFormat::AlignTop);
    cell.setFormat(f);
}

// ---- Whole documents ---------------------------------------------------------------------------------

QString variantText(const QVariant& v); // NoteStream.cpp

// Object indexes are internal links, and a paragraph's character format does not carry an object.
static QString propsText(const QTextFormat& f, bool blockChar = false) {
    // The map is sorted by key, so equal formats give equal text whatever the order their
    // properties were set in.
    const QMap<int, QVariant> props = f.properties();
    QStringList parts;
    for (auto it = props.constBegin(); it != props.constEnd(); ++it)
        if (it.key() != QTextFormat::ObjectIndex && !(blockChar && it.key() == QTextFormat::ObjectType))
            parts << QStringLiteral("%1=%2").arg(QString::number(it.key(), 16), variantText(it.value()));
    return QLatin1Char('{') + parts.join(QLatin1Char(' ')) + QLatin1Char('}');
}

// Declared ahead because frames, tables and cells nest: dumpFrame() calls dumpTable(), which calls
// dumpFrame() for each cell.
static void dumpFrame(QString& out, QTextFrame::iterator it, int depth);

static void dumpBlock(QString& out, const QTextBlock& b, int depth) {
    const QString ind(depth * 2, QLatin1Char(' '));
    out += ind + QStringLiteral("block ") + propsText(b.blockFormat()) + QLatin1Char(' ') +
           propsText(b.charFormat(), true) + QLatin1Char('\n');
    if (const QTextList* l = b.textList())
        out +=
            ind + QStringLiteral("  list item %1 ").arg(l->itemNumber(b)) + propsText(l->format()) + QLatin1Char('\n');
    // A fragment is a run of text with one format, so the output shows formatting boundaries as
    // well as text.
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        out += ind + QStringLiteral("  text \"") + fr.text() + QStringLiteral("\" ") + propsText(fr.charFormat()) +
               QLatin1Char('\n');
    }
}

static void dumpTable(QString& out, QTextTable* t, int depth) {
    const QString ind(depth * 2, QLatin1Char(' '));
    out += ind + QStringLiteral("table %1x%2 ").arg(t->rows()).arg(t->columns()) + propsText(t->format()) +
           QLatin1Char('\n');
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // A merged cell is written once, at its top left position, together with its span.
            if (cell.row() != r || cell.column() != c)
                continue;
            out += ind +
                   QStringLiteral("  cell %1,%2 span %3x%4 ").arg(r).arg(c).arg(cell.rowSpan()).arg(cell.columnSpan()) +
                   propsText(cell.format()) + QLatin1Char('\n');
            dumpFrame(out, cell.begin(), depth + 2);
        }
}

static void dumpFrame(QString& out, QTextFrame::iterator it, int depth) {
    for (; !it.atEnd(); ++it) {
        // The iterator stands either on a child frame or on a block; currentFrame() is null for a
        // block. Tables are frames too and are told apart by the cast.
        if (QTextFrame* f = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(f))
                dumpTable(out, t, depth);
            else {
                out += QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("frame ") + propsText(f->frameFormat()) +
                       QLatin1Char('\n');
                dumpFrame(out, f->begin(), depth + 1);
            }
        } else {
            dumpBlock(out, it.currentBlock(), depth);
        }
    }
}

// Writes formats, pictures and text in document order as plain text, so that two documents can be
// compared as strings.
QString dumpStructure(const QTextDocument* doc) {
    QString out = QStringLiteral("document ") + propsText(doc->rootFrame()->frameFormat()) + QLatin1Char('\n');
    if (const PictureStore* s = PictureStore::find(doc)) {
        QStringList ids = s->ids();
        // Sorted, so that the order in which pictures were added makes no difference to the
        // result.
        ids.sort();
        for (const QString& id : ids) {
            const Picture* p = s->get(id);
            out += QStringLiteral("picture %1 %2 %3x%4 %5\n")
                       .arg(id, QString::fromLatin1(p->format))
                       .arg(p->size.width())
                       .arg(p->size.height())
                       .arg(QString::fromLatin1(
                           QCryptographicHash::hash(p->data, QCryptographicHash::Sha1).toHex().left(16)));
        }
    }
    dumpFrame(out, doc->rootFrame()->begin(), 0);
    return out;
}

void insertDocument(QTextCursor& cursor, const QTextDocument* src) {
    QTextDocument* dst = cursor.document();
    // Pictures are copied under their own ids before the text arrives, because the inserted image
    // characters refer to them by id. An id already present in the target takes the source's
    // picture.
    if (const PictureStore* from = PictureStore::find(src)) {
        PictureStore* to = PictureStore::of(dst);
        for (const QString& id : from->ids()) {
            const Picture* p = from->get(id);
            to->put(id, p->data, p->format);
        }
    }
    cursor.insertFragment(QTextDocumentFragment(src));
}

// Copies by writing src as a note stream and reading that into dst, so dst receives what the
// stream format carries.
void copyDocument(QTextDocument* dst, const QTextDocument* src) {
    QString error;
    readNoteStream(dst, writeNoteStream(src), &error);
}

QTextDocument* cloneDocument(const QTextDocument* src, QObject* parent) {
    QTextDocument* doc = src->clone(parent);
    // clone() also copies the page size; resetting it keeps the copy from being laid out for the
    // source's page.
    doc->setPageSize(QSizeF(0, 0));
    if (const PictureStore* pictures = PictureStore::find(src)) {
        // clone() does not copy QObject children, so the copy needs a store of its own. The byte
        // arrays are implicitly shared, so the picture data is not duplicated.
        PictureStore* to = PictureStore::of(doc);
        for (const QString& id : pictures->ids())
            if (const Picture* p = pictures->get(id))
                to->put(id, p->data, p->format);
    }
    return doc;
}

} // namespace qv::rt
