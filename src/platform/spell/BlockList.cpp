/*
 * Reads and writes AutoCorrect block lists as XML, through two functions that meet only in the
 * file format. The reader takes the whole file into memory, walks its tokens with a depth counter
 * and gives the collected items only once the parse has ended without an error. The writer streams
 * its elements into an AtomicFile, and the commit after the last one decides success.
 */
#include "platform/spell/BlockList.h"

#include "platform/core/AtomicFile.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace qv {

namespace {

const QString kNamespace = QStringLiteral("https://www.velmora.example/quorvel/block-list");

} // namespace

std::optional<QList<BlockListItem>> readBlockList(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    const QByteArray data = f.readAll();
    // An empty file has no root, so it is an empty list, as a file with another root is.
    if (data.trimmed().isEmpty())
        return QList<BlockListItem>();
    QXmlStreamReader xml(data);
    QList<BlockListItem> items;
    bool rootSeen = false, listRoot = false;
    // The root is at depth 1 and its children at 2. A block nested in another block comes at 3 and
    // is passed over.
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                rootSeen = true;
                listRoot = xml.qualifiedName() == QLatin1String("block-list:block-list");
            } else if (depth == 2 && listRoot && xml.qualifiedName() == QLatin1String("block-list:block")) {
                const QXmlStreamAttributes a = xml.attributes();
                BlockListItem item;
                for (const QXmlStreamAttribute& attr : a) {
                    if (attr.qualifiedName() == QLatin1String("block-list:abbreviated-name"))
                        item.abbreviated = attr.value().toString();
                    else if (attr.qualifiedName() == QLatin1String("block-list:name"))
                        item.name = attr.value().toString();
                }
                // An item without its typed text is dropped; one without a name stays, since
                // exception lists have none.
                if (!item.abbreviated.isEmpty())
                    items.append(item);
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A parse error also ends the loop, so a file cut off after three blocks arrives here with
    // three items, which are thrown away.
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return std::nullopt;
    }
    if (!rootSeen || !listRoot)
        return QList<BlockListItem>();
    return items;
}

bool writeBlockList(const QString& path, const QList<BlockListItem>& items, bool withNames, QString* error) {
    AtomicFile f(path);
    if (!f.open()) {
        if (error)
            *error = f.error().reason();
        return false;
    }
    QXmlStreamWriter xml(&f);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    // Binds the prefix before the root is written. Without this the writer would make up a prefix,
    // and readBlockList, which compares prefixed names, would find no list.
    xml.writeNamespace(kNamespace, QStringLiteral("block-list"));
    xml.writeStartElement(kNamespace, QStringLiteral("block-list"));
    for (const BlockListItem& item : items) {
        xml.writeEmptyElement(kNamespace, QStringLiteral("block"));
        xml.writeAttribute(kNamespace, QStringLiteral("abbreviated-name"), item.abbreviated);
        if (withNames)
            xml.writeAttribute(kNamespace, QStringLiteral("name"), item.name);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // A failed write also fails the commit.
    if (!f.commit()) {
        if (error)
            *error = f.error().reason();
        return false;
    }
    return true;
}

} // namespace qv
