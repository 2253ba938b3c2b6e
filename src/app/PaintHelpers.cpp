#include "app/PaintHelpers.h"

#include "app/ColorScheme.h"
#include "app/Palette.h"
#include "platform/ui/Skins.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVarLengthArray>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// Windows-style edges: right and bottom are exclusive.
int rightOf(const QRect& r) {
    return r.x() + r.width();
}
int bottomOf(const QRect& r) {
    return r.y() + r.height();
}

void fillWinRect(QPainter& p, int l, int t, int r, int b, const QColor& c) {
    if (r > l && b > t)
        p.fillRect(QRect(l, t, r - l, b - t), c);
}

const int kTextFlags = Qt::AlignVCenter | Qt::TextSingleLine;

void drawFittedText(QPainter& p, const QRect& r, const QString& text, int align) {
    if (r.width() <= 0)
        return;
    p.drawText(r, kTextFlags | align, FitTextToWidth(text, p, r.width()));
}

const qv::SkinElement* paintingElement(const char* group, const char* name) {
    return GetSkinElement(CurrentSkinForPainting(), QLatin1String(group), QLatin1String(name));
}

} // namespace

namespace {

const QString kDots = QStringLiteral("...");

// A grapheme cluster is cut after this many characters: a letter under thousands of marks would
// otherwise cost its length in every layout. No script needs so many on one letter (a stream-safe
// text has at most 30 marks in a row), nor does any emoji sequence.
constexpr qsizetype kLongestCluster = 32;

// Direction controls nested deeper than this are shown as nothing, so that the layout never runs
// out of embedding levels and what is still open at any point is known here.
constexpr int kDeepestDirection = 16;

// Shown as nothing, neutral to direction.
constexpr char16_t kInvisible = 0x2060;

// Controls, tabs and line or paragraph separators: on a line they stand as spaces, so that a fitted
// text is one line and each of them takes room.
bool showsAsSpace(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

// The embeddings, overrides and isolates open at a point of a text, as the bidirectional algorithm
// counts them: a PDF closes the innermost embedding or override unless an isolate is inside it, a
// PDI the innermost isolate and all opened within it.
class OpenDirections {
public:
    enum Step { Taken, TooDeep };
    // Follows c; TooDeep for a control that opens beyond the deepest nesting, or closes one that did.
    Step take(char16_t c) {
        switch (c) {
        case 0x202A: // LRE
        case 0x202B: // RLE
        case 0x202D: // LRO
        case 0x202E: // RLO
            if (m_deepIsolates > 0)
                return TooDeep;
            if (m_deepEmbeddings > 0 || m_open.size() >= kDeepestDirection) {
                ++m_deepEmbeddings;
                return TooDeep;
            }
            m_open.append(false);
            return Taken;
        case 0x2066: // LRI
        case 0x2067: // RLI
        case 0x2068: // FSI
            if (m_deepIsolates > 0 || m_deepEmbeddings > 0 || m_open.size() >= kDeepestDirection) {
                ++m_deepIsolates;
                return TooDeep;
            }
            m_open.append(true);
            ++m_isolates;
            return Taken;
        case 0x202C: // PDF
            if (m_deepIsolates > 0)
                return TooDeep;
            if (m_deepEmbeddings > 0) {
                --m_deepEmbeddings;
                return TooDeep;
            }
            if (!m_open.isEmpty() && !m_open.last())
                m_open.removeLast();
            return Taken;
        case 0x2069: // PDI
            if (m_deepIsolates > 0) {
                --m_deepIsolates;
                return TooDeep;
            }
            if (m_isolates > 0) {
                m_deepEmbeddings = 0;
                while (!m_open.last())
                    m_open.removeLast();
                m_open.removeLast();
                --m_isolates;
            }
            return Taken;
        default:
            return Taken;
        }
    }
    bool isEmpty() const { return m_open.isEmpty(); }
    // What closes everything open, innermost first.
    QString closers() const {
        QString s;
        for (qsizetype i = m_open.size(); i-- > 0;)
            s += QChar(m_open.at(i) ? u'\u2069' : u'\u202C');
        return s;
    }
    void clear() { *this = OpenDirections(); }

private:
    QVarLengthArray<bool, kDeepestDirection> m_open; // true for an isolate, innermost last
    int m_isolates = 0, m_deepEmbeddings = 0, m_deepIsolates = 0;
};

bool isDirectionControl(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The first take characters of a text as a line shows them.
struct ShownLine {
    QString text;
    // Where whole clusters end in text, the first first; a cluster cut for its length ends at the cut.
    QList<qsizetype> ends;
    bool complete = false;   // text shows the whole text, uncut
    bool final = false;      // the text goes no further: it ends, or a cluster was cut
    bool directions = false; // text holds direction controls

    // What closes the direction controls still open after text's first at characters.
    QString closersAt(qsizetype at) const {
        if (!directions)
            return {};
        OpenDirections open;
        for (qsizetype i = 0; i < at; ++i)
            open.take(text.at(i).unicode());
        return open.closers();
    }
};

// Text's first take characters on one line: its controls as spaces, the direction controls still
// open at a paragraph's end closed there (they would end with it), those nested too deep shown as
// nothing, and a cluster longer than kLongestCluster cut, which ends the line.
ShownLine shownLine(const QString& Text, qsizetype take) {
    ShownLine line;
    line.text.reserve(take);
    OpenDirections open;
    for (qsizetype i = 0; i < take; ++i) {
        const QChar c = Text.at(i);
        const char16_t u = c.unicode();
        if (c.direction() == QChar::DirB) {
            if (!open.isEmpty())
                line.text += open.closers();
            open.clear();
        } else if (isDirectionControl(u)) {
            line.directions = true;
            if (open.take(u) == OpenDirections::TooDeep) {
                line.text += QChar(kInvisible);
                continue;
            }
        }
        line.text += showsAsSpace(u) ? QChar(u' ') : c;
    }
    const qsizetype size = line.text.size();
    const bool whole = take == Text.size();
    // A cluster that reaches the window's end may go on beyond it, so only the text's own end counts
    // as one there, unless the cluster is too long already.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line.text.constData(), size);
    qsizetype start = 0;
    for (qsizetype p = finder.toNextBoundary(); start < size; p = finder.toNextBoundary()) {
        if (p < 0)
            p = size;
        if (p - start > kLongestCluster) {
            qsizetype cut = start + kLongestCluster;
            if (line.text.at(cut - 1).isHighSurrogate())
                --cut;
            line.text.truncate(cut);
            line.ends.append(cut);
            line.final = true;
            return line;
        }
        if (p == size && !whole)
            break;
        line.ends.append(p);
        start = p;
    }
    line.final = line.complete = whole;
    return line;
}

// The shortening, measured in Font on Device (the screen when none).
QString fitText(const QString& Text, const QFont& Font, const QPaintDevice* Device, int MaxWidth, bool* Cut) {
    const QFontMetrics metrics = Device ? QFontMetrics(Font, Device) : QFontMetrics(Font);
    const qsizetype n = Text.size();
    if (Cut)
        *Cut = false;
    // Only a prefix somewhat wider than the box is ever laid out, doubled while it is not wide enough,
    // so that the work follows the width of the box and not the length of the text.
    qsizetype window = std::max<qsizetype>(
        16, 3 * qsizetype(std::max(MaxWidth, 0)) / (2 * std::max(1, metrics.averageCharWidth())) + 8);
    QTextLayout layout;
    layout.setFont(Device ? QFont(Font, Device) : Font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    const int dotsWidth = metrics.horizontalAdvance(kDots);
    for (;;) {
        const qsizetype take = std::min(n, window);
        window *= 2;
        const ShownLine shown = shownLine(Text, take);
        const QString& text = shown.text;
        if (shown.complete) {
            const QString whole = text + shown.closersAt(text.size());
            if (metrics.horizontalAdvance(whole) <= MaxWidth)
                return whole;
        }
        const QList<qsizetype>& ends = shown.ends;
        const auto cutAt = [&](qsizetype i) { return text.left(ends.at(i)) + shown.closersAt(ends.at(i)) + kDots; };
        if (shown.final && ends.size() == 1) { // one cluster, however wide, stays
            if (Cut)
                *Cut = true;
            return cutAt(0);
        }
        // A line as wide as the room beside the dots breaks where the prefix, in logical order, stops
        // fitting there, whatever the direction in which its runs are shown; a second line takes what
        // is left of the box. When the two hold the whole prefix, it is too short.
        layout.setText(text);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(std::max(MaxWidth - dotsWidth, 0));
        QTextLine rest = layout.createLine();
        if (rest.isValid())
            rest.setLineWidth(std::max(MaxWidth - line.naturalTextWidth(), 0.0));
        layout.endLayout();
        // Spaces never break a line but hang past its end, so that the lines hold a run of them whatever
        // its width: a prefix they hold is measured before it is taken for too short.
        const qsizetype fitting = line.textLength();
        if (!shown.final && fitting + (rest.isValid() ? rest.textLength() : 0) >= text.size() &&
            metrics.horizontalAdvance(text) <= MaxWidth)
            continue;
        if (ends.isEmpty()) {
            if (shown.final) {
                if (Cut)
                    *Cut = true;
                return kDots; // an empty text and no room at all
            }
            continue; // one cluster longer than the prefix
        }
        // Whole measurements decide, since the dots shape and kern with what they follow. Each
        // cluster only widens the text, so the last cluster end that fits is what dropping clusters one
        // at a time from the end would find. The first line's break is a close guess: the search steps
        // out from it in doubling strides and then halves.
        const auto fits = [&](qsizetype i) { return metrics.horizontalAdvance(cutAt(i)) <= MaxWidth; };
        const qsizetype last = ends.size() - 1;
        const qsizetype guess =
            std::max<qsizetype>(0, std::upper_bound(ends.begin(), ends.end(), fitting) - ends.begin() - 1);
        qsizetype lo = -1, hi = ends.size(); // the last end known to fit, the first known not to
        if (fits(guess)) {
            lo = guess;
            for (qsizetype step = 1; lo < last; step *= 2) {
                const qsizetype probe = std::min(lo + step, last);
                if (!fits(probe)) {
                    hi = probe;
                    break;
                }
                lo = probe;
            }
        } else {
            hi = guess;
            for (qsizetype step = 1; hi > 0; step *= 2) {
                const qsizetype probe = std::max<qsizetype>(hi - step, 0);
                if (fits(probe)) {
                    lo = probe;
                    break;
                }
                hi = probe;
            }
        }
        while (hi - lo > 1) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (fits(mid))
                lo = mid;
            else
                hi = mid;
        }
        // A letter that joins the one before it can narrow that one: the text one cluster past the
        // first that does not fit may fit again, and dropping clusters from the end would stop there.
        const auto joins = [&](qsizetype i) {
            const qsizetype at = ends.at(i);
            if (at >= text.size())
                return false;
            char32_t c = text.at(at).unicode();
            if (QChar::isHighSurrogate(c) && at + 1 < text.size())
                c = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
            const QChar::JoiningType type = QChar::joiningType(c);
            return type != QChar::Joining_None && type != QChar::Joining_Transparent;
        };
        while (hi < last && joins(hi) && fits(hi + 1)) {
            lo = hi + 1;
            for (hi = lo + 1; hi <= last && fits(hi); ++hi)
                lo = hi;
        }
        if (lo == last && !shown.final)
            continue; // everything measured fits: the answer lies further on
        if (Cut)
            *Cut = true;
        return cutAt(std::max<qsizetype>(lo, 0)); // at least one cluster stays
    }
}

} // namespace

QString FitTextToWidth(const QString& Text, const QFont& Font, int MaxWidth) {
    return fitText(Text, Font, nullptr, MaxWidth, nullptr);
}

QString FitTextToWidth(const QString& Text, const QPainter& Canvas, int MaxWidth) {
    return fitText(Text, Canvas.font(), Canvas.device(), MaxWidth, nullptr);
}

bool TextIsCutToWidth(const QString& Text, const QFont& Font, int MaxWidth) {
    bool cut = false;
    fitText(Text, Font, nullptr, MaxWidth, &cut);
    return cut;
}

QString FitToolTipText(const QString& Text, const QWidget* Widget) {
    const QFont font = QToolTip::font();
    const QFontMetrics metrics(font);
    const QScreen* screen = Widget && Widget->screen() ? Widget->screen() : QGuiApplication::primaryScreen();
    const int average = std::max(1, metrics.averageCharWidth());
    int width = 80 * average;
    if (screen)
        width = std::min(width, screen->availableGeometry().width() / 2);
    // A tooltip takes the size of its line, so the line need not fill the width exactly: one layout of
    // a prefix breaks it, and the tooltip measures the line once more. The break leaves room for the
    // dots and for a last letter that changes its shape when cut.
    const int room = std::max(width - metrics.horizontalAdvance(kDots) - average, 0);
    const qsizetype n = Text.size();
    qsizetype window = std::max<qsizetype>(16, 5 * qsizetype(width) / (4 * average) + 8);
    QTextLayout layout;
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    for (;;) {
        const qsizetype take = std::min(n, window);
        window *= 2;
        const ShownLine shown = shownLine(Text, take);
        const QString& text = shown.text;
        const QList<qsizetype>& ends = shown.ends;
        if (shown.final && !shown.complete && ends.size() == 1) // a cluster cut for its length, alone
            return text + shown.closersAt(text.size()) + kDots;
        layout.setText(text);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(room);
        QTextLine rest = layout.createLine();
        if (rest.isValid())
            rest.setLineWidth(std::max(width - line.naturalTextWidth(), 0.0));
        layout.endLayout();
        const qsizetype fitting = line.textLength();
        // Spaces never break a line but hang past its end, so that the lines hold a run of them whatever
        // its width: what they hold is measured before it is taken.
        const bool whole = fitting + (rest.isValid() ? rest.textLength() : 0) >= text.size() &&
                           metrics.horizontalAdvance(text) <= width;
        if (whole && shown.complete)
            return text + shown.closersAt(text.size());
        if (whole && !shown.final)
            continue; // the prefix is narrower than the width
        if (ends.isEmpty())
            continue; // one cluster longer than the prefix
        auto past = whole ? ends.end() : std::upper_bound(ends.begin(), ends.end(), fitting);
        const auto fitsRoom = [&](qsizetype end) { return metrics.horizontalAdvance(text.left(end)) <= room; };
        if (!whole && fitting > 0 && text.at(fitting - 1).isSpace() && past != ends.begin() && !fitsRoom(*(past - 1)))
            past = std::partition_point(ends.begin(), past, fitsRoom);
        const qsizetype end = past == ends.begin() ? ends.first() : *(past - 1); // one cluster at least
        return text.left(end) + shown.closersAt(end) + kDots;
    }
}

void ShowToolTipLine(const QPoint& GlobalPos, const QString& Line, QWidget* Widget, const QRect& Rect) {
    if (Line.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // A tooltip wraps only markup (even in <nobr>), so the line goes as plain text: it stays on one line
    // and is laid out once, without a document. Qt takes a text for markup by a tag or "&lt;" on its
    // first line; a word joiner, which shows as nothing, after each '<' and '&' keeps it plain.
    QString line;
    line.reserve(Line.size());
    for (const QChar c : Line) {
        const bool breaks = c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f' ||
                            c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        line += breaks ? QChar(u' ') : c;
        if (c == u'<' || c == u'&')
            line += QChar(0x2060);
    }
    QToolTip::showText(GlobalPos, line, Widget, Rect);
}

void GradientFillRect(QPainter& Canvas, const QRect& Rect, TColor From, TColor To, bool Vertical) {
    const int n = Vertical ? Rect.height() : Rect.width();
    if (n <= 0 || Rect.isEmpty())
        return;
    const int fr = From & 0xFF, fg = (From >> 8) & 0xFF, fb = (From >> 16) & 0xFF;
    const int tr = To & 0xFF, tg = (To >> 8) & 0xFF, tb = (To >> 16) & 0xFF;
    for (int i = 0; i < n; ++i) {
        const QColor c(fr - (fr - tr) * i / n, fg - (fg - tg) * i / n, fb - (fb - tb) * i / n);
        if (Vertical)
            Canvas.fillRect(QRect(Rect.x(), Rect.y() + i, Rect.width(), 1), c);
        else
            Canvas.fillRect(QRect(Rect.x() + i, Rect.y(), 1, Rect.height()), c);
    }
}

void DrawLineTo(QPainter& Canvas, int X1, int Y1, int X2, int Y2, const QColor& Color) {
    // Bresenham, stopping before the end point as the Windows pen does.
    int dx = std::abs(X2 - X1), sx = X1 < X2 ? 1 : -1;
    int dy = -std::abs(Y2 - Y1), sy = Y1 < Y2 ? 1 : -1;
    int err = dx + dy;
    int x = X1, y = Y1;
    while (x != X2 || y != Y2) {
        Canvas.fillRect(QRect(x, y, 1, 1), Color);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void DrawNavPaneCaption(QPainter& Canvas, const QRect& Client, const QString& Hint, const QFont& Font) {
    QColor text = paletteColor(colorPalette().TextColor);
    if (const qv::SkinElement* e = paintingElement("NavPane", "Caption")) {
        e->draw(Canvas, Client, qv::SkinState::Normal);
        text = e->textColor();
    } else {
        GradientFillRect(Canvas, Client, colorPalette().InfoColor, colorPalette().FaceColor, true);
    }
    Canvas.save();
    Canvas.setFont(Font);
    Canvas.setPen(text);
    const QRect tr(Client.x() + 6, Client.y(), Client.width() - 6 - Client.height(), Client.height());
    drawFittedText(Canvas, tr, Hint, Qt::AlignLeft);
    Canvas.restore();
}

QPoint SkinButtonPosition(const QSize& CaptionSize, const QSize& ButtonSize) {
    const int free = CaptionSize.height() - ButtonSize.height();
    const int m = free - free / 2;
    return QPoint(CaptionSize.width() - ButtonSize.width() - m, m);
}

void DrawSkinButton(QPainter& ButtonCanvas, const QSize& CaptionSize, const QSize& ButtonSize, bool Hot, bool Pressed,
                    bool Pinned) {
    const int W = CaptionSize.width(), H = CaptionSize.height();
    const int bw = ButtonSize.width(), bh = ButtonSize.height();
    const int m = (H - bh) - (H - bh) / 2;
    if (const qv::SkinElement* caption = paintingElement("NavPane", "Caption"))
        caption->draw(ButtonCanvas, QRect(-(W - bw - m), -m, W, H), qv::SkinState::Normal);
    QColor glyph = paletteColor(colorPalette().GlyphColor);
    const QRect client(0, 0, bw, bh);
    if (const qv::SkinElement* button = paintingElement("Editors", "EditorButton")) {
        const qv::SkinState state = Hot ? qv::SkinState::Hot : Pressed ? qv::SkinState::Pressed : qv::SkinState::Normal;
        button->draw(ButtonCanvas, client, state);
        glyph = button->textColor(state);
    }
    DrawPinGlyph(ButtonCanvas, client, glyph, Pinned);
}

void DrawPinGlyph(QPainter& Canvas, const QRect& Rect, const QColor& Color, bool Pinned) {
    const int cx = Rect.x() + Rect.width() / 2;
    const int cy = Rect.y() + Rect.height() / 2;
    struct Seg {
        int x1, y1, x2, y2;
    };
    static const Seg pinned[] = {{-2, -4, 3, -4}, {-3, 1, 4, 1}, {-2, -3, -2, 1},
                                 {-1, -3, -1, 1}, {2, -3, 2, 1}, {0, 2, 0, 5}};
    static const Seg lying[] = {{3, -3, 3, 2},   {-2, -4, -2, 3}, {-1, -3, 3, -3},
                                {-1, -2, 3, -2}, {-1, 1, 3, 1},   {-3, -1, -6, -1}};
    for (const Seg& s : Pinned ? pinned : lying)
        DrawLineTo(Canvas, cx + s.x1, cy + s.y1, cx + s.x2, cy + s.y2, Color);
}

QRect HeaderBandTextRect(const QRect& Rect, bool ArrowAtRight) {
    const int h = Rect.height();
    const int l = ArrowAtRight ? Rect.x() + 5 : Rect.x() + h + 5;
    const int r = ArrowAtRight ? rightOf(Rect) - h : rightOf(Rect) - 5;
    return QRect(l, Rect.y(), std::max(0, r - l), h);
}

void DrawHeaderBand(QPainter& Canvas, const QRect& Rect, bool Gradient, bool Hot, const QString& Text,
                    bool ArrowAtRight, bool ChevronsUp, const QFont& Font) {
    const int L = Rect.x(), T = Rect.y(), R = rightOf(Rect), B = bottomOf(Rect);
    if (Gradient) {
        const int half = (R - L) / 2;
        GradientFillRect(Canvas, QRect(L, T, R - half - L, B - T), colorPalette().FaceColor, colorPalette().InfoColor,
                         false);
        GradientFillRect(Canvas, QRect(L + half, T, R - (L + half), B - T), colorPalette().InfoColor,
                         colorPalette().FaceColor, false);
    } else {
        fillWinRect(Canvas, L, T, R, B, paletteColor(colorPalette().FaceColor));
    }
    fillWinRect(Canvas, L, T, R, T + 1, paletteColor(colorPalette().ShadowColor));
    fillWinRect(Canvas, L, T + 1, R, T + 2, paletteColor(colorPalette().HighlightColor));
    fillWinRect(Canvas, L, B - 1, R, B, paletteColor(colorPalette().BorderColor));

    const int h = B - T;
    const int x = ArrowAtRight ? R - h / 2 : L + h / 2;
    int y = T + h / 2;
    const QColor glyph = paletteColor(colorPalette().GlyphColor);
    for (int pass = 0; pass < 2; ++pass) {
        if (ChevronsUp) {
            DrawLineTo(Canvas, x, y, x - 4, y + 4, glyph);
            DrawLineTo(Canvas, x, y + 1, x - 3, y + 4, glyph);
            DrawLineTo(Canvas, x, y, x + 4, y + 4, glyph);
            DrawLineTo(Canvas, x, y + 1, x + 3, y + 4, glyph);
            y -= 4;
        } else {
            DrawLineTo(Canvas, x, y, x - 4, y - 4, glyph);
            DrawLineTo(Canvas, x, y - 1, x - 4, y - 4, glyph);
            DrawLineTo(Canvas, x, y, x + 4, y - 4, glyph);
            DrawLineTo(Canvas, x, y - 1, x + 4, y - 4, glyph);
            y += 4;
        }
    }

    Canvas.save();
    QFont f = Font;
    f.setBold(true);
    f.setUnderline(Hot);
    Canvas.setFont(f);
    Canvas.setPen(paletteColor(colorPalette().TextColor));
    drawFittedText(Canvas, HeaderBandTextRect(Rect, ArrowAtRight), Text, Qt::AlignLeft);
    Canvas.restore();
}

void DrawLineSample(QPainter& Canvas, int Index, const QRect& Rect, bool Selected, const QColor& FontColor) {
    const QColor back =
        Selected ? QColor(qv::toQColor(colorPalette().SelectionColor)) : paletteColor(colorPalette().InfoColor);
    Canvas.fillRect(Rect, back.isValid() ? back : QColor(Qt::darkBlue));
    const int t = Rect.y() + Rect.height() / 2 - Index / 2;
    fillWinRect(Canvas, Rect.x() + 4, t, rightOf(Rect) - 4, t + Index + 1, FontColor);
}

void DrawOptionsHeader(QPainter& Canvas, const QRect& Client, const QString& Hint, const QFont& Font,
                       const QPixmap& Image) {
    GradientFillRect(Canvas, Client, colorPalette().InfoColor, colorPalette().FaceColor, false);
    Canvas.save();
    Canvas.setPen(QPen(paletteColor(colorPalette().BorderColor), 1));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(Client.adjusted(0, 0, -1, -1));
    QFont f = Font;
    f.setBold(true);
    Canvas.setFont(f);
    Canvas.setPen(paletteColor(colorPalette().TextColor));
    const QRect tr(Client.x() + 5, Client.y(), Client.width() - 5 - 23, Client.height());
    drawFittedText(Canvas, tr, Hint, Qt::AlignLeft);
    if (!Image.isNull())
        Canvas.drawPixmap(Client.width() - 23, (Client.height() - 20) / 2, Image);
    Canvas.restore();
}

QMargins DrawSkinnedWindowFrame(QPainter& Canvas, const QSize& Window, int CaptionHeight, const QString& Caption,
                                const QFont& Font, int CloseBoxWidth) {
    const int Wf = Window.width(), Hf = Window.height();
    const int c = CaptionHeight;
    QColor text = paletteColor(colorPalette().TextColor);
    if (const qv::SkinElement* e = paintingElement("Form", "FormCaption")) {
        e->draw(Canvas, QRect(0, 0, Wf, c), qv::SkinState::Normal);
        text = e->textColor();
    }
    int b = 4, l = 4, r = 4;
    if (const qv::SkinElement* e = paintingElement("Form", "FormFrameBottom")) {
        b = e->size().height();
        e->draw(Canvas, QRect(0, Hf - b, Wf, b), qv::SkinState::Active);
    }
    if (const qv::SkinElement* e = paintingElement("Form", "FormFrameLeft")) {
        l = e->size().width();
        e->draw(Canvas, QRect(0, c, l, Hf - b - c), qv::SkinState::Active);
    }
    if (const qv::SkinElement* e = paintingElement("Form", "FormFrameRight")) {
        r = e->size().width();
        e->draw(Canvas, QRect(Wf - r, c, r, Hf - b - c), qv::SkinState::Active);
    }
    Canvas.save();
    QFont f = Font;
    f.setBold(true);
    Canvas.setFont(f);
    Canvas.setPen(text);
    const QRect tr(l, 0, Wf - r - CloseBoxWidth - 5 - l, c);
    drawFittedText(Canvas, tr, Caption, Qt::AlignLeft);
    Canvas.restore();
    return QMargins(l, c, r, b);
}

QRect DrawCloseButton(QPainter& Canvas, const QSize& Window, int DockTopMargin, int DockRightMargin, bool Hot,
                      bool Pressed) {
    if (lookAndFeelController().NativeStyle)
        return {};
    const qv::SkinElement* e = GetSkinElement(lookAndFeelController().SkinName, QStringLiteral("Form"),
                                              QStringLiteral("SmallFormButtonClose"));
    if (!e)
        return {};
    const QSize s = e->size().isEmpty() ? QSize(16, 14) : e->size();
    const QRect box(Window.width() - (DockRightMargin + s.width()), (DockTopMargin - s.height()) / 2, s.width(),
                    s.height());
    e->draw(Canvas, box, Hot ? qv::SkinState::Hot : Pressed ? qv::SkinState::Pressed : qv::SkinState::Normal);
    return box;
}

void PaintPreviewCaptionBand(QPainter& Canvas, const QRect& Client) {
    GradientFillRect(Canvas, Client, 0xFFFFFF, 0xF6DAB7, false);
}

void PaintPreviewLowerBand(QPainter& Canvas, const QRect& Client) {
    GradientFillRect(Canvas, Client, 0xEBA753, 0xF7DDBD, false);
}

void DrawTabHeader(QPainter& Canvas, const QRect& Client, int Tag, const QString& Hint, const QFont& Font,
                   const QColor& CurrentTextColor) {
    QColor text = CurrentTextColor;
    if (Tag >= 0 && Tag <= 2) {
        static const qv::SkinState states[] = {qv::SkinState::Normal, qv::SkinState::Pressed, qv::SkinState::Hot};
        if (const qv::SkinElement* e = paintingElement("Docking", "TabHeader"))
            e->draw(Canvas, Client, states[Tag]);
        static TColor* const colours[] = {&colorPalette().TabTextColor, &colorPalette().TabActiveTextColor,
                                          &colorPalette().TabHotTextColor};
        text = paletteColor(*colours[Tag]);
    }
    Canvas.save();
    Canvas.setFont(Font);
    Canvas.setPen(text);
    drawFittedText(Canvas, Client, Hint, Qt::AlignHCenter);
    Canvas.restore();
}

void DrawCalendarAreaBox(QPainter& Canvas, const QSize& Box, const QPoint& BoxPos, const QImage& PreviewTint,
                         const QString& Hint, const QFont& Font) {
    const int W = Box.width(), H = Box.height();
    const QRect inner(5, 5, W - 10, H - 10);
    if (!PreviewTint.isNull() && !inner.isEmpty())
        Canvas.drawImage(inner.topLeft(), PreviewTint, inner.translated(BoxPos));
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setBrush(Qt::NoBrush);
    const QRect outline(4, 4, W - 8 - 1, H - 8 - 1);
    Canvas.setPen(QPen(Qt::white, 0, Qt::SolidLine));
    Canvas.drawRect(outline);
    Canvas.setPen(QPen(Qt::black, 0, Qt::DotLine));
    Canvas.drawRect(outline);

    Canvas.setPen(QPen(Qt::black, 0, Qt::SolidLine));
    Canvas.setBrush(Qt::white);
    const int w2 = W / 2, h2 = H / 2;
    const QPoint corners[] = {{0, 0},           {w2 - 5, 0}, {W - 10, 0},      {0, h2 - 5},
                              {W - 10, h2 - 5}, {0, H - 10}, {w2 - 5, H - 10}, {W - 10, H - 10}};
    for (const QPoint& c : corners)
        Canvas.drawRect(QRect(c, QSize(9, 9)));

    Canvas.setFont(Font);
    const QFontMetrics fm(Font);
    const QString text = FitTextToWidth(Hint, Font, W - 30);
    const int tw = fm.horizontalAdvance(text), th = fm.height();
    const int x = (W - tw) / 2;
    const int y = std::min((H - th) / 2, 20);
    Canvas.setPen(QColor(0x19, 0x19, 0x19));
    Canvas.drawText(QRect(x, y, tw + 1, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    Canvas.setPen(QColor(255, 255, 0));
    Canvas.drawText(QRect(x - 1, y - 1, tw + 1, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    Canvas.restore();
}
