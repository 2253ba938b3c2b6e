/*
 * Reads the paragraph settings under a selection as plain values merged across its paragraphs, and
 * writes optional changes back to such paragraphs. Both directions walk the blocks with
 * forEachBlock and share the same conversions from Qt's block format, so reading and comparing
 * before a write agree. Writing lays the set values over each block's own format.
 */
#include "platform/richtext/ParagraphValues.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace qv::rt {

namespace {

ParaAlign alignOf(Qt::Alignment a) {
    if (a & Qt::AlignHCenter)
        return ParaAlign::Center;
    if (a & Qt::AlignJustify)
        return ParaAlign::Justify;
    if (a & Qt::AlignRight)
        return ParaAlign::Right;
    return ParaAlign::Left;
}

// AlignAbsolute keeps left and right from swapping in right-to-left paragraphs.
Qt::Alignment qtAlign(ParaAlign a) {
    switch (a) {
    case ParaAlign::Center:
        return Qt::AlignHCenter;
    case ParaAlign::Right:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case ParaAlign::Justify:
        return Qt::AlignJustify;
    case ParaAlign::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignAbsolute;
}

// Halves round away from zero, so 2.5 gives 3. Comparing rounded values lets a 12.4 pixel margin
// survive a change that asks for 12.
int px(double v) {
    return int(std::lround(v));
}

// Fixed, minimum and other non-proportional heights read as 100, like single spacing.
int lineSpacingPercent(const QTextBlockFormat& f) {
    if (f.lineHeightType() == QTextBlockFormat::ProportionalHeight)
        return px(f.lineHeight());
    return 100;
}

TColor backgroundOf(const QTextBlockFormat& f) {
    return f.background().style() == Qt::NoBrush ? clNone : fromQColor(f.background().color());
}

// Runs from the block holding the selection's start to the one holding its end, both included, so
// a bare cursor visits one block. f must not add or remove blocks, because the last one is looked
// up beforehand.
template <class F> void forEachBlock(const QTextCursor& selection, F f) {
    const QTextDocument* doc = selection.document();
    QTextBlock b = doc->findBlock(selection.selectionStart());
    const QTextBlock last = doc->findBlock(selection.selectionEnd());
    for (; b.isValid(); b = b.next()) {
        f(b);
        if (b == last)
            break;
    }
}

} // namespace

ParagraphReading readParagraphs(const QTextCursor& selection) {
    ParagraphReading r;
    forEachBlock(selection, [&r](const QTextBlock& b) {
        const QTextBlockFormat f = b.blockFormat();
        r.alignment.merge(alignOf(f.alignment()));
        r.spaceBefore.merge(px(f.topMargin()));
        r.spaceAfter.merge(px(f.bottomMargin()));
        r.leftIndent.merge(px(f.leftMargin()));
        r.rightIndent.merge(px(f.rightMargin()));
        r.firstIndent.merge(px(f.textIndent()));
        r.lineSpacing.merge(lineSpacingPercent(f));
        r.background.merge(backgroundOf(f));
        const ParagraphBorder border = paragraphBorder(f);
        r.borderStyle.merge(border.style);
        // Leaves the lambda only, so later paragraphs are still read; this one adds no border
        // details once the style is mixed or None.
        if (!r.borderStyle.shared() || r.borderStyle.value == ParagraphBorderStyle::None)
            return;
        r.borderWidth.merge(px(border.width));
        r.borderColor.merge(border.color);
        r.sides[SideTop].merge(border.sides & Top);
        r.sides[SideBottom].merge(border.sides & Bottom);
        r.sides[SideLeft].merge(border.sides & Left);
        r.sides[SideRight].merge(border.sides & Right);
        r.distances[SideTop].merge(px(border.padding.top()));
        r.distances[SideBottom].merge(px(border.padding.bottom()));
        r.distances[SideLeft].merge(px(border.padding.left()));
        r.distances[SideRight].merge(px(border.padding.right()));
    });
    return r;
}

QTextBlockFormat changedFormat(QTextBlockFormat f, const ParagraphChange& c) {
    // Only what differs is written, so an unchanged paragraph keeps the very format it had.
    if (c.alignment && alignOf(f.alignment()) != *c.alignment)
        f.setAlignment(qtAlign(*c.alignment));
    if (c.spaceBefore && px(f.topMargin()) != *c.spaceBefore)
        f.setTopMargin(*c.spaceBefore);
    if (c.spaceAfter && px(f.bottomMargin()) != *c.spaceAfter)
        f.setBottomMargin(*c.spaceAfter);
    if (c.leftIndent && px(f.leftMargin()) != *c.leftIndent)
        f.setLeftMargin(*c.leftIndent);
    if (c.rightIndent && px(f.rightMargin()) != *c.rightIndent)
        f.setRightMargin(*c.rightIndent);
    if (c.firstIndent && px(f.textIndent()) != *c.firstIndent)
        f.setTextIndent(*c.firstIndent);
    if (c.lineSpacing && lineSpacingPercent(f) != *c.lineSpacing) {
        if (*c.lineSpacing == 100)
            f.setLineHeight(100, QTextBlockFormat::SingleHeight);
        else
            f.setLineHeight(*c.lineSpacing, QTextBlockFormat::ProportionalHeight);
    }
    if (c.background && backgroundOf(f) != *c.background) {
        // A colour without a valid QColor removes the brush, which backgroundOf reads as clNone.
        if (const QColor q = toQColor(*c.background); q.isValid())
            f.setBackground(q);
        else
            f.clearBackground();
    }
    if (c.borderStyle) {
        if (*c.borderStyle == ParagraphBorderStyle::None)
            f.clearProperty(BorderStyle);
        else
            f.setProperty(BorderStyle, int(*c.borderStyle));
    }
    // The parts of the border are kept apart from its style: "no border" leaves them as they were.
    if (c.borderStyle != ParagraphBorderStyle::None) {
        // An unset style gets here too, as an empty optional differs from None, so sides or width
        // can change on their own.
        const ParagraphBorder now = paragraphBorder(f);
        int sides = now.sides;
        // Top, bottom, left, right is also the order of props and was below, and must match the
        // Side indexes of the change's arrays.
        const int bits[4] = {Top, Bottom, Left, Right};
        for (int i = 0; i < 4; ++i)
            if (c.sides[i])
                sides = *c.sides[i] ? (sides | bits[i]) : (sides & ~bits[i]);
        if (sides != now.sides || f.hasProperty(BorderSides))
            f.setProperty(BorderSides, sides);
        const int props[4] = {BorderPaddingTop, BorderPaddingBottom, BorderPadding, BorderPaddingRight};
        // With only BorderPadding set, to 4, a change of left to 10 first stores 4 for top, right
        // and bottom; otherwise they would follow to 10.
        if (c.distances[SideLeft] && px(now.padding.left()) != *c.distances[SideLeft] &&
            !f.hasProperty(BorderPaddingTop)) {
            // The left distance doubles as the others' fallback: pin them before it changes.
            f.setProperty(BorderPaddingTop, now.padding.top());
            f.setProperty(BorderPaddingRight, now.padding.right());
            f.setProperty(BorderPaddingBottom, now.padding.bottom());
        }
        const double was[4] = {now.padding.top(), now.padding.bottom(), now.padding.left(), now.padding.right()};
        // An explicit 4.4 asked to be 4 is rewritten as 4.0, while a fallback that rounds to 4
        // stays unset.
        for (int i = 0; i < 4; ++i)
            if (c.distances[i] && (px(was[i]) != *c.distances[i] || f.hasProperty(props[i])))
                f.setProperty(props[i], double(*c.distances[i]));
        if (c.borderColor && *c.borderColor != clNone && (now.color != *c.borderColor || f.hasProperty(BorderColor)))
            f.setProperty(BorderColor, int(*c.borderColor));
        // Stored as a double because QTextFormat::doubleProperty returns 0 for an int property.
        if (c.borderWidth && (px(now.width) != *c.borderWidth || f.hasProperty(BorderWidth)))
            f.setProperty(BorderWidth, double(*c.borderWidth));
    }
    return f;
}

void applyParagraphChange(QTextCursor& selection, const ParagraphChange& change) {
    // The copy moves while the caller's selection stays put, and its edit block makes all
    // paragraphs one undo step. Setting the position drops the copied selection, so each format
    // reaches its own block only.
    QTextCursor c(selection);
    c.beginEditBlock();
    forEachBlock(selection, [&](const QTextBlock& b) {
        c.setPosition(b.position());
        c.setBlockFormat(changedFormat(b.blockFormat(), change));
    });
    c.endEditBlock();
}

} // namespace qv::rt
