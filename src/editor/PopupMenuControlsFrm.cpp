/*
 * Builds and runs two pickers, a colour panel and a table-size panel, that menus borrow while they
 * are open. The paint boxes and grids are bare widgets that pass their events to std::function
 * hooks, and the window's constructor points those hooks at its own painting and hover methods. A
 * panel moves into a menu's container through LendPanel and must come back through ReturnPanel.
 * Releasing the mouse on a table cell closes the menus and inserts the table into FEditor, while
 * for colours ColorAt turns a point into a value for the caller. The closing part installs the
 * editor services used at start-up.
 */
#include "editor/PopupMenuControlsFrm.h"

#include "app/ColorScheme.h"
#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/WinMain.h"
#include "editor/EntryEditors.h"
#include "editor/FindFrm.h"
#include "editor/RecordPreviewFrm.h"
#include "editor/RecurrenceSelectionFrm.h"
#include "editor/SearchSettings.h"
#include "editor/SpellSettings.h"
#include "editor/RichTextActionsDM.h"
#include "platform/ui/Skins.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Set by the window's constructor and cleared by its destructor, so it is null while no palette
// window exists.
TPopupMenuControlsFrm* g_paletteFrm = nullptr;

// Splits 0xRRGGBB into its channels: 0x993300 gives red 0x99, green 0x33 and blue 0x00.
constexpr TColor hex(unsigned rgb) {
    return qv::rgbColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
} // namespace

// The grid is eight columns wide, so a cell's index is row * 8 + column. Reordering entries moves
// them on screen: 0xFF0000 at index 16 is the first cell of the third row.
const std::array<TColor, 40> DropDownColors = {
    hex(0x000000), hex(0x993300), hex(0x333300), hex(0x003300), hex(0x003366), hex(0x000080), hex(0x333399),
    hex(0x333333), hex(0x800000), hex(0xFF6600), hex(0x808000), hex(0x008000), hex(0x008080), hex(0x0000FF),
    hex(0x666699), hex(0x808080), hex(0xFF0000), hex(0xFF9900), hex(0x99CC00), hex(0x339966), hex(0x33CCCC),
    hex(0x3366FF), hex(0x800080), hex(0x999999), hex(0xFF00FF), hex(0xFFCC00), hex(0xFAFA00), hex(0x00FF00),
    hex(0x00FFFF), hex(0x00CCFF), hex(0x993366), hex(0xC0C0C0), hex(0xFF99CC), hex(0xFFCC99), hex(0xFFFF99),
    hex(0xCCFFCC), hex(0xCCFFFF), hex(0x99CCFF), hex(0xCC99FF), hex(0xFFFFFF)};
const std::array<TColor, 8> DropDownStandardColors = {hex(0xC00000), hex(0xFFC000), hex(0xFFFF00), hex(0x92D050),
                                                      hex(0x00B050), hex(0x00B0F0), hex(0x0070C0), hex(0x7030A0)};

TPopupMenuControlsFrm* popupMenuControlsFrm() {
    return g_paletteFrm;
}

// ---- TPaintBox, TDrawGrid ------------------------------------------------------------------------------

void TPaintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (OnPaint)
        OnPaint(this, p);
}
void TPaintBox::enterEvent(QEnterEvent*) {
    if (OnMouseEnter)
        OnMouseEnter(this);
}
void TPaintBox::leaveEvent(QEvent*) {
    if (OnMouseLeave)
        OnMouseLeave(this);
}

TDrawGrid::TDrawGrid(int Columns, int Rows, QWidget* parent) : QWidget(parent), ColCount(Columns), RowCount(Rows) {
    // Without tracking, Qt reports moves only while a button is held, and hovering would highlight
    // nothing.
    setMouseTracking(true);
}

QRect TDrawGrid::CellRect(int Col, int Row) const {
    return {Col * DefaultColWidth, Row * DefaultRowHeight, DefaultColWidth, DefaultRowHeight};
}

bool TDrawGrid::MouseToCell(QPoint Pos, int& Col, int& Row) const {
    // Both outputs are set before the first return, so a caller may ignore the result and test for
    // -1, as TableDrawGridMouseMove does.
    Col = Row = -1;
    // Negative points need their own test because integer division rounds towards zero: -5 / 17 is
    // 0 and would count as column 0. The size test prevents division by zero.
    if (Pos.x() < 0 || Pos.y() < 0 || DefaultColWidth <= 0 || DefaultRowHeight <= 0)
        return false;
    // With 17-pixel cells, x = 40 falls in column 2, which covers pixels 34 to 50.
    const int c = Pos.x() / DefaultColWidth, r = Pos.y() / DefaultRowHeight;
    if (c >= ColCount || r >= RowCount)
        return false;
    Col = c;
    Row = r;
    return true;
}

void TDrawGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Every cell is redrawn on each paint event, whatever region was exposed, so the draw hook
    // must depend only on stored state.
    for (int r = 0; r < RowCount; ++r)
        for (int c = 0; c < ColCount; ++c)
            if (OnDrawCell)
                OnDrawCell(this, p, c, r, CellRect(c, r));
}
void TDrawGrid::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove)
        OnMouseMove(this, e->position().toPoint());
}
// The release can come from a point outside the grid after a drag, so a handler has to check the
// position with MouseToCell.
void TDrawGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouseUp)
        OnMouseUp(this, e->position().toPoint());
}
void TDrawGrid::enterEvent(QEnterEvent*) {
    if (OnMouseEnter)
        OnMouseEnter(this);
}
void TDrawGrid::leaveEvent(QEvent*) {
    if (OnMouseLeave)
        OnMouseLeave(this);
}

// ---- TPopupMenuControlsFrm -----------------------------------------------------------------------------

TPopupMenuControlsFrm::TPopupMenuControlsFrm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("PopupMenuControlsFrm"));
    setWindowTitle(QString::fromLatin1(qv::app::kPaletteCaption));
    g_paletteFrm = this;
    // The fallback to 96 keeps Scaled from returning 0 for every length if the screen reports no
    // density.
    PixelsPerInch = logicalDpiY() > 0 ? logicalDpiY() : 96;

    // Panels start as hidden children of this window, and the window owns them whenever they are
    // not lent out.
    auto panel = [this](const char* name) {
        auto* w = new QWidget(this);
        w->setObjectName(QString::fromLatin1(name));
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, Qt::white);
        w->setPalette(pal);
        w->hide();
        return w;
    };
    auto box = [](QWidget* parent, const char* name, const char* text) {
        auto* b = new TPaintBox(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->Text = QString::fromLatin1(text);
        return b;
    };
    ColorsPopupPanel = panel("ColorsPopupPanel");
    ColorsHeaderPB = box(ColorsPopupPanel, "ColorsHeaderPB", "Colors");
    ColorsDrawGrid = new TDrawGrid(8, 5, ColorsPopupPanel);
    ColorsDrawGrid->setObjectName(QStringLiteral("ColorsDrawGrid"));
    StandardColorsHeaderPB = box(ColorsPopupPanel, "StandardColorsHeaderPB", "Standard Colors");
    StandardColorsDrawGrid = new TDrawGrid(8, 1, ColorsPopupPanel);
    StandardColorsDrawGrid->setObjectName(QStringLiteral("StandardColorsDrawGrid"));
    SeparatorPB = box(ColorsPopupPanel, "SeparatorPB", "");
    TablePopupPanel = panel("TablePopupPanel");
    TableHeaderPB = box(TablePopupPanel, "TableHeaderPB", "Insert Table");
    TableDrawGrid = new TDrawGrid(10, 8, TablePopupPanel);
    TableDrawGrid->setObjectName(QStringLiteral("TableDrawGrid"));

    for (TPaintBox* b : {ColorsHeaderPB, StandardColorsHeaderPB, TableHeaderPB})
        b->OnPaint = [this](TPaintBox* x, QPainter& p) { HeaderPBPaint(x, p); };
    SeparatorPB->OnPaint = [this](TPaintBox* x, QPainter& p) { SeparatorPBPaint(x, p); };
    for (TDrawGrid* g : {ColorsDrawGrid, StandardColorsDrawGrid}) {
        g->OnDrawCell = [this](TDrawGrid* x, QPainter& p, int c, int r, QRect rc) {
            ColorsDrawGridDrawCell(x, p, c, r, rc);
        };
        g->OnMouseMove = [this](TDrawGrid* x, QPoint pos) { ColorsDrawGridMouseMove(x, pos); };
        g->OnMouseLeave = [this](TDrawGrid* x) { RedrawColorCells(x); };
    }
    // Leaving one of these boxes clears the hover mark in both grids, since the boxes lie between
    // and around them.
    for (TPaintBox* b : {ColorsHeaderPB, StandardColorsHeaderPB, SeparatorPB})
        b->OnMouseLeave = [this](TPaintBox*) {
            RedrawColorCells(ColorsDrawGrid);
            RedrawColorCells(StandardColorsDrawGrid);
        };
    TableDrawGrid->OnDrawCell = [this](TDrawGrid* x, QPainter& p, int c, int r, QRect rc) {
        TableDrawGridDrawCell(x, p, c, r, rc);
    };
    TableDrawGrid->OnMouseMove = [this](TDrawGrid* x, QPoint pos) { TableDrawGridMouseMove(x, pos); };
    TableDrawGrid->OnMouseUp = [this](TDrawGrid* x, QPoint pos) { TableDrawGridMouseUp(x, pos); };
    TableHeaderPB->OnMouseEnter = [this](TPaintBox*) { TableHeaderPBMouseEnter(); };

    // Runs after all widgets exist, because it writes the header texts and sets the geometry.
    FormCreate();
    // The callback captures this window, which is why the destructor unregisters it.
    qv::app::registerForm(this, qv::app::FormRank::PopupMenuControlsFrm, [this] { ApplyLanguage(); });
}

TPopupMenuControlsFrm::~TPopupMenuControlsFrm() {
    qv::app::unregisterForm(this);
    // The comparison keeps an older window's destruction from clearing the pointer to a newer one.
    if (g_paletteFrm == this)
        g_paletteFrm = nullptr;
}

void TPopupMenuControlsFrm::FormCreate() {
    ApplyLanguage();
    AdjustPanels(true, true, true, true);
}

// The English words are restored first because they serve as both lookup key and default. On a
// second call the members may hold a translation, which would be the wrong key, and without a
// language file the English text has to come back.
void TPopupMenuControlsFrm::ApplyLanguage() {
    FTableHeaderText = QStringLiteral("Insert Table");
    FTableWord = QStringLiteral("Table");
    QString colors = QStringLiteral("Colors"), standard = QStringLiteral("Standard Colors");
    if (LanguageFile()) {
        const QString s = QStringLiteral("Text Editor Toolbars");
        FTableHeaderText = ReadLanguageText(s, FTableHeaderText, FTableHeaderText);
        FTableWord = ReadLanguageText(s, FTableWord, FTableWord);
        colors = ReadLanguageText(s, colors, colors);
        standard = ReadLanguageText(s, standard, standard);
    }
    TableHeaderPB->Text = FTableHeaderText;
    ColorsHeaderPB->Text = colors;
    StandardColorsHeaderPB->Text = standard;
    for (QWidget* w : {static_cast<QWidget*>(TableHeaderPB), static_cast<QWidget*>(ColorsHeaderPB),
                       static_cast<QWidget*>(StandardColorsHeaderPB)})
        w->update();
}

namespace {

// An element of the skin the program paints with; nullptr under native colours or when the skin lacks it.
const qv::SkinElement* skinElement(const char* Group, const char* Name) {
    if (lookAndFeelController().NativeStyle)
        return nullptr;
    return GetSkinElement(CurrentSkinForPainting(), QLatin1String(Group), QLatin1String(Name));
}

} // namespace

// Sizes are built from the scaled cell rather than scaled as a whole, so the cells fill the grid
// exactly. At 144 dpi a cell is 17 * 144 / 96 = 25 pixels and the colour panel 8 * 25 = 200 wide,
// where scaling 136 directly would give 204. The last two flags have no effect.
void TPopupMenuControlsFrm::AdjustPanels(bool Colors, bool Table, bool, bool) {
    // The separator keeps its height at every density; a skin without its own separator gets the native one.
    const qv::SkinElement* skinned = skinElement("Bars", "PopupMenuSeparator");
    // The two extra pixels are the gap that SeparatorPBPaint leaves above the skin's line.
    const int separator = skinned ? skinned->size().height() + 2 : 4;
    if (Colors) {
        const int cell = Scaled(17);
        for (TDrawGrid* g : {ColorsDrawGrid, StandardColorsDrawGrid}) {
            g->DefaultColWidth = g->DefaultRowHeight = cell;
        }
        const int width = 8 * cell;
        // The running y stacks the parts from top to bottom. At 96 dpi with the native separator
        // that is 22 + 85 + 24 + 17 + 4 = 152 pixels.
        int y = 0;
        ColorsHeaderPB->setGeometry(0, y, width, Scaled(22));
        y += Scaled(22);
        ColorsDrawGrid->setGeometry(0, y, width, 5 * cell);
        y += 5 * cell;
        StandardColorsHeaderPB->setGeometry(0, y, width, Scaled(24));
        y += Scaled(24);
        StandardColorsDrawGrid->setGeometry(0, y, width, cell);
        y += cell;
        SeparatorPB->setGeometry(0, y, width, separator);
        y += separator;
        ColorsPopupPanel->setFixedSize(width, y);
    }
    if (Table) {
        // At 96 dpi the table panel is 10 * 18 = 180 pixels wide and 22 + 8 * 18 = 166 high.
        const int cell = Scaled(18);
        TableDrawGrid->DefaultColWidth = TableDrawGrid->DefaultRowHeight = cell;
        const int width = 10 * cell;
        TableHeaderPB->setGeometry(0, 0, width, Scaled(22));
        TableDrawGrid->setGeometry(0, Scaled(22), width, 8 * cell);
        TablePopupPanel->setFixedSize(width, Scaled(22) + 8 * cell);
    }
}

// Adding the panel to the layout makes the container its Qt parent. It has to be returned before
// the container is destroyed, or it is deleted along with it and the pointers held here dangle.
void TPopupMenuControlsFrm::LendPanel(QWidget* Panel, QWidget* Container) {
    if (!Panel || !Container)
        return;
    if (!Container->layout()) {
        auto* l = new QVBoxLayout(Container);
        l->setContentsMargins(0, 0, 0, 0);
    }
    Container->layout()->addWidget(Panel);
    // The panel was hidden explicitly while at home, so it has to be shown explicitly here.
    Panel->show();
}

// A panel that is already home is left alone, so returning it twice does nothing. Otherwise it
// leaves the borrower's layout, is hidden and becomes this window's child again.
void TPopupMenuControlsFrm::ReturnPanel(QWidget* Panel) {
    if (!Panel || Panel->parentWidget() == this)
        return;
    if (QWidget* container = Panel->parentWidget(); container && container->layout())
        container->layout()->removeWidget(Panel);
    Panel->hide();
    Panel->setParent(this);
}

// Climbs from the hosting menu through its parents and stops at the first one that is not a QMenu,
// so a submenu must have the menu that opened it as parent. FPopupMenu is a QPointer, so a menu
// already destroyed reads as null and the loop does not start.
void TPopupMenuControlsFrm::HidePopupMenu() {
    QWidget* m = FPopupMenu;
    while (auto* menu = qobject_cast<QMenu*>(m)) {
        menu->hide();
        m = menu->parentWidget();
    }
}

// ---- Painting ------------------------------------------------------------------------------------------

void TPopupMenuControlsFrm::HeaderPBPaint(TPaintBox* Box, QPainter& P) {
    // The lowest two pixels stay white as a gap to the grid below. A 22-pixel header is thus
    // painted on rows 0 to 19.
    QRect band = Box->rect();
    P.fillRect(QRect(0, band.height() - 2, band.width(), 2), Qt::white);
    band.setBottom(band.bottom() - 2);
    // The "Standard Colors" band is set off from the grid above it.
    if (Box->height() == Scaled(24)) {
        // Height is what identifies this header, so it must match the Scaled(24) in AdjustPanels.
        // At 96 dpi its band covers rows 2 to 21, as tall as the band of the 22-pixel headers.
        P.fillRect(QRect(0, 0, band.width(), 2), Qt::white);
        band.setTop(2);
    }
    // A palette value of 0 falls back to black here and to a pale blue for the band below. A
    // skin's header element overrides both.
    QColor text = colorPalette().TextColor ? qv::toQColor(colorPalette().TextColor) : QColor(Qt::black);
    if (const qv::SkinElement* header = skinElement("Ribbon", "DropDownGalleryGroupHeader")) {
        header->draw(P, band);
        text = header->textColor();
    } else {
        P.fillRect(band, colorPalette().FaceColor ? qv::toQColor(colorPalette().FaceColor) : QColor(0xDD, 0xE7, 0xEE));
    }
    QFont f = Box->font();
    f.setBold(true);
    P.setFont(f);
    P.setPen(text);
    P.drawText(band.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Box->Text);
}

void TPopupMenuControlsFrm::SeparatorPBPaint(TPaintBox* Box, QPainter& P) {
    P.fillRect(Box->rect(), Qt::white);
    if (const qv::SkinElement* line = skinElement("Bars", "PopupMenuSeparator")) {
        // Starts two pixels down, matching the height AdjustPanels reserved.
        line->draw(P, Box->rect().adjusted(0, 2, 0, 0));
        return;
    }
    P.setPen(QColor(0xC5, 0xC5, 0xC5));
    P.drawLine(0, 2, Box->width(), 2);
}

// The row count tells the grids apart: five rows means the 40-colour table, anything else the
// standard colours. Row 2, column 0 of the large grid gives index 16, and an index outside the
// table gives clNone.
TColor TPopupMenuControlsFrm::CellColor(const TDrawGrid* Grid, int Col, int Row) const {
    const int i = Row * 8 + Col;
    if (Grid && Grid->RowCount == 5)
        return i >= 0 && i < 40 ? DropDownColors[i] : clNone;
    return i >= 0 && i < 8 ? DropDownStandardColors[i] : clNone;
}

// No value means the point is on no cell, which callers can tell apart from a cell's colour.
std::optional<TColor> TPopupMenuControlsFrm::ColorAt(const TDrawGrid* Grid, QPoint Pos) const {
    int c, r;
    if (!Grid || !Grid->MouseToCell(Pos, c, r))
        return std::nullopt;
    return CellColor(Grid, c, r);
}

void TPopupMenuControlsFrm::ColorsDrawGridDrawCell(TDrawGrid* Grid, QPainter& P, int Col, int Row, QRect R) {
    const TColor color = CellColor(Grid, Col, Row);
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height,
    // so the frame is drawn one smaller to stay inside the cell.
    const QRect outer = R.adjusted(0, 0, -1, -1);
    if (color == FCurrentColor) {
        P.setPen(QColor(0x37, 0x9B, 0xCD));
        P.setBrush(QColor(0xD2, 0xE7, 0xFF));
    } else {
        P.setPen(Qt::white);
        P.setBrush(Qt::white);
    }
    P.drawRect(outer);
    // The current colour's frame takes precedence over the hover frame.
    if (color != FCurrentColor && Grid == m_hoverGrid && Col == m_hoverCol && Row == m_hoverRow) {
        P.setPen(QColor(0xC0, 0xC0, 0xC0));
        P.setBrush(Qt::NoBrush);
        P.drawRect(outer);
    }
    P.setPen(QColor(0x80, 0x80, 0x80));
    P.setBrush(qv::toQColor(color));
    // In a 17-pixel cell the swatch covers pixels 2 to 14, leaving a two-pixel rim on each side
    // for the frames drawn before it.
    P.drawRect(R.adjusted(2, 2, -3, -3));
}

// The hover mark is shared by both colour grids, so it is dropped only if it belongs to the grid
// given. That grid is repainted either way.
void TPopupMenuControlsFrm::RedrawColorCells(TDrawGrid* Grid) {
    if (m_hoverGrid == Grid) {
        m_hoverGrid = nullptr;
        m_hoverCol = m_hoverRow = -1;
    }
    if (Grid)
        Grid->update();
}

void TPopupMenuControlsFrm::ColorsDrawGridMouseMove(TDrawGrid* Grid, QPoint Pos) {
    // The old mark goes first. The repaint is merely scheduled by update(), so the cell stored
    // below is in place by the time the grid is drawn.
    RedrawColorCells(Grid);
    int c, r;
    if (Grid->MouseToCell(Pos, c, r) && CellColor(Grid, c, r) != FCurrentColor) {
        m_hoverGrid = Grid;
        m_hoverCol = c;
        m_hoverRow = r;
    }
}

void TPopupMenuControlsFrm::TableDrawGridDrawCell(TDrawGrid*, QPainter& P, int Col, int Row, QRect R) {
    P.fillRect(R, Qt::white);
    if (m_tableMarks[Row * 10 + Col]) {
        P.setPen(QColor(0x37, 0x9B, 0xCD));
        P.setBrush(QColor(0xD2, 0xE7, 0xFF));
    } else {
        P.setPen(QColor(0x80, 0x80, 0x80));
        P.setBrush(Qt::white);
    }
    P.drawRect(R.adjusted(1, 1, -2, -2));
}

// Marks the block from the top left cell to the given one: column 2, row 1 marks 3 x 2 = 6 cells.
// A negative column or row clears the whole grid.
void TPopupMenuControlsFrm::MarkTableCells(int Col, int Row) {
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 10; ++c)
            m_tableMarks[r * 10 + c] = Col >= 0 && Row >= 0 && c <= Col && r <= Row;
    TableDrawGrid->update();
}

void TPopupMenuControlsFrm::TableDrawGridMouseMove(TDrawGrid* Grid, QPoint Pos) {
    int c, r;
    // The result is not needed: off the grid both values are -1, which clears the marks below and
    // leaves the header text as it was.
    Grid->MouseToCell(Pos, c, r);
    MarkTableCells(c, r);
    // The text gives columns before rows, counted from one, so column 2, row 1 reads "Table 3x2"
    // in English.
    const QString text =
        FTableWord + QLatin1Char(' ') + QString::number(c + 1) + QLatin1Char('x') + QString::number(r + 1);
    if (c >= 0 && r >= 0 && text != TableHeaderPB->Text) {
        TableHeaderPB->Text = text;
        TableHeaderPB->repaint();
    }
}

void TPopupMenuControlsFrm::TableDrawGridMouseUp(TDrawGrid* Grid, QPoint Pos) {
    int c, r;
    // The cell is worked out before the menus close. A release outside the cells still closes them
    // but inserts nothing.
    const bool onCell = Grid->MouseToCell(Pos, c, r);
    HidePopupMenu();
    // FEditor is a QPointer, so an editor destroyed while the menu was open reads as null here.
    if (onCell && RichTextActionsDM && FEditor)
        RichTextActionsDM->InsertTable(FEditor, c + 1, r + 1);
}

void TPopupMenuControlsFrm::TableHeaderPBMouseEnter() {
    MarkTableCells(-1, -1);
    TableHeaderPB->Text = FTableHeaderText;
    TableHeaderPB->repaint();
}

// ---- Start-up ------------------------------------------------------------------------------------------

namespace {
class TEditorServices : public EditorServices {
public:
    QObject* createRichTextActionsDM() override {
        // The module is constructed before the print settings are loaded, and loading is skipped
        // when no print services are installed.
        auto* module = new TRichTextActionsDM;
        // The print settings live in the module.
        if (PrintServices* print = qv::app::print())
            print->LoadPrintSettings();
        return module;
    }
    QWidget* createPopupMenuControlsFrm() override { return new TPopupMenuControlsFrm; }
    QString untitledText() const override {
        // Supplies a fixed English title as long as the command module does not exist.
        return RichTextActionsDM ? RichTextActionsDM->FUntitledText : QStringLiteral("Untitled");
    }
    void SaveSpellSettings() override {
        SaveSpellDictionaries();
        SaveSpellCheckOptions();
    }
    // The leading :: selects the free function; without it the method would call itself without
    // end.
    void SaveSearchSettings() override { ::SaveSearchSettings(); }
};
} // namespace

void RegisterEditorParts() {
    // Static, so the pointer passed to setEditor stays valid after this function returns.
    static TEditorServices services;
    qv::app::setEditor(&services);
    RegisterRecurrenceQuestion();
    RegisterEntryPreview();
    RegisterEntryEditors();
    RegisterFindWindow();
}
