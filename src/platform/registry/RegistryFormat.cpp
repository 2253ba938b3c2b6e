/*
 * Turns the bytes of a regedit-style text file into a tree of keys and values, and back.
 * parseRegistry decodes the bytes, cuts them into lines and runs Parser, which adds keys through
 * RegKey::findOrCreate and values through setValue. A LineError thrown on the way ends up in
 * ParseResult::error and leaves root empty. serializeRegistry walks the tree depth first and keeps
 * its order and spelling. The RegKey functions keep valueIndex in step with values, and the
 * pointers they return last only until the vectors involved change.
 */
#include "platform/registry/RegistryFormat.h"

#include <QStringDecoder>

#include <algorithm>

namespace qv {

// ---- the tree ----

const RegKey* RegKey::find(const QStringList& path) const {
    // Each step compares folded names, so "software" finds "Software". An empty path gives this
    // key itself.
    const RegKey* key = this;
    for (const QString& segment : path) {
        const QString folded = foldName(segment);
        auto it =
            std::find_if(key->subkeys.begin(), key->subkeys.end(), [&](const RegKey& k) { return k.folded == folded; });
        if (it == key->subkeys.end())
            return nullptr;
        key = &*it;
    }
    return key;
}

RegKey* RegKey::find(const QStringList& path) {
    return const_cast<RegKey*>(std::as_const(*this).find(path));
}

RegKey& RegKey::findOrCreate(const QStringList& path) {
    RegKey* key = this;
    for (const QString& segment : path) {
        const QString folded = foldName(segment);
        auto it =
            std::find_if(key->subkeys.begin(), key->subkeys.end(), [&](const RegKey& k) { return k.folded == folded; });
        if (it == key->subkeys.end()) {
            RegKey child;
            child.name = segment;
            child.folded = folded;
            // push_back may move the sibling keys to new storage, so the pointer is taken
            // afterwards; pointers obtained earlier to keys on this level may dangle.
            key->subkeys.push_back(std::move(child));
            key = &key->subkeys.back();
        } else {
            key = &*it;
        }
    }
    return *key;
}

const RegValue* RegKey::value(const QString& name) const {
    const auto it = valueIndex.constFind(foldName(name));
    return it == valueIndex.constEnd() ? nullptr : &values[size_t(*it)];
}

void RegKey::setValue(RegValue value) {
    value.folded = foldName(value.name);
    const auto it = valueIndex.constFind(value.folded);
    if (it != valueIndex.constEnd()) {
        RegValue& existing = values[size_t(*it)];
        // Only the type and data change: writing "WIDTH" over "Width" leaves the name "Width" in
        // its old position.
        value.name = existing.name;
        existing = std::move(value);
        return;
    }
    // Indexed before the append, while size() is still the position the new value will get.
    valueIndex.insert(value.folded, qsizetype(values.size()));
    values.push_back(std::move(value));
}

bool RegKey::removeValue(const QString& name) {
    const auto it = valueIndex.find(foldName(name));
    if (it == valueIndex.end())
        return false;
    const qsizetype at = *it;
    valueIndex.erase(it);
    values.erase(values.begin() + at);
    // Erasing shifts the later values down, so the index follows: after position 1 of 0, 1, 2 is
    // removed, the value indexed at 2 is at 1.
    for (qsizetype& position : valueIndex)
        if (position > at)
            --position;
    return true;
}

// Looks at direct children only and drops the one it finds with everything below it.
bool RegKey::removeSubkey(const QString& name) {
    const QString folded = foldName(name);
    auto it = std::find_if(subkeys.begin(), subkeys.end(), [&](const RegKey& k) { return k.folded == folded; });
    if (it == subkeys.end())
        return false;
    subkeys.erase(it);
    return true;
}

// ---- reading ----

namespace {

// The helpers throw this without a position; Parser::run catches it and throws it again through
// fail with the line number in front.
struct LineError {
    QString message;
};

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool isBlank(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// A quoted string starting at line[pos] == '"'; pos ends after the closing quote.
QString readQuoted(QStringView line, qsizetype& pos) {
    QString out;
    ++pos;
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == u'"')
            return out;
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        // A backslash as the last character has nothing to escape, so the string counts as
        // unterminated.
        if (pos >= line.size())
            break;
        const QChar e = line[pos++];
        if (e == u'\\' || e == u'"')
            out.append(e);
        else if (e == u'n')
            out.append(u'\n');
        else if (e == u'r')
            out.append(u'\r');
        else
            out.append(c).append(e); // another writer's escape: kept as written, never a reason to drop the file
    }
    throw LineError{QStringLiteral("unterminated string")};
}

QByteArray readHexBytes(QStringView data) {
    QByteArray out;
    if (isBlank(data))
        return out;
    // An empty token is an error, so a doubled or final comma fails. A comma before a continuation
    // is fine, because hexValue has joined the lines by then.
    for (QStringView token : data.split(u',')) {
        token = token.trimmed();
        if (token.size() != 2 || hexDigit(token[0]) < 0 || hexDigit(token[1]) < 0)
            throw LineError{QStringLiteral("bad hex byte \"%1\"").arg(token)};
        out.append(char(hexDigit(token[0]) * 16 + hexDigit(token[1])));
    }
    return out;
}

quint32 readHexNumber(QStringView digits, const char* what) {
    // Eight digits are the most that fit 32 bits, so the loop cannot overflow: "0000002a" gives
    // 42, and nine digits are refused even if they are zeros.
    if (digits.isEmpty() || digits.size() > 8)
        throw LineError{QStringLiteral("bad %1").arg(QLatin1String(what))};
    quint32 n = 0;
    for (QChar c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            throw LineError{QStringLiteral("bad %1").arg(QLatin1String(what))};
        n = n * 16 + quint32(d);
    }
    return n;
}

// Takes the low byte first and stops at the first zero unit: 41 00 42 00 00 00 gives "AB". An odd
// byte at the end is ignored.
QString fromUtf16Le(const QByteArray& bytes) {
    QString s;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8));
        if (u == 0)
            break;
        s.append(QChar(u));
    }
    return s;
}

// Reads the lines in one pass with m_at as the cursor, which hexValue also moves over continuation
// lines. It holds a reference to the lines, so they have to outlive it.
class Parser {
public:
    explicit Parser(const QStringList& lines) : m_lines(lines) {}

    RegKey run() {
        RegKey root;
        root.name = QString::fromLatin1(kRootKeyName);
        root.folded = foldName(root.name);
        // The key that value lines go to. findOrCreate can move keys in memory, but this pointer
        // is replaced by its result at once, and setValue adds no keys.
        RegKey* current = nullptr;
        if (m_lines.isEmpty() || m_lines[0] != QLatin1String(kRegistryHeader))
            fail(1, QStringLiteral("the file does not start with \"%1\"").arg(QLatin1String(kRegistryHeader)));
        for (m_at = 1; m_at < m_lines.size(); ++m_at) {
            const QStringView line = m_lines[m_at];
            try {
                if (isBlank(line) || line.startsWith(u';'))
                    continue;
                if (line.startsWith(u'[')) {
                    // A key listed twice goes on filling the same node, and a value name repeated
                    // in it takes the later data.
                    current = &root.findOrCreate(keyPath(line));
                } else if (line.startsWith(u'"') || line.startsWith(u'@')) {
                    if (!current)
                        throw LineError{QStringLiteral("a value before the first key")};
                    current->setValue(value(line));
                } else {
                    throw LineError{QStringLiteral("not a key or a value")};
                }
            } catch (const LineError& e) {
                // m_at counts from 0, the message from 1. For a continued hex value it is the last
                // line joined so far.
                fail(m_at + 1, e.message);
            }
        }
        return root;
    }

private:
    [[noreturn]] void fail(qsizetype lineNumber, const QString& message) {
        throw LineError{QStringLiteral("line %1: %2").arg(lineNumber).arg(message)};
    }

    static QStringList keyPath(QStringView line) {
        QStringView inner = line.trimmed();
        if (!inner.endsWith(u']'))
            throw LineError{QStringLiteral("a key without its closing bracket")};
        // Only the last bracket closes the key. "[HKEY_CURRENT_USER\Software\Maker]" gives
        // Software and Maker; the root alone gives an empty list, which findOrCreate maps to the
        // root itself.
        inner = inner.mid(1, inner.size() - 2);
        if (inner.startsWith(u'-'))
            throw LineError{QStringLiteral("a key deletion")};
        QStringList segments;
        for (QStringView s : inner.split(u'\\'))
            segments.append(s.toString());
        if (segments.first().compare(QLatin1String(kRootKeyName), Qt::CaseInsensitive) != 0)
            throw LineError{QStringLiteral("a key outside %1").arg(QLatin1String(kRootKeyName))};
        segments.removeFirst();
        for (const QString& s : segments)
            if (s.isEmpty())
                throw LineError{QStringLiteral("an empty key name")};
        return segments;
    }

    RegValue value(QStringView line) {
        RegValue v;
        qsizetype pos = 0;
        if (line[0] == u'@')
            pos = 1;
        else
            v.name = readQuoted(line, pos);
        if (pos >= line.size() || line[pos] != u'=')
            throw LineError{QStringLiteral("\"=\" expected after the value name")};
        ++pos;
        const QStringView data = line.mid(pos);
        if (data.startsWith(u'"')) {
            qsizetype p = 0;
            v.type = RegSz;
            v.text = readQuoted(data, p);
            if (!isBlank(data.mid(p)))
                throw LineError{QStringLiteral("text after the closing quote")};
        } else if (data.startsWith(u"dword:")) {
            v.type = RegDword;
            v.dword = readHexNumber(data.mid(6).trimmed(), "dword");
        } else if (data.startsWith(u"hex")) {
            hexValue(data, v);
        } else {
            throw LineError{QStringLiteral("unknown value data")};
        }
        return v;
    }

    void hexValue(QStringView data, RegValue& v) {
        qsizetype colon = data.indexOf(u':');
        if (colon < 0)
            throw LineError{QStringLiteral("unknown value data")};
        const QStringView kind = data.left(colon);
        quint32 type = RegBinary;
        if (kind != u"hex") {
            if (!kind.startsWith(u"hex(") || !kind.endsWith(u')'))
                throw LineError{QStringLiteral("unknown value data")};
            // For "hex(2)" the kind is 6 long, so mid(4, 1) leaves "2". The digits are hex:
            // "hex(b)" is type 11. "hex()" leaves nothing and is refused.
            type = readHexNumber(kind.mid(4, kind.size() - 5), "value type");
        }
        // Long data continues on the next lines after a trailing backslash.
        QString bytes = data.mid(colon + 1).trimmed().toString();
        while (bytes.endsWith(u'\\')) {
            bytes.chop(1);
            if (m_at + 1 >= m_lines.size())
                throw LineError{QStringLiteral("hex data continues past the end of the file")};
            // Advancing m_at here keeps run from reading the continuation as a line of its own.
            bytes += QStringView(m_lines[++m_at]).trimmed();
        }
        const QByteArray raw = readHexBytes(bytes);
        // Strings and dwords given as bytes take the same form as their short notation, so text or
        // dword is filled and the next write uses that notation.
        if (type == RegSz) {
            v.type = RegSz;
            v.text = fromUtf16Le(raw);
        } else if (type == RegDword) {
            if (raw.size() != 4)
                throw LineError{QStringLiteral("a dword that is not 4 bytes")};
            v.type = RegDword;
            // Least significant byte first: 2a 00 00 00 gives 42. Without uchar, bytes from 0x80
            // up could sign-extend.
            v.dword = quint32(uchar(raw[0])) | quint32(uchar(raw[1])) << 8 | quint32(uchar(raw[2])) << 16 |
                      quint32(uchar(raw[3])) << 24;
        } else {
            v.type = int(type);
            v.bytes = raw;
        }
    }

    const QStringList& m_lines;
    qsizetype m_at = 0;
};

} // namespace

namespace {

// The line (counted from 1) that holds the first byte the decoder refuses.
qsizetype firstBadUtf8Line(const QByteArray& text) {
    qsizetype line = 1;
    for (QByteArrayView rest(text); !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView chunk = end < 0 ? rest : rest.first(end);
        // A fresh decoder for each line keeps errors apart. Cutting at the raw byte works because
        // UTF-8 never has a line feed byte inside a longer sequence.
        QStringDecoder decoder(QStringDecoder::Utf8);
        (void)decoder.decode(chunk);
        if (decoder.hasError())
            return line;
        if (end < 0)
            break;
        rest = rest.sliced(end + 1);
        ++line;
    }
    return line;
}

} // namespace

ParseResult parseRegistry(const QByteArray& text) {
    ParseResult result;
    QString decoded;
    if (text.startsWith("\xff\xfe")) {
        // What the format's own tools write; our next write turns it into UTF-8.
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        decoded = decoder.decode(QByteArrayView(text).sliced(2));
        // The two marker bytes do not change the parity, so an odd total means half a code unit at
        // the end.
        if (decoder.hasError() || text.size() % 2 != 0) {
            result.error = QStringLiteral("the file is not valid UTF-16");
            return result;
        }
    } else {
        const QByteArrayView body = text.startsWith("\xef\xbb\xbf") ? QByteArrayView(text).sliced(3) : text;
        QStringDecoder decoder(QStringDecoder::Utf8);
        decoded = decoder.decode(body);
        if (decoder.hasError()) {
            result.error = QStringLiteral("line %1: not valid UTF-8").arg(firstBadUtf8Line(body.toByteArray()));
            return result;
        }
    }
    QStringList lines = decoded.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    try {
        Parser parser(lines);
        // root is set only when run returns, so a text that fails halfway gives an error and no
        // partial tree.
        result.root = parser.run();
    } catch (const LineError& e) {
        result.error = e.message;
    }
    return result;
}

// ---- writing ----

namespace {

// The reverse of readQuoted for the four characters that it unescapes.
void appendQuoted(QString& out, const QString& s) {
    out.append(u'"');
    for (QChar c : s) {
        if (c == u'\\')
            out.append(u"\\\\");
        else if (c == u'"')
            out.append(u"\\\"");
        else if (c == u'\n')
            out.append(u"\\n");
        else if (c == u'\r')
            out.append(u"\\r");
        else
            out.append(c);
    }
    out.append(u'"');
}

// lineStart is where the value's line begins in out, so the name and the prefix count towards the
// width.
void appendHexBytes(QString& out, qsizetype lineStart, const QByteArray& bytes) {
    static const char digits[] = "0123456789abcdef";
    qsizetype lineLength = out.size() - lineStart;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const bool last = i + 1 == bytes.size();
        // A full continuation line holds 25 bytes: 2 + 25 * 3 = 77, and another with its comma
        // would reach 80. A final byte has no comma and still fits at 79.
        const qsizetype tokenLength = last ? 2 : 3;
        // regedit's wrapping: at most 80 columns with the trailing backslash, continued after two spaces.
        if (i > 0 && lineLength + tokenLength > 79) {
            out.append(u"\\\n  ");
            lineLength = 2;
        }
        const uchar b = uchar(bytes[i]);
        out.append(QLatin1Char(digits[b >> 4]));
        out.append(QLatin1Char(digits[b & 15]));
        if (!last)
            out.append(u',');
        lineLength += tokenLength;
    }
}

void appendValue(QString& out, const RegValue& v) {
    const qsizetype lineStart = out.size();
    if (v.name.isEmpty())
        out.append(u'@');
    else
        appendQuoted(out, v.name);
    out.append(u'=');
    switch (v.type) {
    case RegSz:
        appendQuoted(out, v.text);
        break;
    case RegDword:
        out.append(QStringLiteral("dword:%1").arg(v.dword, 8, 16, QLatin1Char('0')));
        break;
    case RegBinary:
        out.append(u"hex:");
        appendHexBytes(out, lineStart, v.bytes);
        break;
    default:
        // Types without a short notation, RegExpandSz among them, go out as stored. The cast
        // undoes the conversion to int in hexValue.
        out.append(QStringLiteral("hex(%1):").arg(quint32(v.type), 0, 16));
        appendHexBytes(out, lineStart, v.bytes);
        break;
    }
    out.append(u'\n');
}

// Values come before subkeys, because a value line belongs to the nearest bracket line above it.
// An empty leaf needs its own line, as no deeper path would bring it back.
void appendKey(QString& out, const RegKey& key, const QString& path, bool isRoot) {
    // Keys with values and leaves are written; a key that only holds subkeys is implied by them.
    if (!key.values.empty() || (key.subkeys.empty() && !isRoot)) {
        out.append(u'[');
        out.append(path);
        out.append(u"]\n");
        for (const RegValue& v : key.values)
            appendValue(out, v);
        out.append(u'\n');
    }
    for (const RegKey& sub : key.subkeys)
        appendKey(out, sub, path + u'\\' + sub.name, false);
}

} // namespace

// An empty tree gives just the header and a blank line, which parseRegistry reads back as a root
// without keys.
QByteArray serializeRegistry(const RegKey& root) {
    QString out = QString::fromLatin1(kRegistryHeader) + QStringLiteral("\n\n");
    appendKey(out, root, QString::fromLatin1(kRootKeyName), true);
    return out.toUtf8();
}

} // namespace qv
