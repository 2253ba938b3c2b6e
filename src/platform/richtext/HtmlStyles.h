#pragma once

#include <QString>

namespace qv::rt {

// Moves the rules of a page's <style> blocks onto the elements they select: each selected element
// gets the declarations that apply to it, in the order Qt's reader would apply them, as a style
// attribute ahead of its own attributes, and the blocks go. Qt's reader matches every rule against
// every element and each of its ancestors, which on pages with many rules costs a hundred times the
// reading itself. html is markup as the clean-up pass writes it (lower-case names, quoted attribute
// values, the text of style blocks with "<" as "&lt;"). False, with html unchanged, when there is no
// block or a block holds what is not followed here (sibling combinators, imports, media queries,
// unknown syntax): Qt then reads the blocks as before.
bool inlineStyleBlocks(QString& html);

} // namespace qv::rt
