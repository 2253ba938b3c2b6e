/*
 * Turns a rich text document into an HTML page with its pictures written as separate files, and
 * turns HTML back into document content at a cursor. On the way out HtmlWriter walks the frame
 * tree recursively, builds the body as one string and gathers picture addresses, file paths and
 * errors in its members. On the way in the page is rewritten by tidyHtml(), has its style blocks
 * handled, and is parsed by Qt with SafeHtmlDocument deciding which pictures load. insertHtml()
 * then goes over the inserted range and swaps each image for one held in the document's picture
 * store, or removes it.
 */
#include "platform/richtext/HtmlFormat.h"

#include "platform/core/AtomicFile.h"
#include "platform/richtext/HtmlStyles.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace qv::rt {

namespace {

QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

// An invalid colour gives an empty string, which callers take as a sign to leave the attribute
// out.
QString colorAttr(TColor c) {
    const QColor q = toQColor(c);
    return q.isValid() ? q.name() : QString();
}

// Counts how many thresholds the size reaches, starting from 1. For example 12 pt reaches 8.5 and
// 11 and gives 3; anything under 8.5 gives 1, and 30 or more gives 7.
int fontSizeNumber(double pt) {
    // <font size> steps 1..7.
    static const double steps[] = {8.5, 11, 13, 16, 21, 30};
    int n = 1;
    for (double s : steps)
        if (pt >= s)
            ++n;
    return n;
}

// Serves one run() only, since the picture map, file list and error build up in the members and
// are not reset. frame() calls block() and table(), and table() calls frame() again for each cell,
// so nesting in the document becomes recursion here.
class HtmlWriter {
public:
    HtmlWriter(const QTextDocument* doc, const HtmlOptions& o) : m_doc(doc), m_o(o) {}

    // The body is built before the page around it, because the walk is what finds out whether the
    // pictures can be written. The file list is handed over only on success.
    bool run(QString* out, QStringList* files, QString* error) {
        QString body;
        frame(body, m_doc->rootFrame()->begin());
        if (!m_error.isEmpty()) {
            if (error)
                *error = m_error;
            return false;
        }
        const DocumentBackground bg = documentBackground(m_doc);
        QString bodyAttrs;
        if (const QString c = colorAttr(bg.color); !c.isEmpty())
            bodyAttrs += QStringLiteral(" bgcolor=\"%1\"").arg(c);
        if (!bg.pictureId.isEmpty() && bg.style != BackgroundStyle::None) {
            const QString src = picture(bg.pictureId);
            if (!src.isEmpty())
                bodyAttrs += QStringLiteral(" background=\"%1\"").arg(esc(src));
        }
        *out = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n<head>\n"
                              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
                              "<title>%1</title>\n</head>\n<body%2>\n%3</body>\n</html>\n")
                   .arg(esc(m_o.title), bodyAttrs, body);
        // Checked a second time because the background picture is written after the first check.
        // By now *out is already set, so a caller must go by the return value.
        if (!m_error.isEmpty()) {
            if (error)
                *error = m_error;
            return false;
        }
        if (files)
            *files = m_files;
        return true;
    }

private:
    // Writes the picture on first use and returns the address for the page. An empty result means
    // there is nothing to refer to: an unknown id, no image folder, or a failed write. Only the
    // failed write sets m_error and so fails the whole run.
    QString picture(const QString& id) {
        // A picture used several times is written once, and later uses get the same address.
        if (auto it = m_written.constFind(id); it != m_written.constEnd())
            return it.value();
        const PictureStore* store = PictureStore::find(m_doc);
        const Picture* p = store ? store->get(id) : nullptr;
        if (!p || m_o.imagesDir.isEmpty())
            return {};
        QByteArray ext = p->format;
        if (ext == "jpeg")
            ext = "jpg";
        if (ext.isEmpty())
            ext = "bin";
        // The number comes from how many pictures are already written, so the third distinct one
        // gets the prefix followed by 3 and its extension.
        const QString name =
            m_o.prefix + QString::number(m_written.size() + 1) + QLatin1Char('.') + QString::fromLatin1(ext);
        QString err;
        // The walk goes on after a failure; run() sees m_error once the body is done.
        if (!writeFileAtomically(QDir(m_o.imagesDir).filePath(name), p->data, &err)) {
            m_error = err;
            return {};
        }
        m_files << QDir(m_o.imagesDir).filePath(name);
        const QString href = m_o.imagesHref.isEmpty() ? name : m_o.imagesHref + QLatin1Char('/') + name;
        m_written.insert(id, href);
        return href;
    }

    // Writes one run of equally formatted characters: images and check boxes have their own forms
    // and return early, anything else becomes escaped text inside nested tags.
    void fragment(QString& out, const QTextFragment& fr) {
        const QTextCharFormat f = fr.charFormat();
        if (f.isImageFormat()) {
            const PictureInfo info = pictureInfo(f);
            // Qt joins neighbouring characters of equal format into one fragment, so the same
            // picture placed twice in a row is one fragment of length 2 and needs two tags.
            for (int i = 0; i < fr.length(); ++i) {
                const QString src = picture(info.id);
                if (src.isEmpty())
                    continue;
                static const char* aligns[] = {"baseline", "middle", "top", "bottom", "absmiddle", "left", "right"};
                // Keeps the index inside the seven names above whatever the stored format holds.
                const int a = std::clamp(int(info.align), 0, 6);
                out += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" align=\"%4\" alt=\"\">")
                           .arg(esc(src))
                           .arg(info.displaySize.width())
                           .arg(info.displaySize.height())
                           .arg(QLatin1String(aligns[a]));
            }
            return;
        }
        if (isCheckBox(f)) {
            out += f.boolProperty(CheckBoxChecked) ? QStringLiteral("&#9745;") : QStringLiteral("&#9744;");
            return;
        }
        QString text = esc(fr.text());
        // These replacements must follow the escaping, or their own "<" and "&" would be escaped
        // as well.
        text.replace(QChar::LineSeparator, QStringLiteral("<br>"));
        text.replace(QChar::Nbsp, QStringLiteral("&nbsp;"));
        QString open, close;
        // Opening tags are appended and closing tags prepended, so they always nest: bold and
        // italic give <b><i>text</i></b>.
        auto wrap = [&](const QString& tagOpen, const QString& tagName) {
            open += tagOpen;
            close.prepend(QStringLiteral("</%1>").arg(tagName));
        };
        if (isLink(f))
            wrap(QStringLiteral("<a href=\"%1\">").arg(esc(f.anchorHref())), QStringLiteral("a"));
        QString fontAttrs;
        const QStringList fam = f.fontFamilies().toStringList();
        if (!fam.isEmpty())
            fontAttrs += QStringLiteral(" face=\"%1\"").arg(esc(fam.first()));
        // A size is written only when the run sets one itself; otherwise the reader's default
        // applies.
        if (f.hasProperty(QTextFormat::FontPointSize))
            fontAttrs += QStringLiteral(" size=\"%1\"").arg(fontSizeNumber(f.fontPointSize()));
        if (const QString c = colorAttr(textColor(f)); !c.isEmpty())
            fontAttrs += QStringLiteral(" color=\"%1\"").arg(c);
        if (!fontAttrs.isEmpty())
            wrap(QStringLiteral("<font%1>").arg(fontAttrs), QStringLiteral("font"));
        if (f.fontWeight() >= QFont::Bold)
            wrap(QStringLiteral("<b>"), QStringLiteral("b"));
        if (f.fontItalic())
            wrap(QStringLiteral("<i>"), QStringLiteral("i"));
        // Browsers underline links by themselves, so the tag would be redundant there.
        if (f.fontUnderline() && !isLink(f))
            wrap(QStringLiteral("<u>"), QStringLiteral("u"));
        if (f.fontStrikeOut())
            wrap(QStringLiteral("<s>"), QStringLiteral("s"));
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            wrap(QStringLiteral("<sup>"), QStringLiteral("sup"));
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            wrap(QStringLiteral("<sub>"), QStringLiteral("sub"));
        out += open + text + close;
    }

    // Writes one paragraph as a rule, a list item or a plain paragraph. For a list item the
    // surrounding list tag must already be open, which frame() sees to.
    void block(QString& out, const QTextBlock& b) {
        const QTextBlockFormat bf = b.blockFormat();
        // A block's length counts its closing separator, so 1 means empty. A rule block that has
        // gained text is written as a paragraph, which keeps the text.
        if (isHorizontalLine(bf) && b.length() <= 1) {
            QString attrs;
            if (const QString c = colorAttr(static_cast<TColor>(bf.intProperty(HRuleColor))); !c.isEmpty())
                attrs += QStringLiteral(" color=\"%1\"").arg(c);
            // A rule thinner than half a unit would round to 0, so 1 is the least that is written.
            attrs += QStringLiteral(" size=\"%1\"").arg(std::max(1, int(std::lround(bf.doubleProperty(HRuleWidth)))));
            out += QStringLiteral("<hr%1 noshade>\n").arg(attrs);
            return;
        }
        QString inner;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            fragment(inner, it.fragment());
        // Browsers collapse a paragraph without content, so a no-break space keeps the blank line
        // visible.
        if (inner.isEmpty())
            inner = QStringLiteral("&nbsp;");
        QString align;
        const Qt::Alignment a = bf.alignment();
        if (a & Qt::AlignHCenter)
            align = QStringLiteral(" align=\"center\"");
        else if (a & Qt::AlignRight)
            align = QStringLiteral(" align=\"right\"");
        else if (a & Qt::AlignJustify)
            align = QStringLiteral(" align=\"justify\"");
        if (b.textList()) {
            out += QStringLiteral("<li%1>%2</li>\n").arg(align, inner);
            return;
        }
        out += QStringLiteral("<p%1>%2</p>\n").arg(align, inner);
    }

    // Writes the grid row by row. Attributes that are unset or have no valid colour are left out,
    // so the reader's defaults apply to them.
    void table(QString& out, QTextTable* t) {
        const QTextTableFormat tf = t->format();
        QString attrs = QStringLiteral(" border=\"%1\" cellpadding=\"%2\" cellspacing=\"%3\"")
                            .arg(std::lround(tf.border()))
                            .arg(std::lround(tf.cellPadding()))
                            .arg(std::lround(tf.cellSpacing()));
        const QTextLength w = tf.width();
        if (w.type() == QTextLength::PercentageLength)
            attrs += QStringLiteral(" width=\"%1%\"").arg(std::lround(w.rawValue()));
        else if (w.type() == QTextLength::FixedLength)
            attrs += QStringLiteral(" width=\"%1\"").arg(std::lround(w.rawValue()));
        if (const QString c = colorAttr(tableColor(t)); !c.isEmpty())
            attrs += QStringLiteral(" bgcolor=\"%1\"").arg(c);
        if (tf.hasProperty(TableBorderColor))
            if (const QString c = colorAttr(static_cast<TColor>(tf.intProperty(TableBorderColor))); !c.isEmpty())
                attrs += QStringLiteral(" bordercolor=\"%1\"").arg(c);
        out += QStringLiteral("<table%1>\n").arg(attrs);
        for (int r = 0; r < t->rows(); ++r) {
            out += QStringLiteral("<tr>\n");
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // cellAt() returns a merged cell for every grid position it covers, and only its
                // top left position may write it. With a cell spanning columns 0 and 1, the turn
                // for column 1 gets a cell whose column() is 0 and skips it.
                if (cell.row() != r || cell.column() != c)
                    continue;
                QString ca;
                if (cell.rowSpan() > 1)
                    ca += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
                if (cell.columnSpan() > 1)
                    ca += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
                if (const QString col = colorAttr(backColor(cell.format())); !col.isEmpty())
                    ca += QStringLiteral(" bgcolor=\"%1\"").arg(col);
                switch (cell.format().verticalAlignment()) {
                case QTextCharFormat::AlignMiddle:
                    ca += QStringLiteral(" valign=\"middle\"");
                    break;
                case QTextCharFormat::AlignBottom:
                    ca += QStringLiteral(" valign=\"bottom\"");
                    break;
                default:
                    ca += QStringLiteral(" valign=\"top\"");
                }
                const double best = cell.format().doubleProperty(CellBestWidth);
                if (best > 0)
                    ca += QStringLiteral(" width=\"%1\"").arg(std::lround(best));
                QString inner;
                // The cell's content takes the same path as the page itself, so lists and further
                // tables inside a cell work too.
                frame(inner, cell.begin());
                out += QStringLiteral("<td%1>%2</td>\n").arg(ca, inner);
            }
            out += QStringLiteral("</tr>\n");
        }
        out += QStringLiteral("</table>\n");
    }

    // Walks the blocks and child frames from the iterator to the end of its frame, and opens and
    // closes list tags around runs of blocks that belong to the same list.
    void frame(QString& out, QTextFrame::iterator it) {
        // The list state is local to each call, so a nested frame or table cell cannot close a
        // list of the frame around it.
        QTextList* openList = nullptr;
        // Remembers which tag was opened, so that the closing tag matches it.
        bool openBullet = false;
        auto closeList = [&] {
            if (openList)
                out += openBullet ? QStringLiteral("</ul>\n") : QStringLiteral("</ol>\n");
            openList = nullptr;
        };
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* f = it.currentFrame()) {
                // A child frame ends the current list. If the same list goes on after a table, a
                // new list tag is opened for the rest.
                closeList();
                if (auto* t = qobject_cast<QTextTable*>(f))
                    table(out, t);
                else
                    frame(out, f->begin());
                continue;
            }
            const QTextBlock b = it.currentBlock();
            QTextList* l = b.textList();
            // Comparing the list objects, not just whether there is one, separates two lists that
            // follow each other directly.
            if (l != openList) {
                closeList();
                if (l) {
                    // Disc, circle and square are bullets; the other styles count.
                    openBullet = l->format().style() >= QTextListFormat::ListSquare;
                    out += openBullet ? QStringLiteral("<ul>\n") : QStringLiteral("<ol>\n");
                    openList = l;
                }
            }
            block(out, b);
        }
        // A list that runs up to the end of the frame has no following block to close it.
        closeList();
    }

    const QTextDocument* m_doc;
    HtmlOptions m_o;
    // Picture id to the address used in the page. Its size also numbers the files, so only
    // pictures really written may be entered.
    QHash<QString, QString> m_written;
    QStringList m_files;
    // Empty as long as every write has worked; once set it is never cleared, so a later success
    // cannot hide a failure.
    QString m_error;
};

// Picture files an HTML page refers to are read up to this size.
constexpr qint64 MaxPictureFileBytes = 64LL * 1024 * 1024;

// Returns the whole file, or an empty array when it is missing, not a regular file, unreadable or
// too large; callers treat these cases alike.
QByteArray readPictureFile(const QString& path) {
    // A regular file only: a device or a pipe would never end.
    const QFileInfo fi(path);
    if (!fi.isFile() || fi.size() > MaxPictureFileBytes)
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The file may have grown since its size was checked. Asking for one byte over the limit shows
    // this: a result longer than the limit means too large, and the data is dropped instead of
    // being cut short.
    const QByteArray data = f.read(MaxPictureFileBytes + 1);
    return data.size() > MaxPictureFileBytes ? QByteArray() : data;
}

// A scratch document whose resources come only from data: addresses and local files: those inside one
// folder, or any local picture named by its full path when the page is a paste from another program.
class SafeHtmlDocument : public QTextDocument {
public:
    SafeHtmlDocument(const QString& baseDir, bool anyLocalFile) : m_base(baseDir), m_anyLocalFile(anyLocalFile) {}
    // Original picture data by address text, filled by loadResource() and read by insertHtml()
    // after parsing.
    QHash<QString, QByteArray> bytes;

protected:
    // Qt calls this for whatever the page refers to. Other types, such as style sheets, get empty
    // data. For an image the source is chosen in order: data already held, a data: address, any
    // local file when allowed, then a file below the base folder.
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::ImageResource)
            return QVariant(QByteArray());
        const QString key = name.toString();
        QByteArray data = bytes.value(key);
        if (data.isEmpty()) {
            if (name.scheme() == QLatin1String("data")) {
                const QString s = name.toString(QUrl::FullyEncoded);
                const int comma = s.indexOf(QLatin1Char(','));
                // Only base64 data addresses are read. Percent encoding is undone first, because
                // "+", "/" and "=" may arrive as %2B, %2F and %3D.
                if (comma > 0 && s.left(comma).endsWith(QLatin1String(";base64")))
                    data = QByteArray::fromBase64(QByteArray::fromPercentEncoding(s.mid(comma + 1).toLatin1()));
            } else if (m_anyLocalFile && name.isLocalFile()) {
                data = readPictureFile(name.toLocalFile());
            } else if (!m_base.isEmpty() && (name.scheme().isEmpty() || name.isLocalFile())) {
                const QString rel =
                    name.isLocalFile() ? name.toLocalFile() : QUrl::fromPercentEncoding(name.path().toUtf8());
                // The canonical path has links and ".." resolved and is empty for a file that does
                // not exist, so the comparison below works on the real location.
                const QString path = QFileInfo(QDir(m_base), rel).canonicalFilePath();
                const QString base = QFileInfo(m_base).canonicalFilePath();
                // The added slash makes the match end at a folder name: with the base /a/page, the
                // path /a/page2/x.png starts with the base but not with "/a/page/".
                if (!path.isEmpty() && !base.isEmpty() && path.startsWith(base + QLatin1Char('/')))
                    data = readPictureFile(path);
            }
            // Anything else (http, https, ftp, ...) is never fetched.
            if (data.isEmpty() || pictureSize(data).isEmpty())
                return QImage();
            // Reached only with data whose picture size could be read, so insertHtml() finds no
            // entry for an image that was refused.
            bytes.insert(key, data);
        }
        // The picture store decodes it where it is drawn; Qt's reader only needs to know it is there.
        QImage stand(1, 1, QImage::Format_RGB32);
        stand.fill(Qt::white);
        return stand;
    }

private:
    QString m_base;
    bool m_anyLocalFile;
};

// ASCII letters only, as in HTML tag names; QChar::isLetter() would also accept letters of other
// scripts.
bool isNameStart(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Just the characters HTML treats as space between attributes. QChar::isSpace() would also take
// the no-break space.
bool isSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f');
}

// Decides which attributes are kept: data-x passes, while a name with a quote or an equals sign in
// it does not.
bool isAttributeName(QStringView n) {
    if (n.isEmpty() || !(isNameStart(n[0]) || n[0] == QLatin1Char('_') || n[0] == QLatin1Char(':')))
        return false;
    for (QChar c : n)
        if (!(isNameStart(c) || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
              c == QLatin1Char(':') || c == QLatin1Char('.')))
            return false;
    return true;
}

// Lowers only the part just added, in place, which spares a temporary string for each tag and
// attribute.
void appendLower(QString& out, QStringView text) {
    const qsizetype at = out.size();
    out += text;
    for (qsizetype k = at; k < out.size(); ++k)
        if (out[k].isUpper())
            out[k] = out[k].toLower();
}

// Rewrites markup the way a browser's tokenizer reads it, into markup Qt's parser reads the same way:
// tags with well-formed attributes only (a browser ignores the others just as well), comments,
// declarations and processing instructions dropped, a stray "<" as text, the content of script, style
// and similar elements as text up to their end tag, link targets without line breaks (our links never
// have them). One pass over the page; *pictures counts the <img> tags.
QString tidyHtml(QStringView in, int* pictures) {
    *pictures = 0;
    QString out;
    // A little spare room, as escaping makes the text longer.
    out.reserve(in.size() + in.size() / 16);
    const qsizetype n = in.size();
    qsizetype i = 0;
    QString rawEnd; // inside such an element: its name
    // Gives the position after the text looked for, or the end of the page when it is not found,
    // so an unclosed comment swallows the rest.
    auto skipPast = [&](qsizetype from, QStringView what) {
        const qsizetype at = in.indexOf(what, from);
        return at < 0 ? n : at + what.size();
    };
    // Each turn copies the text up to the next "<" unchanged and then deals with that one piece of
    // markup. Every branch moves i forward or leaves the loop.
    while (i < n) {
        const qsizetype lt = in.indexOf(QLatin1Char('<'), i);
        if (lt < 0) {
            out += in.mid(i);
            break;
        }
        out += in.mid(i, lt - i);
        i = lt;
        const QChar next = i + 1 < n ? in[i + 1] : QChar();
        // Inside a raw element only its own end tag counts. The character after the name is
        // checked too, so </scripts> does not end a script element.
        if (!rawEnd.isEmpty()) {
            const QStringView after = in.mid(i + 2, rawEnd.size());
            if (next == QLatin1Char('/') && after.compare(rawEnd, Qt::CaseInsensitive) == 0 &&
                (i + 2 + rawEnd.size() >= n || !isNameStart(in[i + 2 + rawEnd.size()]))) {
                rawEnd.clear(); // read as an end tag below
            } else {
                out += QLatin1String("&lt;");
                ++i;
                continue;
            }
        }
        if (next == QLatin1Char('!')) {
            // A comment may contain ">", so it runs up to its own end mark; other declarations
            // stop at the first ">".
            i = in.mid(i, 4) == QLatin1String("<!--") ? skipPast(i + 4, u"-->") : skipPast(i + 2, u">");
            continue;
        }
        if (next == QLatin1Char('?')) {
            i = skipPast(i + 2, u">");
            continue;
        }
        const bool end = next == QLatin1Char('/');
        const qsizetype nameAt = i + (end ? 2 : 1);
        if (nameAt >= n || !isNameStart(in[nameAt])) {
            if (end) { // "</>" and "</ junk>" are nothing to a browser
                i = skipPast(nameAt, u">");
                continue;
            }
            out += QLatin1String("&lt;");
            ++i;
            continue;
        }
        qsizetype p = nameAt;
        while (p < n && !isSpace(in[p]) && in[p] != QLatin1Char('/') && in[p] != QLatin1Char('>'))
            ++p;
        // The tag goes straight into the output, taken back when the page ends inside it.
        const qsizetype tagAt = out.size();
        out += end ? QLatin1String("</") : QLatin1String("<");
        appendLower(out, in.mid(nameAt, p - nameAt));
        // Kept as offsets into the output, since a view would dangle once the appends below make
        // the string grow.
        const qsizetype nameFrom = tagAt + (end ? 2 : 1), nameSize = p - nameAt;
        bool selfClosing = false;
        bool closed = false;
        // Reads attributes until ">" or the end of the page. Each turn consumes at least one
        // character, even when an attribute starts with an odd one, so the loop ends.
        while (p < n) {
            while (p < n && (isSpace(in[p]) || in[p] == QLatin1Char('/'))) {
                // Holds only if the slash comes directly before ">": <br/> counts as self-closing,
                // <br / > does not, because the space after the slash resets it.
                selfClosing = in[p] == QLatin1Char('/');
                ++p;
            }
            if (p >= n)
                break;
            if (in[p] == QLatin1Char('>')) {
                closed = true;
                ++p;
                break;
            }
            selfClosing = false;
            // An attribute name may start with any character but space, '/' and '>' ('"' and '=' too).
            const qsizetype an = p++;
            while (p < n && !isSpace(in[p]) && in[p] != QLatin1Char('/') && in[p] != QLatin1Char('>') &&
                   in[p] != QLatin1Char('='))
                ++p;
            const QStringView attr = in.mid(an, p - an);
            // Looks ahead with q because spaces may stand before "=". If there is none, p stays
            // behind the name and the next turn reads the following attribute.
            qsizetype q = p;
            while (q < n && isSpace(in[q]))
                ++q;
            QStringView value;
            bool hasValue = false;
            if (q < n && in[q] == QLatin1Char('=')) {
                ++q;
                while (q < n && isSpace(in[q]))
                    ++q;
                hasValue = true;
                if (q < n && (in[q] == QLatin1Char('"') || in[q] == QLatin1Char('\''))) {
                    const QChar quote = in[q];
                    // Without a closing quote the value takes the rest of the page, the tag never
                    // closes, and it is dropped below.
                    qsizetype e = in.indexOf(quote, q + 1);
                    if (e < 0)
                        e = n;
                    value = in.mid(q + 1, e - q - 1);
                    q = std::min(n, e + 1);
                } else {
                    const qsizetype vs = q;
                    // A slash belongs to an unquoted value, as in src=a/b.png, so only a space or
                    // ">" ends it.
                    while (q < n && !isSpace(in[q]) && in[q] != QLatin1Char('>'))
                        ++q;
                    value = in.mid(vs, q - vs);
                }
                p = q;
            }
            // Tested after the value was read, so a dropped attribute takes its value with it and
            // the value is not mistaken for further attributes.
            if (end || !isAttributeName(attr))
                continue;
            out += QLatin1Char(' ');
            const qsizetype attrAt = out.size();
            appendLower(out, attr);
            if (hasValue) {
                // Compared in the output, where the name is already in lower case.
                const bool link = QStringView(out).sliced(attrAt) == QLatin1String("href");
                out += QLatin1String("=\"");
                // Declared outside the branch because value becomes a view of it and is read until
                // the end of this block.
                QString cleaned;
                if (link) {
                    cleaned = cleanLinkTarget(value.toString());
                    // Entities are still undecoded here and Qt resolves them later, so line breaks
                    // written this way have to be removed by their spelling.
                    for (const char* lineBreak : {"&#10;", "&#13;", "&#xa;", "&#xd;", "&#x0a;", "&#x0d;", "&NewLine;"})
                        cleaned.remove(QLatin1String(lineBreak), Qt::CaseInsensitive);
                    value = cleaned;
                }
                qsizetype from = 0;
                // Copies the stretches between special characters and replaces those: a"b<c
                // becomes a&quot;b&lt;c. The ampersand is left alone, since the value may already
                // contain entities that would otherwise be escaped twice.
                for (qsizetype k = 0; k < value.size(); ++k) {
                    const QChar c = value[k];
                    if (c != QLatin1Char('"') && c != QLatin1Char('<') && c != QLatin1Char('>'))
                        continue;
                    out += value.sliced(from, k - from);
                    out += c == QLatin1Char('"')
                               ? QLatin1String("&quot;")
                               : (c == QLatin1Char('<') ? QLatin1String("&lt;") : QLatin1String("&gt;"));
                    from = k + 1;
                }
                out += value.sliced(from);
                out += QLatin1Char('"');
            }
        }
        i = p;
        if (!closed) { // a tag cut off by the end of the page is dropped, as browsers do
            out.truncate(tagAt);
            break;
        }
        // A view only now: the output moves as it grows.
        const QStringView name = QStringView(out).sliced(nameFrom, nameSize);
        const bool isImage = name == QLatin1String("img");
        const bool raw =
            !end && !selfClosing &&
            (name == QLatin1String("script") || name == QLatin1String("style") || name == QLatin1String("textarea") ||
             name == QLatin1String("title") || name == QLatin1String("xmp") || name == QLatin1String("noscript"));
        if (raw)
            rawEnd = name.toString();
        // The name view must not be used after this append, which is why both tests on it come
        // first.
        out += selfClosing ? QLatin1String(" />") : QLatin1String(">");
        // A count of zero lets insertHtml() skip the walk over the inserted text.
        if (!end && isImage)
            ++*pictures;
    }
    return out;
}

} // namespace

bool writeHtml(const QTextDocument* doc, const HtmlOptions& options, QString* html, QStringList* pictureFiles,
               QString* error) {
    if (!options.imagesDir.isEmpty() && !QDir().mkpath(options.imagesDir)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1.").arg(options.imagesDir);
        return false;
    }
    HtmlWriter w(doc, options);
    return w.run(html, pictureFiles, error);
}

bool writeHtmlFile(const QTextDocument* doc, const QString& path, QString* error) {
    const QFileInfo fi(path);
    const QString name = fi.completeBaseName();
    HtmlOptions o;
    o.title = name;
    o.imagesDir = fi.absoluteDir().filePath(name + QStringLiteral(".images"));
    // The address stands in a URL, so a space in the page's name has to become %20; the folder on
    // disk keeps the plain name.
    o.imagesHref = QString::fromLatin1(QUrl::toPercentEncoding(name + QStringLiteral(".images"), "/"));
    QString html;
    // Pictures are written first and the page last, so a picture that fails leaves an existing
    // page file untouched.
    if (!writeHtml(doc, o, &html, nullptr, error))
        return false;
    return writeFileAtomically(path, html.toUtf8(), error);
}

// Replaces the cursor's selection with the page's content. Returns false when the page yields
// nothing, or nothing but pictures that could not be loaded.
bool insertHtml(QTextCursor& cursor, const QString& html, const QString& baseDir, bool anyLocalFile) {
    // Qt reads the page straight into a fragment; pictures load only through our loader.
    SafeHtmlDocument loader(baseDir, anyLocalFile);
    int pictures = 0;
    QString tidied = tidyHtml(html, &pictures);
    inlineStyleBlocks(tidied);
    const QTextDocumentFragment fragment = QTextDocumentFragment::fromHtml(tidied, &loader);
    // Leaves before the document is touched, so the selection stays as it was.
    if (fragment.isEmpty())
        return false;
    QTextDocument* doc = cursor.document();
    PictureStore* store = PictureStore::of(doc);
    // Links need nothing more: their targets were cleaned on the way in and a link's tag is its target.
    if (pictures == 0) {
        cursor.insertFragment(fragment);
        return true;
    }
    // The insertion and the picture fixes after it are one edit block: one undo step, one layout.
    cursor.beginEditBlock();
    // Inserting replaces the selection, so the new content begins where the selection began and
    // ends where the cursor stands afterwards.
    const int start = cursor.selectionStart();
    cursor.insertFragment(fragment);
    const int end = cursor.position();

    // Pictures move into the picture store, or go when we may not or cannot load them.
    struct Change {
        int pos;
        int length;
        QTextCharFormat format; // invalid: remove
    };
    // Changes are collected first and applied after the walk, because editing the document would
    // upset the block and fragment iterators.
    QList<Change> changes;
    bool content = false;
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            // Inserted text can merge with equally formatted text next to it, so the fragment is
            // cut to the inserted range: for 10 to 15, a fragment from 8 to 20 gives 10 to 15.
            const int from = std::max(start, fr.position()), to = std::min(end, fr.position() + fr.length());
            if (from >= to)
                continue;
            QTextCharFormat f = fr.charFormat();
            if (f.isImageFormat()) {
                const QTextImageFormat img = f.toImageFormat();
                const QString name = img.name();
                // Called for its effect of filling loader.bytes; the one-pixel image it returns is
                // not used.
                loader.resource(QTextDocument::ImageResource, QUrl(name));
                const QByteArray data = loader.bytes.value(name);
                const QString id = data.isEmpty() ? QString() : store->add(data);
                if (id.isEmpty()) {
                    changes.append({from, to - from, QTextCharFormat()});
                    continue;
                }
                const Picture* p = store->get(id);
                QSize size(qRound(img.width()), qRound(img.height()));
                // When the page gives one dimension, the other follows from the picture's
                // proportions: for a 400 by 200 picture with height 50 the width is 400 * 50 / 200
                // = 100.
                if (size.width() <= 0 && size.height() > 0)
                    size.setWidth(p->size.width() * size.height() / p->size.height());
                else if (size.height() <= 0 && size.width() > 0)
                    size.setHeight(p->size.height() * size.width() / p->size.width());
                // Covers pages that give no size, and proportions so extreme that the division
                // gives 0: a 10 by 2000 picture at height 100 has the width 10 * 100 / 2000 = 0.
                // The picture's own size is used then.
                if (size.width() <= 0 || size.height() <= 0)
                    size = p->size;
                changes.append({from, to - from, pictureFormatFor(id, size, PictureAlign::Baseline)});
                content = true;
                continue;
            }
            content = true;
        }
    }
    // From the end, so that a removal does not move what is still to change.
    QTextCursor c(doc);
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        c.setPosition(it->pos);
        c.setPosition(it->pos + it->length, QTextCursor::KeepAnchor);
        if (it->format.isValid())
            c.setCharFormat(it->format);
        else
            c.removeSelectedText();
    }
    // The pictures are gone by now, but paragraphs that came with them may remain between start
    // and the cursor, so these go as well.
    if (!content) { // nothing but pictures we could not load
        c.setPosition(start);
        c.setPosition(cursor.position(), QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    // Reached on both outcomes, since the edit block opened above must be closed before returning.
    cursor.endEditBlock();
    return content;
}

} // namespace qv::rt
