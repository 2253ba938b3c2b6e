#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace qv {

// A read-only INI file (language files). Lookups follow the classic profile-string rules the files
// were written for: section and key names match ignoring case, the first occurrence wins, a value
// is cut to kMaxValueLength characters, and a missing file, section or key gives the default.
//
// Text encodings: UTF-16LE with its byte-order mark; UTF-8 with or without a byte-order mark; any
// other bytes are legacy text in Windows-1251 (Cyrillic) or Windows-1252 (Western), told apart by
// their letters.
//
// The file is parsed on first use and parsed again when its size or modification time changes,
// so an edited file is seen without reopening it.
class IniFile {
public:
    static constexpr int kMaxValueLength = 2047;
    // A file above this size is not a language file of ours: it is never read and reads as empty.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    explicit IniFile(const QString& path);

    QString fileName() const { return m_path; }
    bool exists() const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    bool valueExists(const QString& section, const QString& key) const;
    // True when the file is there but too large to be read (see kMaxFileSize).
    bool refused() const;

    // Bytes of a file to text by the rules above.
    static QString decode(const QByteArray& bytes);

private:
    struct Section {
        QHash<QString, QString> values; // folded key -> value
    };
    void refresh() const;
    void parse(const QString& text) const;

    QString m_path;
    mutable qint64 m_size = -1;
    mutable QDateTime m_modified;
    mutable bool m_loaded = false;
    mutable bool m_refused = false;
    mutable QHash<QString, Section> m_sections; // folded section name -> values
};

} // namespace qv
