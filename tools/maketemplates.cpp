// Build-time tool: puts the report templates into the print templates database.
//   qv_maketemplates <PrintTemplates.prt> <template.html>...
// Each source is readable HTML: its <title> names the template, the comments <!-- Header -->,
// <!-- Details --> and <!-- Footer --> start its three parts, and placeholders are written
// {{Report Title}}, {{Field Name:<field>}} and {{Field Value:<field>}}. The parts are stored as note
// streams with the placeholders as tagged, highlighted text. The file is rewritten through a copy.
#include "platform/db/Database.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

namespace {

QByteArray partStream(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    static const QRegularExpression placeholder(
        QStringLiteral(R"(\{\{(Report Title|Field Name|Field Value)(?::([^}]*))?\}\})"));
    for (QTextCursor c = doc.find(placeholder); !c.isNull(); c = doc.find(placeholder, c)) {
        const QRegularExpressionMatch m = placeholder.match(c.selectedText());
        const QString tag = m.captured(1);
        const QString text = m.captured(2).isEmpty() ? tag : m.captured(2);
        QTextCharFormat fmt = c.charFormat();
        qv::rt::setTag(fmt, tag);
        // Highlighted as in a template being edited; filling a placeholder clears it.
        qv::rt::setBackColor(fmt, qv::rgbColor(255, 255, 160));
        c.insertText(text, fmt);
    }
    return qv::rt::writeNoteStream(&doc);
}

QString between(const QString& html, const QString& from, const QString& to) {
    const int a = html.indexOf(from);
    if (a < 0)
        return {};
    const int start = a + from.size();
    const int b = to.isEmpty() ? -1 : html.indexOf(to, start);
    return html.mid(start, b < 0 ? -1 : b - start);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <PrintTemplates.prt> <template.html>...\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString tmp = out + QStringLiteral(".templates");
    QFile::remove(tmp);
    if (!QFile::copy(out, tmp)) {
        std::fprintf(stderr, "%s: cannot copy %s\n", argv[0], argv[1]);
        return 1;
    }
    try {
        qv::db::Connection db;
        db.open(tmp, qv::db::OpenMode::Exclusive);
        qv::db::Transaction transaction(db);
        for (int i = 2; i < argc; ++i) {
            QFile f(QString::fromLocal8Bit(argv[i]));
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(std::string("cannot read ") + argv[i]);
            const QString html = QString::fromUtf8(f.readAll());
            const QString name = between(html, QStringLiteral("<title>"), QStringLiteral("</title>")).trimmed();
            const QString end = QStringLiteral("</body>");
            qv::db::Query q(db, QStringLiteral("Insert into [PrintTemplates] ([TemplateName], [OwnerID], [Header], "
                                               "[Details], [Footer]) values (?, 0, ?, ?, ?)"));
            q.bindText(1, name);
            q.bindBlob(
                2, partStream(between(html, QStringLiteral("<!-- Header -->"), QStringLiteral("<!-- Details -->"))));
            q.bindBlob(
                3, partStream(between(html, QStringLiteral("<!-- Details -->"), QStringLiteral("<!-- Footer -->"))));
            q.bindBlob(4, partStream(between(html, QStringLiteral("<!-- Footer -->"), end)));
            q.exec();
        }
        transaction.commit();
        db.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        QFile::remove(tmp);
        return 1;
    }
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
