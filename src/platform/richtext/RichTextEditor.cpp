/*
 * Extends Qt's text edit for notes with pictures, check boxes, links, bordered paragraphs and
 * tables, and adds a read-only viewer, a format painter and a tab ruler that work on its document.
 * Pictures and check boxes are drawn by handlers registered on the document's layout, so the event
 * handlers that edit or paint first call attachDocument, which notices a swapped document.
 * Painting goes in layers: background, Qt's own text, then spelling waves, paragraph decorations,
 * table grid and page breaks. Pasting tries the formats on offer in a fixed order until one
 * succeeds, all through one cursor. The ruler reads its stops from the caret's paragraph and
 * writes them to each selected one.
 */
#include "platform/richtext/RichTextEditor.h"

#include "platform/richtext/HtmlFormat.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RtfFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QTextBlockUserData>
#include <QToolTip>

#include <cmath>
#include <limits>
#include <optional>

namespace qv {

namespace {

// The straight apostrophe is not listed, so typing don't reports no word end in the middle. Enter
// is missing too, because keyPressEvent recognises it by key and not by character.
const QString Delimiters =
    QStringLiteral("\t .;,:(){}\"/\\<>!?[]\u2018\u2019\u201C\u201D-+*=\u00A0\u201E\u00AB\u00BB\u2026"
                   "\u200B\u2002\u2003\u2005");

// Draws a check box as one inline object whose ticked state lives in the character format, so the
// handler holds no state and can serve several documents at once. Q_OBJECT in a .cpp file is the
// reason for the moc include at the end.
class CheckBoxHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    // The box follows the font: its side is the ascent but at least 10, and the width gets 2 more
    // as a gap to the next character. An ascent of 14 gives 16 by 14, an ascent of 8 gives 12 by
    // 10.
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        const QFontMetricsF fm(format.toCharFormat().font());
        const qreal side = std::max<qreal>(10, fm.ascent());
        return {side + 2, side};
    }
    void drawObject(QPainter* p, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
        // Takes 3 off the width and 2 off the height, which leaves room for the pen and keeps the
        // gap on the right: a 16 by 14 object gets a box of 13 by 12.
        const QRectF box = rect.adjusted(1, 1, -2, -1);
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(QColor(60, 60, 60), 1));
        p->setBrush(Qt::white);
        p->drawRect(box);
        if (format.boolProperty(rt::CheckBoxChecked)) {
            // The stroke grows with the box but stays visible in a small one: a width of 13 gives
            // about 1.86, a width of 9 would give 1.29 and is raised to 1.5.
            p->setPen(QPen(QColor(20, 20, 20), std::max<qreal>(1.5, box.width() / 7)));
            QPolygonF tick;
            // The three points are fractions of the box, so the tick keeps its shape at each font
            // size: a short stroke down to the foot, then a long one up to the right.
            tick << QPointF(box.left() + box.width() * 0.2, box.top() + box.height() * 0.55)
                 << QPointF(box.left() + box.width() * 0.42, box.top() + box.height() * 0.78)
                 << QPointF(box.left() + box.width() * 0.82, box.top() + box.height() * 0.25);
            p->drawPolyline(tick);
        }
        p->restore();
    }
};

// Pictures are drawn from the document's picture store, decoded at the size they take on the device.
class PictureHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    // Size set in the format wins over the picture's own, and a single set side brings the other
    // along in proportion: a 400 by 300 picture with only a width of 200 becomes 200 by 150. A
    // picture that is not in the store takes 16 by 16, so the text around it still has a place to
    // leave free. A set width or height of zero or less counts as not set.
    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override {
        const QTextImageFormat f = format.toImageFormat();
        const rt::PictureStore* store = rt::PictureStore::find(doc);
        const rt::Picture* p = store ? store->get(f.name()) : nullptr;
        const QSizeF own = p ? QSizeF(p->size) : QSizeF(16, 16);
        const bool hasWidth = f.hasProperty(QTextFormat::ImageWidth) && f.width() > 0;
        const bool hasHeight = f.hasProperty(QTextFormat::ImageHeight) && f.height() > 0;
        if (hasWidth && hasHeight)
            return {qreal(qRound(f.width())), qreal(qRound(f.height()))};
        if (hasWidth)
            return {qreal(qRound(f.width())), qreal(qRound(f.width() * own.height() / own.width()))};
        if (hasHeight)
            return {qreal(qRound(f.height() * own.width() / own.height())), qreal(qRound(f.height()))};
        return own;
    }
    void drawObject(QPainter* p, const QRectF& rect, QTextDocument* doc, int, const QTextFormat& format) override {
        rt::drawPicture(p, doc, format.toImageFormat().name(), rect);
    }
};

// One handler serves all documents and is made on first use. It is a child of qApp, so the
// application object must exist before the first document is attached.
PictureHandler* pictureHandler() {
    static PictureHandler* h = new PictureHandler(qApp);
    return h;
}

CheckBoxHandler* checkBoxHandler() {
    static CheckBoxHandler* h = [] {
        auto* handler = new CheckBoxHandler(qApp);
        return handler;
    }();
    return h;
}

// A paragraph's live-spelling marks (start, length), in order. They are kept beside the paragraph and
// drawn over it, never given to its layout as formats: a format change lays the paragraph out again,
// and a paragraph of a million letters takes Qt as long to lay out as to open.
class SpellMarks : public QTextBlockUserData {
public:
    // Starts count from the first character of the paragraph, so an edit in another paragraph
    // leaves them correct; spellingMarks turns them into document positions.
    QList<QPair<int, int>> marks;
};

// The cast is unchecked: it holds only as long as nothing but SpellMarks is ever stored as user
// data on these paragraphs. A paragraph without marks gives null.
const SpellMarks* spellMarksOf(const QTextBlock& b) {
    return static_cast<const SpellMarks*>(b.userData());
}

// A wavy line under [x1, x2] at y, as misspelt words are underlined.
void drawWave(QPainter* p, double x1, double x2, double y) {
    constexpr double step = 2;
    QPolygonF wave;
    // Runs one step past x2 and clamps there, so the wave ends exactly at x2. From 0 to 5 the
    // points lie at x 0, 2, 4 and 5, with offsets 0, 1.5, 0 and 1.5.
    for (double x = x1; x < x2 + step; x += step)
        wave << QPointF(std::min(x, x2), y + (int(std::lround((x - x1) / step)) % 2 ? 1.5 : 0));
    p->drawPolyline(wave);
}

// The extent of the fragment run that shares the link at pos.
QPair<int, int> linkRange(QTextDocument* doc, int pos) {
    // Two passes: the first finds the fragment that holds pos and its address, the second joins
    // neighbours with the same address. With fragments 10 to 14 and 14 to 18 of one link and pos
    // 11, the first pass gives 10 and 14, and the second moves the end to 18.
    QTextBlock b = doc->findBlock(pos);
    QString href;
    int start = -1, end = -1;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        if (fr.contains(pos)) {
            href = fr.charFormat().anchorHref();
            start = fr.position();
            end = fr.position() + fr.length();
        }
    }
    // No fragment holds pos, as in an empty paragraph or at a paragraph's end. setHover takes the
    // negative start as nothing to highlight.
    if (start < 0)
        return {-1, -1};
    // Neighbouring fragments of the same link (a link with mixed formatting).
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        if (fr.charFormat().anchorHref() != href)
            continue;
        if (fr.position() + fr.length() == start)
            start = fr.position();
        if (fr.position() == end)
            end = fr.position() + fr.length();
    }
    return {start, end};
}

// Plain text beside a link: not an object, not a link.
bool isPlainText(const QTextCharFormat& f) {
    return !f.isImageFormat() && f.objectType() == 0 && !rt::isLink(f);
}

// The format of the text around a link, for what is typed at one of its ends: the paragraph's text
// after the link, else before it, else the nearest text of the paragraphs around.
QTextCharFormat formatAroundLink(const QTextBlock& block, int pos, const QTextCharFormat& link) {
    // Keeps overwriting its result, so the plain fragment closest before the limit wins;
    // firstPlain returns at its first match for the same reason on the other side. A fragment that
    // spans the given position counts for neither.
    auto lastPlain = [](const QTextBlock& b, int before) -> std::optional<QTextCharFormat> {
        std::optional<QTextCharFormat> found;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (fr.position() + fr.length() <= before && isPlainText(fr.charFormat()))
                found = fr.charFormat();
        }
        return found;
    };
    auto firstPlain = [](const QTextBlock& b, int from) -> std::optional<QTextCharFormat> {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (fr.position() >= from && isPlainText(fr.charFormat()))
                return fr.charFormat();
        }
        return std::nullopt;
    };
    std::optional<QTextCharFormat> found = firstPlain(block, pos);
    if (!found)
        found = lastPlain(block, pos);
    // A paragraph that holds only links: the paragraphs around, not too far away.
    QTextBlock back = block.previous(), ahead = block.next();
    // Each round goes one paragraph further out, looking back before ahead, so the nearest text
    // wins and the preceding paragraph wins a tie. The limit of 64 rounds keeps a keystroke cheap
    // in a note made of links.
    for (int i = 0; i < 64 && !found && (back.isValid() || ahead.isValid()); ++i) {
        if (back.isValid()) {
            found = lastPlain(back, std::numeric_limits<int>::max());
            back = back.previous();
        }
        if (!found && ahead.isValid()) {
            found = firstPlain(ahead, 0);
            ahead = ahead.next();
        }
    }
    QTextCharFormat f;
    if (found) {
        f = *found;
    } else {
        // No text around it: the link's own look without what makes it a link.
        f = link;
        // Besides the address and tag this drops the colour and underline that make text look like
        // a link; font and size stay, so typing goes on in the same letters.
        for (int p : {int(QTextFormat::IsAnchor), int(QTextFormat::AnchorHref), int(QTextFormat::AnchorName),
                      int(rt::Tag), int(rt::LinkHoverColor), int(QTextFormat::TextToolTip),
                      int(QTextFormat::ForegroundBrush), int(QTextFormat::TextUnderlineStyle),
                      int(QTextFormat::FontUnderline), int(QTextFormat::TextUnderlineColor)})
            f.clearProperty(p);
    }
    // An object index or type left in the format would tie the typed text to an object.
    f.clearProperty(QTextFormat::ObjectIndex);
    f.clearProperty(QTextFormat::ObjectType);
    return f;
}

// A caret at either end of a link would type into it; there it takes the format of the text around
// the link instead. The caret's own format, set by a command, is left alone when it is no link.
bool leaveLinkEdge(QTextCursor& c) {
    // Typing over a selection replaces text and does not happen at an edge, so the format is left
    // as it is.
    if (c.hasSelection())
        return false;
    const QTextCharFormat f = c.charFormat();
    if (!rt::isLink(f))
        return false;
    QTextDocument* doc = c.document();
    const QTextBlock block = c.block();
    const int pos = c.position();
    // A cursor reports the format of the character before it, so the character at p is read from p
    // + 1. The same shift is found wherever this code looks up the format at a hit position.
    auto formatAt = [doc](int p) {
        QTextCursor at(doc);
        at.setPosition(p + 1);
        return at.charFormat();
    };
    const bool blockStart = pos == block.position();
    // A block's length counts its separator, so the last caret position is one less: a paragraph
    // at 10 holding "abc" has length 4 and ends at 13. Looking at the character after that would
    // read the next paragraph.
    const bool blockEnd = pos >= block.position() + block.length() - 1;
    const QString href = f.anchorHref();
    const bool linkBefore = !blockStart && rt::isLink(formatAt(pos - 1)) && formatAt(pos - 1).anchorHref() == href;
    const bool linkAfter = !blockEnd && rt::isLink(formatAt(pos)) && formatAt(pos).anchorHref() == href;
    // Both neighbours must carry the caret's own address. Between two different links that touch,
    // the caret is at an edge of both and leaves the link.
    if (linkBefore && linkAfter)
        return false; // inside the link: typing there changes its text
    QTextCharFormat around = formatAroundLink(block, pos, f);
    // What a command put on the caret since it came there (bold, a colour) still holds.
    QTextCursor fresh(doc);
    // A new cursor at the same place has the format the document gives there, so whatever differs
    // in the caret's format was set on the caret itself. If bold was switched on at the end of a
    // blue link, only the weight differs: bold is carried over and the blue stays with the link.
    fresh.setPosition(pos);
    const QTextCharFormat stored = fresh.charFormat();
    if (f != stored) {
        static const QSet<int> linkKeys = {
            QTextFormat::IsAnchor, QTextFormat::AnchorHref,  QTextFormat::AnchorName,  rt::Tag,
            rt::LinkHoverColor,    QTextFormat::TextToolTip, QTextFormat::ObjectIndex, QTextFormat::ObjectType};
        const QMap<int, QVariant> own = f.properties(), was = stored.properties();
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            if (!linkKeys.contains(it.key()) && was.value(it.key()) != it.value())
                around.setProperty(it.key(), it.value());
    }
    c.setCharFormat(around);
    return true;
}

} // namespace

bool isWordDelimiter(QChar c) {
    return Delimiters.contains(c);
}

namespace rt {

// Handlers belong to the layout, not to the document, so a document that is given another layout
// has to be registered again.
void registerObjectHandlers(QTextDocument* doc) {
    if (doc && doc->documentLayout()) {
        doc->documentLayout()->registerHandler(CheckBoxObject, checkBoxHandler());
        doc->documentLayout()->registerHandler(QTextFormat::ImageObject, pictureHandler());
    }
}

namespace {

// The first finite edge at or after i, else end: a column or row whose cells all belong to merged
// neighbours has no edge of its own.
double edgeFrom(const QList<double>& edges, int i, double end) {
    // With edges 0, infinity and 120, asking from column 1 gives 120; with nothing finite left it
    // gives the end passed in.
    for (; i < edges.size(); ++i)
        if (std::isfinite(edges[i]))
            return edges[i];
    return end;
}

// Qt offers no rectangle for a single cell, so the grid is worked out in two passes. The first
// finds the left edge of each column and the top edge of each row from the paragraphs in the
// cells; the second draws each cell from its own edges to those of the next column and row.
void paintCellGrid(QPainter* p, QAbstractTextDocumentLayout* layout, QTextTable* t, const QRectF& outer) {
    const QTextTableFormat f = t->format();
    const double pad = f.cellPadding(), spacing = f.cellSpacing();
    const double inf = std::numeric_limits<double>::infinity();
    QList<double> left(t->columns(), inf), top(t->rows(), inf);
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // A merged cell is returned for every grid place it covers. Taking it only at its
            // first row and column counts and draws it once.
            if (cell.row() != r || cell.column() != c)
                continue;
            const QRectF content = layout->blockBoundingRect(cell.firstCursorPosition().block());
            // The smallest value counts, because a cell's text may begin further in or lower than
            // that of its neighbours, for instance when it is centred vertically.
            left[c] = std::min(left[c], content.left() - pad);
            top[r] = std::min(top[r], content.top() - pad);
        }
    const double right = outer.right() - f.padding(), bottom = outer.bottom() - f.padding();
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            const double x0 = edgeFrom(left, c, right), y0 = edgeFrom(top, r, bottom);
            const int nextColumn = c + cell.columnSpan(), nextRow = r + cell.rowSpan();
            // A cell ends one spacing before the next column begins: with the next edge at 100 and
            // a spacing of 2 it ends at 98. The fallback adds the spacing that is then taken off,
            // so a cell followed only by columns without an edge ends exactly at the table's right
            // side.
            const double x1 = nextColumn < t->columns() ? edgeFrom(left, nextColumn, right + spacing) - spacing : right;
            const double y1 = nextRow < t->rows() ? edgeFrom(top, nextRow, bottom + spacing) - spacing : bottom;
            // Columns or rows that share a fallback edge can leave a cell without extent, which is
            // not drawn.
            if (x1 > x0 && y1 > y0)
                p->drawRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
        }
}

// False once a table starts after lastShown: frames come in the order they are laid out, so the rest
// lie lower still. A table's rectangle has Qt lay out the whole document first; the walk stops before
// that, so that a note opens laid out only as far as it is shown.
bool paintGridLinesIn(QPainter* p, QAbstractTextDocumentLayout* layout, QTextFrame* frame, const QRectF& clip,
                      int firstShown, int lastShown) {
    // Frames that end above the clip are passed over by halving: they come in document order.
    const QList<QTextFrame*> children = frame->childFrames();
    const auto from = std::lower_bound(children.cbegin(), children.cend(), firstShown,
                                       [](const QTextFrame* f, int at) { return f->lastPosition() < at; });
    for (auto it = from; it != children.cend(); ++it) {
        QTextFrame* child = *it;
        if (child->firstPosition() > lastShown)
            return false;
        if (auto* t = qobject_cast<QTextTable*>(child)) {
            const QTextTableFormat f = t->format();
            // Only tables without a visible border of their own get the helper grid.
            if (f.border() <= 0 || f.borderStyle() == QTextFrameFormat::BorderStyle_None) {
                const QRectF outer = layout->frameBoundingRect(t);
                if (outer.intersects(clip))
                    paintCellGrid(p, layout, t, outer);
            }
        }
        // Goes into tables and frames nested in this one. A false from below is passed up, so the
        // whole walk ends and not just this level.
        if (!paintGridLinesIn(p, layout, child, clip, firstShown, lastShown))
            return false;
    }
    return true;
}

} // namespace

void paintTableGridLines(QPainter* p, const QTextDocument* doc, const QRectF& clip, const QColor& color) {
    // Without tables the hit test below would only shape the paragraph at the clip's foot once more
    // after Qt's paint let it go.
    if (doc->rootFrame()->childFrames().isEmpty())
        return;
    p->save();
    // A pen of width 0 is cosmetic: the line stays one device pixel wide under any scaling.
    p->setPen(QPen(color, 0, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    // The position a little below the clip: a table starting after it shows nothing there, not even
    // its top edge. Finding it lays the document out only that far.
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const int hit = layout->hitTest(QPointF(clip.left(), clip.bottom() + 50), Qt::FuzzyHit);
    // And a little above it, at its left: beside a table the hit falls before it, never after.
    const int above = layout->hitTest(QPointF(clip.left(), clip.top() - 50), Qt::FuzzyHit);
    // A failed hit below the clip sets no limit, and one above it starts from the document's
    // beginning, so a miss can cost time but leaves out no table.
    paintGridLinesIn(p, layout, doc->rootFrame(), clip, std::max(0, above), hit < 0 ? doc->characterCount() : hit);
    p->restore();
}

namespace {

// Walks the blocks of one flow that meet a band: the root frame, or a cell of a table. A flow's
// paragraphs and the frames directly in it lie one below the other in the order of the document.
class BandWalk {
public:
    BandWalk(const QTextDocument* doc, double top, double bottom, int lastBlock,
             const std::function<void(const QTextBlock&)>& visit)
        : m_doc(doc), m_layout(doc->documentLayout()), m_top(top), m_bottom(bottom), m_lastBlock(lastBlock),
          m_visit(visit) {}

    // The flow of container (the root frame, or a table for one of its cells) over [first, last] blocks.
    void flow(QTextFrame* container, int first, int last) {
        // If the flow starts after the limit, last falls below first; the search range is then
        // empty and the loop below ends at once.
        last = std::min(last, m_lastBlock);
        // The first block whose paragraph or frame reaches down into the band.
        int lo = first, hi = last + 1;
        // Halving works because bottoms do not decrease along a flow. With bottoms 20, 40, 60, 80
        // and 100 and a band from 50, it probes blocks 2 and 1 and settles on 2. The blocks of one
        // frame share that frame's extent, so the search lands on the frame's first block and not
        // inside it.
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (extent(container, m_doc->findBlockByNumber(mid)).bottom < m_top)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (QTextBlock b = m_doc->findBlockByNumber(lo); b.isValid() && b.blockNumber() <= last;) {
            const Extent e = extent(container, b);
            // What follows in the flow lies lower still, so nothing after this can meet the band.
            if (e.top > m_bottom)
                break;
            if (!e.frame) {
                m_visit(b);
                b = b.next();
                continue;
            }
            if (auto* t = qobject_cast<QTextTable*>(e.frame))
                table(t);
            else
                flow(e.frame, m_doc->findBlock(e.frame->firstPosition()).blockNumber(),
                     m_doc->findBlock(e.frame->lastPosition()).blockNumber());
            // A frame is handled as a whole above; the walk goes on with the block after its
            // closing mark, or its blocks would be visited again.
            b = m_doc->findBlock(e.frame->lastPosition() + 1);
        }
    }

private:
    struct Extent {
        double top = 0, bottom = 0;
        // Null when the block is a plain paragraph of the flow; otherwise top and bottom describe
        // this frame and not the block.
        QTextFrame* frame = nullptr; // directly in the flow, holding the block
    };

    // Cells lie side by side: each is a flow of its own.
    void table(QTextTable* t) {
        // Cells are visited row by row, which is also their order in the document. That is why the
        // first cell past the limit can end the whole table and not only its row.
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                const int first = m_doc->findBlock(cell.firstPosition()).blockNumber();
                if (first > m_lastBlock)
                    return;
                flow(t, first, m_doc->findBlock(cell.lastPosition()).blockNumber());
            }
    }

    // A frame's own rectangle has Qt lay the whole document out first; the paragraphs around it bound it
    // as well and are laid out as far as they go.
    Extent extent(QTextFrame* container, const QTextBlock& b) const {
        Extent e;
        QTextFrame* f = QTextCursor(b).currentFrame();
        // Climbs to the outermost frame that is still inside container, so a paragraph deep in
        // nested tables is reported as the one table that lies directly in this flow.
        while (f && f != container && f->parentFrame() != container)
            f = f->parentFrame();
        // A paragraph in a cell has the table itself as its current frame, so when the table is
        // the container its paragraphs count as plain ones.
        if (!f || f == container) {
            const QRectF r = m_layout->blockBoundingRect(b);
            e.top = r.top();
            e.bottom = r.bottom();
            return e;
        }
        e.frame = f;
        const QTextBlock before = m_doc->findBlock(f->firstPosition() - 1);
        const QTextBlock after = m_doc->findBlock(f->lastPosition() + 1);
        // Without a paragraph before the frame its top is unknown and taken as minus infinity, so
        // the frame is never passed over by mistake; a missing lower neighbour is treated likewise
        // below.
        e.top =
            before.isValid() ? m_layout->blockBoundingRect(before).bottom() : -std::numeric_limits<double>::infinity();
        // A following paragraph beyond the limit is not measured, since that would make Qt lay out
        // text that is not shown. The frame then counts as reaching down without end and is simply
        // entered.
        e.bottom = after.isValid() && after.blockNumber() <= m_lastBlock ? m_layout->blockBoundingRect(after).top()
                                                                         : std::numeric_limits<double>::infinity();
        return e;
    }

    const QTextDocument* m_doc;
    QAbstractTextDocumentLayout* m_layout;
    double m_top, m_bottom;
    int m_lastBlock;
    // Held by reference: the walk must not outlive the callback. forEachBlockInBand keeps to this
    // by using a temporary walk within one expression.
    const std::function<void(const QTextBlock&)>& m_visit;
};

} // namespace

int lastShown(const QTextDocument* doc, const QRectF& clip) {
    // The position a little below the clip, in its middle: left of a table the hit would fall before it.
    const int hit = doc->documentLayout()->hitTest(QPointF(clip.center().x(), clip.bottom() + 50), Qt::FuzzyHit);
    // The character count includes the final separator, so one less is the last position findBlock
    // can still resolve.
    return hit < 0 ? doc->characterCount() - 1 : hit;
}

void forEachBlockInBand(const QTextDocument* doc, double top, double bottom, int lastPosition,
                        const std::function<void(const QTextBlock&)>& visit) {
    // A negative lastPosition means no limit, for a caller that knows the document is laid out to
    // its end.
    const QTextBlock end = lastPosition < 0 ? doc->lastBlock() : doc->findBlock(lastPosition);
    if (!end.isValid())
        return;
    BandWalk(doc, top, bottom, end.blockNumber(), visit).flow(doc->rootFrame(), 0, end.blockNumber());
}

void paintBlockDecorations(QPainter* p, const QTextDocument* doc, const QRectF& clip, bool laidOut) {
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // With laidOut the walk may run to the last paragraph and saves the hit test. Otherwise it
    // stops a little below the clip, so that painting does not force the layout of the rest.
    forEachBlockInBand(doc, clip.top(), clip.bottom(), laidOut ? -1 : lastShown(doc, clip), [&](const QTextBlock& b) {
        const QTextBlockFormat f = b.blockFormat();
        const bool hr = isHorizontalLine(f);
        const ParagraphBorder border = paragraphBorder(f);
        if (!hr && border.style == ParagraphBorderStyle::None)
            return;
        const QRectF r = layout->blockBoundingRect(b);
        if (!r.intersects(clip))
            return;
        p->save();
        if (hr) {
            const QColor c = toQColor(static_cast<TColor>(f.intProperty(HRuleColor)));
            const double w = std::max(1.0, f.doubleProperty(HRuleWidth));
            // The rule lies a quarter of the height above the paragraph's foot: with a top of 100
            // and a height of 20 it is centred on 115. The fill below is spread half above and
            // half below that line.
            const double y = r.bottom() - r.height() / 4;
            p->fillRect(QRectF(r.left() + f.leftMargin(), y - w / 2, r.width() - f.leftMargin() - f.rightMargin(), w),
                        c.isValid() ? c : QColor(Qt::black));
        } else {
            const QColor c = toQColor(border.color);
            const double w = std::max(0.5, border.width);
            const QMarginsF& pad = border.padding;
            const QRectF box(r.left() + f.leftMargin() - pad.left(), r.top() + f.topMargin() - pad.top(),
                             r.width() - f.leftMargin() - f.rightMargin() + pad.left() + pad.right(),
                             r.height() - f.topMargin() - f.bottomMargin() + pad.top() + pad.bottom());
            // The lines of each kind, from the outside in: (offset, pen width).
            QList<QPair<double, double>> lines;
            // Offsets go to the middle of each line, so the pen widths decide the gaps. With w =
            // 1, ThickInside covers -0.5 to 0.5 and 1.5 to 3.5, ThickOutside -1 to 1 and 2 to 3:
            // the gap is 1 in both, as it is for the double and triple lines.
            switch (border.style) {
            case ParagraphBorderStyle::Double:
                lines = {{0, w}, {2 * w, w}};
                break;
            case ParagraphBorderStyle::Triple:
                lines = {{0, w}, {2 * w, w}, {4 * w, w}};
                break;
            case ParagraphBorderStyle::ThickInside:
                lines = {{0, w}, {2.5 * w, 2 * w}};
                break;
            case ParagraphBorderStyle::ThickOutside:
                lines = {{0, 2 * w}, {2.5 * w, w}};
                break;
            default:
                lines = {{0, w}};
                break;
            }
            for (const auto& [offset, width] : lines) {
                p->setPen(QPen(c.isValid() ? c : QColor(Qt::black), width));
                const QRectF in = box.adjusted(offset, offset, -offset, -offset);
                // Each side is a flag of its own, so a paragraph may have, say, only a top and a
                // bottom line.
                if (border.sides & Left)
                    p->drawLine(in.topLeft(), in.bottomLeft());
                if (border.sides & Top)
                    p->drawLine(in.topLeft(), in.topRight());
                if (border.sides & Right)
                    p->drawLine(in.topRight(), in.bottomRight());
                if (border.sides & Bottom)
                    p->drawLine(in.bottomLeft(), in.bottomRight());
            }
        }
        p->restore();
    });
}

} // namespace rt

// ---- RichTextEditor ------------------------------------------------------------------------------------

RichTextEditor::RichTextEditor(QWidget* parent) : QTextEdit(parent) {
    // Without tracking, Qt sends mouse moves only while a button is down, and links would get no
    // hover colour or hint.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The Tab key types a tab into the note and does not move to the next widget.
    setTabChangesFocus(false);
    attachDocument();
}

RichTextEditor::~RichTextEditor() {
    // The document may outlive this editor part (it dies with QTextEdit's control, or is shared): nothing
    // of it may call back into a destroyed editor.
    disconnect(m_softBreaksEdit);
    disconnect(m_sizeWatch);
    disconnect(m_spellWatch);
}

// Binds the editor to whichever document it shows now. QTextEdit::setDocument is not virtual, so a
// swap made through it goes unnoticed until a method calls this; while the document is the same
// the call costs one comparison.
void RichTextEditor::attachDocument() {
    QTextDocument* doc = document();
    if (m_attached == doc)
        return;
    m_attached = doc;
    attachLayout(doc);
    disconnect(m_spellWatch);
    // The remembered caret paragraph belonged to the former document, so keepCaretLayout has to
    // start afresh.
    m_caretLayout = QTextCursor();
    // Only live spelling looks at the paragraphs each change touches.
    if (m_spell) {
        m_spellWatch = connect(doc, &QTextDocument::contentsChange, this, &RichTextEditor::recheckSpelling);
        recheckSpelling(0, 0, doc->characterCount());
    }
}

void RichTextEditor::attachLayout(QTextDocument* doc) {
    rt::PictureStore::of(doc);
    rt::registerObjectHandlers(doc);
    disconnect(m_sizeWatch);
    // The signal comes from the layout object, so the old connection is dropped first and a new
    // one made for each document.
    m_sizeWatch = connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                          &RichTextEditor::fitHorizontalBar);
}

// m_roundingBarHidden records which of the two policies this method set last. If the widget's
// present policy is not that one, somebody else chose it and the method keeps out.
void RichTextEditor::fitHorizontalBar(const QSizeF& documentSize) {
    // A policy the owner chose stays.
    if (horizontalScrollBarPolicy() != (m_roundingBarHidden ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded))
        return;
    // Qt's table layout can round a full-width table a pixel past the page; a bar that scrolls by that
    // pixel only takes room from the note.
    const qreal over = documentSize.width() - viewport()->width();
    // With a viewport of 400 a document 401 wide hides the bar, while one 402 wide really needs
    // scrolling and keeps it. Without wrapping at the widget's width, a wide document is intended.
    const bool hide = lineWrapMode() == WidgetWidth && over > 0 && over <= 1;
    if (hide == m_roundingBarHidden)
        return;
    m_roundingBarHidden = hide;
    setHorizontalScrollBarPolicy(hide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

bool RichTextEditor::loadNoteStream(const QByteArray& data, QString* error) {
    attachDocument();
    const bool ok = rt::readNoteStream(document(), data, error);
    // Loading is not an edit by the user, so the flag is cleared whether or not the stream could
    // be read; the caller learns of a failure from the result.
    document()->setModified(false);
    return ok;
}

// Puts a document prepared elsewhere in place of the current one and takes ownership of it. The
// order matters: settings and handlers go in first, since setDocument gives the document its width
// and with it the first layout.
void RichTextEditor::adoptDocument(QTextDocument* doc) {
    QTextDocument* old = document();
    if (!doc || doc == old)
        return;
    // What QTextEdit gave the document it made; no layout before the editor's width is set.
    doc->setPageSize(QSizeF(0, 0));
    doc->setDefaultFont(old->defaultFont());
    doc->setDefaultTextOption(old->defaultTextOption());
    doc->setDefaultCursorMoveStyle(old->defaultCursorMoveStyle());
    doc->setUseDesignMetrics(old->useDesignMetrics());
    doc->setUndoRedoEnabled(old->isUndoRedoEnabled());
    // The layout measures fonts for its paint device, so the new document takes over the old one's
    // to be laid out in the same measures.
    doc->documentLayout()->setPaintDevice(old->documentLayout()->paintDevice());
    // Before the first layout, which the editor's width starts: it lays out our pictures, and the
    // horizontal bar fits as the layout goes.
    attachLayout(doc);
    doc->setParent(this);
    // QTextEdit deletes only the document it made; one adopted before goes here.
    const bool adoptedBefore = old->parent() == this;
    // QTextEdit may delete the old document in this call, so its parent had to be asked before;
    // afterwards old is touched only if it was a child of this editor.
    setDocument(doc);
    // Sees a document it has not bound yet, so it also moves the spelling watch over and checks
    // the new text.
    attachDocument();
    doc->setModified(false);
    // Deletion waits for the event loop, so calls still running on the old document can return
    // first.
    if (adoptedBefore)
        old->deleteLater();
}

QByteArray RichTextEditor::noteStream() const {
    return rt::writeNoteStreamSharing(document());
}

// Switches live spelling on with a checker and off with null. The checker is kept by pointer and
// asked again on later changes, so it must stay alive until it is replaced. Switching off walks
// all paragraphs and removes their marks.
void RichTextEditor::setSpellChecker(const SpellChecker* checker) {
    attachDocument();
    m_spell = checker;
    // A watch left from an earlier checker would have each change checked twice.
    disconnect(m_spellWatch);
    QTextDocument* doc = document();
    if (checker) {
        m_spellWatch = connect(doc, &QTextDocument::contentsChange, this, &RichTextEditor::recheckSpelling);
        recheckSpelling(0, 0, doc->characterCount());
        return;
    }
    // Repaints only if some paragraph really lost its marks.
    bool had = false;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.userData()) {
            b.setUserData(nullptr);
            had = true;
        }
    if (had)
        viewport()->update();
}

// Checks whole paragraphs from the change to the end of the added text, since an edit can split,
// join or alter words anywhere in them. The number of removed characters does not matter, because
// the paragraphs are read after the change. Passing 0 and the character count covers the document:
// the loop ends at last or when the paragraphs run out.
void RichTextEditor::recheckSpelling(int from, int, int added) {
    if (!m_spell)
        return;
    QTextDocument* doc = document();
    const QTextBlock last = doc->findBlock(from + added);
    bool changed = false;
    for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next()) {
        const QList<QPair<int, int>> marks = m_spell->misspellings(b.text());
        const SpellMarks* had = spellMarksOf(b);
        // Unchanged marks are left alone, which spares an allocation and a repaint for most
        // keystrokes in correct text.
        if (had ? had->marks != marks : !marks.isEmpty()) {
            if (marks.isEmpty()) {
                b.setUserData(nullptr);
            } else {
                auto* kept = new SpellMarks;
                kept->marks = marks;
                // The paragraph owns its user data and deletes what it held before, so had must
                // not be used from here on.
                b.setUserData(kept);
            }
            changed = true;
        }
        if (b == last)
            break;
    }
    if (changed)
        viewport()->update();
}

QList<QPair<int, int>> RichTextEditor::spellingMarks() const {
    QList<QPair<int, int>> marks;
    // A document once checked in another editor may still carry that editor's marks.
    if (!m_spell)
        return marks;
    // Turns each paragraph's marks into document positions: the mark (3, 5) in a paragraph at 40
    // becomes (43, 5).
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        if (const SpellMarks* m = spellMarksOf(b))
            for (const auto& [start, length] : m->marks)
                marks.append({b.position() + start, length});
    return marks;
}

// Gives one horizontal line, in document coordinates, for each stretch of a misspelt word on a
// text line. It works from the layout Qt already has and looks only at paragraphs and lines that
// meet the clip.
QList<QLineF> RichTextEditor::spellingLines(const QRectF& clip) const {
    QList<QLineF> lines;
    if (!m_spell)
        return lines;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    rt::forEachBlockInBand(
        document(), clip.top(), clip.bottom(), rt::lastShown(document(), clip), [&](const QTextBlock& b) {
            const SpellMarks* m = spellMarksOf(b);
            const QTextLayout* tl = b.layout();
            // A paragraph without lines has not been laid out, so there is nowhere to put a wave.
            if (!m || !tl || tl->lineCount() == 0)
                return;
            const QRectF r = layout->blockBoundingRect(b);
            if (!r.intersects(clip))
                return;
            // The lines in the clip, found by halving: a long paragraph has thousands.
            int lo = 0, hi = tl->lineCount();
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                const QTextLine l = tl->lineAt(mid);
                if (r.top() + l.y() + l.height() < clip.top())
                    lo = mid + 1;
                else
                    hi = mid;
            }
            for (int i = lo; i < tl->lineCount(); ++i) {
                const QTextLine line = tl->lineAt(i);
                if (r.top() + line.y() > clip.bottom())
                    break;
                // The characters ls up to but not including le stand on this line; both count from
                // the paragraph's start, as the marks do.
                const int ls = line.textStart(), le = ls + line.textLength();
                // Marks are in order and do not overlap, so their ends are in order too.
                auto it =
                    std::lower_bound(m->marks.cbegin(), m->marks.cend(), ls, [](const QPair<int, int>& mark, int at) {
                        // Skips the marks that end before the line begins. With marks (2, 4) and
                        // (10, 5) and a line from 12, the first ends at 6 and is passed over; the
                        // second ends at 15 and is drawn from 12 to 15.
                        return mark.first + mark.second <= at;
                    });
                for (; it != m->marks.cend() && it->first < le; ++it) {
                    // A word broken over two lines is cut to each of them and gets a wave on both.
                    const double x1 = line.cursorToX(std::max(it->first, ls));
                    const double x2 = line.cursorToX(std::min(it->first + it->second, le));
                    // The wave sits a third of the descent below the baseline but at least 1: with
                    // an ascent of 12 and a descent of 6 it lies 14 below the line's top.
                    const double y = r.top() + line.y() + line.ascent() + std::max(1.0, line.descent() / 3);
                    // In right-to-left text x falls as the position grows, so the two ends are put
                    // in order here.
                    lines.append(QLineF(r.left() + std::min(x1, x2), y, r.left() + std::max(x1, x2), y));
                }
            }
        });
    return lines;
}

void RichTextEditor::keepCaretLayout() {
    // Qt drops a paragraph's shaped text after each paint and shapes it whole again for the next caret
    // blink; the caret's paragraph keeps it instead, so that a blink in a long paragraph costs nothing.
    const QTextBlock now = textCursor().block();
    const QTextBlock was = m_caretLayout.block();
    if (!m_caretLayout.isNull() && m_caretLayout.document() == document() && was == now)
        return;
    // The paragraph the caret has left gives its cache up again; otherwise each paragraph ever
    // visited would keep its shaped text in memory.
    if (!m_caretLayout.isNull() && m_caretLayout.document() == document() && was.isValid() && was.layout())
        was.layout()->setCacheEnabled(false);
    if (now.isValid() && now.layout())
        now.layout()->setCacheEnabled(true);
    // A cursor follows edits above it, so it still points to the same paragraph when text before
    // it has grown or shrunk; a stored block number would not.
    m_caretLayout = QTextCursor(now);
}

// Adds the scroll offset to get from the viewport to the document: with the bar at 300, a point at
// y 20 is looked up at 320. The exact hit gives a negative value where there is no text, and
// callers have to test for it.
int RichTextEditor::positionAt(const QPoint& viewportPos) const {
    const QPointF docPos = viewportPos + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
}

// A link's tag, if it has one, takes precedence over its address as the target. An empty result
// means there is no link at this point.
QString RichTextEditor::linkAt(const QPoint& viewportPos) const {
    const QString href = anchorAt(viewportPos);
    if (href.isEmpty())
        return {};
    const int pos = positionAt(viewportPos);
    if (pos >= 0) {
        QTextCursor c(document());
        c.setPosition(pos + 1);
        const QString t = rt::tag(c.charFormat());
        if (!t.isEmpty() && c.charFormat().isAnchor())
            return t;
    }
    return href;
}

// Returns the position of the picture's single character, or -1. Selecting exactly that character
// tells a picture from the text beside it.
int RichTextEditor::pictureAt(const QPoint& viewportPos) const {
    const int pos = positionAt(viewportPos);
    if (pos < 0)
        return -1;
    QTextCursor c(document());
    c.setPosition(pos);
    c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    // The object character alone is not enough, as other inline objects such as check boxes use it
    // too; the image format decides.
    if (c.selectedText() == QString(QChar::ObjectReplacementCharacter) && c.charFormat().isImageFormat())
        return pos;
    return -1;
}

void RichTextEditor::keyPressEvent(QKeyEvent* e) {
    attachDocument();
    const QString text = e->text();
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Sent before the key reaches QTextEdit, so a receiver still finds the caret right behind the
    // finished word, without the delimiter. Both Enter keys are reported as a carriage return.
    if (!isReadOnly() && (enter || (text.size() == 1 && isWordDelimiter(text[0]))))
        emit wordEnded(enter ? QChar(QLatin1Char('\r')) : text[0]);
    // What is typed at the end (or start) of a link is no part of it.
    const bool typed = !text.isEmpty() && (text[0].isPrint() || text[0] == QLatin1Char('\t'));
    // Keys such as Backspace carry a control character that does not print, so they leave the
    // caret's format alone.
    if (!isReadOnly() && (typed || enter))
        leaveLinkAtCaret();
    QTextEdit::keyPressEvent(e);
}

void RichTextEditor::leaveLinkAtCaret() {
    QTextCursor c = textCursor();
    // textCursor returns a copy, so the changed format reaches the editor only when the cursor is
    // set back, and this is done only if something changed.
    if (leaveLinkEdge(c))
        setTextCursor(c);
}

// Text composed by an input method arrives here and not as a key press, so the edge of a link has
// to be handled here as well. Text still being composed has no commit string and changes nothing.
void RichTextEditor::inputMethodEvent(QInputMethodEvent* e) {
    if (!isReadOnly() && !e->commitString().isEmpty())
        leaveLinkAtCaret();
    QTextEdit::inputMethodEvent(e);
}

void RichTextEditor::mousePressEvent(QMouseEvent* e) {
    attachDocument();
    if (e->button() == Qt::LeftButton && !isReadOnly()) {
        const int pos = positionAt(e->position().toPoint());
        if (pos >= 0) {
            QTextCursor c(document());
            c.setPosition(pos + 1);
            // A click that toggled the box is used up, so it neither moves the caret nor starts a
            // selection. If nothing was toggled, the press goes on to QTextEdit as usual.
            if (rt::isCheckBox(c.charFormat()) && rt::toggleCheckBox(document(), pos)) {
                emit checkBoxToggled(pos);
                e->accept();
                return;
            }
        }
    }
    QTextEdit::mousePressEvent(e);
}

// Shows or clears the highlight of the link under the mouse. The early return compares the target,
// so the many mouse moves within a link do no work; an empty target clears the highlight.
void RichTextEditor::setHover(const QString& target, int start, int end, TColor color) {
    if (target == m_hoverTarget)
        return;
    m_hoverTarget = target;
    QList<ExtraSelection> sel;
    if (!target.isEmpty() && start >= 0) {
        ExtraSelection s;
        s.cursor = QTextCursor(document());
        s.cursor.setPosition(start);
        s.cursor.setPosition(end, QTextCursor::KeepAnchor);
        // An invalid colour leaves the link in its own colour, while the pointer still turns into
        // a hand.
        if (const QColor c = toQColor(color); c.isValid())
            s.format.setForeground(c);
        sel << s;
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->setCursor(isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor);
    }
    // Replaces all extra selections of the widget, so they belong to the hover highlight here;
    // anything else placed there would vanish.
    setExtraSelections(sel);
}

void RichTextEditor::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const QString target = linkAt(p);
    if (!target.isEmpty()) {
        const int pos = positionAt(p);
        const auto [start, end] = linkRange(document(), pos);
        QTextCursor c(document());
        c.setPosition(pos + 1);
        // A hover colour stored on the link itself wins; links without one take the default of
        // LinkStyle.
        const TColor hover = c.charFormat().hasProperty(rt::LinkHoverColor)
                                 ? static_cast<TColor>(c.charFormat().intProperty(rt::LinkHoverColor))
                                 : rt::LinkStyle().hoverColor;
        setHover(target, start, end, hover);
        if (!m_linkHint.isEmpty())
            QToolTip::showText(e->globalPosition().toPoint(), m_linkHint, viewport());
    } else {
        setHover({}, -1, -1, clNone);
    }
    QTextEdit::mouseMoveEvent(e);
}

void RichTextEditor::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const QString target = linkAt(e->position().toPoint());
        // In the viewer a plain click opens a link. In an editor a plain click has to place the
        // caret, so Ctrl is needed unless the setting says otherwise.
        const bool wanted = m_plainClickOpensLinks || (e->modifiers() & Qt::ControlModifier);
        // A drag that ends on a link leaves a selection and must not open it.
        if (!target.isEmpty() && wanted && !textCursor().hasSelection()) {
            // QTextEdit finishes its own handling of the release first, because a receiver of the
            // signal may do anything, such as opening a window.
            QTextEdit::mouseReleaseEvent(e);
            emit linkActivated(target);
            return;
        }
    }
    QTextEdit::mouseReleaseEvent(e);
}

void RichTextEditor::leaveEvent(QEvent* e) {
    // No further mouse move comes once the pointer is outside, so the highlight is cleared here.
    setHover({}, -1, -1, clNone);
    QTextEdit::leaveEvent(e);
}

void RichTextEditor::paintEvent(QPaintEvent* e) {
    attachDocument();
    // Has to come before any drawing, so that the caret's paragraph keeps the text shaped during
    // this very paint.
    keepCaretLayout();
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    {
        // The block ends this painter before QTextEdit opens its own, as a widget takes only one
        // active painter at a time.
        QPainter p(viewport());
        rt::paintDocumentBackground(&p, document(), QRectF(viewport()->rect()), scroll);
    }
    // Measured before Qt paints, while the paragraphs' shaped text Qt is about to use is still there.
    const QList<QLineF> waves = spellingLines(QRectF(e->rect()).translated(scroll));
    QTextEdit::paintEvent(e);
    QPainter p(viewport());
    // From here on everything is drawn in document coordinates, the same that spellingLines and
    // the layout use.
    p.translate(-scroll);
    if (!waves.isEmpty()) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Qt::red, 1));
        for (const QLineF& w : waves)
            drawWave(&p, w.x1(), w.x2(), w.y1());
        p.restore();
    }
    rt::paintBlockDecorations(&p, document(), QRectF(e->rect()).translated(scroll));
    if (m_showGridLines)
        rt::paintTableGridLines(&p, document(), QRectF(e->rect()).translated(scroll), QColor(0xA0, 0xA0, 0xA0));
    if (!softPageBreaks().isEmpty()) {
        p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        // A break may fall inside a paragraph, so the line holding the position gives the height:
        // a paragraph top of 500 and a line at 36 put the dashes at 536. Without a valid line the
        // paragraph's top is used.
        for (int pos : std::as_const(m_softBreaks)) {
            const QTextBlock b = document()->findBlock(pos);
            if (!b.isValid() || !b.layout())
                continue;
            const QTextLine line = b.layout()->lineForTextPosition(pos - b.position());
            const double y = std::round(layout->blockBoundingRect(b).top() + (line.isValid() ? line.y() : 0));
            p.drawLine(QPointF(scroll.x(), y), QPointF(scroll.x() + viewport()->width(), y));
        }
    }
}

void RichTextEditor::setShowGridLines(bool on) {
    if (m_showGridLines == on)
        return;
    m_showGridLines = on;
    viewport()->update();
}

// The breaks are character positions, which the next edit would make wrong, so any change of the
// contents clears them. The earlier set and its connection are dropped first.
void RichTextEditor::setSoftPageBreaks(const QList<int>& positions) {
    clearSoftPageBreaks();
    m_softBreaks = positions;
    m_softBreaksDoc = document();
    m_softBreaksEdit = connect(document(), &QTextDocument::contentsChange, this, [this] { clearSoftPageBreaks(); });
    viewport()->update();
}

QList<int> RichTextEditor::softPageBreaks() const {
    // After a document swap the stored positions mean nothing in the new text, so none are
    // reported.
    return m_softBreaksDoc == document() ? m_softBreaks : QList<int>();
}

void RichTextEditor::clearSoftPageBreaks() {
    // Comes before the early return, so the watch set up for an empty list is dropped as well.
    disconnect(m_softBreaksEdit);
    if (m_softBreaks.isEmpty())
        return;
    m_softBreaks.clear();
    m_softBreaksDoc = nullptr;
    viewport()->update();
}

namespace {

// The picture types whose bytes a note keeps, in the order a paste takes them. A program that holds
// only pixels offers every type its toolkit writes; GIF is not among those, so a GIF is an original,
// and of the rest a JPEG is what such pixels become in a note anyway.
const char* const PictureMimeTypes[] = {"image/gif", "image/jpeg", "image/png"};

// The reader looks into the file and must recognise a picture format; the name alone is not
// enough, and a folder is refused.
bool isLocalPicture(const QUrl& url) {
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile() &&
           !QImageReader::imageFormat(url.toLocalFile()).isEmpty();
}

bool hasLocalPicture(const QList<QUrl>& urls) {
    return std::any_of(urls.begin(), urls.end(), isLocalPicture);
}

} // namespace

// Takes the first type that is on offer and can really be inserted; bytes that fail let the next
// type have its turn.
bool RichTextEditor::insertPictureBytes(QTextCursor& c, const QMimeData* source) {
    for (const char* type : PictureMimeTypes) {
        if (!source->hasFormat(QLatin1String(type)))
            continue;
        if (rt::insertPicture(c, source->data(QLatin1String(type))))
            return true;
    }
    return false;
}

// Each local picture file goes in as a picture and everything else as a link. A picture file that
// cannot be read or inserted falls through and becomes a link too.
bool RichTextEditor::insertUrls(QTextCursor& c, const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        if (isLocalPicture(url)) {
            QFile f(url.toLocalFile());
            if (f.open(QIODevice::ReadOnly) && rt::insertPicture(c, f.readAll()))
                continue;
        }
        const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString();
        rt::insertLink(c, target, target);
        // The plain space keeps links apart when several addresses are dropped at once.
        c.insertText(QStringLiteral(" "));
    }
    return true;
}

// Lists the formats insertFromMimeData handles beyond those of QTextEdit. A format added there has
// to be added here as well, or Qt will not offer the paste or the drop.
bool RichTextEditor::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(QLatin1String(NoteMimeType)) || source->hasFormat(QStringLiteral("text/rtf")) ||
           source->hasFormat(QStringLiteral("application/rtf")) || source->hasImage() || source->hasUrls() ||
           std::any_of(std::begin(PictureMimeTypes), std::end(PictureMimeTypes),
                       [source](const char* type) { return source->hasFormat(QLatin1String(type)); }) ||
           QTextEdit::canInsertFromMimeData(source);
}

void RichTextEditor::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly())
        return;
    attachDocument();
    QTextCursor c = textCursor();
    // Read before the selection is removed; its start is where the new content begins and is
    // needed again at the end.
    const int first = c.selectionStart();
    // Removal and insertion form a single undo step. There must be no return before endEditBlock,
    // which is why the outcome of each attempt is carried in done.
    c.beginEditBlock();
    c.removeSelectedText();
    bool done = false;
    if (source->hasFormat(QLatin1String(NoteMimeType))) {
        QTextDocument tmp;
        // The stream is read into a document of its own, so a damaged one leaves no half-read
        // content in the note and the next format is tried.
        if (rt::readNoteStream(&tmp, source->data(QLatin1String(NoteMimeType)))) {
            rt::insertDocument(c, &tmp);
            done = true;
        }
    }
    for (const char* type : {"text/rtf", "application/rtf", "text/richtext"}) {
        if (!done && source->hasFormat(QLatin1String(type)))
            done = rt::insertRtf(c, source->data(QLatin1String(type)));
    }
    if (!done && source->hasHtml())
        done = rt::insertHtml(c, source->html(), {}, true); // never the network
    // Pictures keep the bytes they came with; only bare pixels are encoded, once.
    if (!done)
        done = insertPictureBytes(c, source);
    // Picture files are taken ahead of bare pixels, so a copied file keeps its original bytes.
    // Addresses without such a file wait until after the pixels.
    if (!done && source->hasUrls() && hasLocalPicture(source->urls()))
        done = insertUrls(c, source->urls());
    if (!done && source->hasImage()) {
        const QImage img = qvariant_cast<QImage>(source->imageData());
        if (!img.isNull()) {
            QTextDocument tmp;
            // The pixels become a stored picture in a temporary document, which then goes in the
            // same way as a pasted note.
            const QString id = rt::PictureStore::of(&tmp)->addImage(img);
            if (!id.isEmpty()) {
                QTextCursor tc(&tmp);
                tc.insertImage(rt::pictureFormatFor(id, img.size(), rt::PictureAlign::Baseline));
                rt::insertDocument(c, &tmp);
                done = true;
            }
        }
    }
    if (!done && source->hasUrls())
        done = insertUrls(c, source->urls());
    if (!done && source->hasText()) {
        // Pasted plain text takes the cursor's format, so at the edge of a link it would become
        // part of the link, just as typed text would.
        leaveLinkEdge(c);
        c.insertText(source->text());
        done = true;
    }
    c.endEditBlock();
    setTextCursor(c);
    const int last = c.position();
    for (int pos : rt::picturePositions(document()))
        if (pos >= first && pos < last) {
            emit picturesInserted(first, last);
            break;
        }
}

// Puts the selection on the clipboard in several formats, each written from a temporary document
// that holds just the selection. With no selection the data stays empty.
QMimeData* RichTextEditor::createMimeDataFromSelection() const {
    auto* mime = new QMimeData;
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return mime;
    QTextDocument tmp;
    QTextCursor tc(&tmp);
    tc.insertFragment(c.selection());
    // A copied fragment names its pictures but does not carry their bytes, so the store is copied
    // as well; without it the writers below would find no picture data. All pictures of the note
    // are put in, not just the selected ones.
    if (const rt::PictureStore* from = rt::PictureStore::find(document())) {
        rt::PictureStore* to = rt::PictureStore::of(&tmp);
        for (const QString& id : from->ids())
            to->put(id, from->get(id)->data, from->get(id)->format);
    }
    mime->setData(QLatin1String(NoteMimeType), rt::writeNoteStream(&tmp));
    mime->setData(QStringLiteral("text/rtf"), rt::writeRtf(&tmp));
    QString html;
    if (rt::writeHtml(&tmp, {}, &html, nullptr, nullptr))
        mime->setHtml(html);
    QString text = c.selectedText();
    // Qt's selected text uses its own separators for paragraphs and line breaks, which other
    // programs would not show as new lines. Placeholders of pictures and other objects have no
    // meaning in plain text and go.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.remove(QChar::ObjectReplacementCharacter);
    mime->setText(text);
    return mime;
}

// ---- RichTextViewer ------------------------------------------------------------------------------------

RichTextViewer::RichTextViewer(QWidget* parent) : RichTextEditor(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    // With this policy Qt hands the right button to mousePressEvent, where the viewer asks for its
    // own menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
    m_plainClickOpensLinks = true;
    // Any change of the document or a new document drops the remembered picture.
    auto watch = [this] {
        forgetPicture();
        connect(document(), &QTextDocument::contentsChanged, this, &RichTextViewer::forgetPicture,
                Qt::UniqueConnection);
    };
    watch();
    connect(this, &QTextEdit::textChanged, this, &RichTextViewer::forgetPicture);
    connect(document(), &QObject::destroyed, this, &RichTextViewer::forgetPicture);
}

RichTextViewer::~RichTextViewer() {
    // QTextEdit destroys its document after this part is gone; its signals must not reach us then.
    disconnect(this, nullptr, this, nullptr);
    if (QTextDocument* doc = document())
        disconnect(doc, nullptr, this, nullptr);
}

void RichTextViewer::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        // Cleared first, so that a click beside any picture does not report the one clicked
        // before.
        m_picture.reset();
        const int pos = pictureAt(e->position().toPoint());
        if (pos >= 0) {
            QTextCursor c(document());
            c.setPosition(pos + 1);
            const rt::PictureInfo info = rt::pictureInfo(c.charFormat());
            if (const rt::PictureStore* s = rt::PictureStore::find(document()))
                if (const rt::Picture* p = s->get(info.id))
                    m_picture = *p;
        }
        emit contextMenuRequested(e->globalPosition().toPoint(), m_picture.has_value());
        e->accept();
        // The press does not reach the base class, so a right click leaves the selection as it is
        // for the menu to act on.
        return;
    }
    RichTextEditor::mousePressEvent(e);
}

// ---- FormatPainter -------------------------------------------------------------------------------------

void FormatPainter::pick(const QTextCursor& at) {
    // The format comes from the character before the cursor, or from the anchor's side of a
    // selection as Qt reports it for the cursor's position.
    m_char = at.charFormat();
    // A picture or link is content, not style.
    for (int p : {int(QTextFormat::ObjectType), int(QTextFormat::ImageName), int(QTextFormat::ImageWidth),
                  int(QTextFormat::ImageHeight), int(QTextFormat::IsAnchor), int(QTextFormat::AnchorHref), int(rt::Tag),
                  int(rt::CheckBoxChecked)})
        m_char.clearProperty(p);
    m_block = at.blockFormat();
    // The object index ties a paragraph to its list; kept, it would pull each painted paragraph
    // into the list of the source.
    m_block.clearProperty(QTextFormat::ObjectIndex);
    m_holds = true;
}

// Lays the picked formats over the target as one undo step. Merging changes only the properties
// that were picked, so others of the target stay. Without a selection the character format is set
// on the cursor, for what is typed there next. The result is false if nothing was picked before.
bool FormatPainter::apply(QTextCursor& target) const {
    if (!m_holds)
        return false;
    target.beginEditBlock();
    target.mergeBlockFormat(m_block);
    if (target.hasSelection())
        target.mergeCharFormat(m_char);
    else
        target.setCharFormat(m_char);
    target.endEditBlock();
    return true;
}

// ---- TabRuler ------------------------------------------------------------------------------------------

TabRuler::TabRuler(RichTextEditor* editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    // The ruler shows the caret's paragraph, so it has to be redrawn whenever the caret moves, and
    // below whenever the text scrolls sideways.
    connect(editor, &QTextEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
    connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize TabRuler::sizeHint() const {
    return {200, 18};
}

// Tab positions count from the paragraph's left margin. With the viewport at 1, the paragraph at
// 4, a margin of 20 and a scroll of 10, the tab 100 appears at 115. The ruler's left edge has to
// line up with the editor's, since the viewport's offset is taken within the editor.
double TabRuler::toRuler(double tabPos) const {
    if (!m_editor)
        return tabPos;
    const QTextBlock b = m_editor->textCursor().block();
    const QRectF r = m_editor->document()->documentLayout()->blockBoundingRect(b);
    const double left = r.left() + b.blockFormat().leftMargin();
    return m_editor->viewport()->x() + left + tabPos - m_editor->horizontalScrollBar()->value();
}

double TabRuler::toTab(double rulerX) const {
    // Undoes toRuler by taking off its origin: in that example the origin is 15, so 115 leads back
    // to 100.
    return rulerX - toRuler(0);
}

void TabRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::Mid));
    // The marks count from the paragraph's margin and not from the ruler's edge, with a longer one
    // at each 50.
    for (int x = 0; x < width(); x += 10) {
        const double rx = toRuler(x);
        p.drawLine(QPointF(rx, height() - (x % 50 == 0 ? 8 : 4)), QPointF(rx, height()));
    }
    if (!m_editor)
        return;
    p.setPen(palette().color(QPalette::WindowText));
    for (const QTextOption::Tab& t : m_editor->textCursor().blockFormat().tabPositions()) {
        const double x = toRuler(t.position);
        p.drawLine(QPointF(x, 2), QPointF(x, height() - 2));
        // The foot shows the side the text runs to: left for a right tab, none for a centred one,
        // right for the others. A decimal tab gets a dot as well.
        const double foot = t.type == QTextOption::RightTab ? -5 : t.type == QTextOption::CenterTab ? 0 : 5;
        p.drawLine(QPointF(x, height() - 2), QPointF(x + foot, height() - 2));
        if (t.type == QTextOption::DelimiterTab)
            p.drawPoint(QPointF(x + 3, height() - 5));
    }
    for (double bar : rt::barTabs(m_editor->textCursor().blockFormat())) {
        const double x = toRuler(bar);
        p.fillRect(QRectF(x - 1, 2, 2, height() - 4), palette().color(QPalette::WindowText));
    }
}

// Joins two sources into one list: Qt's own tab positions and the bar tabs, which are kept apart
// in the format. The indexes used by the other methods refer to this sorted list. The stable sort
// keeps an ordinary tab ahead of a bar at the same position.
QList<TabRuler::TabStop> TabRuler::tabStops() const {
    QList<TabStop> out;
    if (!m_editor)
        return out;
    const QTextBlockFormat f = m_editor->textCursor().blockFormat();
    for (const QTextOption::Tab& t : f.tabPositions()) {
        const TabAlign a = t.type == QTextOption::CenterTab      ? TabAlign::Center
                           : t.type == QTextOption::RightTab     ? TabAlign::Right
                           : t.type == QTextOption::DelimiterTab ? TabAlign::Decimal
                                                                 : TabAlign::Left;
        out.append({t.position, a});
    }
    for (double bar : rt::barTabs(f))
        out.append({bar, TabAlign::Bar});
    std::stable_sort(out.begin(), out.end(),
                     [](const TabStop& a, const TabStop& b) { return a.position < b.position; });
    return out;
}

// A click up to 3 pixels beside a stop still hits it; where stops lie close together, the first in
// order wins.
int TabRuler::tabAt(double rulerX) const {
    const QList<TabStop> stops = tabStops();
    for (int i = 0; i < stops.size(); ++i)
        if (std::abs(toRuler(stops[i].position) - rulerX) <= 3)
            return i;
    return -1;
}

bool TabRuler::setTabAlignment(int index, TabAlign align) {
    QList<TabStop> stops = tabStops();
    // The index may come from an earlier click, so it is checked against the stops of the
    // paragraph the caret is in now.
    if (index < 0 || index >= stops.size())
        return false;
    stops[index].align = align;
    return setStops(stops);
}

bool TabRuler::removeTab(int index) {
    QList<TabStop> stops = tabStops();
    if (index < 0 || index >= stops.size())
        return false;
    stops.removeAt(index);
    if (m_clickedTab == index)
        m_clickedTab = -1;
    return setStops(stops);
}

// Writes the whole list back, split again into ordinary and bar tabs. A read-only editor is
// refused, and the result tells the caller so.
bool TabRuler::setStops(QList<TabStop> stops) {
    if (!m_editor || m_editor->isReadOnly())
        return false;
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TabStop& a, const TabStop& b) { return a.position < b.position; });
    QList<QTextOption::Tab> tabs;
    QList<double> bars;
    // A decimal tab lines numbers up at the separator of the user's locale. Its first character is
    // used, or a full stop if it is empty.
    const QString point = QLocale().decimalPoint();
    for (const TabStop& s : stops) {
        switch (s.align) {
        case TabAlign::Bar:
            bars << s.position;
            break;
        case TabAlign::Decimal:
            tabs << QTextOption::Tab(s.position, QTextOption::DelimiterTab, point.isEmpty() ? QChar('.') : point[0]);
            break;
        case TabAlign::Center:
            tabs << QTextOption::Tab(s.position, QTextOption::CenterTab);
            break;
        case TabAlign::Right:
            tabs << QTextOption::Tab(s.position, QTextOption::RightTab);
            break;
        case TabAlign::Left:
            tabs << QTextOption::Tab(s.position, QTextOption::LeftTab);
            break;
        }
    }
    // Every selected paragraph gets the same stops, each keeping the rest of its own format.
    const QTextCursor sel = m_editor->textCursor();
    // A cursor of its own does the work, so the user's caret and selection stay where they are.
    // Without a selection both ends fall into the caret's paragraph and only that one is changed.
    QTextCursor c(m_editor->document());
    c.beginEditBlock();
    const QTextBlock last = m_editor->document()->findBlock(sel.selectionEnd());
    for (QTextBlock b = m_editor->document()->findBlock(sel.selectionStart()); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        f.setTabPositions(tabs);
        // Both kinds are replaced together, so a stop turned from a bar into a left tab does not
        // remain in the other list.
        rt::setBarTabs(f, bars);
        c.setPosition(b.position());
        c.setBlockFormat(f);
        if (b == last)
            break;
    }
    c.endEditBlock();
    update();
    emit tabsChanged();
    return true;
}

void TabRuler::mousePressEvent(QMouseEvent* e) {
    if (!m_editor)
        return;
    if (e->button() == Qt::RightButton) {
        // The hit is kept, and -1 means the click was beside all stops; the menu signal is sent in
        // either case.
        m_clickedTab = tabAt(e->position().x());
        emit tabMenuRequested(m_clickedTab, e->globalPosition().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    if (const int hit = tabAt(e->position().x()); hit >= 0) {
        // The drag itself happens in mouseMoveEvent; a plain click on a stop changes nothing.
        m_dragging = hit;
        return;
    }
    // A click on an empty place adds a left tab at a whole unit; one at or left of the paragraph's
    // margin is ignored.
    const double pos = std::round(toTab(e->position().x()));
    if (pos <= 0)
        return;
    QList<TabStop> next = tabStops();
    next.append({pos, TabAlign::Left});
    setStops(next);
}

void TabRuler::mouseMoveEvent(QMouseEvent* e) {
    if (m_dragging < 0 || !m_editor)
        return;
    QList<TabStop> stops = tabStops();
    // The stops may have changed since the drag began, for instance if the caret moved to another
    // paragraph.
    if (m_dragging >= stops.size())
        return;
    // Up to 10 pixels above or below the ruler the stop follows the mouse. Further out it rests at
    // its last position, and releasing it there removes it.
    if (rect().adjusted(0, -10, 0, 10).contains(e->position().toPoint())) {
        const double pos = std::max(1.0, std::round(toTab(e->position().x())));
        const TabAlign align = stops[m_dragging].align;
        stops[m_dragging].position = pos;
        setStops(stops);
        // Sorting may have moved it.
        const QList<TabStop> now = tabStops();
        // Finds the dragged stop by its new position and kind: with stops at 50 and 80, dragging
        // the first to 90 gives 80 and 90, so the index goes from 0 to 1. With the old index the
        // next move would take hold of the other stop.
        for (int i = 0; i < now.size(); ++i)
            if (std::abs(now[i].position - pos) < 0.5 && now[i].align == align)
                m_dragging = i;
    }
}

void TabRuler::mouseReleaseEvent(QMouseEvent* e) {
    if (m_dragging >= 0 && m_editor && !rect().adjusted(0, -10, 0, 10).contains(e->position().toPoint()))
        removeTab(m_dragging);
    // Reset on each release, also after a removal, since the index would otherwise point to
    // another stop.
    m_dragging = -1;
}

} // namespace qv

#include "RichTextEditor.moc"
