/*
 * Turns RTF bytes into the contents of a QTextDocument in one forward pass. A brace pushes or pops
 * a copied group state, a control word changes that state or the paragraph's, and text bytes are
 * decoded by the current font's code page and gathered into runs of one format. A paragraph end
 * packs the runs either straight into the document or into the table row being read. Rows are held
 * until a paragraph outside the table, or the end of the input, shows that the table is complete,
 * because its grid depends on all of them. Calls that add text need at least one group on the
 * stack, while flushing text and ending a paragraph do not. Inserting at a cursor reads into a
 * temporary document first and copies from there.
 */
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
#include <cstring>
#include <memory>
#include <map>
#include <set>
#include <utility>

namespace qv::rt {

namespace {

// A twip is 1/1440 inch and a pixel here is 1/96 inch, so 1440 / 96 = 15: an indent of \li720
// becomes 48 pixels.
constexpr double TwipsPerPixel = 15;
// Groups are kept on a heap stack, never recursed into; real writers stay below a few thousand (mail
// clients wrapping HTML reach ~3,000), so this only stops hostile input from growing the stack forever.
constexpr int MaxDepth = 100000;

double px(int twips) {
    return twips / TwipsPerPixel;
}

// 0x80-0x9F of windows-1252; the rest of the code page is Latin-1.
const ushort Cp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                               0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                               0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Shape, ShapeName and ShapeValue are a shape's properties (its picture is the value of "pib"); Object is
// an embedded object, whose \result shows what it looks like; DrawingObject is an older drawing object
// (\do), of which only a text box's text is read.
enum class Dest {
    Normal,
    // Groups opened inside inherit this by copying, so everything down to the matching brace is
    // dropped without keeping a depth count.
    Skip,
    FontTable,
    ColorTable,
    Picture,
    FieldInst,
    // Text here goes to the document as in Normal, but carries the group's link when the field was
    // a hyperlink.
    FieldResult,
    Shape,
    ShapeName,
    ShapeValue,
    Object,
    DrawingObject
};

// A control word, compared against literals by length first (a word is checked against many).
struct Word {
    // A view into the input bytes, so a Word is good only while the reader's input lives; bytes()
    // makes a copy for lookups in the static tables.
    QByteArrayView v;
    // N counts the literal's closing zero: "par" has N of 4 and compares 3 bytes, so it does not
    // match "pard".
    template <qsizetype N> bool operator==(const char (&lit)[N]) const {
        return v.size() == N - 1 && std::memcmp(v.data(), lit, N - 1) == 0;
    }
    bool startsWith(QByteArrayView prefix) const { return v.startsWith(prefix); }
    QByteArray bytes() const { return v.toByteArray(); }
};

// Character state belongs to the group: it is copied at an opening brace and the outer one comes
// back at the closing brace.
struct CharState {
    QTextCharFormat fmt;
    // The number from \f, kept beside the format because the code page of the bytes depends on it.
    // While it is -1, the default font's code page is used.
    int font = -1;
    bool hidden = false;
};

// Paragraph state is not part of Group, so a closing brace leaves it as it is and \pard resets it.
// Footnotes, list texts and text boxes may hold paragraph words of their own, which is why the
// reader saves and restores this state around them by hand.
struct ParaState {
    QTextBlockFormat fmt;
    bool inTable = false;
    ParagraphBorder border;
    int pendingTabType = 0; // 0 left, 1 right, 2 centre, 3 decimal
    QList<QTextOption::Tab> tabs;
    QList<double> bars;
};

// Everything that ends with a brace. A new group starts as a copy of the one around it, so a
// nested group also inherits the destination, the link and the footnote mark; code that acts at
// the end of a destination must therefore look for the outermost group that has it.
struct Group {
    Dest dest = Dest::Normal;
    CharState ch;
    int uc = 1;
    QString link;          // inside a field result: the link target
    bool footnote = false; // inside a footnote, which is read inline
};

// A stretch of text in one format. A picture is a run too: a single object replacement character
// with an image format.
struct Run {
    QString text;
    QTextCharFormat fmt;
};

// A finished paragraph, cut loose from the reader's state, so that a table can hold it until its
// cell exists.
struct Para {
    QTextBlockFormat fmt;
    QList<Run> runs;
};

struct CellDef {
    // The right edge in twips from \cellx. RTF gives no column numbers; flushTable works out the
    // grid by comparing these edges across rows.
    int right = 0;
    bool vFirst = false, vCont = false, hFirst = false, hCont = false;
    QTextCharFormat fmt; // background, vertical alignment, borders
};

// Definitions and cells are matched by index, and either list may be the longer one.
struct Row {
    QList<CellDef> defs;
    QList<QList<Para>> cells;
};

// Words such as \brdrw and \brdrcf are the same for paragraphs, cells and rows; the side word
// before them decides whom they concern. With Other they have no effect.
enum class BorderTarget { Para, Cell, Other };

class RtfReader {
public:
    // Keeps a reference to the bytes, not a copy: the array must outlive the reader.
    explicit RtfReader(const QByteArray& d) : m_d(d) {}

    // Fills out from its first block and fails in two cases: no RTF header, or groups nested too
    // deep. In the second case out already holds what was read up to there, and the caller has to
    // clear it. Missing closing braces are no error: what has been read by the end of the input is
    // kept.
    bool run(QTextDocument* out, QString* error) {
        m_doc = out;
        m_cur = QTextCursor(out);
        if (!m_d.trimmed().startsWith("{\\rtf")) {
            if (error)
                *error = QStringLiteral("not RTF");
            return false;
        }
        // A base group below the document's own, so that g() has something to return before the
        // first brace and after the last one. One closing brace too many pops it, and reading
        // stops there.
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
                // Before the push, so that the replacement for a cut-off character is written with
                // the outer group's state.
                breakLead();
                // Copying the top is how a group inherits its surroundings. push_back is required
                // to cope with a reference into the same vector, even when it has to reallocate.
                m_groups.push_back(m_groups.back());
                // The next control word may name the group's destination. The flag stays up over
                // \*, which can stand between the brace and the word.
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
            } else if (g().dest == Dest::Picture && m_skipChars == 0) {
                // Picture data runs to the next group or control word: taken whole, not byte by byte.
                qsizetype end = m_pos;
                // Line breaks within the data come along here; finishPicture keeps only the hex
                // digits.
                while (end < m_d.size() && m_d[end] != '{' && m_d[end] != '}' && m_d[end] != '\\')
                    ++end;
                m_pict.hex.append(QByteArrayView(m_d.constData() + m_pos, end - m_pos));
                m_pos = end;
            } else {
                ++m_pos;
                if (skipByte(quint8(c)))
                    continue;
                byteChar(quint8(c));
            }
        }
        // A replacement character needs a current group, and after a surplus closing brace there
        // is none.
        if (!m_groups.empty())
            breakLead();
        flushText();
        // A last paragraph without \par still counts. When the input did end in \par, both tests
        // are false and no empty paragraph is added.
        if (!m_paraEmpty || m_runs.size())
            endParagraph();
        // A table at the very end has no paragraph after it that would have written it.
        flushTable();
        return true;
    }

private:
    Group& g() { return m_groups.back(); }

    // Finishes what the group was collecting, then pops it. The order matters: a cut-off character
    // must go out while the closing group is still on top, and the tests after the pop compare the
    // closed group with the one now on top, so that they act for the outermost group of a
    // destination and not for groups nested in it.
    void endGroup() {
        breakLead();
        flushText();
        const Group closing = m_groups.back();
        m_groups.pop_back();
        if (closing.footnote && !m_groups.empty() && !m_groups.back().footnote) {
            // Written after the pop, so the closing bracket has the format of the text around the
            // footnote.
            charOut(QLatin1Char(']'));
            flushText();
            // A \pard or an alignment inside the footnote must not change the paragraph that holds
            // it.
            m_para = m_paraBeforeFootnote;
        }
        // m_boxDepth is the stack size with the box's own group on top. If that was 5, closing
        // groups inside the box leaves 5 or more, and closing the box leaves 4, which is less. The
        // list text test below works the same way.
        if (m_boxDepth > 0 && int(m_groups.size()) < m_boxDepth)
            endTextBox();
        if (m_inListText > 0 && int(m_groups.size()) < m_inListText) {
            m_para = m_paraBeforeListText;
            m_inListText = 0;
        }
        if (closing.dest == Dest::ShapeName)
            m_shapeName = m_shapeName.trimmed();
        // Waits for the outermost picture group, since unnamed groups inside the data inherit the
        // destination and their end is not the end of the picture.
        if (closing.dest == Dest::Picture && (m_groups.empty() || m_groups.back().dest != Dest::Picture)) {
            if (!m_groups.empty() && m_groups.back().dest == Dest::ShapeValue)
                m_shapePicture = true;
            finishPicture();
        }
        // Instructions may be split over several formatted groups, so the text is parsed when the
        // last of them closes. That has to come before \fldrslt, which copies the link into its
        // group.
        if (closing.dest == Dest::FieldInst && (m_groups.empty() || m_groups.back().dest != Dest::FieldInst))
            m_fieldLink = parseHyperlink(m_fieldInst);
        // An entry may have a group of its own, as in {\f0 Arial;}, or stand directly in the
        // table; in both forms the name still waiting is stored when a group closes.
        if (closing.dest == Dest::FontTable && !m_fontName.isEmpty())
            finishFont();
        // The default font holds from the start of the body, not only after \plain.
        if (closing.dest == Dest::FontTable && !m_groups.empty() && m_groups.back().dest != Dest::FontTable &&
            m_groups.back().ch.font < 0 && m_defaultFont >= 0)
            applyFont(m_defaultFont);
    }

    void resetPara() { m_para = ParaState(); }

    // Reads one control word or symbol after a backslash: up to 32 letters, an optional signed
    // number, and one blank that ends the word. From "\fs24 Hi" come the word fs and the number
    // 24, and reading goes on at the H.
    void controlWord() {
        ++m_pos; // backslash
        if (m_pos >= m_d.size())
            return;
        const char c = m_d[m_pos];
        // The cast matters: char may be signed, and the ctype functions are undefined for negative
        // values other than EOF.
        if (!std::isalpha(quint8(c))) {
            ++m_pos;
            symbol(c);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_d.size() && std::isalpha(quint8(m_d[m_pos])) && m_pos - start < 32)
            ++m_pos;
        const Word word{QByteArrayView(m_d.constData() + start, m_pos - start)};
        bool hasParam = false;
        qint64 param = 0;
        bool neg = false;
        if (m_pos < m_d.size() && m_d[m_pos] == '-') {
            neg = true;
            ++m_pos;
        }
        while (m_pos < m_d.size() && std::isdigit(quint8(m_d[m_pos]))) {
            hasParam = true;
            // Stops adding digits once the number has nine of them, so it is at most 999,999,999
            // and fits an int. The digits beyond are still consumed and do not turn into text.
            if (param < 100000000)
                param = param * 10 + (m_d[m_pos] - '0');
            ++m_pos;
        }
        if (neg)
            param = -param;
        // A single blank belongs to the word; a second one is text.
        if (m_pos < m_d.size() && m_d[m_pos] == ' ')
            ++m_pos;
        // Taken and cleared before the word is handled, so that later words of the group cannot
        // name a destination.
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
            if (skipByte(quint8(c)))
                return;
            charOut(QChar(QLatin1Char(c)));
            break;
        case '~':
            charOut(QChar::Nbsp);
            break;
        case '_':
            // U+2011 is the non-breaking hyphen.
            charOut(QChar(0x2011));
            break;
        // An optional hyphen only marks where a word may be broken, so it leaves no character.
        case '-':
            break;
        case '*':
            // Holds until the next control word, where keyword takes and clears it.
            m_star = true;
            break;
        case '\'': {
            if (m_pos + 2 <= m_d.size()) {
                bool ok = false;
                const int v = m_d.mid(m_pos, 2).toInt(&ok, 16);
                m_pos += 2;
                if (!ok) {
                    if (m_skipChars > 0)
                        --m_skipChars;
                } else if (!skipByte(quint8(v))) {
                    // With windows-1252, \'93 is byte 0x93, entry 19 of Cp1252High, and comes out
                    // as U+201C.
                    byteChar(quint8(v));
                }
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
    bool skipDestination(Word w) {
        // These are skipped even without \*. \shptxt is among them although text boxes are read:
        // keyword looks for it inside a shape first, so only one outside a shape gets this far.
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
                                                  "pntxta",
                                                  "pntxtb",
                                                  "nonshppict",
                                                  "listtable",
                                                  "listoverridetable",
                                                  "themedata",
                                                  "colorschememapping",
                                                  "latentstyles",
                                                  "datastore",
                                                  "xmlnstbl",
                                                  "generator",
                                                  "fldrslt_skip",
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
                                                  "shptxt",
                                                  "template",
                                                  "userprops",
                                                  "private"};
        return skip.count(w.bytes()) > 0;
    }

    // Routes a word by the destination of its group. The first word of a group may change that
    // destination; after that the font table, colour table and pictures take their own words, and
    // what is left is tried in turn as a character, paragraph or table word and last as a special
    // character.
    void keyword(Word w, bool hasParam, int p, bool first) {
        Group& gr = g();
        // Taken even when the group is skipped, so that a \* cannot linger and mark a word in some
        // later group.
        const bool star = m_star;
        m_star = false;
        breakLead();
        if (gr.dest == Dest::Skip)
            return;
        // Worked out before the destination can change below, and used again after the first-word
        // handling to ignore the remaining words of a shape or object.
        const bool inShape = gr.dest == Dest::Shape || gr.dest == Dest::ShapeName || gr.dest == Dest::ShapeValue ||
                             gr.dest == Dest::Object;
        if (first) {
            // Inside shapes and objects only the picture and the object's look are read.
            if (inShape) {
                // A picture that is the value of any other property falls through to Skip. The
                // name is ready at this point because \sn comes before \sv in a property.
                if (w == "pict" && gr.dest == Dest::ShapeValue && m_shapeName == QLatin1String("pib")) {
                    flushText();
                    gr.dest = Dest::Picture;
                    m_pict = PictState();
                } else if (w == "sn") {
                    gr.dest = Dest::ShapeName;
                    m_shapeName.clear();
                } else if (w == "sv") {
                    gr.dest = Dest::ShapeValue;
                } else if (w == "shptxt" && gr.dest == Dest::Shape) {
                    startTextBox(gr);
                    // Lets a following \shprslt be skipped, which would bring the same text a
                    // second time.
                    m_shapeText = true;
                } else if (w == "sp" && gr.dest != Dest::Object) {
                    gr.dest = Dest::Shape;
                } else if (w == "result" && gr.dest == Dest::Object) {
                    // From here the object's result is read like body text, pictures included.
                    gr.dest = Dest::Normal;
                } else {
                    gr.dest = Dest::Skip;
                }
                return;
            }
            if (gr.dest == Dest::DrawingObject) {
                if (w == "dptxbxtext")
                    startTextBox(gr);
                else
                    gr.dest = Dest::Skip;
                return;
            }
            if (w == "shp") {
                // Both flags describe one shape. They are cleared at its start because \shprslt,
                // which asks for them, comes after \shpinst.
                m_shapePicture = false;
                m_shapeText = false;
                return;
            }
            if (w == "shpinst") {
                gr.dest = Dest::Shape;
                return;
            }
            if (w == "shprslt") {
                // What a reader that knows no shapes shows; we have the picture or the text already.
                if (m_shapePicture || m_shapeText)
                    gr.dest = Dest::Skip;
                return;
            }
            if (w == "object") {
                flushText();
                gr.dest = Dest::Object;
                return;
            }
            if (w == "do") {
                gr.dest = Dest::DrawingObject;
                return;
            }
            if (w == "footnote") {
                flushText();
                // A group nested in a footnote inherits the mark; without this test a second
                // \footnote inside would save the footnote's own paragraph state over the outer
                // one.
                if (!gr.footnote) {
                    m_paraBeforeFootnote = m_para;
                    gr.footnote = true;
                    // A footnote has no place of its own in a note: its text follows the reference, in
                    // brackets.
                    charOut(QLatin1Char(' '));
                    charOut(QLatin1Char('['));
                }
                return;
            }
            if (w == "listtext" || w == "pntext") {
                // The list number or bullet as the writer shows it; the paragraph's own properties stay.
                flushText();
                m_paraBeforeListText = m_para;
                m_inListText = int(m_groups.size());
                return;
            }
            if (w == "fonttbl") {
                gr.dest = Dest::FontTable;
                return;
            }
            if (w == "colortbl") {
                gr.dest = Dest::ColorTable;
                m_colorCur = QColor(0, 0, 0);
                // Tells an empty entry from black: a lone semicolon means automatic colour, while
                // \red0\green0\blue0; means black.
                m_colorSet = false;
                return;
            }
            if (w == "pict") {
                // Text waiting in m_text has to become a run now, so that it stands before the
                // picture.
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
                // A field without a hyperlink instruction must not inherit the link of the field
                // before it.
                m_fieldLink.clear();
                return;
            }
            // Word processors pair this with \nonshppict, which holds the same picture for older
            // readers and is in the skip list, so the picture is read once.
            if (w == "shppict")
                return; // the picture inside is what we want
            // Has to come after the names above: \fldinst, \shpinst and \shppict usually carry a
            // star too, and testing the star first would lose them.
            if (skipDestination(w) || star) {
                gr.dest = Dest::Skip;
                return;
            }
        }
        if (inShape || gr.dest == Dest::DrawingObject)
            return;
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
            // Any word in an entry marks it as given; the semicolon that ends the entry is handled
            // in byteChar.
            m_colorSet = true;
            return;
        }
        if (gr.dest == Dest::Picture) {
            pictWord(w, hasParam, p);
            return;
        }
        // Raw bytes can contain braces and backslashes, so they must be jumped over and not
        // parsed. The clamp keeps a negative or oversized length within the input.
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
            m_skipTrail = 0;
            return;
        }
        if (w == "chftn") {
            // A mark in the body counts up, and the one inside the footnote repeats the number, so
            // the first note reads like 1 [1 text]. The minimum of 1 covers a footnote with no
            // mark before it.
            if (!gr.footnote)
                ++m_footnotes;
            const QString n = QString::number(std::max(1, m_footnotes));
            for (QChar c : n)
                charOut(c);
            return;
        }
        // The note stays inside its paragraph, so a break in it becomes a blank; a real paragraph
        // or cell end here would split the text or the table row around it.
        if (gr.footnote && (w == "par" || w == "line" || w == "sect" || w == "page" || w == "cell" || w == "row")) {
            charOut(QLatin1Char(' '));
            return;
        }
        // Each function returns false for a word that is not its own, which passes it on to the
        // next.
        if (charWord(w, hasParam, p) || paraWord(w, hasParam, p) || tableWord(w, hasParam, p))
            return;
        // Special characters.
        static const std::map<QByteArray, ushort> chars = {
            {"emdash", 0x2014},  {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
            {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
            {"enspace", 0x2002}, {"qmspace", 0x2005},   {"zwj", 0x200D},       {"zwnj", 0x200C}};
        if (auto it = chars.find(w.bytes()); it != chars.end()) {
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
            // The break belongs to the paragraph that follows; endParagraph puts it there when
            // that one is finished.
            m_pageBreakNext = true;
        } else if (w == "cell") {
            // The flag sends the paragraph into the cell even where \intbl was left out. It must
            // come before endCell, which opens the slot for the next cell.
            endParagraph(true);
            endCell();
        } else if (w == "row") {
            endRow();
        } else if (w == "nestcell") {
            // Nested tables are read as text: a tab after each inner cell and a line separator
            // after each inner row.
            charOut(QLatin1Char('\t'));
        } else if (w == "nestrow") {
            charOut(QChar::LineSeparator);
        }
    }

    // ---- fonts and code pages ----
    struct Font {
        QString name;
        int charset = -1; // -1: none given
        int cpg = 0;      // \cpg: overrides the charset's code page
    };
    std::map<int, Font> m_fonts;
    int m_fontNum = -1;
    int m_fontCharset = -1;
    int m_fontCpg = 0;
    QString m_fontName;
    // Collects one entry of the font table. Entries may follow each other without groups, so a new
    // \f first stores the one still open.
    void fontWord(Word w, int p) {
        if (w == "f") {
            if (!m_fontName.isEmpty())
                finishFont();
            m_fontNum = p;
            m_fontCharset = -1;
            m_fontCpg = 0;
            m_fontName.clear();
        } else if (w == "fcharset") {
            m_fontCharset = p;
        } else if (w == "cpg") {
            m_fontCpg = p;
        }
    }
    void finishFont() {
        QString n = m_fontName.trimmed();
        if (n.endsWith(QLatin1Char(';')))
            n.chop(1);
        if (m_fontNum >= 0)
            m_fonts[m_fontNum] = {n.trimmed(), m_fontCharset, m_fontCpg};
        // The cached code page may belong to the font just stored. -2 marks the cache as empty
        // because -1 already stands for text without a font.
        m_cpFont = -2;
        m_fontName.clear();
    }

    std::map<int, std::unique_ptr<QStringDecoder>> m_decoders;
    // Used for fonts that name no code page or charset of their own; 1252 holds until the header
    // says otherwise.
    int m_ansiCpg = 1252;
    QByteArray m_pending; // the first bytes of a multi-byte character waiting for the rest
    // The full length in bytes that m_pending has to reach before it is decoded.
    int m_pendingSize = 0;

    // Maps \fcharset values to code pages, so that fonts without \cpg still decode: charset 128
    // gives 932, charset 204 gives 1251.
    static int charsetCodePage(int charset) {
        switch (charset) {
        case 0:
            return 1252;
        case 77:
            return 10000;
        case 78:
            return 10001;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 255:
            return 437;
        default:
            return 0; // the document's code page (1 is the default charset)
        }
    }

    static bool doubleByte(int cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 10001; }
    // How many bytes the character that starts with b takes in code page cp.
    static int charSize(int cp, quint8 b) {
        if (b < 0x80)
            return 1;
        // Only bytes that can start a UTF-8 sequence wait for more. Stray continuation bytes,
        // 0xC0, 0xC1 and values above 0xF4 count as single bytes and are decoded on their own.
        if (cp == 65001)
            return b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 1;
        // In Shift-JIS the bytes 0xA1 to 0xDF are half-width katakana of one byte, which is why
        // the lead bytes fall into two ranges.
        if (cp == 932 || cp == 10001)
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
        return doubleByte(cp) && b >= 0x81 && b <= 0xFE ? 2 : 1;
    }

    // The code page of text in a font (-1: a symbol font, whose codes stay as they are).
    int codePage(int charset, int cpg) const {
        // \cpg wins over the charset, and the charset over the document's code page.
        if (cpg > 0)
            return cpg;
        if (charset == 2)
            return -1;
        const int cp = charsetCodePage(charset);
        return cp ? cp : m_ansiCpg;
    }
    // Cached by font and document code page: it is asked for every byte of text.
    int m_cpFont = -2, m_cpAnsi = 0, m_cpCached = 1252;
    int currentCodePage() {
        // Text before any \f is in the default font.
        const int f = m_groups.back().ch.font >= 0 ? m_groups.back().ch.font : m_defaultFont;
        // Both keys are needed: \ansicpg may change the document's code page while the font number
        // stays the same.
        if (f == m_cpFont && m_ansiCpg == m_cpAnsi)
            return m_cpCached;
        Font font;
        if (f >= 0)
            if (auto it = m_fonts.find(f); it != m_fonts.end())
                font = it->second;
        m_cpFont = f;
        m_cpAnsi = m_ansiCpg;
        m_cpCached = codePage(font.charset, font.cpg);
        return m_cpCached;
    }

    QString decode(int cp, QByteArrayView bytes) {
        // Symbol fonts number their glyphs freely, so byte 0xB7 stays U+00B7 and is not run
        // through a code page.
        if (cp < 0)
            return QString(QChar(quint8(bytes[0])));
        // Windows-1252 needs no converter: 0x80 to 0x9F come from the table and the other bytes
        // equal their code points. Single ASCII bytes take the same way for the other code pages.
        if (cp == 1252 || (bytes.size() == 1 && quint8(bytes[0]) < 0x80)) {
            QString out;
            for (char c : bytes) {
                const quint8 b = quint8(c);
                out += b >= 0x80 && b < 0xA0 ? QChar(Cp1252High[b - 0x80]) : QChar(b);
            }
            return out;
        }
        if (cp == 10001 && bytes.size() == 1) {
            // Where Mac Japanese differs from Shift-JIS in single bytes.
            switch (quint8(bytes[0])) {
            case 0x80:
                return QStringLiteral("\\");
            case 0xA0:
                return QString(QChar::Nbsp);
            case 0xFD:
                return QStringLiteral("\u00A9");
            case 0xFE:
                return QStringLiteral("\u2122");
            case 0xFF:
                return QStringLiteral("\u2026");
            default:
                break;
            }
        }
        // One converter for each code page, made at first use and kept, since building one for
        // each character would be slow.
        auto& dec = m_decoders[cp];
        if (!dec) {
            const QByteArray name = cp == 437     ? QByteArray("IBM437")
                                    : cp == 850   ? QByteArray("IBM850")
                                    : cp == 10000 ? QByteArray("macintosh")
                                    : cp == 10001 ? QByteArray("Shift_JIS")
                                    : cp == 65001 ? QByteArray("UTF-8")
                                                  : "windows-" + QByteArray::number(cp);
            // Stateless, because each call gets a whole character: bytes left over from a bad one
            // must not leak into the next.
            dec = std::make_unique<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
        }
        // The converter for this code page may not be available in the Qt build. The call with
        // 1252 returns above without asking for a converter, so this cannot recurse again.
        if (!dec->isValid())
            return decode(1252, bytes);
        QString out = dec->decode(bytes);
        if (out.isEmpty())
            out = QChar(QChar::ReplacementCharacter);
        // ICU gives the SUB control for a byte it cannot map; text bytes below 0x20 never get here.
        out.replace(QChar(0x1A), QChar(QChar::ReplacementCharacter));
        return out;
    }

    // A character cut short by a control word or a group stands for a character that cannot be known.
    void breakLead() {
        if (m_pending.isEmpty())
            return;
        m_pending.clear();
        charOut(QChar(QChar::ReplacementCharacter));
    }

    // A text byte in code page cp; the start of a multi-byte character waits for the rest. Returns what is
    // complete.
    QString textByte(int cp, quint8 b) {
        QString out;
        if (!m_pending.isEmpty()) {
            // In the double-byte code pages whatever follows is the trail byte, even one in the
            // ASCII range: 0x83 0x41 is one katakana character in 932. UTF-8 accepts only
            // continuation bytes here, so that a cut-off sequence does not eat the next character.
            if (cp != 65001 || (b & 0xC0) == 0x80) {
                m_pending.append(char(b));
                if (m_pending.size() < m_pendingSize)
                    return {};
                out = decode(cp, m_pending);
                m_pending.clear();
                return out;
            }
            // UTF-8 that stops short: the byte starts afresh.
            m_pending.clear();
            out = QChar(QChar::ReplacementCharacter);
        }
        if (const int n = charSize(cp, b); n > 1) {
            // In 932 the byte 0x82 waits here with a size of 2 and nothing is returned; the
            // following 0xA0 completes it and gives U+3042.
            m_pending = QByteArray(1, char(b));
            m_pendingSize = n;
            return out;
        }
        const char c = char(b);
        return out + decode(cp, QByteArrayView(&c, 1));
    }

    // Whether a byte is part of the fallback of a \u character. The fallback counts bytes (\uc), but a
    // multi-byte character in it is skipped whole: \uc1 before one double-byte character must not leave
    // its trail byte behind as text.
    bool skipByte(quint8 b) {
        if (m_skipChars <= 0)
            return false;
        --m_skipChars;
        if (m_skipTrail > 0) {
            --m_skipTrail;
            return true;
        }
        if (const int n = charSize(currentCodePage(), b); n > 1) {
            m_skipTrail = n - 1;
            m_skipChars = std::max(m_skipChars, n - 1);
        }
        return true;
    }

    void byteChar(quint8 b) {
        Group& gr = g();
        if (gr.dest == Dest::Picture) {
            m_pict.hex.append(char(b));
            return;
        }
        if (b == ';' && gr.dest == Dest::ColorTable) {
            // An entry without components is stored as an invalid colour, so later entries keep
            // their index and colorAt can report it as no colour.
            m_colors << (m_colorSet ? m_colorCur : QColor());
            m_colorCur = QColor(0, 0, 0);
            m_colorSet = false;
            return;
        }
        if (gr.dest == Dest::FontTable) {
            // A font's name is written in that font's own character set, so it is decoded with the
            // charset of the entry being read and not with the body's.
            m_fontName += textByte(codePage(m_fontCharset, m_fontCpg), b);
            return;
        }
        // Stray control bytes are no text in RTF; a literal tab is the exception.
        if (b < 0x20 && b != '\t')
            return;
        const int cp = currentCodePage();
        // The test for pending bytes comes first because a trail byte can look like plain ASCII.
        if (m_pending.isEmpty() && (b < 0x80 || cp == 1252 || cp < 0)) { // most text: one byte, one character
            charOut(cp >= 0 && b >= 0x80 && b < 0xA0 ? QChar(Cp1252High[b - 0x80]) : QChar(b));
            return;
        }
        for (QChar c : textByte(cp, b))
            charOut(c);
    }

    // ---- text output ----
    QString m_text;
    // The format of all of m_text; a character in another format first turns the gathered text
    // into a run.
    QTextCharFormat m_textFmt;
    QList<Run> m_runs;
    // False once a visible character or a picture has arrived. m_runs alone would miss text that
    // is still in m_text.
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

    // The gate for characters on their way to the document or to a name being collected. The
    // destination decides where one goes: into the field instruction, a font name, a shape
    // property's name or the text; for the other destinations it is dropped.
    void charOut(QChar c) {
        Group& gr = g();
        // For characters that come from a control word, such as \emdash or \~: each counts as one
        // place of the fallback. Plain bytes have been through skipByte before they get here.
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
        if (gr.dest == Dest::ShapeName) {
            m_shapeName += c;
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

    // Needs no current group, since the format was stored with the text; run can therefore call it
    // after the last group is gone.
    void flushText() {
        if (m_text.isEmpty())
            return;
        m_runs << Run{m_text, m_textFmt};
        m_text.clear();
    }

    // ---- character formats ----
    bool charWord(Word w, bool hasParam, int p) {
        CharState& ch = g().ch;
        QTextCharFormat& f = ch.fmt;
        // \b without a number switches on, \b0 switches off.
        const bool on = !hasParam || p != 0;
        if (w == "plain") {
            // Back to the document's defaults, which includes the default font from \deff and its
            // code page.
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
            // The size is in half points: \fs24 is 12 pt. Values outside the range leave the size
            // as it was.
            if (p >= 2 && p <= 3276)
                f.setFontPointSize(p / 2.0);
        } else if (w == "f") {
            applyFont(p);
        } else if (w == "cf") {
            setTextColor(f, colorAt(p));
        } else if (w == "cb" || w == "highlight" || w == "chcbpat") {
            setBackColor(f, colorAt(p));
        } else if (w == "deff") {
            // Only noted here: \deff stands before the font table, so the name is not known yet.
            // endGroup applies it when the table closes.
            m_defaultFont = p;
        } else if (w == "ansicpg") {
            m_ansiCpg = p;
        } else if (w == "mac") {
            m_ansiCpg = 10000;
        } else if (w == "pc") {
            m_ansiCpg = 437;
        } else if (w == "pca") {
            m_ansiCpg = 850;
        } else
            return false;
        return true;
    }

    int m_defaultFont = -1;
    // The number is kept even when the table has no such font; the family then stays as it was,
    // and the code page falls back to the document's.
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
        // Index 0, an index past the table and an empty entry all mean no colour of its own.
        if (i <= 0 || i >= m_colors.size() || !m_colors[i].isValid())
            return clNone;
        return fromQColor(m_colors[i]);
    }

    // ---- paragraphs ----
    ParaState m_para;
    bool m_pageBreakNext = false;
    BorderTarget m_borderTarget = BorderTarget::Other;
    // A mask of the sides that the next border words concern.
    int m_borderSide = 0;

    bool paraWord(Word w, bool hasParam, int p) {
        QTextBlockFormat& f = m_para.fmt;
        // Line spacing and the border target live outside ParaState, so they have to be cleared
        // here as well; a later \slmult would otherwise combine with the spacing of an earlier
        // paragraph.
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
            // \sl and \slmult work together and may come in either order, so each stores its part
            // and the height is worked out again.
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
            // In the order of pendingTabType, which is the index. The type word comes before its
            // \tx and holds for that one stop; the next is a left tab again unless told otherwise.
            static const QTextOption::TabType types[] = {QTextOption::LeftTab, QTextOption::RightTab,
                                                         QTextOption::CenterTab, QTextOption::DelimiterTab};
            m_para.tabs << QTextOption::Tab(px(p), types[m_para.pendingTabType]);
            m_para.pendingTabType = 0;
        } else if (w == "tb") {
            m_para.bars << px(p);
        } else if (w == "intbl") {
            // Stays set over \par, so all paragraphs of a cell keep it until \pard.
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
            // Sides add up once there is a border: \brdrt followed by \brdrb gives top and bottom.
            // While the style is None the stored sides mean nothing yet and are replaced.
            m_para.border.sides =
                (m_para.border.style == ParagraphBorderStyle::None ? 0 : m_para.border.sides) | m_borderSide;
            if (m_para.border.style == ParagraphBorderStyle::None)
                m_para.border.style = ParagraphBorderStyle::Single;
        } else if (w == "brdrs" || w == "brdrdb" || w == "brdrdot" || w == "brdrdash" || w == "brdrth" ||
                   w == "brdrtriple" || w == "brdrtnthsg" || w == "brdrthtnsg" || w == "brdrw" || w == "brdrcf" ||
                   w == "brsp" || w == "brdrnone") {
            borderWord(w, p);
        } else
            return false;
        return true;
    }

    int m_lineSpacing = 0;
    int m_lineMult = 0;
    // \sl360 with \slmult1 is 360 * 100 / 240 = 150 percent. Without the multiplier \sl-240 is
    // exactly 16 pixels and \sl240 at least 16 pixels, and 0 is single spacing.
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

    void borderWord(Word w, int p) {
        if (m_borderTarget == BorderTarget::Para) {
            // A paragraph has one style, width and colour for all its sides, so the last word
            // wins; only the padding is kept for each side.
            ParagraphBorder& b = m_para.border;
            // Dotted and dashed borders have no kind of their own here: they become single lines.
            if (w == "brdrs" || w == "brdrdot" || w == "brdrdash")
                b.style = ParagraphBorderStyle::Single;
            else if (w == "brdrdb")
                b.style = ParagraphBorderStyle::Double;
            else if (w == "brdrtriple")
                b.style = ParagraphBorderStyle::Triple;
            else if (w == "brdrtnthsg")
                b.style = ParagraphBorderStyle::ThickInside;
            else if (w == "brdrthtnsg" || w == "brdrth")
                b.style = ParagraphBorderStyle::ThickOutside;
            else if (w == "brdrw")
                b.width = px(p);
            else if (w == "brdrcf")
                b.color = colorAt(p) == clNone ? clWindowText : colorAt(p);
            else if (w == "brsp") {
                const double d = px(p);
                if (m_borderSide & Left)
                    b.padding.setLeft(d);
                if (m_borderSide & Top)
                    b.padding.setTop(d);
                if (m_borderSide & Right)
                    b.padding.setRight(d);
                if (m_borderSide & Bottom)
                    b.padding.setBottom(d);
            }
        } else if (m_borderTarget == BorderTarget::Cell) {
            CellDef& d = m_cellDef;
            // A working copy, written back at the end of the branch. Cells take width, colour and
            // \brdrnone for the sides last named; line styles make no difference to them.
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

    // A text box's text is read as paragraphs of its own where the box stands; the paragraph around it
    // goes on after it with its own properties.
    void startTextBox(Group& gr) {
        // Lets the text and paragraph words inside through. The reference stays good to the end of
        // the function, because nothing here pushes or pops a group.
        gr.dest = Dest::Normal;
        if (m_boxDepth > 0 || gr.footnote)
            return; // a box in a box goes with the outer box's text, one in a footnote with the footnote
        // Text before the box becomes a paragraph of its own, so the box's text does not run into
        // it.
        flushText();
        if (!m_paraEmpty || !m_runs.isEmpty())
            endParagraph();
        m_paraBeforeBox = m_para;
        m_boxDepth = int(m_groups.size());
    }
    // The last paragraph is ended while m_boxDepth is still set and before the outer state
    // returns: endParagraph uses the depth to see that the text belongs to a box, and the
    // paragraph needs the box's properties.
    void endTextBox() {
        flushText();
        if (!m_paraEmpty || !m_runs.isEmpty())
            endParagraph();
        m_para = m_paraBeforeBox;
        m_boxDepth = 0;
        m_boxJustEnded = true;
    }

    // Packs the gathered runs and the paragraph state into a Para and sends it to the current
    // table cell or to the document. The state itself stays for the next paragraph, as RTF wants;
    // only runs and a pending page break are used up.
    void endParagraph(bool cellEnd = false) {
        flushText();
        // A box at the end of its paragraph leaves no empty paragraph behind.
        const bool afterBox = std::exchange(m_boxJustEnded, false);
        // The depth test keeps empty paragraphs inside a second box that follows directly on the
        // first.
        if (afterBox && m_runs.isEmpty() && m_boxDepth == 0) {
            m_paraEmpty = true;
            return;
        }
        Para para;
        para.fmt = m_para.fmt;
        if (!m_para.tabs.isEmpty())
            para.fmt.setTabPositions(m_para.tabs);
        setBarTabs(para.fmt, m_para.bars);
        // An empty paragraph with only a bottom border is how a horizontal line travels.
        if (m_para.border.style != ParagraphBorderStyle::None) {
            // The same shape as \pard\brdrb\brdrs\par: no text, one single line below. It becomes
            // a rule over the full width, with colour and thickness kept as properties.
            if (m_runs.isEmpty() && m_para.border.sides == Bottom &&
                m_para.border.style == ParagraphBorderStyle::Single) {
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
        // A text box in a table cell leaves its paragraphs in the cell.
        if (m_para.inTable || cellEnd || (m_boxDepth > 0 && m_paraBeforeBox.inTable)) {
            // The first paragraph of a row opens its first cell; \cell opens the ones after it.
            if (m_row.cells.isEmpty())
                m_row.cells.append(QList<Para>());
            m_row.cells.last() << para;
        } else {
            // The finished table has to be written before the paragraph that follows it.
            flushTable();
            writePara(para);
        }
    }

    // ---- tables ----
    Row m_row;             // the row being read: its cells' paragraphs
    // Kept from row to row, so a row without a \trowd of its own uses the last definition.
    QList<CellDef> m_defs; // the current row definition
    CellDef m_cellDef;     // the cell definition being read
    QList<Row> m_table;

    bool tableWord(Word w, bool hasParam, int p) {
        Q_UNUSED(hasParam);
        if (w == "trowd") {
            m_defs.clear();
            m_cellDef = CellDef();
        } else if (w == "cellx") {
            // \cellx ends a cell's definition: the merge, colour and border words before it belong
            // to this cell, and the next one starts from defaults.
            m_cellDef.right = p;
            // Bounds the number of definitions for one row; cells beyond it are placed without
            // one, each one column wide.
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

    // Opens the next slot, so during a row there is one more slot than finished cells.
    void endCell() { m_row.cells.append(QList<Para>()); }

    // A truly empty cell holds at least the empty paragraph from its \cell, so a last slot without
    // any paragraph is just the open one. The definition is copied here and not at \trowd, because
    // writers may put it before or after the cells' text.
    void endRow() {
        // The trailing empty cell slot opened by the last \cell.
        if (!m_row.cells.isEmpty() && m_row.cells.last().isEmpty())
            m_row.cells.removeLast();
        m_row.defs = m_defs;
        if (!m_row.cells.isEmpty() && m_table.size() < 4096)
            m_table << m_row;
        m_row = Row();
    }

    // Builds the held rows into one table: finds the grid columns, works out each cell's place and
    // span, inserts the table, then merges and fills the cells. Does nothing but clear the open
    // row when there are no rows.
    void flushTable() {
        // A row that was never closed with \row is kept if it has any content.
        if (!m_row.cells.isEmpty() && !(m_row.cells.size() == 1 && m_row.cells[0].isEmpty()))
            endRow();
        m_row = Row();
        if (m_table.isEmpty())
            return;
        // Grid columns: every right edge of every row.
        std::set<int> edgeSet;
        // With right edges 2000 and 4000 in one row and 1000 and 4000 in the next, the grid has
        // three columns ending at 1000, 2000 and 4000. The first row's cells then span 2 and 1
        // columns, the second row's 1 and 2.
        for (const Row& r : m_table)
            for (const CellDef& d : r.defs)
                edgeSet.insert(d.right);
        QList<int> edges(edgeSet.begin(), edgeSet.end());
        struct Placed {
            int row, col, rs, cs;
            // Points into m_table, which must stay unchanged until the cells are filled. Null when
            // the row has a definition but no cell for it.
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
                    // A right edge that does not lie beyond the previous cell still gets one
                    // column, so no cell has a width of zero or less.
                    end = std::max(end, col);
                }
                // Such pushed cells, and cells without a definition, can run past the known edges;
                // the grid grows to take them.
                if (end >= cols)
                    cols = end + 1;
                const QList<Para>* content = i < row.cells.size() ? &row.cells[i] : nullptr;
                // A continuation widens the cell before it in the same row. Without one it is
                // placed as a cell of its own, unless it continues a cell above.
                if (d.hCont && !placed.isEmpty() && placed.last().row == r) {
                    placed.last().cs = end - placed.last().col + 1;
                } else if (d.vCont) {
                    for (int k = int(placed.size()) - 1; k >= 0; --k) {
                        // Finds the cell that starts in this column and whose span ends just above
                        // this row. A cell from row 0 has a span of 1 at row 1 and grows to 2, so
                        // at row 2 it matches again. If there is none, the grid cell stays empty.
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
            // Merged before anything is filled in, since mergeCells also joins the contents. The
            // cell is looked up afterwards to get the merged one.
            if (rs > 1 || cs > 1)
                t->mergeCells(pl.row, pl.col, rs, cs);
            QTextTableCell cell = t->cellAt(pl.row, pl.col);
            QTextCharFormat cf = cell.format();
            // Merged over the format the cell already has, so its other properties, such as the
            // spans, stay.
            cf.merge(pl.fmt);
            cell.setFormat(cf);
            if (pl.content) {
                QTextCursor cc = cell.firstCursorPosition();
                bool first = true;
                for (const Para& para : *pl.content) {
                    // A new cell already has one empty block. The first paragraph takes it over;
                    // inserting a block for it would leave an empty line at the top.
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
        // Moves to the block that follows the table in the document. It is still empty, so the
        // next paragraph is to fill it and not add another.
        m_cur.setPosition(t->lastPosition() + 1);
        m_blockUsed = false;
        m_table.clear();
    }

    void writePara(const Para& para) {
        // A cleared document and the place after a table already have an empty block, which the
        // first paragraph uses. The fresh character format keeps a new block from taking over the
        // look of the text before it.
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
        // The goal sizes are in twips and the scales in percent; the meaning of picw and pich
        // depends on the kind of picture.
        int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    } m_pict;

    void pictWord(Word w, bool hasParam, int p) {
        if (w == "pngblip")
            m_pict.kind = "png";
        else if (w == "jpegblip")
            m_pict.kind = "jpeg";
        else if (w == "dibitmap" || w == "wbitmap")
            m_pict.kind = "bmp";
        else if (w == "emfblip")
            m_pict.kind = "emf";
        else if (w == "wmetafile")
            m_pict.kind = "wmf";
        else if (w == "macpict" || w == "pmmetafile")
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
            // The blank after \bin's number is already consumed, so m_pos is at the first raw
            // byte. The bytes are turned into hex, which leaves finishPicture a single form to
            // deal with.
            const qsizetype n = std::clamp<qsizetype>(p, 0, m_d.size() - m_pos);
            m_pict.hex += m_d.mid(m_pos, n).toHex();
            m_pos += n;
        }
    }

    void finishPicture() {
        const bool metafile = m_pict.kind == "wmf" || m_pict.kind == "emf";
        // Without one of these kind words the picture is dropped before its bytes are looked at.
        if (m_pict.kind != "png" && m_pict.kind != "jpeg" && !metafile)
            return;
        QByteArray hex;
        hex.reserve(m_pict.hex.size());
        for (char c : m_pict.hex)
            if (std::isxdigit(quint8(c)))
                hex += c;
        const QByteArray data = QByteArray::fromHex(hex);
        PictureStore* store = PictureStore::of(m_doc);
        // By the bytes, not the keyword: writers put a WMF under \emfblip or a PNG under \wmetafile.
        const QString id = store->add(data);
        // An empty id means the store did not take the data, and no run is made for it.
        if (id.isEmpty())
            return;
        const Picture* pic = store->get(id);
        QSize size = pic->size;
        // At 96 pixels to 25.4 mm, a width of 2540 gives 96 pixels.
        if (metafile && m_pict.picw > 0 && m_pict.pich > 0) // metafile extents are in 0.01 mm
            size = QSize(qRound(m_pict.picw * 96 / 2540.0), qRound(m_pict.pich * 96 / 2540.0));
        // The goal is the size the writer wants shown, so it overrides the one above:
        // \picwgoal1440 with \picscalex50 gives 48 pixels.
        if (m_pict.goalw > 0 && m_pict.goalh > 0)
            size = QSize(qRound(px(m_pict.goalw) * m_pict.scalex / 100.0),
                         qRound(px(m_pict.goalh) * m_pict.scaley / 100.0));
        // Small values can round to zero; the picture's stored size is used then.
        if (size.width() <= 0 || size.height() <= 0)
            size = pic->size;
        const QTextImageFormat f = pictureFormatFor(id, size, PictureAlign::Baseline);
        m_text.clear();
        // Goes straight to the runs because it has an image format of its own and not the text's.
        m_runs << Run{QString(QChar::ObjectReplacementCharacter), f};
        m_paraEmpty = false;
    }

    // ---- fields ----
    QString m_fieldInst;
    QString m_fieldLink;
    // Gives the target of a HYPERLINK instruction and an empty string for other fields, whose
    // result is then read as plain text. From HYPERLINK "a b" comes a b; without quotes the target
    // ends at the first blank.
    static QString parseHyperlink(const QString& inst) {
        const QString s = inst.trimmed();
        if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
            return {};
        QString rest = s.mid(9).trimmed();
        // Switches such as \l "anchor" come before or after the target.
        QString target;
        if (rest.startsWith(QLatin1Char('"'))) {
            const int end = rest.indexOf(QLatin1Char('"'), 1);
            // If the closing quote is missing, all the rest is the target.
            target = end > 0 ? rest.mid(1, end - 1) : rest.mid(1);
        } else {
            target = rest.section(QLatin1Char(' '), 0, 0);
        }
        return cleanLinkTarget(target);
    }

    const QByteArray& m_d;
    qsizetype m_pos = 0;
    // A reference from g() holds only until the next push or pop.
    std::vector<Group> m_groups;
    bool m_star = false;
    bool m_starOnGroup = false;
    int m_skipChars = 0;
    int m_skipTrail = 0; // bytes left of a multi-byte character being skipped
    // Footnotes, list texts and shapes.
    ParaState m_paraBeforeFootnote;
    ParaState m_paraBeforeListText;
    int m_inListText = 0; // the depth of the list text group, 0 outside
    int m_footnotes = 0;
    QString m_shapeName;         // the name of the shape property being read
    bool m_shapePicture = false; // the current shape gave its picture
    bool m_shapeText = false;    // the current shape gave the text of its text box
    int m_boxDepth = 0;          // the depth of the text box's group being read, 0 outside
    ParaState m_paraBeforeBox;
    bool m_boxJustEnded = false; // nothing of the paragraph around a text box has come after it yet
    QTextDocument* m_doc = nullptr;
    QTextCursor m_cur;
    // Whether the block at m_cur already holds a paragraph, so that the next one needs a new
    // block.
    bool m_blockUsed = false;
};

} // namespace

// Replaces what doc held, also on failure, when it is left empty. Switching undo off drops the
// document's earlier undo steps, so they are gone after a read even though undo is enabled again
// at the end.
bool readRtf(QTextDocument* doc, const QByteArray& rtf, QString* error) {
    // One edit block without undo: Qt then scans the frames and lays out once, not after every table.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    RtfReader r(rtf);
    bool ok;
    {
        // The scope ends the edit block and the cursor before the document may be cleared below.
        QTextCursor block(doc);
        block.beginEditBlock();
        ok = r.run(doc, error);
        block.endEditBlock();
    }
    if (!ok)
        doc->clear();
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
    return ok;
}

// Reads into a temporary document first, so input that fails leaves the cursor's document as it
// was.
bool insertRtf(QTextCursor& cursor, const QByteArray& rtf, QString* error) {
    QTextDocument tmp;
    if (!readRtf(&tmp, rtf, error))
        return false;
    insertDocument(cursor, &tmp);
    return true;
}

} // namespace qv::rt
