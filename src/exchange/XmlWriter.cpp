/*
 * Turns the scratch table into a rowset document in three steps: the column list is read from the
 * table's own declaration, a schema is written from it, and then the rows follow, one element each
 * with the values as attributes. The same column list drives schema and rows, and its order must
 * match that of SELECT *, because values are fetched by position. Output goes through an
 * AtomicFile, so an exception on the way leaves before the commit.
 */
#include "exchange/XmlWriter.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/DateSerial.h"
#include "platform/db/Database.h"

#include <QXmlStreamWriter>

#include <stdexcept>
#include <vector>

namespace qv::exchange {

namespace {

// Readers of this rowset format recognise its parts by these exact strings, so they must not be
// altered, not even in letter case.
const QString kSchemaNs = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString kTypeNs = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString kRowsetNs = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString kRowNs = QStringLiteral("#RowsetSchema");

// The kind decides both the type declared in the schema and the way a value is formatted, so a new
// kind needs a case in both switches.
enum class Kind { Key, Integer, DateTime, Text, Memo };

struct Column {
    QString name;
    Kind kind;
};

// The table's columns in table order, typed by their declarations; notes are the long texts.
std::vector<Column> scratchColumns(qv::db::Connection& scratch) {
    std::vector<Column> columns;
    // table_info gives one row per column: field 1 is the name, field 2 the declared type and
    // field 5 the place in the primary key, which is 0 for a column outside it.
    qv::db::Query info(scratch, QStringLiteral("PRAGMA table_info(CalendarExp)"));
    while (info.next()) {
        // Text is the fallback: a VARCHAR column, for instance, matches none of the tests below
        // and keeps it.
        Column c{info.textValue(1), Kind::Text};
        const QString type = info.textValue(2).toUpper();
        // The key test has to come first, since a key declared INTEGER would otherwise pass the
        // INT test and be taken for a plain number.
        if (info.intValue(5) > 0)
            c.kind = Kind::Key;
        else if (type.contains(QLatin1String("INT")))
            c.kind = Kind::Integer;
        else if (type == QLatin1String("REAL"))
            c.kind = Kind::DateTime;
        else if (c.name == QLatin1String("Description"))
            c.kind = Kind::Memo;
        columns.push_back(c);
    }
    return columns;
}

void writeSchema(QXmlStreamWriter& xml, const std::vector<Column>& columns) {
    xml.writeStartElement(kSchemaNs, QStringLiteral("Schema"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    xml.writeStartElement(kSchemaNs, QStringLiteral("ElementType"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    xml.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    xml.writeAttribute(kRowsetNs, QStringLiteral("updatable"), QStringLiteral("true"));
    int number = 0;
    for (const Column& c : columns) {
        xml.writeStartElement(kSchemaNs, QStringLiteral("AttributeType"));
        xml.writeAttribute(QStringLiteral("name"), c.name);
        // Numbering starts at 1, so the column read with index 0 in the row loop is declared here
        // as number 1.
        xml.writeAttribute(kRowsetNs, QStringLiteral("number"), QString::number(++number));
        if (c.kind != Kind::Key)
            xml.writeAttribute(kRowsetNs, QStringLiteral("nullable"), QStringLiteral("true"));
        xml.writeAttribute(kRowsetNs, QStringLiteral("writeunknown"), QStringLiteral("true"));
        xml.writeAttribute(kRowsetNs, QStringLiteral("basetable"), QStringLiteral("CalendarExp"));
        xml.writeAttribute(kRowsetNs, QStringLiteral("basecolumn"), c.name);
        if (c.kind == Kind::Key) {
            xml.writeAttribute(kRowsetNs, QStringLiteral("keycolumn"), QStringLiteral("true"));
            xml.writeAttribute(kRowsetNs, QStringLiteral("autoincrement"), QStringLiteral("true"));
        }
        // An empty element stays open for attributes until the next element is written. The switch
        // and the maybenull line after it therefore still add to datatype, and must stay ahead of
        // the end of AttributeType.
        xml.writeEmptyElement(kSchemaNs, QStringLiteral("datatype"));
        switch (c.kind) {
        case Kind::Key:
        case Kind::Integer:
            xml.writeAttribute(kTypeNs, QStringLiteral("type"), QStringLiteral("int"));
            xml.writeAttribute(kTypeNs, QStringLiteral("maxLength"), QStringLiteral("4"));
            xml.writeAttribute(kRowsetNs, QStringLiteral("precision"), QStringLiteral("10"));
            xml.writeAttribute(kRowsetNs, QStringLiteral("fixedlength"), QStringLiteral("true"));
            break;
        case Kind::DateTime:
            xml.writeAttribute(kTypeNs, QStringLiteral("type"), QStringLiteral("dateTime"));
            xml.writeAttribute(kRowsetNs, QStringLiteral("dbtype"), QStringLiteral("variantdate"));
            xml.writeAttribute(kTypeNs, QStringLiteral("maxLength"), QStringLiteral("16"));
            xml.writeAttribute(kRowsetNs, QStringLiteral("fixedlength"), QStringLiteral("true"));
            break;
        case Kind::Text:
            xml.writeAttribute(kTypeNs, QStringLiteral("type"), QStringLiteral("string"));
            xml.writeAttribute(kTypeNs, QStringLiteral("maxLength"), QStringLiteral("255"));
            break;
        case Kind::Memo:
            xml.writeAttribute(kTypeNs, QStringLiteral("type"), QStringLiteral("string"));
            xml.writeAttribute(kTypeNs, QStringLiteral("maxLength"), QStringLiteral("536870910"));
            xml.writeAttribute(kRowsetNs, QStringLiteral("long"), QStringLiteral("true"));
            break;
        }
        if (c.kind == Kind::Key)
            xml.writeAttribute(kRowsetNs, QStringLiteral("maybenull"), QStringLiteral("false"));
        xml.writeEndElement(); // AttributeType
    }
    xml.writeEmptyElement(kSchemaNs, QStringLiteral("extends"));
    // The prefix is plain text inside a value here, which the writer does not check; it holds only
    // while writeXmlFile binds rs to the rowset namespace.
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    xml.writeEndElement(); // ElementType
    xml.writeEndElement(); // Schema
}

} // namespace

void writeXmlFile(qv::db::Connection& scratch, const QString& path, const Progress& progress) {
    // The columns are read before the file is opened, so a query that throws does so before any
    // output is begun.
    const std::vector<Column> columns = scratchColumns(scratch);
    AtomicFile file(path);
    if (!file.open())
        throw std::runtime_error(file.error().message().toStdString());
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    // Declared before any element is started, the namespaces are attached to the next one, so all
    // four prefixes stand on the xml root and hold for schema and data alike.
    xml.writeNamespace(kSchemaNs, QStringLiteral("s"));
    xml.writeNamespace(kTypeNs, QStringLiteral("dt"));
    xml.writeNamespace(kRowsetNs, QStringLiteral("rs"));
    xml.writeNamespace(kRowNs, QStringLiteral("z"));
    xml.writeStartElement(QStringLiteral("xml"));
    writeSchema(xml, columns);

    xml.writeStartElement(kRowsetNs, QStringLiteral("data"));
    qv::db::Query rows(scratch, QStringLiteral("SELECT * FROM CalendarExp ORDER BY 1"));
    int done = 0;
    // A write that failed fails the commit below; the rest of the rows need not be made.
    while (!xml.hasError() && rows.next()) {
        xml.writeEmptyElement(kRowNs, QStringLiteral("row"));
        for (int i = 0; i < int(columns.size()); ++i) {
            // A null is expressed by leaving the attribute out, which is why the schema marks the
            // columns other than the key as nullable.
            if (rows.isNull(i))
                continue;
            const Column& c = columns[std::size_t(i)];
            QString value;
            switch (c.kind) {
            case Kind::Key:
            case Kind::Integer:
                value = QString::number(rows.intValue(i));
                break;
            case Kind::DateTime:
                // The stored number becomes a date and time, written to the second with no time
                // zone: half past two in the afternoon of 5 March 2024 gives 2024-03-05T14:30:00.
                value = qv::storedDateTime(rows.doubleValue(i)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
                break;
            case Kind::Text:
            case Kind::Memo:
                value = rows.textValue(i);
                break;
            }
            // The writer escapes quotes, ampersands and angle brackets itself, so the text must be
            // passed raw; escaping it earlier would double it.
            xml.writeAttribute(c.name, value);
        }
        if (progress)
            progress(++done);
    }
    xml.writeEndElement(); // data
    xml.writeEndElement(); // xml
    // The closing tags have to be written before the commit, or they would be missing from the
    // finished file.
    xml.writeEndDocument();
    if (!file.commit())
        throw std::runtime_error(file.error().message().toStdString());
}

} // namespace qv::exchange
