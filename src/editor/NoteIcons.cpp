/*
 * Gives each note command its icon by object name, and puts off making that icon until something
 * needs it. A fixed table turns the name into a drawing file and, for some commands, a theme name;
 * a closure holding both goes into an icon engine. The first request that needs the real icon runs
 * the closure, and later requests to the same engine reuse the result. A name not in the table
 * gives a null icon and no engine.
 */
#include "editor/NoteIcons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>

#include <optional>
#include <utility>

namespace {

// Makes its icon when it is first drawn or measured.
class LazyIconEngine : public QIconEngine {
public:
    explicit LazyIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // The ratio is fixed at 1.0 because size is already in device pixels: a request for 32x32
    // yields at most 32 pixels a side. Without it Qt would apply the application's own ratio, and
    // on a screen with ratio 2 the result could be 64.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    // Asked for in device pixels; the drawing is made at that size.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override {
        return pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // Asking for the name makes the icon too, since the name is taken from the finished icon.
    QString iconName() override { return icon().name(); }
    // What we make is always a drawing.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("qv-lazy"); }
    // The copy carries the maker and, if it exists, the finished icon. Cloned before first use,
    // the two engines each run the maker for themselves.
    QIconEngine* clone() const override { return new LazyIconEngine(*this); }

private:
    // All drawing and measuring goes through here, so the maker runs on the first request only.
    // The reference stays valid as long as the engine does.
    const QIcon& icon() {
        if (!m_icon)
            m_icon = m_make();
        return *m_icon;
    }

    std::function<QIcon()> m_make;
    // Empty means not made yet. A plain null QIcon could not be told apart from a maker's null
    // result, and the maker would run again at each request.
    std::optional<QIcon> m_icon;
};

// Both pointers refer to string literals, so a row can be copied and its pointers kept without
// copying the text.
struct IconRow {
    const char* file;  // our own drawing, :/noteicons/<file>.svg
    const char* theme; // the freedesktop name, or nullptr
};

// Built at the first call and then shared. Several names may lead to the same drawing, as the two
// print commands do.
const QHash<QString, IconRow>& iconTable() {
    static const QHash<QString, IconRow> table = {
        {QStringLiteral("rvActionPPSave1"), {"save", "document-save"}},
        {QStringLiteral("ActionPageSetup1"), {"page-setup", "document-page-setup"}},
        {QStringLiteral("ActionPrintPreview1"), {"print-preview", "document-print-preview"}},
        {QStringLiteral("rvActionPrint1"), {"print", "document-print"}},
        {QStringLiteral("rvActionPrintDescription1"), {"print", "document-print"}},
        {QStringLiteral("rvActionCut1"), {"cut", "edit-cut"}},
        {QStringLiteral("rvActionCopy1"), {"copy", "edit-copy"}},
        {QStringLiteral("rvActionPaste1"), {"paste", "edit-paste"}},
        {QStringLiteral("rvActionSelectAll1"), {"select-all", "edit-select-all"}},
        {QStringLiteral("rvActionFormatPainter1"), {"format-painter", nullptr}},
        {QStringLiteral("rvActionUndo1"), {"undo", "edit-undo"}},
        {QStringLiteral("rvActionRedo1"), {"redo", "edit-redo"}},
        {QStringLiteral("rvActionSpellChecking1"), {"spelling", "tools-check-spelling"}},
        {QStringLiteral("rvActionInsertFile1"), {"insert-file", nullptr}},
        {QStringLiteral("rvActionInsertHyperlink1"), {"hyperlink", "insert-link"}},
        {QStringLiteral("rvActionInsertPicture1"), {"picture", "insert-image"}},
        {QStringLiteral("rvActionSymbol1"), {"symbol", nullptr}},
        {QStringLiteral("rvActionHorizontalLine1"), {"horizontal-line", nullptr}},
        {QStringLiteral("rvActionCheckBox1"), {"checkbox", nullptr}},
        {QStringLiteral("rvActionInsertTable1"), {"table", "insert-table"}},
        {QStringLiteral("dxBarButtonTable"), {"table", "insert-table"}},
        {QStringLiteral("rvActionInsertDateTime1"), {"date-time", nullptr}},
        {QStringLiteral("rvActionInsertDate1"), {"date", nullptr}},
        {QStringLiteral("rvActionInsertTime1"), {"time", nullptr}},
        {QStringLiteral("rvActionFind1"), {"find", "edit-find"}},
        {QStringLiteral("rvActionFindNext1"), {"find-next", nullptr}},
        {QStringLiteral("rvActionReplace1"), {"replace", "edit-find-replace"}},
        {QStringLiteral("rvActionBackground1"), {"background", nullptr}},
        {QStringLiteral("rvActionShowSpecialCharacters1"), {"special-characters", nullptr}},
        {QStringLiteral("rvActionFontBold1"), {"bold", "format-text-bold"}},
        {QStringLiteral("rvActionFontItalic1"), {"italic", "format-text-italic"}},
        {QStringLiteral("rvActionFontUnderline1"), {"underline", "format-text-underline"}},
        {QStringLiteral("rvActionFontStrikeout1"), {"strikeout", "format-text-strikethrough"}},
        {QStringLiteral("rvActionSuperscript1"), {"superscript", "format-text-superscript"}},
        {QStringLiteral("rvActionSubscript1"), {"subscript", "format-text-subscript"}},
        // The colour buttons get the chosen colour painted under the glyph: always our own drawing,
        // which leaves room for it.
        {QStringLiteral("dxBarButtonFontColor"), {"font-color", nullptr}},
        {QStringLiteral("dxBarButtonHighlight"), {"highlight", nullptr}},
        {QStringLiteral("dxBarButtonCellColor"), {"cell-color", nullptr}},
        {QStringLiteral("rvActionAlignLeft1"), {"align-left", "format-justify-left"}},
        {QStringLiteral("rvActionAlignCenter1"), {"align-center", "format-justify-center"}},
        {QStringLiteral("rvActionAlignRight1"), {"align-right", "format-justify-right"}},
        {QStringLiteral("rvActionAlignJustify1"), {"align-justify", "format-justify-fill"}},
        {QStringLiteral("dxBarButtonLineSpacing"), {"line-spacing", nullptr}},
        {QStringLiteral("rvActionVAlign1"), {"text-wrapping", nullptr}},
        {QStringLiteral("rvActionParaBullets1"), {"bullets", "format-list-unordered"}},
        {QStringLiteral("rvActionParaNumbering1"), {"numbering", "format-list-ordered"}},
        {QStringLiteral("rvActionIndentDec1"), {"indent-less", "format-indent-less"}},
        {QStringLiteral("rvActionIndentInc1"), {"indent-more", "format-indent-more"}},
    };
    return table;
}

} // namespace

QIcon NoteCommandIcon(const QString& Name) {
    // The drawings live in this static library: its resources are registered by hand.
    static const bool registered = [] {
        // This macro declares a function at global scope, so it has to stay in a function outside
        // any namespace. The static around it makes it run once.
        Q_INIT_RESOURCE(NoteIcons);
        return true;
    }();
    Q_UNUSED(registered);
    const auto it = iconTable().constFind(Name);
    if (it == iconTable().constEnd())
        return {};
    // Made up front, the drawings of both note toolbars were parsed for a window that shows neither yet.
    return LazyIcon([file = QStringLiteral(":/noteicons/%1.svg").arg(QLatin1String(it->file)), theme = it->theme] {
        // "rvActionCut1" tries the theme's "edit-cut" and falls back to :/noteicons/cut.svg;
        // "rvActionFormatPainter1" has no theme name and uses its drawing directly. The theme is
        // asked when the closure runs, not when the command is set up.
        const QIcon own(file);
        return theme ? QIcon::fromTheme(QLatin1String(theme), own) : own;
    });
}

QIcon LazyIcon(std::function<QIcon()> Make) {
    // The QIcon takes ownership of the engine. An empty Make is not noticed here: calling it
    // throws at the first draw or measurement.
    return QIcon(new LazyIconEngine(std::move(Make)));
}
