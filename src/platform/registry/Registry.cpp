/*
 * Gives typed access to named values in a tree of keys kept in one file, in the style of the
 * Windows registry. The open methods set a current key, held as a list of names, and a read-only
 * flag; later calls work on that key, and an empty list means the root. Reads load the tree from
 * regstore each time, so no pointer into it is kept between calls, and changes go to
 * regstore::modify() as functions applied to the root. Store errors in writes and deletes reach
 * the caller as RegistryError, while openKey() logs them and returns false. RegistryBatch brackets
 * a group of changes with the store's begin and end calls.
 */
#include "platform/registry/Registry.h"

#include "platform/core/ProgramFolder.h"
#include "platform/registry/RegistryFormat.h"
#include "platform/registry/RegistryStore.h"

#include <QDebug>
#include <QtEndian>

#include <cstring>

namespace qv {

namespace {

// The value with an empty name is the key's default value, shown unquoted so that it differs from
// a value really named (default).
QString quoted(const QString& name) {
    return name.isEmpty() ? QStringLiteral("(default)") : QLatin1Char('"') + name + QLatin1Char('"');
}

// The texts carry their article because require() puts them straight after "holds".
QString typeName(int type) {
    switch (type) {
    case RegSz:
        return QStringLiteral("a string");
    case RegExpandSz:
        return QStringLiteral("an expandable string");
    case RegDword:
        return QStringLiteral("an integer");
    case RegBinary:
        return QStringLiteral("binary data");
    default:
        return QStringLiteral("data of type %1").arg(type);
    }
}

// The bits are stored little-endian whatever the machine's byte order; 1.0 becomes 00 00 00 00 00
// 00 F0 3F. readDouble() is the inverse.
QByteArray doubleBytes(double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian(bits, bytes.data());
    return bytes;
}

// "A" becomes 41 00 00 00: the low byte first, then the two-byte terminator. Characters outside
// the basic plane pass as their two surrogate units.
QByteArray utf16LeWithNul(const QString& text) {
    QByteArray bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    bytes.append(2, '\0');
    return bytes;
}

QString fromUtf16Le(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() / 2);
    // Stops at the first NUL, so data with or without a terminator reads the same. The bound i + 1
    // leaves out an odd last byte.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8));
        if (u == 0)
            break;
        text.append(QChar(u));
    }
    return text;
}

// The value as the file holds it now; the tree stays alive as long as this does.
struct Found {
    std::shared_ptr<const RegKey> root;
    const RegKey* key = nullptr;
    const RegValue* value = nullptr;
};

// key and value point into the tree owned by root, so a caller must keep the Found for as long as
// it uses them. A missing key leaves both null, and a missing value leaves value null.
Found lookup(const QString& file, const QStringList& keyPath, const QString& name) {
    Found f;
    f.root = regstore::load(file);
    f.key = f.root->find(keyPath);
    if (f.key)
        f.value = f.key->value(name);
    return f;
}

} // namespace

Registry::Registry() : Registry(configFolder() + QStringLiteral("/Velmora/registry.reg")) {}

Registry::Registry(const QString& filePath) : m_filePath(filePath) {}

// A leading backslash starts at the root; anything else is added to the current key. With A open,
// "B\C" gives A, B, C and "\B" gives B. Empty parts are dropped, so "" means the current key and
// "\" the root. The segments come back even when ok is false, so callers must test ok first.
QStringList Registry::resolve(const QString& key, bool* ok) const {
    QStringList segments = key.startsWith(u'\\') ? QStringList() : m_current;
    *ok = true;
    for (const QString& part : key.split(u'\\', Qt::SkipEmptyParts)) {
        // One line per key in the file: these cannot be written.
        if (part.contains(u'\n') || part.contains(u'\r') || part.contains(QChar(0)))
            *ok = false;
        segments.append(part);
    }
    return segments;
}

QString Registry::keyDisplay(const QStringList& segments) const {
    QString path = QString::fromLatin1(kRootKeyName);
    for (const QString& s : segments)
        path += u'\\' + s;
    return path;
}

QString Registry::currentPath() const {
    return m_current.join(u'\\');
}

// The current key and the read-only flag change only at the end, so a failed call leaves the
// previously opened key in place. Success makes the key writable, even when it was open read-only
// before.
bool Registry::openKey(const QString& key, bool canCreate) {
    bool ok = false;
    const QStringList path = resolve(key, &ok);
    if (!ok)
        return false;
    if (!regstore::load(m_filePath)->find(path)) {
        if (!canCreate)
            return false;
        try {
            // The path is captured by value because a batch runs this function again later, after
            // the local variable is gone.
            regstore::modify(m_filePath, [path](RegKey& root) {
                root.findOrCreate(path);
                return true;
            });
        } catch (const regstore::StoreError& e) {
            qWarning().noquote() << QStringLiteral("Cannot create the key %1: %2").arg(keyDisplay(path), e.what());
            return false;
        }
    }
    m_current = path;
    m_readOnly = false;
    return true;
}

// Unlike openKey() this does not create a missing key, and on failure it keeps the former key and
// mode.
bool Registry::openKeyReadOnly(const QString& key) {
    bool ok = false;
    const QStringList path = resolve(key, &ok);
    if (!ok || !regstore::load(m_filePath)->find(path))
        return false;
    m_current = path;
    m_readOnly = true;
    return true;
}

// Returns to the root in writable mode; there is no handle or file to release.
void Registry::closeKey() {
    m_current.clear();
    m_readOnly = false;
}

bool Registry::keyExists(const QString& key) const {
    bool ok = false;
    const QStringList path = resolve(key, &ok);
    return ok && regstore::load(m_filePath)->find(path) != nullptr;
}

bool Registry::valueExists(const QString& name) const {
    return lookup(m_filePath, m_current, name).value;
}

// Unknown stands both for a missing value and for a stored type outside these four; valueExists()
// tells the two apart.
RegDataType Registry::getDataType(const QString& name) const {
    const Found f = lookup(m_filePath, m_current, name);
    if (!f.value)
        return RegDataType::Unknown;
    switch (f.value->type) {
    case RegSz:
        return RegDataType::String;
    case RegExpandSz:
        return RegDataType::ExpandString;
    case RegDword:
        return RegDataType::Integer;
    case RegBinary:
        return RegDataType::Binary;
    default:
        return RegDataType::Unknown;
    }
}

namespace {

// The value of one of the wanted types, or RegistryError naming the value and the key.
const RegValue& require(const Found& f, const QString& name, const QString& key, std::initializer_list<int> types,
                        const char* wanted) {
    if (!f.value)
        throw RegistryError(
            QStringLiteral("The value %1 does not exist in the key %2").arg(quoted(name), key).toStdString());
    for (int t : types)
        if (f.value->type == t)
            return *f.value;
    // The message takes the name from the stored value, while the one for a missing value can only
    // use the name asked for.
    throw RegistryError(QStringLiteral("The value %1 in the key %2 holds %3, not %4")
                            .arg(quoted(f.value->name), key, typeName(f.value->type), QLatin1String(wanted))
                            .toStdString());
}

double readDouble(const Found& f, const QString& name, const QString& key) {
    const RegValue& v = require(f, name, key, {RegBinary}, "binary data");
    // The size must be checked before the conversion, which reads eight bytes from the buffer
    // without knowing its length.
    if (v.bytes.size() != 8)
        throw RegistryError(
            QStringLiteral("The value %1 in the key %2 holds %3 bytes, not the 8 of a floating-point number")
                .arg(quoted(v.name), key)
                .arg(v.bytes.size())
                .toStdString());
    const quint64 bits = qFromLittleEndian<quint64>(v.bytes.constData());
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

QString Registry::readString(const QString& name) const {
    const Found f = lookup(m_filePath, m_current, name);
    const RegValue& v = require(f, name, keyDisplay(m_current), {RegSz, RegExpandSz}, "a string");
    // A plain string is kept as text, but an expandable one as raw UTF-16LE bytes that need
    // decoding. Names such as %PATH% in it are returned unexpanded.
    return v.type == RegSz ? v.text : fromUtf16Le(v.bytes);
}

int Registry::readInteger(const QString& name) const {
    const Found f = lookup(m_filePath, m_current, name);
    // The stored number is unsigned, so 0xFFFFFFFF comes back as -1, matching the cast in
    // writeInteger().
    return int(require(f, name, keyDisplay(m_current), {RegDword}, "an integer").dword);
}

bool Registry::readBool(const QString& name) const {
    const Found f = lookup(m_filePath, m_current, name);
    // Any integer other than 0 reads as true, not just the 1 that writeBool() stores.
    return require(f, name, keyDisplay(m_current), {RegDword}, "an integer").dword != 0;
}

// Same eight-byte format as readFloat(): the file does not record which of the two was written, so
// the caller has to know.
double Registry::readDateTime(const QString& name) const {
    return readDouble(lookup(m_filePath, m_current, name), name, keyDisplay(m_current));
}

double Registry::readFloat(const QString& name) const {
    return readDouble(lookup(m_filePath, m_current, name), name, keyDisplay(m_current));
}

QByteArray Registry::readBinaryData(const QString& name) const {
    const Found f = lookup(m_filePath, m_current, name);
    return require(f, name, keyDisplay(m_current), {RegBinary}, "binary data").bytes;
}

// The writers and both delete methods call this before they touch the store; what names the thing
// to be changed, for the message.
void Registry::ensureWritable(const QString& what) const {
    if (m_readOnly)
        throw RegistryError(QStringLiteral("Cannot change %1 in the key %2: the key was opened read-only")
                                .arg(what, keyDisplay(m_current))
                                .toStdString());
}

// The common end of all the write methods. It checks the mode, then NUL characters in the name and
// text, and only then changes the tree. bytes is not checked, since binary data may hold zeros.
void Registry::writeValue(RegValue value) {
    ensureWritable(quoted(value.name));
    if (value.name.contains(QChar(0)) || value.text.contains(QChar(0)))
        throw RegistryError(QStringLiteral("Cannot write %1 in the key %2: a NUL character cannot be stored")
                                .arg(quoted(value.name), keyDisplay(m_current))
                                .toStdString());
    try {
        // Changes capture by value: a batch replays them when it ends.
        regstore::modify(m_filePath, [current = m_current, value](RegKey& root) {
            // A key that has disappeared since it was opened is created again here, so a write
            // does not depend on the key still being in the file.
            root.findOrCreate(current).setValue(value);
            return true;
        });
    } catch (const regstore::StoreError& e) {
        throw RegistryError(QStringLiteral("Cannot write %1 in the key %2: %3")
                                .arg(quoted(value.name), keyDisplay(m_current), e.what())
                                .toStdString());
    }
}

void Registry::writeString(const QString& name, const QString& value) {
    RegValue v;
    v.name = name;
    v.type = RegSz;
    v.text = value;
    writeValue(std::move(v));
}

void Registry::writeExpandString(const QString& name, const QString& value) {
    // Has to be tested here: the text is about to become bytes, which writeValue() does not check,
    // and reading would stop at the embedded NUL.
    if (value.contains(QChar(0)))
        throw RegistryError(QStringLiteral("Cannot write %1 in the key %2: a NUL character cannot be stored")
                                .arg(quoted(name), keyDisplay(m_current))
                                .toStdString());
    RegValue v;
    v.name = name;
    v.type = RegExpandSz;
    v.bytes = utf16LeWithNul(value);
    writeValue(std::move(v));
}

void Registry::writeInteger(const QString& name, int value) {
    RegValue v;
    v.name = name;
    v.type = RegDword;
    // Negative numbers wrap modulo 2^32, so -1 is stored as 0xFFFFFFFF and readInteger() restores
    // it.
    v.dword = quint32(value);
    writeValue(std::move(v));
}

void Registry::writeBool(const QString& name, bool value) {
    writeInteger(name, value ? 1 : 0);
}

void Registry::writeDateTime(const QString& name, double value) {
    writeBinaryData(name, doubleBytes(value));
}

void Registry::writeFloat(const QString& name, double value) {
    writeBinaryData(name, doubleBytes(value));
}

void Registry::writeBinaryData(const QString& name, const QByteArray& value) {
    RegValue v;
    v.name = name;
    v.type = RegBinary;
    v.bytes = value;
    writeValue(std::move(v));
}

bool Registry::deleteValue(const QString& name) {
    ensureWritable(quoted(name));
    try {
        return regstore::modify(m_filePath, [current = m_current, name](RegKey& root) {
            RegKey* key = root.find(current);
            // find() and not findOrCreate(): deleting from a missing key must not create it, and
            // gives false.
            return key && key->removeValue(name);
        });
    } catch (const regstore::StoreError& e) {
        throw RegistryError(QStringLiteral("Cannot delete %1 in the key %2: %3")
                                .arg(quoted(name), keyDisplay(m_current), e.what())
                                .toStdString());
    }
}

bool Registry::deleteKey(const QString& key) {
    bool ok = false;
    const QStringList path = resolve(key, &ok);
    // An empty path is the root, which has no parent to be removed from. This test comes before
    // the read-only one, so an invalid path gives false and not an exception, even in a key opened
    // read-only.
    if (!ok || path.isEmpty())
        return false;
    ensureWritable(QStringLiteral("the subkey %1").arg(keyDisplay(path)));
    try {
        return regstore::modify(m_filePath, [path](RegKey& root) {
            // A key is removed through its parent: for A, B, C the parent is A, B and the subkey
            // C. The current key is not changed, so after deleting it reads find nothing, while a
            // write creates it again.
            RegKey* parent = root.find(path.mid(0, path.size() - 1));
            return parent && parent->removeSubkey(path.last());
        });
    } catch (const regstore::StoreError& e) {
        throw RegistryError(
            QStringLiteral("Cannot delete the key %1: %2").arg(keyDisplay(path), e.what()).toStdString());
    }
}

QStringList Registry::getValueNames() const {
    QStringList names;
    // The local root keeps the tree alive while key points into it. A current key that no longer
    // exists gives an empty list.
    const auto root = regstore::load(m_filePath);
    if (const RegKey* key = root->find(m_current))
        for (const RegValue& v : key->values)
            names.append(v.name);
    return names;
}

QStringList Registry::getKeyNames() const {
    QStringList names;
    const auto root = regstore::load(m_filePath);
    if (const RegKey* key = root->find(m_current))
        for (const RegKey& k : key->subkeys)
            names.append(k.name);
    return names;
}

bool Registry::hasSubKeys() const {
    const auto root = regstore::load(m_filePath);
    const RegKey* key = root->find(m_current);
    return key && !key->subkeys.empty();
}

void Registry::setDamageReporter(std::function<void(const QString& brokenCopy, const QString& reason)> reporter) {
    // Passed on without a file path, so the reporter is not tied to the file of one Registry
    // object.
    regstore::setDamageReporter(std::move(reporter));
}

RegistryBatch::RegistryBatch() {
    regstore::beginBatch();
}

// An exception must not leave a destructor, so a failure to save is only logged here. Code that
// has to know about it calls commit() itself before the end of the scope.
RegistryBatch::~RegistryBatch() {
    try {
        commit();
    } catch (const RegistryError& e) {
        qWarning().noquote() << e.what();
    }
}

void RegistryBatch::commit() {
    if (!m_open)
        return;
    // Cleared before endBatch() so that the batch is ended once, even if that throws: the
    // destructor then finds it closed and does not try again.
    m_open = false;
    try {
        regstore::endBatch();
    } catch (const regstore::StoreError& e) {
        throw RegistryError(QStringLiteral("Cannot save the settings.\n%1").arg(e.what()).toStdString());
    }
}

} // namespace qv
