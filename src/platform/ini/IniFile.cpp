/*
 * Serves string lookups from an INI text file through a cache held in mutable members. Each lookup
 * first calls refresh(), which compares the file's size and time with those last seen and, on a
 * difference, reads the bytes, has decode() turn them into text and lets parse() refill
 * m_sections. Names pass through fold() both when stored and when looked up, so the two sides must
 * keep using the same folding. The const methods change the cache without a lock, so threads
 * sharing one object need their own.
 */
#include "platform/ini/IniFile.h"

#include "platform/ini/LegacyCodePages.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace qv {

namespace {

QString fold(const QString& name) {
    return name.trimmed().toCaseFolded();
}

// A value in matching quotes loses them, as the profile-string reader does.
QString unquote(const QString& value) {
    // A lone quote character is both front and back of its string, so the size test keeps it as it
    // is.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path) {}

bool IniFile::exists() const {
    return QFileInfo::exists(m_path);
}

QString IniFile::decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return utf16(bytes.mid(2));
    }
    // The legacy guess has to come last, since it accepts whatever bytes it is given. Plain ASCII
    // is valid UTF-8 and stops at the test before it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return decodeLegacy(bytes, guessLegacyCodePage(bytes));
}

void IniFile::refresh() const {
    const QFileInfo info(m_path);
    // Size -1 with an invalid time stands for a missing file, so absence is cached too and the
    // file is noticed once it appears.
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (m_loaded && size == m_size && modified == m_modified)
        return;
    // The new state is recorded before reading, so the warning below is logged once per change of
    // the file and not on each lookup.
    m_loaded = true;
    m_size = size;
    m_modified = modified;
    m_sections.clear();
    m_refused = size > kMaxFileSize;
    if (m_refused) {
        qWarning().noquote()
            << QStringLiteral("%1 is larger than %2 MB and is not read").arg(m_path).arg(kMaxFileSize / (1024 * 1024));
        return;
    }
    QFile file(m_path);
    if (size < 0 || !file.open(QIODevice::ReadOnly))
        return; // a missing file reads as empty
    // read() with the bound, not readAll(): the file may have grown since it was measured.
    parse(decode(file.read(kMaxFileSize)));
}

void IniFile::parse(const QString& text) const {
    // Null means that lines are skipped, as happens before the first section and inside a repeated
    // one. The pointer into the hash is replaced at each header, so an insertion there cannot
    // leave a stale one in use.
    Section* current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // For "[ Main ]" the bracket is at 7, so mid(1, 6) gives " Main " and the name is
            // "main". Without a closing bracket the rest of the line is the name.
            const QString name = fold(line.mid(1, close < 0 ? -1 : close - 1));
            // The first section of a name is the one that counts.
            current = m_sections.contains(name) ? nullptr : &m_sections[name];
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = fold(line.left(eq));
        if (key.isEmpty() || current->values.contains(key))
            continue;
        // The split is at the first '=', so a = "x=y" stores x=y under a. Trimming comes before
        // unquoting, so blanks inside the quotes survive.
        current->values.insert(key, unquote(line.mid(eq + 1).trimmed()));
    }
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    refresh();
    const auto s = m_sections.constFind(fold(section));
    if (s == m_sections.constEnd())
        return defaultValue;
    const auto v = s->values.constFind(fold(key));
    if (v == s->values.constEnd())
        return defaultValue;
    return v->left(kMaxValueLength);
}

bool IniFile::refused() const {
    refresh();
    return m_refused;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    refresh();
    const auto s = m_sections.constFind(fold(section));
    return s != m_sections.constEnd() && s->values.contains(fold(key));
}

} // namespace qv
