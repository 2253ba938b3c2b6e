#pragma once

// The stored note stream's layout, shared by its writer and reader (NoteStream.cpp) and the
// text-only reader (NoteText.cpp), so the two readers cannot drift apart.

#include <QtGlobal>

namespace qv::rt::notestream {

constexpr char Magic[6] = {'Q', 'V', 'N', 'O', 'T', 'E'};
constexpr int MaxNesting = 16;
constexpr int MaxVariantDepth = 4;

// Value type codes of format properties.
enum VType : quint8 {
    VBool = 1,
    VInt = 2,
    VDouble = 3,
    VString = 4,
    VStringList = 5,
    VBrush = 6,
    VColor = 7,
    VLength = 8,
    VTab = 9,
    VList = 10,
    VBytes = 11,
    VPen = 12,
    VLongLong = 13,
};

// Item codes inside a frame.
enum Item : quint8 { IBlock = 1, ITable = 2, IEnd = 0 };

// Format contexts: which object types a format may carry.
enum class Ctx { Fragment, BlockChar, Block, Table, Cell, Root, List };

} // namespace qv::rt::notestream
