#pragma once

#include "platform/richtext/RichText.h"

#include <QTextBlockFormat>

#include <array>
#include <optional>

class QTextCursor;

namespace qv::rt {

// One paragraph attribute read over several paragraphs: not met at all, one value shared by all that
// were read, or mixed.
template <class T> struct MergedValue {
    bool read = false;
    bool mixed = false;
    T value{};
    void merge(const T& v) {
        if (!read) {
            read = true;
            value = v;
        } else if (!(value == v)) {
            mixed = true;
        }
    }
    bool shared() const { return read && !mixed; }
};

enum class ParaAlign { Left, Center, Right, Justify };
enum BorderSideIndex { SideTop = 0, SideBottom, SideLeft, SideRight };

// Paragraph attributes in whole pixels, line spacing in percent of single spacing (100 = single), as
// the paragraph dialog shows them. The parts of the border are read only while the border style is
// shared and not None.
struct ParagraphReading {
    MergedValue<ParaAlign> alignment;
    MergedValue<int> spaceBefore, spaceAfter, leftIndent, rightIndent, firstIndent, lineSpacing;
    MergedValue<TColor> background; // clNone: none
    MergedValue<ParagraphBorderStyle> borderStyle;
    MergedValue<int> borderWidth;
    MergedValue<TColor> borderColor;
    std::array<MergedValue<bool>, 4> sides;    // by BorderSideIndex
    std::array<MergedValue<int>, 4> distances; // by BorderSideIndex
};

// What to change; an empty value leaves the attribute of each paragraph as it is.
struct ParagraphChange {
    std::optional<ParaAlign> alignment;
    std::optional<int> spaceBefore, spaceAfter, leftIndent, rightIndent, firstIndent, lineSpacing;
    std::optional<TColor> background;
    std::optional<ParagraphBorderStyle> borderStyle;
    std::optional<int> borderWidth;
    std::optional<TColor> borderColor;
    std::array<std::optional<bool>, 4> sides;
    std::array<std::optional<int>, 4> distances;
};

// The paragraphs from the selection's start to its end (the cursor's paragraph without a selection).
ParagraphReading readParagraphs(const QTextCursor& selection);
// A paragraph format changed as the change says.
QTextBlockFormat changedFormat(QTextBlockFormat f, const ParagraphChange& change);
// Changes every paragraph of the selection in one undo step. Paragraphs that end up alike share one
// format: the document keeps each distinct format once.
void applyParagraphChange(QTextCursor& selection, const ParagraphChange& change);

} // namespace qv::rt
