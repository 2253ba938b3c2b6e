#pragma once

#include <QString>
#include <QStringList>

class QTextCursor;
class QTextDocument;

namespace qv::rt {

// HTML without style sheets: <font>, <b>, <p align>, <table border bgcolor>, <img width height>, ...
struct HtmlOptions {
    QString title;
    // Where pictures go: each is written as imagesDir/<prefix><n>.<ext> and referred to as
    // imagesHref/<prefix><n>.<ext>. Without imagesDir no picture files are written (and none shown).
    QString imagesDir;
    QString imagesHref;
    QString prefix = QStringLiteral("img");
};

// The page as text; pictures are written to their folder as a side effect. False with *error when a
// picture file cannot be written.
bool writeHtml(const QTextDocument* doc, const HtmlOptions& options, QString* html, QStringList* pictureFiles,
               QString* error);

// Saves path ("Report.htm") with its pictures in "Report.images/" beside it (created when missing).
bool writeHtmlFile(const QTextDocument* doc, const QString& path, QString* error = nullptr);

// Inserts HTML at the cursor. Pictures are taken only from data: addresses and from local files inside
// baseDir (none when it is empty), or, with anyLocalFile, from any local file named by a file: address;
// nothing is ever fetched over the network. Pictures keep the bytes they came with. Returns false when
// the text holds nothing that could be read.
bool insertHtml(QTextCursor& cursor, const QString& html, const QString& baseDir = {}, bool anyLocalFile = false);

} // namespace qv::rt
