/*
 * Checks the palette window, whose colour and table-size panels the editors' drop-down menus
 * borrow. A menu about to show takes a panel into its own container and runs the test's set-up; a
 * click on a grid cell then picks a colour or a table size and closes the menu, which hands the
 * panel back. Other tests size the panels or grab them as images without a menu. They share the
 * global colour tables, look-and-feel and skin library, so the test that changes the skin restores
 * these before it ends.
 */
#include "EditorFixture.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "platform/richtext/RichText.h"
#include "platform/ui/Skins.h"

#include <QFile>
#include <QMenu>
#include <QTextTable>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// An editor window's drop-down as it borrows a panel of the palette window.
struct DropDown {
    // The menu is declared before the action, which takes it as its parent. The container starts
    // without a parent and passes to the action through setDefaultWidget, so destroying the menu
    // frees all three.
    QMenu menu;
    QWidget* container = new QWidget;
    QWidgetAction* item = new QWidgetAction(&menu);

    DropDown(QWidget* owner, TPopupMenuControlsFrm* palette, QWidget* panel, std::function<void()> onPopup)
        : menu(owner) {
        item->setDefaultWidget(container);
        menu.addAction(item);
        // The panel is lent before the set-up runs, so the set-up sizes it in its new place.
        // FPopupMenu is set on each opening, so that the palette closes the menu now on screen
        // when a cell is picked.
        QObject::connect(&menu, &QMenu::aboutToShow, [=, this] {
            palette->LendPanel(panel, container);
            onPopup();
            palette->FPopupMenu = &menu;
        });
        // The table panel's hover marks and header text are reset before it goes back, or the next
        // opening would start with the last hovered size.
        QObject::connect(&menu, &QMenu::aboutToHide, [=] {
            if (panel == palette->TablePopupPanel)
                palette->TableHeaderPBMouseEnter();
            palette->ReturnPanel(panel);
        });
    }
    void open() {
        // Unlike exec(), popup() returns at once, so the test can go on to use the mouse while the
        // menu is open.
        menu.popup(QPoint(10, 10));
        QApplication::processEvents();
    }
};

QPoint cellCentre(const TDrawGrid* grid, int col, int row) {
    // Column comes first, then row. The point is in the grid's own coordinates, as QTest's mouse
    // functions expect.
    return grid->CellRect(col, row).center();
}

} // namespace

TEST_F(EditorFixture, PaletteWindowNamesTheInstanceAndStaysHidden) {
    EXPECT_EQ(palette->windowTitle(), "PopupMenuControlsFrm (Quorvel)");
    EXPECT_FALSE(palette->isVisible());
    EXPECT_EQ(DropDownColors[21], 0x00FF6633); // the initial highlight colour
    EXPECT_EQ(DropDownColors[26], qv::rgbColor(0xFA, 0xFA, 0x00));
    EXPECT_EQ(DropDownStandardColors[0], qv::rgbColor(0xC0, 0, 0));
}

TEST_F(EditorFixture, PanelsScaleWithTheScreenDensity) {
    struct Case {
        int dpi, colourCell, tableCell, header, standardHeader;
    };
    // Sizes scale from the 96 dpi values with the fraction dropped: 17 at 144 dpi is 25.5, so 25,
    // and 22 at 120 dpi is 27.5, so 27. Going from 144 down to 120 shows that they don't build on
    // the last size: 25 scaled by 120/144 would give 20, not 21.
    for (const Case& c : QList<Case>{{96, 17, 18, 22, 24}, {144, 25, 27, 33, 36}, {120, 21, 22, 27, 30}}) {
        palette->PixelsPerInch = c.dpi;
        palette->AdjustPanels(true, true);
        EXPECT_EQ(palette->ColorsDrawGrid->DefaultColWidth, c.colourCell) << c.dpi;
        EXPECT_EQ(palette->ColorsDrawGrid->size(), QSize(8 * c.colourCell, 5 * c.colourCell)) << c.dpi;
        EXPECT_EQ(palette->StandardColorsDrawGrid->size(), QSize(8 * c.colourCell, c.colourCell)) << c.dpi;
        EXPECT_EQ(palette->TableDrawGrid->size(), QSize(10 * c.tableCell, 8 * c.tableCell)) << c.dpi;
        EXPECT_EQ(palette->ColorsHeaderPB->height(), c.header) << c.dpi;
        EXPECT_EQ(palette->StandardColorsHeaderPB->height(), c.standardHeader) << c.dpi;
        EXPECT_EQ(palette->SeparatorPB->height(), 4) << c.dpi;
        // Six rows of cells are five of colours and one of standard colours. At 96 dpi that makes
        // 22 + 102 + 24 + 4 = 152; the separator's 4 pixels don't scale.
        EXPECT_EQ(palette->ColorsPopupPanel->height(), c.header + 6 * c.colourCell + c.standardHeader + 4) << c.dpi;
        EXPECT_EQ(palette->TablePopupPanel->size(), QSize(10 * c.tableCell, c.header + 8 * c.tableCell)) << c.dpi;
    }
}

TEST_F(EditorFixture, PanelHeadersAndSeparatorArePaintedInTheCurrentSkin) {
    QTemporaryDir skins;
    QFile f(skins.filePath("Test.skin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Skin]\nName=Banded\n\n"
            "[Element Bars/PopupMenuSeparator]\nFill=#FF0000 #FF0000\nBorder=#FF0000\nSize=0x3\n\n"
            "[Element Ribbon/DropDownGalleryGroupHeader]\nFill=#00FF00 #00FF00\nBorder=#00FF00\nText=#0000FF\n");
    // Closed before the library is reloaded, so that the text is on disk when the skins are read.
    f.close();
    QFile plain(skins.filePath("Plain.skin"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("[Skin]\nName=Plain\n");
    plain.close();
    qv::SkinLibrary::reload(skins.path());
    // The controller is copied whole, the palette only in its face colour. No assertion that could
    // leave the test early follows, so the restoring lines at the end are reached.
    const TcxLookAndFeelController saved = lookAndFeelController();
    const TColor savedFace = colorPalette().FaceColor;
    colorPalette().FaceColor = qv::rgbColor(0x40, 0x50, 0x60);

    struct Case {
        bool native;
        const char* skin;
        int separator;
        QColor band, line;
        bool blueText;
    };
    const QColor face(0x40, 0x50, 0x60), grey(0xC5, 0xC5, 0xC5);
    // Just the first case has both a skin that defines the two elements and native style off.
    // Native style, or a skin without those elements, must fall back to the face colour for the
    // band and to grey for the line.
    for (const Case& c : {Case{false, "Banded", 5, Qt::green, Qt::red, true},
                          Case{true, "Banded", 4, face, grey, false}, // native colours ignore the skin
                          Case{false, "Plain", 4, face, grey, false}}) {
        SCOPED_TRACE(std::string(c.skin) + (c.native ? " native" : ""));
        lookAndFeelController().NativeStyle = c.native;
        lookAndFeelController().SkinName = c.skin;
        palette->AdjustPanels(true, false);
        EXPECT_EQ(palette->SeparatorPB->height(), c.separator);
        EXPECT_EQ(palette->ColorsPopupPanel->height(), 22 + 6 * 17 + 24 + c.separator);

        const QImage header = palette->ColorsHeaderPB->grab().toImage();
        // Three pixels from the right edge is clear of the caption, so this reads the band's fill.
        // The bottom row of the header stays white with or without a skin.
        EXPECT_EQ(header.pixelColor(header.width() - 3, 5), c.band);
        EXPECT_EQ(header.pixelColor(header.width() - 3, header.height() - 1), QColor(Qt::white));
        // Smoothed text has few pixels of the pure colour, so strong blue with little green counts
        // as caption. White and the fallback face colour both fail that test.
        bool blue = false;
        for (int y = 0; y < header.height(); ++y)
            for (int x = 0; x < header.width(); ++x)
                blue = blue || (header.pixelColor(x, y).blue() > 200 && header.pixelColor(x, y).green() < 100);
        EXPECT_EQ(blue, c.blueText);

        const QImage separator = palette->SeparatorPB->grab().toImage();
        EXPECT_EQ(separator.pixelColor(5, 1), QColor(Qt::white));
        EXPECT_EQ(separator.pixelColor(5, 2), c.line);
    }
    lookAndFeelController() = saved;
    colorPalette().FaceColor = savedFace;
    // Reloading without a path drops the test's skins, whose temporary folder is deleted when the
    // test returns.
    qv::SkinLibrary::reload();
}

TEST_F(EditorFixture, AColourPickedInTheBorrowedPanelColoursTheTextAndTheButton) {
    QToolButton button(form.get());
    button.setIconSize(QSize(16, 16));
    std::optional<TColor> picked;
    DropDown dropDown(form.get(), palette.get(), palette->ColorsPopupPanel, [&] {
        palette->AdjustPanels(true, false);
        palette->FCurrentColor = module->FLastFontColor;
        auto pick = [&](TDrawGrid* grid, QPoint pos) {
            // A position outside the cells gives no colour, and the early return then leaves the
            // menu open. For a real pick the menu is closed first, so the panel is already home
            // when the text is coloured.
            picked = palette->ColorAt(grid, pos);
            if (!picked)
                return;
            palette->HidePopupMenu();
            module->ApplyFontColor(editor, *picked, &button);
        };
        palette->ColorsDrawGrid->OnMouseUp = pick;
        palette->StandardColorsDrawGrid->OnMouseUp = pick;
    });

    QTest::keyClicks(editor, "colour");
    editor->selectAll();
    dropDown.open();
    ASSERT_TRUE(dropDown.menu.isVisible());
    EXPECT_EQ(palette->ColorsPopupPanel->parentWidget(), dropDown.container);
    QTest::mouseClick(palette->ColorsDrawGrid, Qt::LeftButton, {}, cellCentre(palette->ColorsDrawGrid, 5, 2));
    ASSERT_TRUE(picked.has_value());
    // Cells are numbered along the rows, eight to a row: column 5 of row 2 is 2 * 8 + 5 = 21.
    EXPECT_EQ(*picked, DropDownColors[2 * 8 + 5]);
    EXPECT_FALSE(dropDown.menu.isVisible());
    EXPECT_EQ(palette->ColorsPopupPanel->parentWidget(), palette.get()); // back home
    QTextCursor at(editor->document());
    at.setPosition(3);
    EXPECT_EQ(qv::rt::textColor(at.charFormat()), DropDownColors[21]);
    EXPECT_EQ(button.property("Tag").toInt(), DropDownColors[21]);
    const QImage glyph = button.icon().pixmap(16, 16).toImage();
    EXPECT_EQ(glyph.pixelColor(8, 14), qv::toQColor(DropDownColors[21]));

    // A release below the cells picks nothing; a standard colour is read from its own row.
    dropDown.open();
    picked.reset();
    // The grid is a single row of cells, so 40 pixels below a cell's centre is outside it. As
    // nothing is picked, the menu is still open for the next click.
    QTest::mouseClick(palette->StandardColorsDrawGrid, Qt::LeftButton, {},
                      cellCentre(palette->StandardColorsDrawGrid, 0, 0) + QPoint(0, 40));
    EXPECT_FALSE(picked.has_value());
    QTest::mouseClick(palette->StandardColorsDrawGrid, Qt::LeftButton, {},
                      cellCentre(palette->StandardColorsDrawGrid, 7, 0));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, DropDownStandardColors[7]);
}

TEST_F(EditorFixture, TableGridShowsTheHoveredSizeAndInsertsIt) {
    DropDown dropDown(form.get(), palette.get(), palette->TablePopupPanel, [&] {
        palette->AdjustPanels(false, true);
        palette->FEditor = editor;
    });
    TDrawGrid* grid = palette->TableDrawGrid;
    dropDown.open();
    QTest::mouseMove(grid, cellCentre(grid, 2, 1));
    // The header counts columns by rows from 1, so hovering column 2, row 1 reads 3x2. The cells
    // up to the hovered one are marked, and column 3 is not.
    EXPECT_EQ(palette->TableHeaderPB->Text, "Table 3x2");
    EXPECT_TRUE(palette->TableCellMarked(2, 1));
    EXPECT_FALSE(palette->TableCellMarked(3, 1));
    QTest::mouseMove(grid, cellCentre(grid, 9, 7));
    EXPECT_EQ(palette->TableHeaderPB->Text, "Table 10x8");
    QTest::mouseClick(grid, Qt::LeftButton, {}, cellCentre(grid, 9, 7));
    EXPECT_FALSE(dropDown.menu.isVisible());
    QTextTable* t = qv::rt::tableAt(editor->textCursor());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->columns(), 10);
    EXPECT_EQ(t->rows(), 8);
    // Closing the menu cleared the marks and the header.
    EXPECT_EQ(palette->TableHeaderPB->Text, "Insert Table");
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 10; ++col)
            EXPECT_FALSE(palette->TableCellMarked(col, row)) << col << "," << row;

    // The new language must reach the header at once, with the menu closed. When hovering, only
    // the word is translated and the size is still added after it.
    LanguageFileScope lang("[Text Editor Toolbars]\nTable=Tabelle\nInsert Table=Tabelle einf\xC3\xBCgen\n");
    EXPECT_EQ(palette->TableHeaderPB->Text, QString::fromUtf8("Tabelle einf\xC3\xBCgen"));
    dropDown.open();
    QTest::mouseMove(grid, cellCentre(grid, 2, 1));
    EXPECT_EQ(palette->TableHeaderPB->Text, "Tabelle 3x2");
    // Hiding the menu hands the panel back to the palette. Otherwise it would still be a child of
    // the container and be destroyed with the drop-down.
    dropDown.menu.hide();
}

TEST_F(EditorFixture, OnlyTheCellOfTheCurrentColourIsMarked) {
    palette->PixelsPerInch = 96;
    palette->AdjustPanels(true, false);
    const QColor marked(0x37, 0x9B, 0xCD);
    struct Case {
        TColor current;
        int markedIndex; // -1: none
    };
    for (const Case& c :
         QList<Case>{{DropDownColors[21], 21}, {qv::rt::clWindowText, -1}, {clNone, -1}, {qv::rgbColor(1, 2, 3), -1}}) {
        palette->FCurrentColor = c.current;
        const QImage img = palette->ColorsDrawGrid->grab().toImage();
        // The 40 cells are 8 columns by 5 rows, so index 21 is column 5, row 2. Comparing both
        // ways for each cell catches a missing mark as well as an extra one.
        for (int i = 0; i < 40; ++i) {
            const QPoint corner = palette->ColorsDrawGrid->CellRect(i % 8, i / 8).topLeft();
            EXPECT_EQ(img.pixelColor(corner) == marked, i == c.markedIndex) << i << " current " << c.current;
        }
    }
}
