#include "platform/richtext/RichText.h"
#include "platform/richtext/RtfFormat.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <map>
#include <set>

namespace qv::rt {

namespace {

constexpr double TwipsPerPixel = 15;
constexpr int MaxDepth = 200;

double px(int twips) {
    return twips / TwipsPerPixel;
}

// 0x80-0x9F of windows-1252; the rest of the code page is Latin-1.
const ushort Cp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                               0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                               0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

enum class Dest { Normal, Skip, FontTable, ColorTable, Picture, FieldInst, FieldResult };

struct CharState {
    QTextCharFormat fmt;
    int font = -1;
    bool hidden = false;
};

struct ParaState {
    QTextBlockFormat fmt;
    bool inTable = false;
    ParagraphBorder border;
    int pendingTabType = 0; // 0 left, 1 right, 2 centre, 3 decimal
    QList<QTextOption::Tab> tabs;
    QList<double> bars;
};

struct Group {
    Dest dest = Dest::Normal;
    CharState ch;
    int uc = 1;
    QString link; // inside a field result: the link target
};

struct Run {
    QString text;
    QTextCharFormat fmt;
};

struct Para {
    QTextBlockFormat fmt;
    QList<Run> runs;
};

struct CellDef {
    int right = 0;
    bool vFirst = false, vCont = false, hFirst = false, hCont = false;
    QTextCharFormat fmt; // background, vertical alignment, borders
};

struct Row {
    QList<CellDef> defs;
    QList<QList<Para>> cells;
};

enum class BorderTarget { Para, Cell, Other };

class RtfReader {
public:
    explicit RtfReader(const QByteArray& d) : m_d(d) {}

    bool run(QTextDocument* out, QString* error) {
        m_doc = out;
        m_cur = QTextCursor(out);
        if (!m_d.trimmed().startsWith("{\\rtf")) {
            if (error)
                *error = QStringLiteral("not RTF");
            return false;
        }
        m_groups.push_back(Group());
        resetPara();
        while (m_pos < m_d.size()) {
            const char c = m_d[m_pos];
            if (c == '{') {
                ++m_pos;
                if (int(m_groups.size()) >= MaxDepth) {
                    if (error)
                        *error = QStringLiteral("RTF nested too deep");
                    return false;
                }
                m_groups.push_back(m_groups.back());
                m_starOnGroup = true;
            } else if (c == '}') {
                ++m_pos;
                endGroup();
                if (m_groups.empty())
                    break;
            } else if (c == '\\') {
                controlWord();
            } else if (c == '\r' || c == '\n') {
                ++m_pos;
            } else {
                ++m_pos;
                if (m_skipChars > 0) {
                    --m_skipChars;
                    continue;
                }
                byteChar(quint8(c));
            }
        }
        flushText();
        if (!m_paraEmpty || m_runs.size())
            endParagraph();
        flushTable();
        return true;
    }

private:
    Group& g() { return m_groups.back(); }

    void endGroup() {
        flushText();
        const Group closing = m_groups.back();
        m_groups.pop_back();
        if (closing.dest == Dest::Picture && (m_groups.empty() || m_groups.back().dest != Dest::Picture))
            finishPicture();
        if (closing.dest == Dest::FieldInst && (m_groups.empty() || m_groups.back().dest != Dest::FieldInst))
            m_fieldLink = parseHyperlink(m_fieldInst);
        if (closing.dest == Dest::FontTable && !m_fontName.isEmpty())
            finishFont();
    }

    void resetPara() { m_para = ParaState(); }

    void controlWord() {
        ++m_pos; // backslash
        if (m_pos >= m_d.size())
            return;
        const char c = m_d[m_pos];
        if (!std::isalpha(quint8(c))) {
            ++m_pos;
            symbol(c);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_d.size() && std::isalpha(quint8(m_d[m_pos])) && m_pos - start < 32)
            ++m_pos;
        const QByteArray word = m_d.mid(start, m_pos - start);
        bool hasParam = false;
        qint64 param = 0;
        bool neg = false;
        if (m_pos < m_d.size() && m_d[m_pos] == '-') {
            neg = true;
            ++m_pos;
        }
        while (m_pos < m_d.size() && std::isdigit(quint8(m_d[m_pos]))) {
            hasParam = true;
            if (param < 100000000)
                param = param * 10 + (m_d[m_pos] - '0');
            ++m_pos;
        }
        if (neg)
            param = -param;
        if (m_pos < m_d.size() && m_d[m_pos] == ' ')
            ++m_pos;
        const bool first = m_starOnGroup;
        m_starOnGroup = false;
        keyword(word, hasParam, int(param), first);
    }

    void symbol(char c) {
        if (c != '*') // "{\*\dest" still opens the group with dest
            m_starOnGroup = false;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            if (m_skipChars > 0) {
                --m_skipChars;
                return;
            }
            charOut(QChar(QLatin1Char(c)));
            break;
        case '~':
            charOut(QChar::Nbsp);
            break;
        case '_':
            charOut(QChar(0x2011));
            break;
        case '-':
            break;
        case '*':
            m_star = true;
            break;
        case '\'': {
            if (m_pos + 2 <= m_d.size()) {
                bool ok = false;
                const int v = m_d.mid(m_pos, 2).toInt(&ok, 16);
                m_pos += 2;
                if (m_skipChars > 0) {
                    --m_skipChars;
                    return;
                }
                if (ok)
                    byteChar(quint8(v));
            }
            break;
        }
        case '\n':
        case '\r':
            endParagraph();
            break;
        default:
            break;
        }
    }

    // Destinations we read; every other starred one and these known ones are skipped whole.
    bool skipDestination(const QByteArray& w) {
        static const std::set<QByteArray> skip = {"stylesheet",
                                                  "info",
                                                  "header",
                                                  "footer",
                                                  "headerl",
                                                  "headerr",
                                                  "headerf",
                                                  "footerl",
                                                  "footerr",
                                                  "footerf",
                                                  "pntext",
                                                  "pntxta",
                                                  "pntxtb",
                                                  "nonshppict",
                                                  "listtext",
                                                  "listtable",
                                                  "listoverridetable",
                                                  "object",
                                                  "themedata",
                                                  "colorschememapping",
                                                  "latentstyles",
                                                  "datastore",
                                                  "xmlnstbl",
                                                  "generator",
                                                  "fldrslt_skip",
                                                  "footnote",
                                                  "annotation",
                                                  "rsidtbl",
                                                  "mmathPr",
                                                  "pgdsctbl",
                                                  "filetbl",
                                                  "revtbl",
                                                  "bkmkstart",
                                                  "bkmkend",
                                                  "txe",
                                                  "xe",
                                                  "tc",
                                                  "sp",
                                                  "sn",
                                                  "sv",
                                                  "shpinst",
                                                  "shptxt",
                                                  "do",
                                                  "template",
                                                  "userprops",
                                                  "private"};
        return skip.count(w) > 0;
    }

    void keyword(const QByteArray& w, bool hasParam, int p, bool first) {
        Group& gr = g();
        const bool star = m_star;
        m_star = false;
        if (gr.dest == Dest::Skip)
            return;
        if (first) {
            if (w == "fonttbl") {
                gr.dest = Dest::FontTable;
                return;
            }
            if (w == "colortbl") {
                gr.dest = Dest::ColorTable;
                m_colorCur = QColor(0, 0, 0);
                m_colorSet = false;
                return;
            }
            if (w == "pict") {
                flushText();
                gr.dest = Dest::Picture;
                m_pict = PictState();
                return;
            }
            if (w == "fldinst") {
                flushText();
                gr.dest = Dest::FieldInst;
                m_fieldInst.clear();
                return;
            }
            if (w == "fldrslt") {
                flushText();
                gr.dest = Dest::FieldResult;
                gr.link = m_fieldLink;
                return;
            }
            if (w == "field") {
                m_fieldLink.clear();
                return;
            }
            if (w == "shppict")
                return; // the picture inside is what we want
            if (skipDestination(w) || star) {
                gr.dest = Dest::Skip;
                return;
            }
        }
        if (gr.dest == Dest::FontTable) {
            fontWord(w, p);
            return;
        }
        if (gr.dest == Dest::ColorTable) {
            if (w == "red")
                m_colorCur.setRed(std::clamp(p, 0, 255));
            else if (w == "green")
                m_colorCur.setGreen(std::clamp(p, 0, 255));
            else if (w == "blue")
                m_colorCur.setBlue(std::clamp(p, 0, 255));
            m_colorSet = true;
            return;
        }
        if (gr.dest == Dest::Picture) {
            pictWord(w, hasParam, p);
            return;
        }
        if (w == "bin" && hasParam) {
            // Raw bytes; only pictures use them.
            const qsizetype n = std::clamp<qsizetype>(p, 0, m_d.size() - m_pos);
            m_pos += n;
            return;
        }
        if (w == "uc") {
            gr.uc = std::clamp(p, 0, 10);
            return;
        }
        if (w == "u") {
            charOut(QChar(ushort(qint16(p))));
            m_skipChars = gr.uc;
            return;
        }
        if (charWord(w, hasParam, p) || paraWord(w, hasParam, p) || tableWord(w, hasParam, p))
            return;
        // Special characters.
        static const std::map<QByteArray, ushort> chars = {
            {"emdash", 0x2014},  {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
            {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
            {"enspace", 0x2002}, {"qmspace", 0x2005},   {"zwj", 0x200D},       {"zwnj", 0x200C}};
        if (auto it = chars.find(w); it != chars.end()) {
            charOut(QChar(it->second));
            return;
        }
        if (w == "tab")
            charOut(QLatin1Char('\t'));
        else if (w == "line")
            charOut(QChar::LineSeparator);
        else if (w == "par" || w == "sect")
            endParagraph();
        else if (w == "page") {
            endParagraph();
            m_pageBreakNext = true;
        } else if (w == "cell") {
            endParagraph(true);
            endCell();
        } else if (w == "row") {
            endRow();
        } else if (w == "nestcell") {
            charOut(QLatin1Char('\t'));
        } else if (w == "nestrow") {
            charOut(QChar::LineSeparator);
        }
    }

    // ---- fonts and code pages ----
    struct Font {
        QString name;
        int charset = 0;
    };
    std::map<int, Font> m_fonts;
    int m_fontNum = -1;
    int m_fontCharset = 0;
    QString m_fontName;
    void fontWord(const QByteArray& w, int p) {
        if (w == "f") {
            if (!m_fontName.isEmpty())
                finishFont();
            m_fontNum = p;
            m_fontCharset = 0;
            m_fontName.clear();
        } else if (w == "fcharset") {
            m_fontCharset = p;
        }
    }
    void finishFont() {
        QString n = m_fontName.trimmed();
        if (n.endsWith(QLatin1Char(';')))
            n.chop(1);
        if (m_fontNum >= 0)
            m_fonts[m_fontNum] = {n.trimmed(), m_fontCharset};
        m_fontName.clear();
    }

    std::map<int, std::unique_ptr<QStringDecoder>> m_decoders;
    int m_ansiCpg = 1252;
    QString decodeByte(quint8 b) {
        int cp = m_ansiCpg;
        if (const int f = g().ch.font; f >= 0) {
            auto it = m_fonts.find(f);
            if (it != m_fonts.end()) {
                switch (it->second.charset) {
                case 204:
                    cp = 1251;
                    break;
                case 238:
                    cp = 1250;
                    break;
                case 161:
                    cp = 1253;
                    break;
                case 162:
                    cp = 1254;
                    break;
                case 186:
                    cp = 1257;
                    break;
                case 2:
                    return QString(QChar(b)); // symbol fonts keep their codes
                default:
                    break;
                }
            }
        }
        if (cp == 1252 || b < 0x80) {
            if (b >= 0x80 && b < 0xA0)
                return QString(QChar(Cp1252High[b - 0x80]));
            return QString(QChar(b));
        }
        auto& dec = m_decoders[cp];
        if (!dec)
            dec = std::make_unique<QStringDecoder>(QByteArray("windows-" + QByteArray::number(cp)).constData());
        if (!dec->isValid())
            return QString(QChar(b));
        const char c = char(b);
        return dec->decode(QByteArrayView(&c, 1));
    }

    void byteChar(quint8 b) {
        Group& gr = g();
        if (gr.dest == Dest::Picture) {
            m_pict.hex.append(char(b));
            return;
        }
        if (b == ';' && gr.dest == Dest::ColorTable) {
            m_colors << (m_colorSet ? m_colorCur : QColor());
            m_colorCur = QColor(0, 0, 0);
            m_colorSet = false;
            return;
        }
        if (gr.dest == Dest::FontTable) {
            m_fontName += decodeByte(b);
            return;
        }
        if (b < 0x20)
            return;
        charOut(decodeByte(b).at(0));
    }

    // ---- text output ----
    QString m_text;
    QTextCharFormat m_textFmt;
    QList<Run> m_runs;
    bool m_paraEmpty = true;

    QTextCharFormat currentFormat() {
        const Group& gr = g();
        QTextCharFormat f = gr.ch.fmt;
        if (!gr.link.isEmpty()) {
            QTextCharFormat lf = linkFormat(f, gr.link);
            // A link keeps its own look where the RTF gives one.
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                lf.setForeground(f.foreground());
            return lf;
        }
        return f;
    }

    void charOut(QChar c) {
        Group& gr = g();
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        if (gr.dest == Dest::FieldInst) {
            m_fieldInst += c;
            return;
        }
        if (gr.dest == Dest::FontTable) {
            m_fontName += c;
            return;
        }
        if (gr.dest != Dest::Normal && gr.dest != Dest::FieldResult)
            return;
        if (gr.ch.hidden)
            return;
        const QTextCharFormat f = currentFormat();
        if (!m_text.isEmpty() && f != m_textFmt)
            flushText();
        m_textFmt = f;
        m_text += c;
        m_paraEmpty = false;
    }

    void flushText() {
        if (m_text.isEmpty())
            return;
        m_runs << Run{m_text, m_textFmt};
        m_text.clear();
    }

    // ---- character formats ----
    bool charWord(const QByteArray& w, bool hasParam, int p) {
        CharState& ch = g().ch;
        QTextCharFormat& f = ch.fmt;
        const bool on = !hasParam || p != 0;
        if (w == "plain") {
            f = QTextCharFormat();
            ch.font = -1;
            ch.hidden = false;
            if (m_defaultFont >= 0)
                applyFont(m_defaultFont);
        } else if (w == "b")
            f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        else if (w == "i")
            f.setFontItalic(on);
        else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth")
            f.setFontUnderline(on);
        else if (w == "ulnone")
            f.setFontUnderline(false);
        else if (w == "strike" || w == "striked")
            f.setFontStrikeOut(on);
        else if (w == "super")
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (w == "sub")
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        else if (w == "nosupersub")
            f.setVerticalAlignment(QTextCharFormat::AlignNormal);
        else if (w == "v")
            ch.hidden = on;
        else if (w == "fs") {
            if (p >= 2 && p <= 3276)
                f.setFontPointSize(p / 2.0);
        } else if (w == "f") {
            applyFont(p);
        } else if (w == "cf") {
            setTextColor(f, colorAt(p));
        } else if (w == "cb" || w == "highlight" || w == "chcbpat") {
            setBackColor(f, colorAt(p));
        } else if (w == "deff") {
            m_defaultFont = p;
        } else if (w == "ansicpg") {
            m_ansiCpg = p;
        } else
            return false;
        return true;
    }

    int m_defaultFont = -1;
    void applyFont(int n) {
        g().ch.font = n;
        auto it = m_fonts.find(n);
        if (it != m_fonts.end() && !it->second.name.isEmpty())
            g().ch.fmt.setFontFamilies({it->second.name});
    }

    QList<QColor> m_colors; // index 0 is "auto"
    QColor m_colorCur;
    bool m_colorSet = false;
    TColor colorAt(int i) {
        if (i <= 0 || i >= m_colors.size() || !m_colors[i].isValid())
            return clNone;
        return fromQColor(m_colors[i]);
    }

    // ---- paragraphs ----
    ParaState m_para;
    bool m_pageBreakNext = false;
    BorderTarget m_borderTarget = BorderTarget::Other;
    int m_borderSide = 0;

    bool paraWord(const QByteArray& w, bool hasParam, int p) {
        QTextBlockFormat& f = m_para.fmt;
        if (w == "pard") {
            resetPara();
            m_lineSpacing = 0;
            m_lineMult = 0;
            m_borderTarget = BorderTarget::Other;
        } else if (w == "ql")
            f.setAlignment(Qt::AlignLeft);
        else if (w == "qc")
            f.setAlignment(Qt::AlignHCenter);
        else if (w == "qr")
            f.setAlignment(Qt::AlignRight);
        else if (w == "qj")
            f.setAlignment(Qt::AlignJustify);
        else if (w == "li" || w == "lin")
            f.setLeftMargin(px(p));
        else if (w == "ri" || w == "rin")
            f.setRightMargin(px(p));
        else if (w == "fi")
            f.setTextIndent(px(p));
        else if (w == "sb")
            f.setTopMargin(px(p));
        else if (w == "sa")
            f.setBottomMargin(px(p));
        else if (w == "sl") {
            m_lineSpacing = p;
            applyLineSpacing();
        } else if (w == "slmult") {
            m_lineMult = hasParam ? p : 1;
            applyLineSpacing();
        } else if (w == "tqr")
            m_para.pendingTabType = 1;
        else if (w == "tqc")
            m_para.pendingTabType = 2;
        else if (w == "tqdec")
            m_para.pendingTabType = 3;
        else if (w == "tx") {
            static const QTextOption::TabType types[] = {QTextOption::LeftTab, QTextOption::RightTab,
                                                         QTextOption::CenterTab, QTextOption::DelimiterTab};
            m_para.tabs << QTextOption::Tab(px(p), types[m_para.pendingTabType]);
            m_para.pendingTabType = 0;
        } else if (w == "tb") {
            m_para.bars << px(p);
        } else if (w == "intbl") {
            m_para.inTable = true;
        } else if (w == "pagebb") {
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        } else if (w == "cbpat") {
            if (const QColor c = toQColor(colorAt(p)); c.isValid())
                f.setBackground(c);
        } else if (w == "brdrl" || w == "brdrt" || w == "brdrr" || w == "brdrb" || w == "box") {
            m_borderTarget = BorderTarget::Para;
            m_borderSide = w == "brdrl"   ? Left
                           : w == "brdrt" ? Top
                           : w == "brdrr" ? Right
                           : w == "brdrb" ? Bottom
                                          : AllSides;
            m_para.border.sides =
                (m_para.border.style == ParagraphBorderStyle::None ? 0 : m_para.border.sides) | m_borderSide;
            if (m_para.border.style == ParagraphBorderStyle::None)
                m_para.border.style = ParagraphBorderStyle::Solid;
        } else if (w == "brdrs" || w == "brdrdb" || w == "brdrdot" || w == "brdrdash" || w == "brdrth" ||
                   w == "brdrw" || w == "brdrcf" || w == "brsp" || w == "brdrnone") {
            borderWord(w, p);
        } else
            return false;
        return true;
    }

    int m_lineSpacing = 0;
    int m_lineMult = 0;
    void applyLineSpacing() {
        QTextBlockFormat& f = m_para.fmt;
        if (m_lineSpacing == 0) {
            f.setLineHeight(100, QTextBlockFormat::SingleHeight);
        } else if (m_lineMult) {
            f.setLineHeight(std::abs(m_lineSpacing) * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
        } else if (m_lineSpacing < 0) {
            f.setLineHeight(px(-m_lineSpacing), QTextBlockFormat::FixedHeight);
        } else {
            f.setLineHeight(px(m_lineSpacing), QTextBlockFormat::MinimumHeight);
        }
    }

    void borderWord(const QByteArray& w, int p) {
        if (m_borderTarget == BorderTarget::Para) {
            ParagraphBorder& b = m_para.border;
            if (w == "brdrs")
                b.style = ParagraphBorderStyle::Solid;
            else if (w == "brdrdb")
                b.style = ParagraphBorderStyle::Double;
            else if (w == "brdrdot")
                b.style = ParagraphBorderStyle::Dotted;
            else if (w == "brdrdash")
                b.style = ParagraphBorderStyle::Dashed;
            else if (w == "brdrth")
                b.style = ParagraphBorderStyle::Thick;
            else if (w == "brdrw")
                b.width = px(p);
            else if (w == "brdrcf")
                b.color = colorAt(p) == clNone ? clWindowText : colorAt(p);
            else if (w == "brsp")
                b.padding = px(p);
        } else if (m_borderTarget == BorderTarget::Cell) {
            CellDef& d = m_cellDef;
            QTextTableCellFormat cf = d.fmt.toTableCellFormat();
            if (w == "brdrw") {
                const double wpx = px(p);
                if (m_borderSide & Left)
                    cf.setLeftBorder(wpx);
                if (m_borderSide & Top)
                    cf.setTopBorder(wpx);
                if (m_borderSide & Right)
                    cf.setRightBorder(wpx);
                if (m_borderSide & Bottom)
                    cf.setBottomBorder(wpx);
            } else if (w == "brdrcf") {
                const QColor c = toQColor(colorAt(p));
                if (c.isValid()) {
                    if (m_borderSide & Left)
                        cf.setLeftBorderBrush(c);
                    if (m_borderSide & Top)
                        cf.setTopBorderBrush(c);
                    if (m_borderSide & Right)
                        cf.setRightBorderBrush(c);
                    if (m_borderSide & Bottom)
                        cf.setBottomBorderBrush(c);
                }
            } else if (w == "brdrnone") {
                if (m_borderSide & Left)
                    cf.setLeftBorder(0);
                if (m_borderSide & Top)
                    cf.setTopBorder(0);
                if (m_borderSide & Right)
                    cf.setRightBorder(0);
                if (m_borderSide & Bottom)
                    cf.setBottomBorder(0);
            }
            d.fmt = cf;
        }
    }

    void endParagraph(bool cellEnd = false) {
        flushText();
        Para para;
        para.fmt = m_para.fmt;
        if (!m_para.tabs.isEmpty())
            para.fmt.setTabPositions(m_para.tabs);
        setBarTabs(para.fmt, m_para.bars);
        // An empty paragraph with only a bottom border is how a horizontal line travels.
        if (m_para.border.style != ParagraphBorderStyle::None) {
            if (m_runs.isEmpty() && m_para.border.sides == Bottom &&
                m_para.border.style == ParagraphBorderStyle::Solid) {
                para.fmt.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                                     QTextLength(QTextLength::PercentageLength, 100));
                para.fmt.setProperty(HRuleColor, static_cast<int>(m_para.border.color));
                para.fmt.setProperty(HRuleWidth, m_para.border.width);
            } else {
                setParagraphBorder(para.fmt, m_para.border);
            }
        }
        if (m_pageBreakNext) {
            para.fmt.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            m_pageBreakNext = false;
        }
        para.runs = m_runs;
        m_runs.clear();
        m_paraEmpty = true;
        if (m_para.inTable || cellEnd) {
            if (m_row.cells.isEmpty())
                m_row.cells.append(QList<Para>());
            m_row.cells.last() << para;
        } else {
            flushTable();
            writePara(para);
        }
    }

    // ---- tables ----
    Row m_row;             // the row being read: its cells' paragraphs
    QList<CellDef> m_defs; // the current row definition
    CellDef m_cellDef;     // the cell definition being read
    QList<Row> m_table;

    bool tableWord(const QByteArray& w, bool hasParam, int p) {
        Q_UNUSED(hasParam);
        if (w == "trowd") {
            m_defs.clear();
            m_cellDef = CellDef();
        } else if (w == "cellx") {
            m_cellDef.right = p;
            if (m_defs.size() < 256)
                m_defs << m_cellDef;
            m_cellDef = CellDef();
            m_borderTarget = BorderTarget::Other;
        } else if (w == "clvmgf")
            m_cellDef.vFirst = true;
        else if (w == "clvmrg")
            m_cellDef.vCont = true;
        else if (w == "clmgf")
            m_cellDef.hFirst = true;
        else if (w == "clmrg")
            m_cellDef.hCont = true;
        else if (w == "clcbpat") {
            setBackColor(m_cellDef.fmt, colorAt(p));
        } else if (w == "clvertalt")
            m_cellDef.fmt.setVerticalAlignment(QTextCharFormat::AlignTop);
        else if (w == "clvertalc")
            m_cellDef.fmt.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        else if (w == "clvertalb")
            m_cellDef.fmt.setVerticalAlignment(QTextCharFormat::AlignBottom);
        else if (w == "clbrdrl" || w == "clbrdrt" || w == "clbrdrr" || w == "clbrdrb") {
            m_borderTarget = BorderTarget::Cell;
            m_borderSide = w == "clbrdrl" ? Left : w == "clbrdrt" ? Top : w == "clbrdrr" ? Right : Bottom;
        } else if (w.startsWith("trbrdr")) {
            m_borderTarget = BorderTarget::Other;
        } else if (w == "itap" || w == "trgaph" || w == "trleft" || w == "trql" || w == "trqc" || w == "trqr")
            ;
        else
            return false;
        return true;
    }

    void endCell() { m_row.cells.append(QList<Para>()); }

    void endRow() {
        // The trailing empty cell slot opened by the last \cell.
        if (!m_row.cells.isEmpty() && m_row.cells.last().isEmpty())
            m_row.cells.removeLast();
        m_row.defs = m_defs;
        if (!m_row.cells.isEmpty() && m_table.size() < 4096)
            m_table << m_row;
        m_row = Row();
    }

    void flushTable() {
        if (!m_row.cells.isEmpty() && !(m_row.cells.size() == 1 && m_row.cells[0].isEmpty()))
            endRow();
        m_row = Row();
        if (m_table.isEmpty())
            return;
        // Grid columns: every right edge of every row.
        std::set<int> edgeSet;
        for (const Row& r : m_table)
            for (const CellDef& d : r.defs)
                edgeSet.insert(d.right);
        QList<int> edges(edgeSet.begin(), edgeSet.end());
        struct Placed {
            int row, col, rs, cs;
            const QList<Para>* content;
            QTextCharFormat fmt;
        };
        QList<Placed> placed;
        int cols = std::max<int>(1, int(edges.size()));
        for (int r = 0; r < m_table.size(); ++r) {
            const Row& row = m_table[r];
            const int n = std::max<int>(int(row.cells.size()), int(row.defs.size()));
            int col = 0;
            for (int i = 0; i < n; ++i) {
                const CellDef d = i < row.defs.size() ? row.defs[i] : CellDef();
                int end = col;
                if (i < row.defs.size()) {
                    end = int(std::lower_bound(edges.begin(), edges.end(), d.right) - edges.begin());
                    end = std::max(end, col);
                }
                if (end >= cols)
                    cols = end + 1;
                const QList<Para>* content = i < row.cells.size() ? &row.cells[i] : nullptr;
                if (d.hCont && !placed.isEmpty() && placed.last().row == r) {
                    placed.last().cs = end - placed.last().col + 1;
                } else if (d.vCont) {
                    for (int k = int(placed.size()) - 1; k >= 0; --k) {
                        if (placed[k].col == col && placed[k].row + placed[k].rs == r) {
                            placed[k].rs += 1;
                            break;
                        }
                    }
                } else {
                    placed << Placed{r, col, 1, end - col + 1, content, d.fmt};
                }
                col = end + 1;
            }
        }
        const int rows = int(m_table.size());
        QTextTableFormat tf = tableFormat(TableStyle{clNone, clWindowText, 1, clWindowText, 1, 100, 0});
        QTextTable* t = m_cur.insertTable(rows, cols, tf);
        // Merge only rectangles that fit and do not overlap.
        QList<bool> used(rows * cols, false);
        for (const Placed& pl : placed) {
            if (pl.row >= rows || pl.col >= cols)
                continue;
            const int rs = std::min(pl.rs, rows - pl.row), cs = std::min(pl.cs, cols - pl.col);
            bool free = true;
            for (int y = pl.row; y < pl.row + rs && free; ++y)
                for (int x = pl.col; x < pl.col + cs; ++x)
                    if (used[y * cols + x])
                        free = false;
            if (!free)
                continue;
            for (int y = pl.row; y < pl.row + rs; ++y)
                for (int x = pl.col; x < pl.col + cs; ++x)
                    used[y * cols + x] = true;
            if (rs > 1 || cs > 1)
                t->mergeCells(pl.row, pl.col, rs, cs);
            QTextTableCell cell = t->cellAt(pl.row, pl.col);
            QTextCharFormat cf = cell.format();
            cf.merge(pl.fmt);
            cell.setFormat(cf);
            if (pl.content) {
                QTextCursor cc = cell.firstCursorPosition();
                bool first = true;
                for (const Para& para : *pl.content) {
                    if (!first)
                        cc.insertBlock(para.fmt);
                    else
                        cc.setBlockFormat(para.fmt);
                    first = false;
                    for (const Run& run : para.runs)
                        cc.insertText(run.text, run.fmt);
                }
            }
        }
        m_cur.setPosition(t->lastPosition() + 1);
        m_blockUsed = false;
        m_table.clear();
    }

    void writePara(const Para& para) {
        if (m_blockUsed)
            m_cur.insertBlock(para.fmt, QTextCharFormat());
        else
            m_cur.setBlockFormat(para.fmt);
        m_blockUsed = true;
        for (const Run& run : para.runs)
            m_cur.insertText(run.text, run.fmt);
    }

    // ---- pictures ----
    struct PictState {
        QByteArray hex;
        QByteArray kind;
        int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    } m_pict;

    void pictWord(const QByteArray& w, bool hasParam, int p) {
        if (w == "pngblip")
            m_pict.kind = "png";
        else if (w == "jpegblip")
            m_pict.kind = "jpeg";
        else if (w == "dibitmap" || w == "wbitmap")
            m_pict.kind = "bmp";
        else if (w == "emfblip" || w == "wmetafile" || w == "macpict" || w == "pmmetafile")
            m_pict.kind = "unsupported";
        else if (w == "picw")
            m_pict.picw = p;
        else if (w == "pich")
            m_pict.pich = p;
        else if (w == "picwgoal")
            m_pict.goalw = p;
        else if (w == "pichgoal")
            m_pict.goalh = p;
        else if (w == "picscalex")
            m_pict.scalex = std::clamp(p, 1, 1000);
        else if (w == "picscaley")
            m_pict.scaley = std::clamp(p, 1, 1000);
        else if (w == "bin" && hasParam) {
            const qsizetype n = std::clamp<qsizetype>(p, 0, m_d.size() - m_pos);
            m_pict.hex += m_d.mid(m_pos, n).toHex();
            m_pos += n;
        }
    }

    void finishPicture() {
        if (m_pict.kind != "png" && m_pict.kind != "jpeg")
            return;
        QByteArray hex;
        hex.reserve(m_pict.hex.size());
        for (char c : m_pict.hex)
            if (std::isxdigit(quint8(c)))
                hex += c;
        const QByteArray data = QByteArray::fromHex(hex);
        PictureStore* store = PictureStore::of(m_doc);
        const QString id = store->add(data);
        if (id.isEmpty())
            return;
        const Picture* pic = store->get(id);
        QSize size = pic->image.size();
        if (m_pict.goalw > 0 && m_pict.goalh > 0)
            size = QSize(qRound(px(m_pict.goalw) * m_pict.scalex / 100.0),
                         qRound(px(m_pict.goalh) * m_pict.scaley / 100.0));
        if (size.width() <= 0 || size.height() <= 0)
            size = pic->image.size();
        const QTextImageFormat f = pictureFormatFor(id, size, PictureAlign::Baseline);
        m_text.clear();
        m_runs << Run{QString(QChar::ObjectReplacementCharacter), f};
        m_paraEmpty = false;
    }

    // ---- fields ----
    QString m_fieldInst;
    QString m_fieldLink;
    static QString parseHyperlink(const QString& inst) {
        const QString s = inst.trimmed();
        if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
            return {};
        QString rest = s.mid(9).trimmed();
        // Switches such as \l "anchor" come before or after the target.
        QString target;
        if (rest.startsWith(QLatin1Char('"'))) {
            const int end = rest.indexOf(QLatin1Char('"'), 1);
            target = end > 0 ? rest.mid(1, end - 1) : rest.mid(1);
        } else {
            target = rest.section(QLatin1Char(' '), 0, 0);
        }
        return cleanLinkTarget(target);
    }

    const QByteArray& m_d;
    qsizetype m_pos = 0;
    std::vector<Group> m_groups;
    bool m_star = false;
    bool m_starOnGroup = false;
    int m_skipChars = 0;
    QTextDocument* m_doc = nullptr;
    QTextCursor m_cur;
    bool m_blockUsed = false;
};

} // namespace

bool readRtf(QTextDocument* doc, const QByteArray& rtf, QString* error) {
    doc->clear();
    RtfReader r(rtf);
    const bool ok = r.run(doc, error);
    if (!ok)
        doc->clear();
    doc->setModified(false);
    return ok;
}

bool insertRtf(QTextCursor& cursor, const QByteArray& rtf, QString* error) {
    QTextDocument tmp;
    if (!readRtf(&tmp, rtf, error))
        return false;
    insertDocument(cursor, &tmp);
    return true;
}

} // namespace qv::rt
