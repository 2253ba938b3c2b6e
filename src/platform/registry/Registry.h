#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace qv {

struct RegValue;

enum class RegDataType { Unknown, String, ExpandString, Integer, Binary };

// A failed typed read (missing value, other type) or a failed write; the message names the value and the key.
class RegistryError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// HKEY_CURRENT_USER, kept in one regedit-style text file ($XDG_CONFIG_HOME/Velmora/registry.reg).
// Create one where it is needed and drop it: every read sees the file as it is now (parsed trees are
// cached process-wide by file identity), and every write is a locked read-modify-write of the whole file
// that is replaced atomically, so other processes never lose each other's changes.
//
// Key paths: "\\Software\\Maker" is absolute, "Product\\Options" is relative to the current key.
// Key and value names compare ignoring case and keep the case they were first written with. The empty
// value name is the key's default value.
//
// The file is regedit's text format in UTF-8. In quoted names and strings \\ and \" stand for a backslash and a
// quote, and \n and \r for a line feed and a carriage return, so that every value stays on one line.
class Registry {
public:
    Registry();
    explicit Registry(const QString& filePath);

    QString fileName() const { return m_filePath; }

    // False when the key does not exist and canCreate is false, or when it had to be created and the
    // file cannot be written. The current key stays as it was on failure.
    bool openKey(const QString& key, bool canCreate);
    bool openKeyReadOnly(const QString& key);
    // Back to HKEY_CURRENT_USER, writable.
    void closeKey();
    // The current key as it was opened, without the leading backslash ("" for HKEY_CURRENT_USER).
    QString currentPath() const;

    bool keyExists(const QString& key) const;
    bool valueExists(const QString& name) const;
    // Unknown for a missing value and for types this layer does not read (kept as they are).
    RegDataType getDataType(const QString& name) const;

    QString readString(const QString& name) const;
    int readInteger(const QString& name) const;
    bool readBool(const QString& name) const;
    double readDateTime(const QString& name) const;
    double readFloat(const QString& name) const;
    QByteArray readBinaryData(const QString& name) const;

    // Writing a value of another type replaces it in place (same position, same case of its name).
    // A write into a key that no longer exists creates it again.
    void writeString(const QString& name, const QString& value);
    void writeExpandString(const QString& name, const QString& value);
    void writeInteger(const QString& name, int value);
    void writeBool(const QString& name, bool value);
    void writeDateTime(const QString& name, double value);
    void writeFloat(const QString& name, double value);
    void writeBinaryData(const QString& name, const QByteArray& value);

    // False when there was nothing to delete; throws when the file cannot be written.
    bool deleteValue(const QString& name);
    bool deleteKey(const QString& key);

    QStringList getValueNames() const;
    QStringList getKeyNames() const;
    bool hasSubKeys() const;

    // Told once for each damaged file that was renamed aside. An empty function restores the default (qWarning).
    static void setDamageReporter(std::function<void(const QString& brokenCopy, const QString& reason)> reporter);

private:
    QStringList resolve(const QString& key, bool* ok) const;
    QString keyDisplay(const QStringList& segments) const;
    void writeValue(RegValue value);
    void ensureWritable(const QString& what) const;

    QString m_filePath;
    QStringList m_current; // segments below HKEY_CURRENT_USER, as the caller spelled them
    bool m_readOnly = false;
};

// One logical save: the writes of every Registry on this thread while the outermost batch is open are
// held in memory (reads on this thread see them) and the file is replaced once, when it ends.
class RegistryBatch {
public:
    RegistryBatch();
    // Writes what is held unless commit() ran; a failure then goes to the log.
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

    // Ends this batch now; the outermost one writes the file. Throws RegistryError when it cannot.
    void commit();

private:
    bool m_open = true;
};

} // namespace qv
