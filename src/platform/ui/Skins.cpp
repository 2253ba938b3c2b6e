/*
 * Reads skin files, plain text with named colours and drawable elements, and paints those
 * elements. The first request to SkinLibrary loads the folder: Skin::load reads a file,
 * Skin::parse turns it into a Skin, and the list is kept for the whole process. GetSkinElement
 * goes from a skin name through a group to an element, which draws itself with the look of the
 * wanted state. Names are matched without regard to case. A reload replaces the list, so pointers
 * obtained from it must not be kept across one.
 */
#include "platform/ui/Skins.h"

#include "platform/core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>

namespace qv {

namespace {

// Accepts "default", "none" and the forms with # that QColor reads, such as #FF8000. A name like
// "red" is refused although QColor knows it, and the caller gets nullopt.
std::optional<TColor> parseColor(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("default"))
        return clDefault;
    if (t == QLatin1String("none"))
        return clNone;
    const QColor c(t);
    if (!t.startsWith(QLatin1Char('#')) || !c.isValid())
        return std::nullopt;
    return fromQColor(c);
}

// parse passes no fallback, so a colour without a QColor equivalent stays invalid in the look;
// draw leaves out a border that is invalid.
QColor qcolor(TColor c, const QColor& fallback = QColor()) {
    const QColor q = toQColor(c);
    return q.isValid() ? q : fallback;
}

// The position in this list is the index into m_looks and stateGiven, and the case number in
// derive, so the order must not change. Expects lower case; returns -1 for an unknown state.
int stateIndex(const QString& prefix) {
    static const char* const names[] = {"normal", "hot", "pressed", "active", "disabled"};
    for (int i = 0; i < 5; ++i)
        if (prefix == QLatin1String(names[i]))
            return i;
    return -1;
}

// The looks of states a skin does not spell out, from the normal one.
SkinElement::Look derive(const SkinElement::Look& n, int state) {
    // Starts as a full copy, so whatever a case leaves alone, and the active state (3) as a whole,
    // looks like normal.
    SkinElement::Look l = n;
    switch (state) {
    case 1: // hot
        l.top = n.top.lighter(108);
        l.bottom = n.bottom.lighter(110);
        break;
    case 2: // pressed
        // Top and bottom change places, so the gradient runs the other way and the element seems
        // pushed in. A gloss of 40 becomes 20.
        l.top = n.bottom.darker(112);
        l.bottom = n.top.darker(106);
        l.gloss = n.gloss / 2;
        break;
    case 4: { // disabled
        auto grey = [](const QColor& c) {
            const int v = qGray(c.rgb());
            // One part of the colour to two parts of its grey. Pure red (255, 0, 0) has the grey
            // 87 and becomes (143, 58, 58), so a trace of the hue remains.
            return QColor((c.red() + 2 * v) / 3, (c.green() + 2 * v) / 3, (c.blue() + 2 * v) / 3);
        };
        l.top = grey(n.top);
        l.bottom = grey(n.bottom);
        l.border = grey(n.border);
        l.text = grey(n.text).lighter(150);
        break;
    }
    default:
        break;
    }
    return l;
}

} // namespace

// Paints from the back to the front: gradient body, gloss, outline, glyph. An empty rectangle
// draws nothing.
void SkinElement::draw(QPainter& painter, const QRect& rect, SkinState state) const {
    if (rect.isEmpty())
        return;
    const Look& l = look(state);
    if (rect.width() < 3 || rect.height() < 3) {
        // Too small for an outline: the body colour alone.
        painter.fillRect(rect, l.top);
        return;
    }
    painter.save();
    // Square elements are drawn without smoothing, which keeps their edges sharp.
    painter.setRenderHint(QPainter::Antialiasing, m_radius > 0);
    // Half a pixel inwards, so that the outline, one pixel wide and centred on the path, covers
    // whole pixels. A rectangle 20 wide at 0 gives a path from 0.5 to 19.5, and the outline fills
    // columns 0 and 19.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, l.top);
    g.setColorAt(1, l.bottom);
    painter.fillPath(path, g);
    if (l.gloss > 0 && rect.height() > 3) {
        // The gloss is a white layer over the upper half, one pixel inside the outline. Its value
        // is a percentage of opacity: 40 gives an alpha of 102, and values above 100 are clamped.
        QRectF upper = r.adjusted(1, 1, -1, 0);
        upper.setHeight(r.height() / 2);
        QColor white(255, 255, 255, std::clamp(l.gloss * 255 / 100, 0, 255));
        painter.fillRect(upper, white);
    }
    if (l.border.isValid()) {
        painter.setPen(QPen(l.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    if (m_glyph == QLatin1String("cross")) {
        // For a 16 by 16 rectangle s is 16 / 2 - 2 = 6, so the strokes run from 5 to 11 around the
        // centre at 8. The lower bound of 2 keeps the cross visible in tiny rectangles.
        const int s = std::max(2, std::min(rect.width(), rect.height()) / 2 - 2);
        const QPointF c = QRectF(rect).center();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(l.text, 1.6));
        painter.drawLine(QPointF(c.x() - s / 2.0, c.y() - s / 2.0), QPointF(c.x() + s / 2.0, c.y() + s / 2.0));
        painter.drawLine(QPointF(c.x() + s / 2.0, c.y() - s / 2.0), QPointF(c.x() - s / 2.0, c.y() + s / 2.0));
    }
    painter.restore();
}

// The image is cleared first because QImage leaves new pixels uninitialized, and rounded corners
// are not painted. An empty size gives a null image.
QImage SkinElement::render(const QSize& size, SkinState state) const {
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    draw(p, QRect(QPoint(0, 0), size), state);
    return image;
}

std::optional<Skin> Skin::load(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    // Skins are a few kB of colours: anything past this bound is damaged, and is never read whole.
    constexpr qint64 kMaxSkinFileSize = 4 * 1024 * 1024;
    if (f.size() > kMaxSkinFileSize) {
        if (error)
            *error = QStringLiteral("the file is larger than 4 MB");
        return std::nullopt;
    }
    // The read has the same bound as the check above, so a file that grows in between is still not
    // read beyond it.
    return parse(QString::fromUtf8(f.read(kMaxSkinFileSize)), error);
}

// Goes through the text line by line; the last header decides what a name=value line means. The
// first bad line ends the parse with nullopt and, if error is given, a message with the line
// number counted from 1.
std::optional<Skin> Skin::parse(const QString& text, QString* error) {
    Skin skin;
    QString section;
    std::shared_ptr<SkinElement> element;
    std::array<bool, 5> stateGiven{};
    // Runs when an element's section ends, at the next header or the end of the text. Only then is
    // the normal look complete, and the states without a line of their own are derived from it.
    auto finishElement = [&] {
        if (!element)
            return;
        for (int i = 1; i < 5; ++i)
            if (!stateGiven[i])
                element->m_looks[i] = derive(element->m_looks[0], i);
        element.reset();
    };
    auto fail = [&](int line, const QString& why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(why);
        return std::nullopt;
    };

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        // A semicolon starts a comment anywhere in the line, so no value can contain one. The trim
        // below also removes the carriage return of Windows line ends.
        const int comment = line.indexOf(QLatin1Char(';'));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            finishElement();
            section = line.mid(1, line.size() - 2).trimmed();
            if (section.startsWith(QLatin1String("Element "), Qt::CaseInsensitive)) {
                // The prefix "Element " is 8 characters long. [Element Ribbon/GroupBackground]
                // gives the id Ribbon/GroupBackground, the name GroupBackground and the map key
                // ribbon/groupbackground.
                const QString id = section.mid(8).trimmed();
                if (!id.contains(QLatin1Char('/')))
                    return fail(n + 1, QStringLiteral("element without a group"));
                element = std::make_shared<SkinElement>();
                element->m_name = id.section(QLatin1Char('/'), 1);
                stateGiven = {};
                // The map shares the object, so the lines that follow still fill it. A later
                // section with the same id replaces this element.
                skin.m_elements.insert(id.toLower(), element);
            }
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return fail(n + 1, QStringLiteral("expected name=value"));
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();

        // In this section each key other than Name and Order is taken as a colour. An Order that
        // is not a number counts as 0.
        if (section.compare(QLatin1String("Skin"), Qt::CaseInsensitive) == 0) {
            if (key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
                skin.m_name = value;
            else if (key.compare(QLatin1String("Order"), Qt::CaseInsensitive) == 0)
                skin.m_order = value.toInt();
            else if (auto c = parseColor(value))
                skin.m_colors.insert(key.toLower(), *c);
            else
                return fail(n + 1, QStringLiteral("bad colour ") + value);
        } else if (element) {
            // The key hot.fill means the fill of the hot state; a key without a dot belongs to
            // normal. Size, radius and glyph are handled before the state is looked at, because
            // they hold for the whole element.
            QString state = QStringLiteral("normal");
            QString prop = key.toLower();
            if (prop.contains(QLatin1Char('.'))) {
                state = prop.section(QLatin1Char('.'), 0, 0);
                prop = prop.section(QLatin1Char('.'), 1);
            }
            if (prop == QLatin1String("size")) {
                const QStringList wh = value.split(QLatin1Char('x'));
                if (wh.size() == 2)
                    element->m_size = QSize(wh[0].toInt(), wh[1].toInt());
                continue;
            }
            if (prop == QLatin1String("radius")) {
                element->m_radius = value.toInt();
                continue;
            }
            if (prop == QLatin1String("glyph")) {
                element->m_glyph = value.toLower();
                continue;
            }
            const int s = stateIndex(state);
            if (s < 0)
                return fail(n + 1, QStringLiteral("unknown state ") + state);
            // The first line for a state copies the normal look as it stands at this point. Normal
            // lines therefore belong above those of other states: a normal fill that follows
            // hot.text no longer reaches hot.
            if (s > 0 && !stateGiven[s]) {
                element->m_looks[s] = derive(element->m_looks[0], s);
                stateGiven[s] = true;
            }
            SkinElement::Look& look = element->m_looks[s];
            if (prop == QLatin1String("gloss")) {
                look.gloss = value.toInt();
                continue;
            }
            if (prop == QLatin1String("fill")) {
                // Compiled once: a pattern per line made reading the schemes a noticeable part of the start.
                static const QRegularExpression blanks(QStringLiteral("\\s+"));
                const QStringList parts = value.split(blanks, Qt::SkipEmptyParts);
                // One colour gives a flat body, two give a gradient from top to bottom, and
                // further ones are ignored.
                auto top = parts.isEmpty() ? std::nullopt : parseColor(parts.first());
                auto bottom = parts.size() > 1 ? parseColor(parts.at(1)) : top;
                if (!top || !bottom)
                    return fail(n + 1, QStringLiteral("bad fill ") + value);
                look.top = qcolor(*top);
                look.bottom = qcolor(*bottom);
                continue;
            }
            auto c = parseColor(value);
            if (!c)
                return fail(n + 1, QStringLiteral("bad colour ") + value);
            if (prop == QLatin1String("border"))
                look.border = qcolor(*c);
            else if (prop == QLatin1String("text"))
                look.text = qcolor(*c);
            else
                return fail(n + 1, QStringLiteral("unknown element property ") + key);
        } else if (!section.isEmpty()) {
            auto c = parseColor(value);
            if (!c)
                return fail(n + 1, QStringLiteral("bad colour ") + value);
            // A group comes into being with its first value, so hasGroup is false for a section
            // that has only a header.
            skin.m_groups[section.toLower()].insert(key.toLower(), *c);
        } else {
            return fail(n + 1, QStringLiteral("value outside a section"));
        }
    }
    // The last element has no header after it that would finish it.
    finishElement();
    if (skin.m_name.isEmpty())
        return fail(0, QStringLiteral("no [Skin] Name"));
    return skin;
}

bool Skin::hasGroup(const QString& group) const {
    return m_groups.contains(group.toLower());
}

std::optional<TColor> Skin::property(const QString& group, const QString& name) const {
    auto g = m_groups.constFind(group.toLower());
    if (g == m_groups.constEnd())
        return std::nullopt;
    auto v = g->constFind(name.toLower());
    if (v == g->constEnd())
        return std::nullopt;
    return *v;
}

std::optional<TColor> Skin::color(const QString& name) const {
    auto v = m_colors.constFind(name.toLower());
    if (v == m_colors.constEnd())
        return std::nullopt;
    return *v;
}

// Builds the key the way parse stored it, as group/name in lower case. The element belongs to the
// skin; null means there is none.
const SkinElement* Skin::element(const QString& group, const QString& name) const {
    auto e = m_elements.constFind((group + QLatin1Char('/') + name).toLower());
    return e == m_elements.constEnd() ? nullptr : e->get();
}

namespace {

struct LibraryState {
    // Kept apart from the list, so that a folder without skins is not searched again on each
    // request.
    bool loaded = false;
    QList<Skin> skins;
};

LibraryState& library() {
    static LibraryState state;
    return state;
}

// An empty folder name stands for the Skins folder found through programPath. Files that cannot be
// read or parsed are left out without a message, and the others still load.
void loadFrom(const QString& folder) {
    LibraryState& lib = library();
    lib.skins.clear();
    lib.loaded = true;
    const QDir dir(folder.isEmpty() ? programPath(QStringLiteral("Skins")) : folder);
    const QStringList files = dir.entryList({QStringLiteral("*.skin")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        if (auto skin = Skin::load(dir.filePath(f))) {
            // Files come in order of name, so of two skins called Blue and blue the one from the
            // first file stays.
            const bool duplicate = std::any_of(lib.skins.cbegin(), lib.skins.cend(), [&](const Skin& s) {
                return s.name().compare(skin->name(), Qt::CaseInsensitive) == 0;
            });
            if (!duplicate)
                lib.skins.append(std::move(*skin));
        }
    }
    // The sort is stable: skins with an equal order stay in the order of their file names.
    std::stable_sort(lib.skins.begin(), lib.skins.end(),
                     [](const Skin& a, const Skin& b) { return a.order() < b.order(); });
}

} // namespace

const QList<Skin>& SkinLibrary::skins() {
    if (!library().loaded)
        loadFrom({});
    return library().skins;
}

// Returns a pointer into the library's own list, or null for an unknown name.
const Skin* SkinLibrary::find(const QString& name) {
    for (const Skin& s : skins())
        if (s.name().compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// UserSkin is left out of the list of names, yet find still returns it.
QStringList SkinLibrary::names() {
    QStringList out;
    for (const Skin& s : skins())
        if (s.name().compare(QLatin1String("UserSkin"), Qt::CaseInsensitive) != 0)
            out << s.name();
    return out;
}

void SkinLibrary::reload(const QString& folder) {
    loadFrom(folder);
}

} // namespace qv

// Null when either the skin or the element is missing, so callers need a way to paint without it.
const qv::SkinElement* GetSkinElement(const QString& SkinName, const QString& GroupName, const QString& ElementName) {
    const qv::Skin* skin = qv::SkinLibrary::find(SkinName);
    return skin ? skin->element(GroupName, ElementName) : nullptr;
}

QImage RenderSkinElement(const QString& SkinName, const QString& GroupName, const QString& ElementName,
                         const QSize& Size, qv::SkinState State) {
    const qv::SkinElement* e = GetSkinElement(SkinName, GroupName, ElementName);
    return e ? e->render(Size, State) : QImage();
}
