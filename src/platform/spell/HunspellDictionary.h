#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <string>

class Hunspell;
class QStringDecoder;
class QStringEncoder;

namespace qv {

// One Hunspell affix/word pair. Not thread-safe: it may be made on one thread and then used on
// another, but by one thread at a time.
class HunspellDictionary {
public:
    // nullptr, with the reason, when the pair cannot be used: a file missing or unreadable, or a word
    // file that does not begin with its word count (Hunspell would load it silently as empty).
    static std::unique_ptr<HunspellDictionary> load(const QString& affPath, const QString& dicPath,
                                                    QString* error = nullptr);
    // The part of load()'s checks that reads only the start of the files: false, with the reason, for
    // a pair load() would refuse. Hunspell itself is not touched.
    static bool check(const QString& affPath, const QString& dicPath, QString* error = nullptr);
    ~HunspellDictionary();
    HunspellDictionary(const HunspellDictionary&) = delete;
    HunspellDictionary& operator=(const HunspellDictionary&) = delete;

    bool spell(QStringView word);
    QStringList suggest(const QString& word);
    // Accepts the word for the rest of this dictionary's life.
    void add(const QString& word);
    void remove(const QString& word);
    // The encoding named by the affix file's SET line.
    QString encoding() const;

private:
    HunspellDictionary();
    std::string toDictionary(QStringView word) const;
    QString fromDictionary(const std::string& text) const;

    std::unique_ptr<Hunspell> m_hunspell;
    bool m_utf8 = true;
    std::unique_ptr<QStringEncoder> m_encoder;
    std::unique_ptr<QStringDecoder> m_decoder;
    // Reused for ASCII words, which spell() sees most.
    std::string m_ascii;
};

} // namespace qv
