#include "platform/richtext/HtmlStyles.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <QStringList>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <vector>

namespace qv::rt {

namespace {

// ---- Style sheets ---------------------------------------------------------------------------------

// Names and values are views into the sheets' text, which lives as long as the rules.
struct AttributeTest {
    enum Op { Exists, Equal, Includes, DashMatch, BeginsWith, EndsWith, Contains };
    QStringView name;
    Op op = Exists;
    QStringView value;
};

// A small set of the keys (element names, ids, classes) along an element's ancestors, so that most
// selectors that ask for an ancestor the element does not have are turned away at once.
struct KeySet {
    std::array<quint64, 4> bits{};
    void add(char kind, QStringView key) {
        const size_t h = qHash(key, size_t(kind) * 0x9E3779B97F4A7C15ull);
        bits[(h >> 6) & 3] |= quint64(1) << (h & 63);
        bits[(h >> 14) & 3] |= quint64(1) << ((h >> 8) & 63);
    }
    bool contains(const KeySet& other) const {
        for (std::size_t i = 0; i < bits.size(); ++i)
            if ((bits[i] & other.bits[i]) != other.bits[i])
                return false;
        return true;
    }
    void unite(const KeySet& other) {
        for (std::size_t i = 0; i < bits.size(); ++i)
            bits[i] |= other.bits[i];
    }
};

struct Compound {
    QStringView type; // as written (names compare without case); empty for any element
    QVarLengthArray<QStringView, 1> ids;
    QVarLengthArray<AttributeTest, 2> attributes; // classes are "class" ~= name, as Qt reads them
    int pseudos = 0;
    bool enabledOnly = true; // every pseudo-class is :enabled (Qt applies those rules)
};

struct Selector {
    QVarLengthArray<Compound, 3> parts; // left to right
    QVarLengthArray<bool, 3> childOf;   // childOf[i]: parts[i + 1] must be a child of parts[i], else a descendant
    uint specificity = 0;
    KeySet ancestors; // what the parts before the last ask of the element's ancestors
};

struct Rule {
    QStringView written; // between the braces
    // "name: value; ..." as Qt reads a style attribute, made when an element first takes the rule.
    mutable QString declarations;
    mutable bool made = false;
    const QString& text() const;
};

// The classes, ids and element names a page's elements have: a selector any part of which asks for
// anything else selects nothing and is not kept.
struct PageKeys {
    QSet<QStringView> classes;
    QSet<QStringView> ids;
    QSet<QStringView> names; // lower case, as the clean-up pass writes them
    bool mayMatch(const Compound& part) const {
        if (!part.type.isEmpty() && !hasName(part.type))
            return false;
        for (QStringView id : part.ids)
            if (!ids.contains(id))
                return false;
        for (const AttributeTest& t : part.attributes)
            if (t.op == AttributeTest::Includes && t.name == u"class" && !classes.contains(t.value))
                return false;
        return true;
    }
    bool hasName(QStringView type) const {
        for (QChar c : type)
            if (c.isUpper())
                return names.contains(type.toString().toLower());
        return names.contains(type);
    }
    bool mayMatch(const Selector& s) const {
        return std::all_of(s.parts.begin(), s.parts.end(), [&](const Compound& p) { return mayMatch(p); });
    }
};

// One selector of a rule where Qt's reader files it, with what orders its declarations among the
// others an element matches: Qt sorts by weight (the rule's place in its sheet plus 256 times the
// selector's specificity) and, at equal weight, puts the later found first.
struct Entry {
    Selector selector;
    const Rule* rule = nullptr;
    uint weight = 0;
    quint64 found = 0;
};

bool isCssSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_' ||
           u >= 0x80;
}

// Layout properties that a text document has no use for: left out of the style attributes so that
// Qt reads less, with nothing to show for it either way.
bool isLayoutOnly(QStringView property) {
    static const char* const prefixes[] = {
        "-webkit-",   "-moz-",   "-ms-",    "-o-",      "transition", "animation",      "flex",        "grid",
        "box-shadow", "z-index", "cursor",  "opacity",  "transform",  "pointer-events", "user-select", "box-sizing",
        "overflow",   "outline", "display", "position", "visibility", "clip",           "resize",      "content"};
    for (const char* p : prefixes)
        if (property.startsWith(QLatin1String(p)))
            return true;
    return false;
}

const QString& Rule::text() const {
    if (made)
        return declarations;
    made = true;
    // The declarations were checked when the sheet was read; here they are only split.
    QStringView rest = written;
    while (!rest.isEmpty()) {
        qsizetype end = 0;
        int parens = 0;
        while (end < rest.size()) {
            const QChar c = rest[end];
            if (c == u'"' || c == u'\'') {
                const qsizetype close = rest.indexOf(c, end + 1);
                end = close < 0 ? rest.size() : close + 1;
                continue;
            }
            if (c == u'(')
                ++parens;
            else if (c == u')')
                --parens;
            else if (c == u';' && parens == 0)
                break;
            ++end;
        }
        const QStringView one = rest.first(end).trimmed();
        rest = end < rest.size() ? rest.sliced(end + 1) : QStringView();
        const qsizetype colon = one.indexOf(u':');
        if (colon <= 0)
            continue;
        const QStringView property = one.first(colon).trimmed();
        if (isLayoutOnly(property))
            continue;
        if (!declarations.isEmpty())
            declarations += QLatin1String("; ");
        declarations += property;
        declarations += QLatin1String(": ");
        declarations += one.sliced(colon + 1).trimmed();
    }
    return declarations;
}

class SheetReader {
public:
    SheetReader(QStringView css, const PageKeys& keys) : m_css(css), m_keys(keys) {}

    // Reads the sheet's rules into entries (sheet is its number among the page's sheets). False when
    // the sheet holds anything this reader does not follow.
    bool read(int sheet, std::vector<Entry>& entries, std::vector<std::unique_ptr<Rule>>& rules) {
        int order = 0; // the rule's place among the sheet's top-level rules, as Qt counts it
        int media = 0;
        for (;;) {
            skipSpaceAndMarkers();
            if (atEnd())
                return true;
            if (peek() == u'@') {
                ++m_at;
                const QStringView keyword = name();
                if (keyword.compare(u"media", Qt::CaseInsensitive) == 0) {
                    bool screen = false;
                    for (;;) {
                        skipSpace();
                        const QStringView medium = name();
                        if (medium.isEmpty())
                            return false; // a media query: Qt's reader stops at it
                        screen = screen || medium.compare(u"screen", Qt::CaseInsensitive) == 0;
                        skipSpace();
                        if (peek() == u',') {
                            ++m_at;
                            continue;
                        }
                        break;
                    }
                    if (peek() != u'{')
                        return false;
                    ++m_at;
                    int inMedia = 0;
                    for (;;) {
                        skipSpaceAndMarkers();
                        if (atEnd())
                            return false;
                        if (peek() == u'}') {
                            ++m_at;
                            break;
                        }
                        // Rules in a media block keep Qt's default place, 0.
                        const quint64 found =
                            (quint64(sheet) << 40) | (quint64(3) << 36) | (quint64(media) << 20) | quint64(inMedia++);
                        if (!ruleset(0, screen, found, entries, rules))
                            return false;
                    }
                    ++media;
                    continue;
                }
                if (keyword.compare(u"import", Qt::CaseInsensitive) == 0 || keyword.isEmpty())
                    return false;
                // @charset, @page, @font-face and the like: nothing for the elements.
                if (!skipAtRule())
                    return false;
                continue;
            }
            if (!ruleset(order, true, 0, entries, rules, sheet))
                return false;
            ++order;
        }
    }

private:
    bool atEnd() const { return m_at >= m_css.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_css[m_at]; }
    bool at(char16_t c, qsizetype ahead) const { return m_at + ahead < m_css.size() && m_css[m_at + ahead] == c; }

    void skipSpace() {
        for (;;) {
            while (!atEnd() && isCssSpace(m_css[m_at]))
                ++m_at;
            if (at(u'/', 0) && at(u'*', 1)) {
                const qsizetype end = m_css.indexOf(u"*/", m_at + 2);
                m_at = end < 0 ? m_css.size() : end + 2;
                continue;
            }
            return;
        }
    }

    // Between rules the markers that hide a sheet from old readers count as space.
    void skipSpaceAndMarkers() {
        for (;;) {
            skipSpace();
            if (at(u'<', 0) && at(u'!', 1) && at(u'-', 2) && at(u'-', 3))
                m_at += 4;
            else if (at(u'-', 0) && at(u'-', 1) && at(u'>', 2))
                m_at += 3;
            else
                return;
        }
    }

    QStringView name() {
        const qsizetype from = m_at;
        while (!atEnd() && isNameChar(m_css[m_at]))
            ++m_at;
        return m_css.mid(from, m_at - from);
    }

    // Past an at-rule's ";" or its block, nested blocks included.
    bool skipAtRule() {
        int depth = 0;
        while (!atEnd()) {
            const QChar c = m_css[m_at++];
            if (c == u'"' || c == u'\'') {
                const qsizetype end = m_css.indexOf(c, m_at);
                if (end < 0)
                    return false;
                m_at = end + 1;
            } else if (c == u';' && depth == 0) {
                return true;
            } else if (c == u'{') {
                ++depth;
            } else if (c == u'}') {
                if (--depth == 0)
                    return true;
                if (depth < 0)
                    return false;
            }
        }
        return false;
    }

    bool compound(Compound& out) {
        bool any = false;
        if (peek() == u'*') {
            ++m_at;
            any = true;
        } else if (isNameChar(peek()) && peek() != u'-' && !peek().isDigit()) {
            out.type = name();
            any = true;
        }
        for (;;) {
            const QChar c = peek();
            if (c == u'#' || c == u'.') {
                ++m_at;
                const QStringView n = name();
                if (n.isEmpty())
                    return false;
                if (c == u'#')
                    out.ids.push_back(n);
                else
                    out.attributes.push_back({u"class", AttributeTest::Includes, n});
            } else if (c == u'[') {
                ++m_at;
                skipSpace();
                AttributeTest test;
                test.name = name();
                if (test.name.isEmpty())
                    return false;
                skipSpace();
                static const std::pair<const char16_t*, AttributeTest::Op> ops[] = {
                    {u"~=", AttributeTest::Includes},   {u"|=", AttributeTest::DashMatch},
                    {u"^=", AttributeTest::BeginsWith}, {u"$=", AttributeTest::EndsWith},
                    {u"*=", AttributeTest::Contains},   {u"=", AttributeTest::Equal}};
                for (const auto& [text, op] : ops) {
                    if (m_css.mid(m_at).startsWith(QStringView(text))) {
                        m_at += QStringView(text).size();
                        test.op = op;
                        break;
                    }
                }
                if (test.op != AttributeTest::Exists) {
                    skipSpace();
                    const QChar q = peek();
                    if (q == u'"' || q == u'\'') {
                        const qsizetype end = m_css.indexOf(q, m_at + 1);
                        if (end < 0)
                            return false;
                        test.value = m_css.mid(m_at + 1, end - m_at - 1);
                        m_at = end + 1;
                    } else {
                        test.value = name();
                        if (test.value.isEmpty())
                            return false;
                    }
                    skipSpace();
                }
                if (peek() != u']')
                    return false;
                ++m_at;
                out.attributes.push_back(test);
            } else if (c == u':') {
                ++m_at;
                if (peek() == u':')
                    ++m_at;
                const QStringView n = name();
                if (n.isEmpty() || peek() == u'(')
                    return false; // :not(...), :nth-child(...): Qt's reader does not take them
                ++out.pseudos;
                out.enabledOnly = out.enabledOnly && n.compare(u"enabled", Qt::CaseInsensitive) == 0;
                // :link belongs to Qt's reader alone; it decides by state we do not see here.
                if (n.compare(u"link", Qt::CaseInsensitive) == 0)
                    return false;
            } else {
                break;
            }
            any = true;
        }
        return any;
    }

    bool selector(Selector& out) {
        out.parts.clear();
        out.childOf.clear();
        out.specificity = 0;
        out.ancestors = KeySet();
        for (;;) {
            out.parts.emplace_back();
            if (!compound(out.parts.back()))
                return false;
            const qsizetype before = m_at;
            skipSpace();
            const QChar c = peek();
            if (c == u',' || c == u'{')
                break;
            if (c == u'+' || c == u'~')
                return false; // sibling combinators: left to Qt's reader
            if (c == u'>') {
                ++m_at;
                skipSpace();
                out.childOf.push_back(true);
            } else if (m_at > before) {
                out.childOf.push_back(false);
            } else {
                return false;
            }
        }
        for (qsizetype k = 0; k < out.parts.size(); ++k) {
            const Compound& p = out.parts[k];
            out.specificity += (p.type.isEmpty() ? 0 : 1) + uint(p.pseudos + int(p.attributes.size())) * 0x10 +
                               uint(p.ids.size()) * 0x100;
            if (k + 1 == out.parts.size())
                break;
            if (!p.type.isEmpty())
                out.ancestors.add('t', p.type.toString().toLower());
            if (p.ids.size() == 1)
                out.ancestors.add('#', p.ids.front());
            for (const AttributeTest& t : p.attributes)
                if (t.name == u"class" && t.op == AttributeTest::Includes)
                    out.ancestors.add('.', t.value);
        }
        return true;
    }

    // Checks the declarations between braces and notes where they are; they are split only for rules
    // that some element takes.
    bool declarations(QStringView& out) {
        ++m_at; // '{'
        const qsizetype from = m_at;
        for (;;) {
            skipSpace();
            if (atEnd())
                return false;
            if (peek() == u'}') {
                out = m_css.mid(from, m_at - from);
                ++m_at;
                return true;
            }
            if (peek() == u';') {
                ++m_at;
                continue;
            }
            if (name().isEmpty())
                return false;
            skipSpace();
            if (peek() != u':')
                return false;
            ++m_at;
            const qsizetype valueFrom = m_at;
            int parens = 0;
            while (!atEnd()) {
                const QChar c = m_css[m_at];
                if (c == u'"' || c == u'\'') {
                    const qsizetype end = m_css.indexOf(c, m_at + 1);
                    if (end < 0)
                        return false;
                    m_at = end + 1;
                    continue;
                }
                if (c == u'(')
                    ++parens;
                else if (c == u')')
                    --parens;
                else if (c == u'{' || c == u'\\' || c == u'<' || (c == u'/' && at(u'*', 1)))
                    return false; // comments inside a value, escapes: not followed here
                else if ((c == u';' || c == u'}') && parens == 0)
                    break;
                ++m_at;
            }
            if (parens != 0 || m_css.mid(valueFrom, m_at - valueFrom).trimmed().isEmpty())
                return false;
        }
    }

    bool ruleset(int order, bool applies, quint64 found, std::vector<Entry>& entries,
                 std::vector<std::unique_ptr<Rule>>& rules, int sheet = -1) {
        auto rule = std::make_unique<Rule>();
        const std::size_t first = entries.size();
        // Each selector goes straight to its entry, or nowhere when no element of the page can have it.
        for (std::size_t j = 0;; ++j) {
            skipSpace();
            if (!selector(m_selector))
                return false;
            if (applies && m_keys.mayMatch(m_selector)) {
                entries.emplace_back();
                Entry& e = entries.back();
                e.selector = m_selector;
                const Compound& last = e.selector.parts.back();
                e.rule = rule.get();
                e.weight = uint(order) + e.selector.specificity * 0x100;
                if (sheet >= 0) {
                    // Where Qt's reader files the selector, and so the order it finds it in: rules without
                    // an id or element name in their last part one by one, then by id and by element name,
                    // each of those latest first.
                    const quint64 category = !last.ids.isEmpty() ? 1 : (!last.type.isEmpty() ? 2 : 0);
                    const quint64 place = (quint64(order) << 8) | quint64(std::min<std::size_t>(j, 255));
                    e.found = (quint64(sheet) << 40) | (category << 36) |
                              (category == 0 ? place : (quint64(1) << 32) - 1 - place);
                } else {
                    e.found = found;
                }
            }
            skipSpace();
            if (peek() == u',') {
                ++m_at;
                continue;
            }
            break;
        }
        if (peek() != u'{' || !declarations(rule->written))
            return false;
        if (rule->written.trimmed().isEmpty())
            entries.resize(first);
        if (entries.size() > first)
            rules.push_back(std::move(rule));
        return true;
    }

    QStringView m_css;
    const PageKeys& m_keys;
    qsizetype m_at = 0;
    Selector m_selector; // the one being read, kept for its memory
};

// ---- Elements -------------------------------------------------------------------------------------

// Views into the page, or into decoded values the pass keeps: elements are read and copied for every
// tag, so they own no text.
struct Element {
    QStringView name;
    QVarLengthArray<QStringView, 4> names;  // attribute names, lower case
    QVarLengthArray<QStringView, 4> values; // their values
    QStringView id;
    QVarLengthArray<QStringView, 4> classes; // split at single blanks, as Qt's reader splits them
    KeySet keys;                             // this element's and its ancestors'
    const QStringView* attribute(QStringView n) const {
        const qsizetype i = names.indexOf(n);
        return i < 0 ? nullptr : &values[i];
    }
};

bool isLower(QStringView s) {
    return std::none_of(s.begin(), s.end(), [](QChar c) { return c.isUpper(); });
}

bool isVoid(QStringView name) {
    static const char* const names[] = {"br",   "hr",   "img",   "input", "meta",   "link",  "col",
                                        "area", "base", "param", "wbr",   "source", "embed", "track"};
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

bool isBlock(QStringView name) {
    static const char* const names[] = {"p",          "div",   "ul",    "ol", "li",     "table", "tr",     "td",
                                        "th",         "h1",    "h2",    "h3", "h4",     "h5",    "h6",     "pre",
                                        "blockquote", "body",  "html",  "dl", "dt",     "dd",    "center", "address",
                                        "thead",      "tbody", "tfoot", "hr", "caption"};
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

QString decodeAttribute(QStringView v) {
    QString s = v.toString();
    if (!s.contains(u'&'))
        return s;
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

bool compoundMatches(const Compound& c, const Element& e) {
    if (!c.type.isEmpty() && c.type.compare(e.name, Qt::CaseInsensitive) != 0)
        return false;
    if (!c.ids.isEmpty() && (c.ids.size() != 1 || c.ids.front() != e.id || !e.attribute(u"id")))
        return false;
    for (const AttributeTest& t : c.attributes) {
        const QStringView* v = e.attribute(t.name);
        if (!v)
            return false;
        switch (t.op) {
        case AttributeTest::Exists:
            break;
        case AttributeTest::Equal:
            if (*v != t.value)
                return false;
            break;
        case AttributeTest::Includes:
            // Qt splits at single blanks only.
            if (t.name == u"class" ? !e.classes.contains(t.value) : !v->split(u' ').contains(t.value))
                return false;
            break;
        case AttributeTest::DashMatch:
            if (*v != t.value &&
                !(v->startsWith(t.value) && v->size() > t.value.size() && (*v)[t.value.size()] == u'-'))
                return false;
            break;
        case AttributeTest::BeginsWith:
            if (!v->startsWith(t.value))
                return false;
            break;
        case AttributeTest::EndsWith:
            if (!v->endsWith(t.value))
                return false;
            break;
        case AttributeTest::Contains:
            if (!v->contains(t.value))
                return false;
            break;
        }
    }
    return true;
}

// Whether the selector selects the last element of path (its ancestors before it).
bool matches(const Selector& s, const std::vector<Element>& path) {
    const Compound& last = s.parts.back();
    if (last.pseudos > 0 && !last.enabledOnly)
        return false; // :hover and the like never apply to a document
    if (path.size() < 2 ? s.parts.size() > 1 : !path[path.size() - 2].keys.contains(s.ancestors))
        return false;
    if (!compoundMatches(last, path.back()))
        return false;
    // Right to left; a descendant step tries each ancestor in turn, the nearest first.
    std::size_t at = path.size() - 1;
    for (std::size_t k = s.parts.size() - 1; k-- > 0;) {
        const bool child = s.childOf[k];
        bool found = false;
        while (at > 0) {
            --at;
            if (compoundMatches(s.parts[k], path[at])) {
                found = true;
                break;
            }
            if (child)
                return false;
        }
        if (!found)
            return false;
    }
    return true;
}

// Reads "<name a="v" b ...>" from tag (the text between '<' and '>'). Values with entities are decoded
// into decoded, which must outlive the element and its copies.
void readStartTag(QStringView tag, Element& e, std::deque<QString>& decoded) {
    qsizetype p = 0;
    while (p < tag.size() && tag[p] != u' ' && tag[p] != u'/')
        ++p;
    e.name = tag.first(p);
    e.names.clear();
    e.values.clear();
    e.id = {};
    e.classes.clear();
    while (p < tag.size()) {
        while (p < tag.size() && (tag[p] == u' ' || tag[p] == u'/'))
            ++p;
        const qsizetype from = p;
        while (p < tag.size() && tag[p] != u' ' && tag[p] != u'=' && tag[p] != u'/')
            ++p;
        if (p == from)
            break;
        e.names.push_back(tag.mid(from, p - from));
        if (p + 1 < tag.size() && tag[p] == u'=' && tag[p + 1] == u'"') {
            const qsizetype end = tag.indexOf(u'"', p + 2);
            const qsizetype stop = end < 0 ? tag.size() : end;
            const QStringView value = tag.mid(p + 2, stop - p - 2);
            if (value.contains(u'&')) {
                decoded.push_back(decodeAttribute(value));
                e.values.push_back(decoded.back());
            } else {
                e.values.push_back(value);
            }
            p = stop + 1;
        } else {
            e.values.push_back(QStringView()); // Qt reads a bare attribute as present
        }
    }
    if (const QStringView* id = e.attribute(u"id"))
        e.id = *id;
    if (const QStringView* classes = e.attribute(u"class")) {
        qsizetype from = 0;
        for (qsizetype at = classes->indexOf(u' '); at >= 0; at = classes->indexOf(u' ', from)) {
            e.classes.push_back(classes->sliced(from, at - from));
            from = at + 1;
        }
        e.classes.push_back(classes->sliced(from));
    }
}

void appendAttributeText(QString& out, QStringView text) {
    for (QChar c : text) {
        if (c == u'"')
            out += QLatin1String("&quot;");
        else if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
}

// The element stack as Qt's reader builds its tree: a paragraph closes the open inline elements and
// paragraph it is in, list items, cells and rows do not nest in their own kind.
void openElement(std::vector<Element>& path, const Element& e) {
    if (e.name == QLatin1String("p")) {
        std::size_t k = path.size();
        while (k > 0 && !isBlock(path[k - 1].name))
            --k;
        if (k > 0 && path[k - 1].name == QLatin1String("p"))
            path.resize(k - 1);
    }
    const auto closesOwnKind = [&](std::initializer_list<const char*> kinds) {
        while (!path.empty()) {
            bool same = false;
            for (const char* kind : kinds)
                same = same || path.back().name == QLatin1String(kind);
            if (!same)
                return;
            path.pop_back();
        }
    };
    if (e.name == QLatin1String("li"))
        closesOwnKind({"li"});
    else if (e.name == QLatin1String("td") || e.name == QLatin1String("th"))
        closesOwnKind({"td", "th"});
    else if (e.name == QLatin1String("tr"))
        closesOwnKind({"td", "th", "tr"});
    path.push_back(e);
    Element& added = path.back();
    added.keys = path.size() > 1 ? path[path.size() - 2].keys : KeySet();
    added.keys.add('t', added.name);
    if (!added.id.isEmpty())
        added.keys.add('#', added.id);
    for (QStringView c : added.classes)
        if (!c.isEmpty())
            added.keys.add('.', c);
}

void closeElement(std::vector<Element>& path, QStringView name) {
    for (std::size_t k = path.size(); k-- > 0;) {
        if (path[k].name == name) {
            path.resize(k);
            return;
        }
    }
}

} // namespace

bool inlineStyleBlocks(QString& html) {
    const QStringView in(html);
    if (!in.contains(u"<style"))
        return false;

    // What the page's elements can be selected by.
    PageKeys keys;
    for (qsizetype at = in.indexOf(u'<'); at >= 0 && at + 1 < in.size(); at = in.indexOf(u'<', at + 1)) {
        if (!in[at + 1].isLetter())
            continue;
        const qsizetype end = in.indexOf(u'>', at);
        if (end < 0)
            break;
        const QStringView tag = in.mid(at + 1, end - at - 1);
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && tag[nameEnd] != u' ' && tag[nameEnd] != u'/')
            ++nameEnd;
        keys.names.insert(tag.first(nameEnd));
        for (const auto& [attribute, into] :
             {std::pair(u" class=\"", &keys.classes), std::pair(u" id=\"", &keys.ids)}) {
            const qsizetype a = tag.indexOf(QStringView(attribute));
            if (a < 0)
                continue;
            const qsizetype from = a + QStringView(attribute).size();
            const qsizetype close = tag.indexOf(u'"', from);
            const QStringView value = tag.mid(from, (close < 0 ? tag.size() : close) - from);
            if (into == &keys.ids)
                into->insert(value);
            else
                for (QStringView c : value.split(u' ', Qt::SkipEmptyParts))
                    into->insert(c);
        }
        at = end;
    }

    // The sheets, in page order; the rules keep views into their text.
    std::vector<QString> texts;
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<Rule>> rules;
    int sheets = 0;
    for (qsizetype at = in.indexOf(u"<style"); at >= 0; at = in.indexOf(u"<style", at)) {
        if (at + 6 >= in.size() || (in[at + 6] != u'>' && in[at + 6] != u' ')) {
            at += 6; // another element whose name starts so
            continue;
        }
        const qsizetype open = in.indexOf(u'>', at);
        if (open < 0)
            return false;
        const qsizetype close = in.indexOf(u"</style>", open);
        if (close < 0)
            return false;
        texts.push_back(in.mid(open + 1, close - open - 1).toString());
        QString& css = texts.back();
        css.replace(QLatin1String("&lt;"), QLatin1String("<"));
        if (css.contains(u'&'))
            return false; // other entities: Qt's reader decodes them, we would have to as well
        if (!SheetReader(css, keys).read(sheets++, entries, rules))
            return false;
        at = close + 8;
    }

    // Candidates by what their last part asks for, so that an element meets only rules that can apply.
    QHash<QStringView, std::vector<int>> byId, byClass;
    QHash<QStringView, std::vector<int>> byName;
    std::deque<QString> lowered; // element names of the sheets that were not written in lower case
    std::vector<int> others;
    for (int i = 0; i < int(entries.size()); ++i) {
        const Compound& last = entries[std::size_t(i)].selector.parts.back();
        const auto klass = std::find_if(last.attributes.begin(), last.attributes.end(), [](const AttributeTest& t) {
            return t.name == u"class" && t.op == AttributeTest::Includes;
        });
        if (!last.ids.isEmpty())
            byId[last.ids.front()].push_back(i);
        else if (klass != last.attributes.end())
            byClass[klass->value].push_back(i);
        else if (!last.type.isEmpty())
            byName[isLower(last.type) ? last.type : QStringView(lowered.emplace_back(last.type.toString().toLower()))]
                .push_back(i);
        else
            others.push_back(i);
    }

    QString out;
    out.reserve(html.size() + html.size() / 4);
    std::vector<Element> path;
    std::vector<int> matched;
    Element element;
    std::deque<QString> decoded;
    qsizetype i = 0;
    const qsizetype n = in.size();
    while (i < n) {
        const qsizetype lt = in.indexOf(u'<', i);
        if (lt < 0) {
            out += in.mid(i);
            break;
        }
        out += in.mid(i, lt - i);
        const qsizetype gt = in.indexOf(u'>', lt);
        if (gt < 0) {
            out += in.mid(lt);
            break;
        }
        const QStringView tag = in.mid(lt + 1, gt - lt - 1);
        i = gt + 1;
        if (tag.startsWith(u'/')) {
            closeElement(path, tag.mid(1));
            out += in.mid(lt, gt + 1 - lt);
            continue;
        }
        readStartTag(tag, element, decoded);
        if (element.name == QLatin1String("style")) {
            const qsizetype close = in.indexOf(u"</style>", i);
            i = close < 0 ? n : close + 8;
            continue;
        }
        openElement(path, element);
        matched.clear();
        const auto consider = [&](const std::vector<int>& candidates) {
            for (int c : candidates) {
                const Entry& e = entries[std::size_t(c)];
                if (matches(e.selector, path) && !e.rule->text().isEmpty())
                    matched.push_back(c);
            }
        };
        if (element.attribute(u"id"))
            if (auto it = byId.constFind(element.id); it != byId.cend())
                consider(*it);
        if (auto it = byName.constFind(element.name); it != byName.cend())
            consider(*it);
        const Element& current = path.back();
        for (qsizetype k = 0; k < current.classes.size(); ++k) {
            const QStringView c = current.classes[k];
            if (c.isEmpty() || current.classes.indexOf(c) < k)
                continue; // each class once
            if (auto it = byClass.constFind(c); it != byClass.cend())
                consider(*it);
        }
        consider(others);
        if (isVoid(element.name) || tag.endsWith(u'/'))
            path.pop_back();
        if (matched.empty()) {
            out += in.mid(lt, gt + 1 - lt);
            continue;
        }
        std::sort(matched.begin(), matched.end(), [&](int a, int b) {
            const Entry& x = entries[std::size_t(a)];
            const Entry& y = entries[std::size_t(b)];
            return x.weight != y.weight ? x.weight < y.weight : x.found > y.found;
        });
        // Ahead of the element's own attributes: Qt applies the sheets' rules before them.
        out += u'<';
        out += element.name;
        out += QLatin1String(" style=\"");
        for (std::size_t k = 0; k < matched.size(); ++k) {
            if (k)
                out += QLatin1String("; ");
            appendAttributeText(out, entries[std::size_t(matched[k])].rule->text());
        }
        out += u'"';
        out += in.mid(lt + 1 + element.name.size(), gt - lt - element.name.size());
    }
    html = std::move(out);
    return true;
}

} // namespace qv::rt
