#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv {

// Windows value types as numbered in the file's hex(N) notation.
enum : int { RegSz = 1, RegExpandSz = 2, RegBinary = 3, RegDword = 4 };

struct RegValue {
    QString name; // "" is the key's default value
    QString folded;
    int type = RegSz;
    QString text;      // RegSz
    quint32 dword = 0; // RegDword
    QByteArray bytes;  // every other type, as stored
};

// Every key in the tree exists; the file lists only keys with values and leaves, parents are implied.
struct RegKey {
    QString name;
    QString folded;
    std::vector<RegValue> values;         // insertion order; change them only through the functions below
    std::vector<RegKey> subkeys;          // insertion order
    QHash<QString, qsizetype> valueIndex; // folded name -> position in values: keys hold hundreds of values

    const RegKey* find(const QStringList& path) const;
    RegKey* find(const QStringList& path);
    RegKey& findOrCreate(const QStringList& path);
    const RegValue* value(const QString& name) const;
    // Replaces a value of the same name in place (keeping its position and spelling) or appends it.
    void setValue(RegValue value);
    bool removeValue(const QString& name);
    bool removeSubkey(const QString& name);
};

inline QString foldName(const QString& name) {
    return name.toCaseFolded();
}

inline constexpr char kRegistryHeader[] = "Windows Registry Editor Version 5.00";
inline constexpr char kRootKeyName[] = "HKEY_CURRENT_USER";

struct ParseResult {
    std::optional<RegKey> root; // empty when the text is damaged
    QString error;              // "line 7: bad hex byte" and the like
};

// Text of the whole file. Strings escape \\ \" and, so that every value stays on one line, a line feed as \n
// and a carriage return as \r. Hex data wraps after a comma with a trailing backslash, as regedit does.
ParseResult parseRegistry(const QByteArray& text);
QByteArray serializeRegistry(const RegKey& root);

} // namespace qv
