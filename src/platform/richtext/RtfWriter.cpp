/*
 * Serialises a QTextDocument to RTF bytes, held in memory until they are handed to the atomic file
 * writer. The body is generated first by walking the frame tree, where frames lead to paragraphs
 * and tables, and paragraphs to text runs and pictures. On the way, fonts and colours are
 * registered in two append-only lists, and the body refers to them by number. The header with the
 * font and colour tables is therefore composed last, yet placed in front of the body. Layout
 * lengths are document pixels converted to twips, while text passes through one escaping function
 * so that it cannot be read as RTF markup.
 */
#include "platform/richtext/RichText.h"

#include "platform/core/AtomicFile.h"
#include "platform/richtext/RtfFormat.h"
#include "platform/richtext/TextFormat.h"

#include <QBuffer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>

namespace qv::rt {

namespace {

// An inch has 1440 twips, so one pixel is 1440 / 96 = 15.
constexpr int TwipsPerPixel = 15; // at 96 dpi

// Rounds to the nearest twip, halves away from zero: 1.5 px is 22.5 and becomes 23. Negative
// lengths such as a hanging first-line indent stay negative.
int tw(double px) {
    return int(std::lround(px * TwipsPerPixel));
}

class RtfWriter {
public:
    // Arial takes index 0 up front because \deff0, runs without a font family and list markers all
    // refer to \f0.
    explicit RtfWriter(const QTextDocument* doc) : m_doc(doc) { m_fonts << QStringLiteral("Arial"); }

    QByteArray run() {
        QByteArray body;
        // Must run before the header is built: this walk is what fills m_fonts and m_colors.
        frame(body, m_doc->rootFrame()->begin(), false);
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + text(m_fonts[i]) + ";}";
        // The lone semicolon is the empty entry 0, the automatic colour. m_colors[0] thus becomes
        // entry 1, matching the + 1 in color().
        out += "}\n{\\colortbl;";
        for (const QColor& c : m_colors)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                   QByteArray::number(c.blue()) + ";";
        out += "}\n\\viewkind4\n";
        out += body;
        out += "}\n";
        return out;
    }

private:
    // Returns the \f number for a family, registering it on first use. Numbers already written
    // into the body stay valid because entries are only appended.
    int font(const QString& name) {
        int i = m_fonts.indexOf(name);
        if (i < 0) {
            m_fonts << name;
            i = int(m_fonts.size()) - 1;
        }
        return i;
    }
    // Colour table index; 0 is "auto".
    int color(TColor c) {
        // An invalid colour yields 0, which callers test to leave the colour control word out. The
        // first colour registered has list index 0 and returns 1.
        const QColor q = toQColor(c);
        if (!q.isValid())
            return 0;
        int i = m_colors.indexOf(q);
        if (i < 0) {
            m_colors << q;
            i = int(m_colors.size()) - 1;
        }
        return i + 1;
    }

    // The windows-1252 byte of a character as \'xx, or "?".
    static QByteArray ansiFallback(ushort u) {
        // Indexed by byte value minus 0x80, with 0 in slots that have no character. For example
        // 0x2019 sits at index 18, giving 0x80 + 18 = 0x92, written as \'92.
        static const ushort high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
        // From 0xA0 to 0xFF the windows-1252 byte equals the code point, so 0xE9 becomes \'e9
        // without a table search.
        int b = u >= 0xA0 && u <= 0xFF ? u : -1;
        for (int i = 0; i < 32 && b < 0; ++i)
            if (high[i] == u)
                b = 0x80 + i;
        if (b < 0)
            return "?";
        return "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
    }

    static QByteArray text(const QString& s) {
        QByteArray out;
        for (QChar ch : s) {
            const ushort u = ch.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                // The trailing space ends the control word and is consumed by the reader. Without
                // it, a following "a" would turn the word into \taba.
                out += "\\tab ";
            } else if (u == QChar::LineSeparator) {
                out += "\\line ";
            } else if (u == QChar::Nbsp) {
                out += "\\~";
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else {
                // Every other code unit as \u (a surrogate pair as two), with the ANSI byte where there is one
                // for readers that know no Unicode; nothing is dropped.
                out += "\\u" + QByteArray::number(qint16(u));
                out += ansiFallback(u);
            }
        }
        return out;
    }

    QByteArray charProps(const QTextCharFormat& f) {
        // \plain resets character formatting, so each run states its full set of properties and
        // inherits nothing from the text before it.
        QByteArray p = "\\plain";
        // Only the first family is kept; the fallback families after it are not written.
        const QStringList fam = f.fontFamilies().toStringList();
        p += "\\f" + QByteArray::number(fam.isEmpty() ? 0 : font(fam.first()));
        // \fs counts half points, so 10.5 pt becomes \fs21. Without an explicit point size nothing
        // is written and the reader's default applies.
        if (f.hasProperty(QTextFormat::FontPointSize))
            p += "\\fs" + QByteArray::number(int(std::lround(f.fontPointSize() * 2)));
        if (f.fontWeight() >= QFont::Bold)
            p += "\\b";
        if (f.fontItalic())
            p += "\\i";
        if (f.fontUnderline())
            p += "\\ul";
        if (f.fontStrikeOut())
            p += "\\strike";
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            p += "\\super";
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            p += "\\sub";
        if (const int c = color(textColor(f)))
            p += "\\cf" + QByteArray::number(c);
        if (const int c = color(backColor(f)))
            p += "\\highlight" + QByteArray::number(c);
        // The space closes the last control word; otherwise a run starting with a digit would
        // extend its number.
        return p + ' ';
    }

    // Builds a \pict group from the stored bytes, or returns nothing when the picture cannot be
    // found or is null, so the rest of the document is still written.
    QByteArray picture(const QTextCharFormat& f) {
        const PictureInfo info = pictureInfo(f);
        const PictureStore* store = PictureStore::find(m_doc);
        const Picture* p = store ? store->get(info.id) : nullptr;
        if (!p || p->isNull())
            return {};
        QByteArray data = p->data;
        QByteArray kind = "\\jpegblip";
        int picw = p->size.width(), pich = p->size.height();
        if (p->placeholder) {
            // The original metafile; RTF carries a WMF without its placeable header, extents in 0.01 mm.
            kind = p->format == "emf" ? "\\emfblip" : "\\wmetafile8";
            if (p->format == "wmf" && data.startsWith("\xD7\xCD\xC6\x9A"))
                data = data.mid(22);
            // One pixel is 2540 / 96 hundredths of a millimetre, so a 96 px wide metafile gets
            // \picw2540. Bitmaps keep their stored pixel size here.
            picw = int(std::lround(info.displaySize.width() * 2540.0 / 96));
            pich = int(std::lround(info.displaySize.height() * 2540.0 / 96));
        } else if (p->format != "jpeg") {
            kind = "\\pngblip";
            // JPEG and PNG bytes are embedded as stored. Other bitmap formats are re-encoded as
            // PNG, since the group has to be labelled as one of these two.
            if (p->format != "png") {
                data.clear();
                QBuffer buf(&data);
                buf.open(QIODevice::WriteOnly);
                p->image().save(&buf, "PNG");
            }
        }
        QByteArray out = "{\\pict" + kind;
        out += "\\picw" + QByteArray::number(picw) + "\\pich" + QByteArray::number(pich);
        // The goal values carry the displayed size in twips, independent of the stored pixel size.
        // The newline ends the last number; without it the first hex digits of the data would be
        // read as part of it.
        out += "\\picwgoal" + QByteArray::number(tw(info.displaySize.width())) + "\\pichgoal" +
               QByteArray::number(tw(info.displaySize.height())) + "\n";
        const QByteArray hex = data.toHex();
        // 128 hex digits, or 64 bytes, per line; readers ignore the line breaks inside the data.
        for (qsizetype i = 0; i < hex.size(); i += 128)
            out += hex.mid(i, 128) + '\n';
        out += "}";
        return out;
    }

    QByteArray fragment(const QTextFragment& fr) {
        const QTextCharFormat f = fr.charFormat();
        if (f.isImageFormat()) {
            QByteArray out;
            // Adjacent images with the same format share one fragment, one character each, so the
            // picture is repeated for each character.
            for (int i = 0; i < fr.length(); ++i)
                out += picture(f);
            return out;
        }
        QString s = fr.text();
        // Check boxes are written as ballot box glyphs that show their state, replacing the text
        // held in the document.
        if (isCheckBox(f))
            s = QString(s.size(), f.boolProperty(CheckBoxChecked) ? QChar(0x2611) : QChar(0x2610));
        // The braces confine the run's formatting to its own text.
        QByteArray run = "{" + charProps(f) + text(s) + "}";
        // Quotes are replaced after escaping, because text() would double the backslash of \'22.
        // The formatted run becomes the field's visible result.
        if (isLink(f))
            run = "{\\field{\\*\\fldinst{HYPERLINK \"" + text(f.anchorHref()).replace("\"", "\\'22") +
                  "\"}}{\\fldrslt" + run + "}}";
        return run;
    }

    QByteArray border(const ParagraphBorder& b) {
        if (b.style == ParagraphBorderStyle::None)
            return {};
        // Indexed by the numeric value of the style, so the order must match ParagraphBorderStyle.
        // The clamp keeps an out-of-range value inside the array.
        static const char* kinds[] = {"", "\\brdrs", "\\brdrdb", "\\brdrtriple", "\\brdrtnthsg", "\\brdrthtnsg"};
        const int k = std::clamp(int(b.style), 0, 5);
        // Style, width and colour are shared by the sides; only the padding differs from side to
        // side.
        QByteArray one = QByteArray(kinds[k]) + "\\brdrw" + QByteArray::number(tw(b.width));
        if (const int c = color(b.color))
            one += "\\brdrcf" + QByteArray::number(c);
        auto brsp = [&](double px) { return "\\brsp" + QByteArray::number(tw(px)); };
        QByteArray out;
        if (b.sides & Left)
            out += "\\brdrl" + one + brsp(b.padding.left());
        if (b.sides & Top)
            out += "\\brdrt" + one + brsp(b.padding.top());
        if (b.sides & Right)
            out += "\\brdrr" + one + brsp(b.padding.right());
        if (b.sides & Bottom)
            out += "\\brdrb" + one + brsp(b.padding.bottom());
        return out;
    }

    QByteArray paraProps(const QTextBlock& b, bool inTable) {
        const QTextBlockFormat f = b.blockFormat();
        // \pard clears the previous paragraph's settings, so defaults such as zero margins can be
        // left out below.
        QByteArray p = "\\pard";
        if (inTable)
            p += "\\intbl";
        const Qt::Alignment a = f.alignment();
        if (a & Qt::AlignHCenter)
            p += "\\qc";
        else if (a & Qt::AlignRight)
            p += "\\qr";
        else if (a & Qt::AlignJustify)
            p += "\\qj";
        else
            p += "\\ql";
        // Indent levels count 40 px each and a list adds its own. A block indent of 1 in a list of
        // indent 1 gives 80 px, or \li1200.
        double left = f.leftMargin() + f.indent() * 40;
        if (b.textList())
            left += 40 * b.textList()->format().indent();
        if (left != 0)
            p += "\\li" + QByteArray::number(tw(left));
        if (f.rightMargin() != 0)
            p += "\\ri" + QByteArray::number(tw(f.rightMargin()));
        if (f.textIndent() != 0)
            p += "\\fi" + QByteArray::number(tw(f.textIndent()));
        if (f.topMargin() != 0)
            p += "\\sb" + QByteArray::number(tw(f.topMargin()));
        if (f.bottomMargin() != 0)
            p += "\\sa" + QByteArray::number(tw(f.bottomMargin()));
        // With \slmult1, 240 means single spacing, so 150 % becomes \sl360. With \slmult0 the sign
        // matters: negative is an exact height (20 px gives \sl-300), positive a minimum.
        if (f.lineHeightType() == QTextBlockFormat::ProportionalHeight && f.lineHeight() != 100)
            p += "\\sl" + QByteArray::number(int(std::lround(240 * f.lineHeight() / 100))) + "\\slmult1";
        else if (f.lineHeightType() == QTextBlockFormat::FixedHeight)
            p += "\\sl-" + QByteArray::number(tw(f.lineHeight())) + "\\slmult0";
        else if (f.lineHeightType() == QTextBlockFormat::MinimumHeight)
            p += "\\sl" + QByteArray::number(tw(f.lineHeight())) + "\\slmult0";
        // A tab's alignment word has to come before its \tx position; left tabs are the default
        // and need none.
        for (const QTextOption::Tab& t : f.tabPositions()) {
            if (t.type == QTextOption::RightTab)
                p += "\\tqr";
            else if (t.type == QTextOption::CenterTab)
                p += "\\tqc";
            else if (t.type == QTextOption::DelimiterTab)
                p += "\\tqdec";
            p += "\\tx" + QByteArray::number(tw(t.position));
        }
        for (double bar : barTabs(f))
            p += "\\tb" + QByteArray::number(tw(bar));
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            if (const int c = color(fromQColor(f.background().color())))
                p += "\\cbpat" + QByteArray::number(c);
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            p += "\\pagebb";
        // A horizontal rule is expressed as a bottom border on its paragraph, and takes the place
        // of the paragraph's own border settings.
        if (isHorizontalLine(f)) {
            ParagraphBorder hr;
            hr.style = ParagraphBorderStyle::Single;
            hr.width = f.doubleProperty(HRuleWidth);
            hr.color = static_cast<TColor>(f.intProperty(HRuleColor));
            hr.sides = Bottom;
            p += border(hr);
        } else {
            p += border(paragraphBorder(f));
        }
        return p + ' ';
    }

    // A paragraph: properties, runs. The terminator is the caller's (\par or \cell).
    QByteArray paragraph(const QTextBlock& b, bool inTable) {
        QByteArray out = paraProps(b, inTable);
        if (const QTextList* list = b.textList()) {
            // The item's number or bullet as text, for every reader (ours reads it as text too).
            QString marker;
            switch (list->format().style()) {
            case QTextListFormat::ListCircle:
                marker = QStringLiteral("\u25E6");
                break;
            case QTextListFormat::ListSquare:
                marker = QStringLiteral("\u25AA");
                break;
            case QTextListFormat::ListDisc:
                marker = QStringLiteral("\u2022");
                break;
            default:
                marker = list->itemText(b);
                break;
            }
            if (marker.isEmpty())
                marker = QStringLiteral("\u2022");
            // The marker uses \f0, which is present in every document. The closing brace ends
            // \tab, so no space is needed.
            out += "{\\pntext\\f0 " + text(marker) + "\\tab}";
        }
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out += fragment(it.fragment());
        return out;
    }

    // Writes one table cell. Exactly one \cell must come out, since readers match contents to the
    // row's \cellx definitions by counting them.
    void cellContent(QByteArray& out, const QTextTableCell& cell) {
        // Blocks of a cell, nested tables as their text; the last paragraph ends with \cell.
        QList<QTextBlock> blocks;
        // Recurses into child frames in document order; std::function lets the lambda call itself
        // by name.
        std::function<void(QTextFrame::iterator)> collect = [&](QTextFrame::iterator it) {
            for (; !it.atEnd(); ++it) {
                if (QTextFrame* f = it.currentFrame())
                    collect(f->begin());
                else
                    blocks << it.currentBlock();
            }
        };
        collect(cell.begin());
        for (int i = 0; i < blocks.size(); ++i) {
            out += paragraph(blocks[i], true);
            out += i + 1 < blocks.size() ? "\\par\n" : "\\cell\n";
        }
        // Even a cell without blocks needs its terminator, or later contents would shift one
        // column to the left.
        if (blocks.isEmpty())
            out += "\\pard\\intbl\\cell\n";
    }

    // Each row is written in two passes: the definitions of its cells first, then their contents
    // in the same order, as RTF requires. rowCells carries the cells from one pass to the other.
    void table(QByteArray& out, QTextTable* t) {
        const QTextTableFormat tf = t->format();
        // Column edges: equal columns over the table width (explicit widths when set).
        double total = 624; // 6.5 inches of text width at 96 dpi
        const QTextLength w = tf.width();
        if (w.type() == QTextLength::FixedLength)
            total = w.rawValue();
        else if (w.type() == QTextLength::PercentageLength)
            total = 624 * w.rawValue() / 100;
        const int cols = t->columns();
        QList<double> edges;
        // Explicit widths count only when there is one per column; otherwise, and for variable
        // widths, a column gets an equal share. Edges are cumulative: four equal columns over 624
        // px end at 156, 312, 468 and 624.
        const QList<QTextLength> cw = tf.columnWidthConstraints();
        double x = 0;
        for (int c = 0; c < cols; ++c) {
            double colW = total / cols;
            if (cw.size() == cols && cw[c].type() == QTextLength::FixedLength)
                colW = cw[c].rawValue();
            else if (cw.size() == cols && cw[c].type() == QTextLength::PercentageLength)
                colW = total * cw[c].rawValue() / 100;
            x += colW;
            edges << x;
        }
        const int cellBorderColor = color(static_cast<TColor>(tf.intProperty(CellBorderColor)));
        const double cellBorder = tf.hasProperty(CellBorderWidth) ? tf.doubleProperty(CellBorderWidth) : tf.border();
        for (int r = 0; r < t->rows(); ++r) {
            out += "\\trowd\\trgaph" + QByteArray::number(tw(tf.cellPadding())) + "\\trleft0";
            QList<QTextTableCell> rowCells;
            for (int c = 0; c < cols;) {
                // For a position covered by a merged cell, cellAt returns that cell with its
                // original row and column. A row() smaller than r therefore marks the continuation
                // of a vertical merge.
                const QTextTableCell cell = t->cellAt(r, c);
                const QTextCharFormat cf = cell.format();
                const QTextTableCellFormat cellFmt = cf.toTableCellFormat();
                if (cell.row() < r)
                    out += "\\clvmrg";
                else if (cell.rowSpan() > 1)
                    out += "\\clvmgf";
                if (cf.verticalAlignment() == QTextCharFormat::AlignMiddle)
                    out += "\\clvertalc";
                else if (cf.verticalAlignment() == QTextCharFormat::AlignBottom)
                    out += "\\clvertalb";
                else if (cf.verticalAlignment() == QTextCharFormat::AlignTop)
                    out += "\\clvertalt";
                // A width set on the cell itself overrides the table's, even when it is 0, which
                // removes that side's border.
                auto side = [&](const char* name, double own, bool has) {
                    const double bw = has ? own : cellBorder;
                    if (bw <= 0)
                        return;
                    out += QByteArray("\\clbrdr") + name + "\\brdrs\\brdrw" + QByteArray::number(tw(bw));
                    if (cellBorderColor)
                        out += "\\brdrcf" + QByteArray::number(cellBorderColor);
                };
                side("t", cellFmt.topBorder(), cf.hasProperty(QTextFormat::TableCellTopBorder));
                side("l", cellFmt.leftBorder(), cf.hasProperty(QTextFormat::TableCellLeftBorder));
                side("b", cellFmt.bottomBorder(), cf.hasProperty(QTextFormat::TableCellBottomBorder));
                side("r", cellFmt.rightBorder(), cf.hasProperty(QTextFormat::TableCellRightBorder));
                if (const int bg = color(backColor(cf)))
                    out += "\\clcbpat" + QByteArray::number(bg);
                // A column span becomes one wide cell ending at its last column's edge. Starting
                // at column 1 with a span of 2, last is 2, the edge 468 px gives \cellx7020, and
                // the loop resumes at column 3.
                const int last = std::min(cols - 1, cell.column() + cell.columnSpan() - 1);
                out += "\\cellx" + QByteArray::number(tw(edges[last])) + "\n";
                rowCells << cell;
                c = last + 1;
            }
            for (const QTextTableCell& cell : rowCells) {
                // Continuation rows get an empty cell to keep the count right; the content was
                // already written in the row where the merge starts.
                if (cell.row() < r)
                    out += "\\pard\\intbl\\cell\n";
                else
                    cellContent(out, cell);
            }
            out += "\\row\n";
        }
    }

    // Writes a frame's children in order. Tables go to table(), while other child frames are
    // flattened into the surrounding text.
    void frame(QByteArray& out, QTextFrame::iterator it, bool inTable) {
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* f = it.currentFrame()) {
                if (auto* t = qobject_cast<QTextTable*>(f))
                    table(out, t);
                else
                    frame(out, f->begin(), inTable);
                continue;
            }
            const QTextBlock b = it.currentBlock();
            out += paragraph(b, inTable);
            // Looks ahead on a copy so the loop's own position is untouched. The parent check
            // matters because the last paragraph of a nested frame may be followed by more text
            // and still needs its \par.
            QTextFrame::iterator next = it;
            ++next;
            // The document's last paragraph needs no \par, unless it is empty: then the \par is all of it.
            const bool last = next.atEnd() && it.parentFrame() == m_doc->rootFrame();
            // A block's length includes its paragraph separator, so an empty paragraph has length
            // 1.
            out += last && b.length() > 1 ? "\n" : "\\par\n";
        }
    }

    // Not owned; the document must outlive the writer.
    const QTextDocument* m_doc;
    // A font's position is its \f number, so entries must not be reordered or removed once used.
    QStringList m_fonts;
    QList<QColor> m_colors;
};

} // namespace

// A fresh writer for each call keeps fonts and colours of one document out of the next one's
// tables.
QByteArray writeRtf(const QTextDocument* doc) {
    return RtfWriter(doc).run();
}

// The RTF is complete in memory before the file is touched; the result and error text are those of
// writeFileAtomically.
bool writeRtfFile(const QTextDocument* doc, const QString& path, QString* error) {
    return writeFileAtomically(path, writeRtf(doc), error);
}

} // namespace qv::rt
