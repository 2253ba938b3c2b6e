#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A small Hunspell pair written by the test: a few words, one suffix rule, in the given encoding.
inline bool writeTinyDictionary(const QString& base, const QByteArray& words = "the\nquick\nbrown\nfox\ncat/S\n",
                                const QByteArray& encoding = "UTF-8") {
    QFile aff(base + QStringLiteral(".aff"));
    QFile dic(base + QStringLiteral(".dic"));
    if (!aff.open(QIODevice::WriteOnly) || !dic.open(QIODevice::WriteOnly))
        return false;
    aff.write("SET " + encoding + "\nTRY esiarntolcdugmphbyfvkw\n\nSFX S Y 1\nSFX S 0 s .\n");
    dic.write(QByteArray::number(words.count('\n')) + "\n" + words);
    return true;
}

inline QString stagedDictionary(const char* file) {
    return QString::fromLocal8Bit(qgetenv("QUORVEL_STAGED_PROGRAM_DIR")) + QStringLiteral("/Dictionaries/") +
           QString::fromLatin1(file);
}
