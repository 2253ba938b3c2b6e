/*
 * Builds and runs the window in which a finished report is shown, edited, saved and printed.
 * FormCreate sets up the editor first, then the note bars, then the menus and the ribbon, since
 * each stage uses what the one before it made. ApplyColorScheme picks which of these show for the
 * main window's style, and ApplyLanguage finds them again by object name to give them their texts.
 * The functions at the end make the window on demand and keep it in g_reportWindow, which the
 * destructor clears. Edits and saves reach RichViewEdit1Change through the document's modified
 * flag, and closing asks about that same flag.
 */
#include "print/PrintPreviewFrm1.h"

#include "app/ColorScheme.h"
#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "editor/NoteBars.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/MainFrm.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/MenuEntry.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/MyDrawPanel.h"
#include "platform/ui/Ribbon.h"
#include "print/KeyboardLocks.h"
#include "print/ReportCommands.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The program's one report window; set by whoever makes it, cleared when it goes.
TPrintPreviewFrm1* g_reportWindow = nullptr;

// Gives null when there is no command module or the command does not work yet. Callers test for
// null and leave the entry out, so a name can stand in the lists below before its command is
// ready.
QAction* moduleAction(const char* name) {
    const QString n = QString::fromLatin1(name);
    // Only commands that do their work are offered.
    return RichTextActionsDM && RichTextActionsDM->CommandWorks(n) ? RichTextActionsDM->Action(n) : nullptr;
}

// The window carries the key of every command it shows: a menu's entry keeps its key to the open
// menu, and a style hides the menu bar, the bars or the ribbon's groups.
void carryKeys(QWidget* window, QAction* command) {
    // One command can come here several times, from the menu bar, the application menu and the
    // ribbon, so it is added to the window only once. The shortcut is looked at just here: a
    // command that has none while the window is being built is not added.
    if (!command->shortcuts().isEmpty() && !window->actions().contains(command))
        window->addAction(command);
}

// An empty name stands for a separator; a name whose command is not offered is skipped. Separators
// go in even when the commands around them were skipped, which does no harm: QMenu folds
// neighbouring separators together, and its isEmpty does not count them.
void addModuleActions(QMenu* menu, std::initializer_list<const char*> names, QWidget* window) {
    for (const char* n : names) {
        if (!*n) {
            menu->addSeparator();
        } else if (QAction* a = moduleAction(n)) {
            // The menu gets an entry made for the command, while the key is tied to the command
            // itself on the next line.
            menu->addAction(qv::menuEntryFor(a, menu));
            carryKeys(window, a);
        }
    }
}

// Without a main window the style counts as Standard, so the window still comes up with a menu bar
// and toolbars.
TMainFrm::Style mainStyle() {
    return mainFrm() ? mainFrm()->style() : TMainFrm::StandardStyle;
}

// The key is also the English text to fall back on, so it has to be readable as a caption.
QString text(const char* section, const char* key) {
    return GetLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
}

} // namespace

// Qt::Window makes it a window of its own even when it has a parent. With WA_DeleteOnClose an
// accepted close also deletes the object, so no pointer to it may be used afterwards; code that
// needs the window later asks reportWindow again.
TPrintPreviewFrm1::TPrintPreviewFrm1(QWidget* parent) : QMainWindow(parent, Qt::Window) {
    setObjectName(QStringLiteral("PrintPreviewFrm1"));
    setAttribute(Qt::WA_DeleteOnClose);
    FormCreate();
}

TPrintPreviewFrm1::~TPrintPreviewFrm1() {
    // The children outlive this part of the object while QObject tears them down (the spelling
    // highlighter still edits its document then); none of their signals may reach it or the bars.
    if (Bars) {
        // Bars goes first, while the editor, ruler and panel it was given still exist. Its host
        // also holds lambdas that capture this window, so it must not outlive it.
        Bars->StoreLastColors();
        delete Bars;
        Bars = nullptr;
    }
    // findChildren goes down the whole tree, so the editor's document is reached as well as the
    // widgets. Cutting each child's connections to this window covers the lambdas too, because
    // they were connected with the window as context.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // A window that was made without being put into g_reportWindow must not clear the pointer to
    // another one.
    if (g_reportWindow == this)
        g_reportWindow = nullptr;
}

// The order matters. Bars needs the editor, ruler and panel; the menus and ribbon need Bars and
// the Close action; ApplyColorScheme and ApplyLanguage touch nearly everything made before them
// and so come near the end.
void TPrintPreviewFrm1::FormCreate() {
    setWindowTitle(QStringLiteral("Print Preview"));
    resize(753, 533);
    setMinimumSize(600, 400);

    // Client area: the ruler over the framed editor, then the two status bars.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    editorPanel = new TMyDrawPanel(central);
    editorPanel->setObjectName(QStringLiteral("editorPanel"));
    // The panel must be able to take the focus, because it is handed to the bars below as
    // FocusAway.
    editorPanel->setFocusPolicy(Qt::StrongFocus);
    auto* panelLayout = new QVBoxLayout(editorPanel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->setSpacing(0);
    editorFrame = new QFrame(editorPanel);
    editorFrame->setObjectName(QStringLiteral("editorFrame"));
    editorFrame->setFrameShape(QFrame::Box);
    auto* frameLayout = new QVBoxLayout(editorFrame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    documentEditor = new qv::RichTextEditor(editorFrame);
    documentEditor->setObjectName(QStringLiteral("documentEditor"));
    documentEditor->setFrameShape(QFrame::NoFrame);
    documentEditor->setAccessibleName(QStringLiteral("Document"));
    ruler = new qv::TabRuler(documentEditor, editorFrame);
    ruler->setObjectName(QStringLiteral("ruler"));
    frameLayout->addWidget(ruler);
    frameLayout->addWidget(documentEditor, 1);
    panelLayout->addWidget(editorFrame);
    column->addWidget(editorPanel, 1);
    // The loop variable is a reference to the member itself, so the assignment inside fills
    // standardStatusBar first and ribbonStatusBar second. The size grip test is therefore true on
    // the second pass only.
    for (QStatusBar*& bar : {std::ref(standardStatusBar), std::ref(ribbonStatusBar)}) {
        bar = new QStatusBar(central);
        bar->setSizeGripEnabled(bar == ribbonStatusBar);
        column->addWidget(bar);
    }
    standardStatusBar->setObjectName(QStringLiteral("standardStatusBar"));
    ribbonStatusBar->setObjectName(QStringLiteral("ribbonStatusBar"));
    // Index 0 belongs to the standard status bar and index 1 to the ribbon's. Both sets of labels
    // get the same texts, so a change of style only has to show the other bar.
    for (int i = 0; i < 2; ++i) {
        QStatusBar* bar = i == 0 ? standardStatusBar : ribbonStatusBar;
        m_state[i] = new QLabel(bar);
        m_state[i]->setObjectName(QStringLiteral("StatePanel"));
        m_keys[i] = new QLabel(bar);
        m_keys[i]->setObjectName(QStringLiteral("KeyboardPanel"));
        // Read out as its text.
        bar->addWidget(m_state[i], 1);
        bar->addPermanentWidget(m_keys[i]);
    }
    setCentralWidget(central);

    // The menu bar and the ribbon share the top; the toolbars sit below them.
    m_menuHost = new QWidget(this);
    auto* top = new QVBoxLayout(m_menuHost);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    dxBarManagerMainMenu = new QMenuBar(m_menuHost);
    dxBarManagerMainMenu->setObjectName(QStringLiteral("dxBarManagerMainMenu"));
    dxBarManagerMainMenu->setNativeMenuBar(false);
    ribbon = new qv::Ribbon(m_menuHost);
    ribbon->setObjectName(QStringLiteral("dxRibbon1"));
    top->addWidget(dxBarManagerMainMenu);
    top->addWidget(ribbon);
    // QMainWindow has room for a single menu widget, which is why the menu bar and the ribbon sit
    // in one host. Hiding either of them lets the other take the space.
    setMenuWidget(m_menuHost);

    // The bars learn about this window only through the host. MenuForStyle is a callback and not a
    // fixed menu, so the answer can follow the style that is in force when it is asked.
    TNoteBarsHost host;
    host.Form = this;
    host.Dock = this;
    host.Ruler = ruler;
    host.FocusAway = editorPanel;
    host.ActiveEditor = [this] { return documentEditor; };
    host.Editors = {documentEditor};
    host.Report = true;
    host.MenuForStyle = [this](NoteBarMenu which) { return menuForStyle(which); };
    Bars = new TNoteBars(this, host);

    // Made before buildMenus and buildRibbon, since both put this same action at the end of their
    // File menu.
    dxBarButtonClose = new QAction(QStringLiteral("&Close"), this);
    dxBarButtonClose->setObjectName(QStringLiteral("dxBarButtonClose"));
    connect(dxBarButtonClose, &QAction::triggered, this, &QWidget::close);
    buildMenus();
    buildRibbon();
    connect(ribbon, &qv::Ribbon::helpButtonClicked, this, [] { ShowHelpTopic(13); });

    // A fresh document: no fixed width, the note font, 5 pixels all round.
    documentEditor->clear();
    // Without the command module the editor keeps Qt's own defaults.
    if (RichTextActionsDM)
        RichTextActionsDM->ApplyEditorDefaults(documentEditor, true);
    // The flag is cleared before the two signals are connected, so preparing the empty document
    // does not count as an edit. Both signals are needed: textChanged comes with edits, while
    // modificationChanged also comes when a save clears the flag and the text stays the same.
    documentEditor->document()->setModified(false);
    connect(documentEditor->document(), &QTextDocument::modificationChanged, this,
            &TPrintPreviewFrm1::RichViewEdit1Change);
    connect(documentEditor, &QTextEdit::textChanged, this, &TPrintPreviewFrm1::RichViewEdit1Change);
    // The editor has the focus most of the time and would get F1 and Insert first, so those keys
    // are caught in eventFilter.
    documentEditor->installEventFilter(this);

    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("PrintPreviewFrm1"), this, [this] { ApplyColorScheme(); });
    ApplyLanguage();
    qv::app::registerForm(this, qv::app::FormRank::PrintPreviewFrm1, [this] { ApplyLanguage(); });
    // ApplyLanguage has already run RichViewEdit1Change, but that writes a state text only when
    // the command module exists. This line gives the status bars a text without it too.
    SetStateText(RichTextActionsDM ? RichTextActionsDM->FReadyText : QStringLiteral("Ready"));
    updateKeyboardState();
}

// The titles given here are only the first ones: ApplyLanguage looks the menus up by object name
// and replaces them. A menu renamed here must be renamed in its table as well, or it keeps its
// English title.
void TPrintPreviewFrm1::buildMenus() {
    auto menu = [this](const char* name, const char* title) {
        QMenu* m = dxBarManagerMainMenu->addMenu(QString::fromLatin1(title));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    QMenu* file = menu("dxBarSubItemFile", "File");
    addModuleActions(
        file,
        {"rvActionPPSave1", "rvActionPPSaveAs1", "", "ActionPageSetup1", "ActionPrintPreview1", "rvActionPrint1", ""},
        this);
    file->addAction(dxBarButtonClose);
    QMenu* edit = menu("dxBarSubItemEdit", "Edit");
    addModuleActions(edit,
                     {"rvActionUndo1", "rvActionRedo1", "", "rvActionCut1", "rvActionCopy1", "rvActionPaste1",
                      "rvActionPasteSpecial1", "", "rvActionSelectAll1", "", "rvActionFormatPainter1"},
                     this);
    QMenu* insert = menu("dxBarSubItemInsertMain", "Insert");
    addModuleActions(insert,
                     {"rvActionInsertFile1", "rvActionInsertHyperlink1", "rvActionInsertPicture1", "rvActionSymbol1",
                      "rvActionHorizontalLine1", "", "rvActionInsertDateTime1", "rvActionInsertDate1",
                      "rvActionInsertTime1", "", "rvActionInsertPageBreak1", "rvActionRemovePageBreak1"},
                     this);
    QMenu* format = menu("dxBarSubItemFormatMain", "Format");
    addModuleActions(format,
                     {"rvActionParagraph1", "rvActionVAlign1", "", "rvActionFonts1", "rvActionFontGrowOnePoint1",
                      "rvActionFontShrinkOnePoint1", "", "rvActionCharCase1", "", "rvActionSuperscript1",
                      "rvActionSubscript1", "", "rvActionParaBullets1", "rvActionParaNumbering1", "",
                      "rvActionIndentDec1", "rvActionIndentInc1", ""},
                     this);
    // This is the bars' own menu and not a copy, so it is shown here under a second parent menu
    // and stays in their hands. It is left out when it holds nothing.
    if (QMenu* lineSpacing = Bars->menu(NoteBarMenu::LineSpacing); lineSpacing && !lineSpacing->actions().isEmpty())
        format->addMenu(lineSpacing)->setText(QStringLiteral("Line Spacing"));
    format->addSeparator();
    addModuleActions(format, {"rvActionBackground1", "rvActionShowSpecialCharacters1"}, this);
    // The Table menu is the editor's Table submenu: the same commands in the same order.
    dxBarManagerMainMenu->addMenu(Bars->menu(NoteBarMenu::TableSubmenu));
    QMenu* tools = menu("dxBarSubItemTools", "Tools");
    addModuleActions(tools, {"rvActionSpellChecking1", "", "rvActionFind1", "rvActionFindNext1", "rvActionReplace1"},
                     this);
    // Menus whose every command is still missing are left out.
    for (QAction* a : dxBarManagerMainMenu->actions())
        if (QMenu* m = a->menu())
            a->setVisible(!m->isEmpty());
}

// Works with a current tab and a current group: newTab sets the one, newGroup the other, and the
// remaining helpers add to the current group. Calls must therefore come in the order tab, group,
// contents, and moving a line to another place moves its button to another group.
void TPrintPreviewFrm1::buildRibbon() {
    dxBarApplicationMenuMain = new QMenu(this);
    dxBarApplicationMenuMain->setObjectName(QStringLiteral("dxBarApplicationMenuMain"));
    addModuleActions(
        dxBarApplicationMenuMain,
        {"rvActionPPSave1", "rvActionPPSaveAs1", "", "ActionPageSetup1", "ActionPrintPreview1", "rvActionPrint1", ""},
        this);
    dxBarApplicationMenuMain->addAction(dxBarButtonClose);
    ribbon->setApplicationMenu(dxBarApplicationMenuMain);
    for (const char* n : {"rvActionPPSave1", "ActionPageSetup1", "ActionPrintPreview1", "rvActionPrint1"})
        if (QAction* a = moduleAction(n))
            ribbon->addQATAction(a);

    // After this return the ribbon's font boxes, buttons and menus do not exist. That is why
    // syncRibbonFontBoxes, UpdateDropDownMenus and ApplyLanguage test for null before they use
    // them.
    if (!Bars->menu(NoteBarMenu::FontColor))
        return; // no command module: no commands to offer
    // Has to come before the groups are filled, because the colour, table and line spacing buttons
    // below are given the menus made here.
    buildRibbonMenus();

    int tab = -1;
    QWidget* group = nullptr;
    const auto newTab = [&](const char* name, const char* section, const char* caption) {
        tab = ribbon->addTab(QString::fromLatin1(name), QString::fromLatin1(caption));
        // ApplyLanguage goes through this list to caption the tabs again. The English caption
        // doubles as the key: the second tab is stored with section "Text Editor Toolbars" and key
        // "Insert".
        m_tabKeys.append({tab, {section, caption}});
    };
    const auto newGroup = [&](const char* name, const char* caption) {
        group = ribbon->addGroup(tab, QString::fromLatin1(name), QString::fromLatin1(caption));
    };
    const auto add = [&](bool large, std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (QAction* a = moduleAction(n)) {
                ribbon->addAction(group, a, large);
                carryKeys(this, a);
            }
    };
    // A menu whose commands were all skipped would open on nothing, so it gets no button.
    const auto addMenu = [&](QMenu* m) {
        if (m && !m->isEmpty())
            ribbon->addAction(group, m->menuAction(), false);
    };
    const auto captionButton = [&](const char* name) {
        if (QAction* a = moduleAction(name))
            ribbon->addCaptionButton(group, a);
    };
    // The button comes from Bars, so the ribbon's colour button and the one on the bar are made
    // for the same NoteColor. The menu's own action is passed along to stand for the button in the
    // ribbon.
    const auto colorTwin = [&](NoteColor kind, const char* name, QMenu* menu) {
        QToolButton* b = Bars->NewColorButtonTwin(kind, menu, this);
        b->setObjectName(QString::fromLatin1(name));
        ribbon->addWidget(group, b, menu->menuAction());
        return b;
    };

    // A plain drop-down standing for a bar button that has no action of its own.
    const auto dropDownTwin = [&](NoteBarMenu kind, QMenu* menu) {
        QToolButton* b = Bars->NewDropDownTwin(kind, menu, this);
        ribbon->addWidget(group, b, menu->menuAction());
        return b;
    };

    newTab("dxRibbon1TabGeneral", "Toolbars", "General");
    newGroup("dxBarManagerFileBar", "File");
    add(true, {"rvActionPPSave1", "rvActionPrint1"});
    add(false, {"ActionPageSetup1", "ActionPrintPreview1"});
    newGroup("dxBarManagerEditBar", "Edit");
    add(true, {"rvActionPaste1"});
    add(false, {"rvActionCut1", "rvActionCopy1", "rvActionPasteSpecial1", "rvActionSelectAll1",
                "rvActionFormatPainter1", "rvActionUndo1", "rvActionRedo1"});

    newGroup("dxBarManagerFontBar", "Font");
    // The two boxes share one widget, so the ribbon handles font and size as a single item, with
    // the Font command standing for it.
    auto* boxes = new QWidget(this);
    auto* boxRow = new QHBoxLayout(boxes);
    boxRow->setContentsMargins(0, 0, 0, 0);
    boxRow->setSpacing(2);
    ribbonFontCombo = new QFontComboBox(boxes);
    ribbonFontCombo->setObjectName(QStringLiteral("ribbonFontCombo"));
    ribbonFontCombo->setMinimumWidth(116);
    qv::setBoxName(ribbonFontCombo, QStringLiteral("Font"));
    ribbonFontSizeCombo = new QComboBox(boxes);
    ribbonFontSizeCombo->setObjectName(QStringLiteral("ribbonFontSizeCombo"));
    ribbonFontSizeCombo->setEditable(true);
    ribbonFontSizeCombo->setMinimumWidth(50);
    qv::setBoxName(ribbonFontSizeCombo, QStringLiteral("Size"));
    ribbonFontSizeCombo->addItems(TNoteBars::FontSizes());
    boxRow->addWidget(ribbonFontCombo);
    boxRow->addWidget(ribbonFontSizeCombo);
    ribbon->addWidget(group, boxes, moduleAction("rvActionFonts1"));
    add(false, {"rvActionFontBold1", "rvActionFontItalic1", "rvActionFontUnderline1", "rvActionFontStrikeout1",
                "rvActionSuperscript1", "rvActionSubscript1", "rvActionFontGrowOnePoint1",
                "rvActionFontShrinkOnePoint1", "rvActionCharCase1"});
    ribbonFontColorButton = colorTwin(NoteColor::Font, "ribbonFontColorButton", dxRibbonPopupMenuFontColor);
    ribbonHighlightButton = colorTwin(NoteColor::Highlight, "ribbonHighlightButton", dxRibbonPopupMenuHighlightColor);
    captionButton("rvActionFonts1");

    newGroup("dxBarManagerParagraphBar", "Paragraph");
    add(false, {"rvActionAlignLeft1", "rvActionAlignCenter1", "rvActionAlignRight1", "rvActionAlignJustify1"});
    // Left out when the menu has no entries; ribbonLineSpacingButton is then not set, so test it
    // before use.
    if (!dxRibbonPopupMenuLineSpacing->isEmpty()) {
        ribbonLineSpacingButton = dropDownTwin(NoteBarMenu::LineSpacing, dxRibbonPopupMenuLineSpacing);
        ribbonLineSpacingButton->setObjectName(QStringLiteral("ribbonLineSpacingButton"));
    }
    add(false, {"rvActionVAlign1", "rvActionParaBullets1", "rvActionParaNumbering1", "rvActionIndentDec1",
                "rvActionIndentInc1"});
    captionButton("rvActionParagraph1");

    newTab("dxRibbon1TabInsert", "Text Editor Toolbars", "Insert");
    newGroup("dxBarManagerInsertBar", "Insert");
    add(true, {"rvActionInsertPicture1"});
    add(false, {"rvActionInsertFile1", "rvActionInsertHyperlink1", "rvActionSymbol1", "rvActionHorizontalLine1",
                "rvActionCheckBox1", "rvActionInsertDateTime1", "rvActionInsertDate1", "rvActionInsertTime1"});
    newGroup("dxBarManagerPageBreakBar", "Page Break");
    add(false, {"rvActionInsertPageBreak1", "rvActionRemovePageBreak1"});

    newTab("dxRibbon1TabTable", "Text Editor Toolbars", "Table");
    newGroup("dxBarManagerTableBar", "Table");
    // With a working Insert Table command the button is split: its face runs the command and its
    // arrow opens the table menu.
    if (QAction* insertTable = moduleAction("rvActionInsertTable1")) {
        ribbonTableButton = ribbon->addAction(group, insertTable, true);
        ribbonTableButton->setMenu(dxRibbonPopupMenuTable);
        ribbonTableButton->setPopupMode(QToolButton::MenuButtonPopup);
    } else {
        // As on the Standard bar: the table-size drop-down alone.
        ribbonTableButton = dropDownTwin(NoteBarMenu::Table, dxRibbonPopupMenuTable);
    }
    ribbonTableButton->setObjectName(QStringLiteral("ribbonTableButton"));
    add(false, {"rvActionTableGrid1", "rvActionTableProperties1"});
    addMenu(ribbonInsertRowsColumnsMenu);
    addMenu(ribbonDeleteRowsColumnsMenu);
    newGroup("dxBarManagerCellsBar", "Cells");
    add(false, {"rvActionTableMergeCells1", "rvActionSplitVertically1", "rvActionSplitHorizontally1",
                "rvActionTableCellVAlignTop1", "rvActionTableCellVAlignMiddle1", "rvActionTableCellVAlignBottom1"});
    addMenu(Bars->menu(NoteBarMenu::CellBorders));
    ribbonCellColorButton = colorTwin(NoteColor::Cell, "ribbonCellColorButton", dxRibbonPopupMenuCellColor);

    newTab("dxRibbon1TabTools", "Toolbars", "Tools");
    newGroup("dxBarManagerSpellingBar", "Spelling");
    add(true, {"rvActionSpellChecking1"});
    newGroup("dxBarManagerFindBar", "Find");
    add(false, {"rvActionFind1", "rvActionFindNext1", "rvActionReplace1"});
    ribbon->setCurrentTab(0);

    // currentFontChanged also fires when syncRibbonFontBoxes sets the box, and the flag keeps that
    // from being applied to the text. Focus goes back to the editor so that typing continues
    // there, but only when the window is visible.
    connect(ribbonFontCombo, &QFontComboBox::currentFontChanged, this, [this] {
        if (FUpdatingFontControls || ribbonFontCombo->currentText().isEmpty())
            return;
        RichTextActionsDM->ApplyFontName(documentEditor, ribbonFontCombo->currentText());
        if (isVisible())
            documentEditor->setFocus();
    });
    // textActivated comes when the user picks a size or presses Enter, not with each key typed:
    // typing 12 does not first set the text to size 1.
    connect(ribbonFontSizeCombo, &QComboBox::textActivated, this, [this](const QString& size) {
        if (FUpdatingFontControls || size.isEmpty())
            return;
        RichTextActionsDM->ApplyFontSize(documentEditor, size);
        if (isVisible())
            documentEditor->setFocus();
    });
    // Keeps the boxes in step as the caret moves into text of another font or size.
    connect(documentEditor, &QTextEdit::currentCharFormatChanged, this, &TPrintPreviewFrm1::syncRibbonFontBoxes);
}

// The ribbon has menus of its own beside those of the bars. They are children of this window and
// live as long as it does; UpdateDropDownMenus lends five of them to the bar buttons, and
// menuForStyle hands out the Editor and Ruler ones.
void TPrintPreviewFrm1::buildRibbonMenus() {
    dxRibbonPopupMenuFontColor =
        Bars->NewColorMenu(NoteColor::Font, this, QStringLiteral("dxRibbonPopupMenuFontColor"));
    dxRibbonPopupMenuHighlightColor =
        Bars->NewColorMenu(NoteColor::Highlight, this, QStringLiteral("dxRibbonPopupMenuHighlightColor"));
    dxRibbonPopupMenuCellColor =
        Bars->NewColorMenu(NoteColor::Cell, this, QStringLiteral("dxRibbonPopupMenuCellColor"));
    dxRibbonPopupMenuTable = Bars->NewTableMenu(this, QStringLiteral("dxRibbonPopupMenuTable"));
    // The others hold the same commands as their bar twins.
    dxRibbonPopupMenuLineSpacing =
        Bars->NewMenuTwin(NoteBarMenu::LineSpacing, this, QStringLiteral("dxRibbonPopupMenuLineSpacing"));
    dxRibbonPopupMenuLineSpacing->setTitle(QStringLiteral("Line Spacing"));
    dxRibbonPopupMenuRVF = Bars->NewMenuTwin(NoteBarMenu::Editor, this, QStringLiteral("dxRibbonPopupMenuRVF"));
    dxRibbonPopupMenuRuler = Bars->NewMenuTwin(NoteBarMenu::Ruler, this, QStringLiteral("dxRibbonPopupMenuRuler"));
    // The entries depend on which commands work, so this menu and the Delete menu can end up
    // empty; buildRibbon then shows no button for them.
    ribbonInsertRowsColumnsMenu = new QMenu(QStringLiteral("Insert"), this);
    ribbonInsertRowsColumnsMenu->setObjectName(QStringLiteral("ribbonInsertRowsColumnsMenu"));
    addModuleActions(ribbonInsertRowsColumnsMenu, {"rvActionTableInsertRowsBelow1", "rvActionTableInsertColRight1"},
                     this);
    ribbonDeleteRowsColumnsMenu = new QMenu(QStringLiteral("Delete"), this);
    ribbonDeleteRowsColumnsMenu->setObjectName(QStringLiteral("ribbonDeleteRowsColumnsMenu"));
    addModuleActions(ribbonDeleteRowsColumnsMenu, {"rvActionTableDeleteRows1", "rvActionTableDeleteCols1"}, this);
}

// The flag marks the boxes as being set by the program. Without it, moving the caret from Arial
// into Courier text would change the font box, and its signal would apply Courier to the document
// as though the user had chosen it.
void TPrintPreviewFrm1::syncRibbonFontBoxes() {
    if (!ribbonFontCombo || !RichTextActionsDM)
        return;
    FUpdatingFontControls = true;
    RichTextActionsDM->SyncFontControls(documentEditor, ribbonFontCombo, ribbonFontSizeCombo);
    FUpdatingFontControls = false;
}

// Null in the Standard style, and in the other styles for kinds other than Editor and Ruler. The
// style is read at each call, so nothing has to be hooked up again when it changes.
QMenu* TPrintPreviewFrm1::menuForStyle(NoteBarMenu which) const {
    if (mainStyle() == TMainFrm::StandardStyle)
        return nullptr;
    if (which == NoteBarMenu::Editor)
        return dxRibbonPopupMenuRVF;
    if (which == NoteBarMenu::Ruler)
        return dxRibbonPopupMenuRuler;
    return nullptr;
}

// Standard shows the menu bar, the bars and the standard status bar. RibbonStyle shows the ribbon
// with its groups and no bars. The remaining style has both: the bars stay and the ribbon appears
// without its groups. The title is read first and set back later, so nothing in between can leave
// it changed.
void TPrintPreviewFrm1::ApplyColorScheme() {
    const QString caption = windowTitle();
    const TMainFrm::Style style = mainStyle();
    dxBarManagerMainMenu->setVisible(style == TMainFrm::StandardStyle);
    Bars->SetBarsVisible(style != TMainFrm::RibbonStyle);
    ribbon->setVisible(style != TMainFrm::StandardStyle);
    ribbon->setColorSchemeName(CurrentSkinForPainting());
    ribbonStatusBar->setVisible(style != TMainFrm::StandardStyle);
    standardStatusBar->setVisible(style == TMainFrm::StandardStyle);
    setWindowTitle(caption);
    ribbon->setShowTabGroups(style == TMainFrm::RibbonStyle);
    // Minimizing is offered only where the groups are shown, as there is nothing to fold away
    // otherwise.
    ribbon->setPopupMenuItems(style == TMainFrm::RibbonStyle
                                  ? qv::Ribbon::Items | qv::Ribbon::QATPosition | qv::Ribbon::QATAddRemoveItem |
                                        qv::Ribbon::MinimizeRibbon
                                  : qv::Ribbon::Items | qv::Ribbon::QATPosition | qv::Ribbon::QATAddRemoveItem);
    ApplyContentColor(this);
    // A plain Box frame is drawn in the WindowText colour, so this sets the line around the
    // editor. The palette is read after ApplyContentColor so that it starts from what that call
    // left.
    QPalette pal = editorFrame->palette();
    pal.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
    editorFrame->setPalette(pal);
    editorPanel->SetColor(paletteColor(colorPalette().ContentColor));
    // A hidden window can wait: showEvent makes the same call when it appears.
    if (isVisible())
        UpdateDropDownMenus();
}

void TPrintPreviewFrm1::UpdateDropDownMenus() {
    Bars->UpdateDropDownMenus();
    if (!dxRibbonPopupMenuFontColor)
        return;
    // In the Standard style each bar button keeps its own menu; in the others it opens the
    // ribbon's menu of the same kind, so bar and ribbon show one and the same menu.
    const bool bars = mainStyle() == TMainFrm::StandardStyle;
    // Null gives a bar button its own menu back.
    const std::pair<NoteBarMenu, QMenu*> ribbonMenus[] = {
        {NoteBarMenu::FontColor, dxRibbonPopupMenuFontColor},
        {NoteBarMenu::HighlightColor, dxRibbonPopupMenuHighlightColor},
        {NoteBarMenu::CellColor, dxRibbonPopupMenuCellColor},
        {NoteBarMenu::Table, dxRibbonPopupMenuTable},
        {NoteBarMenu::LineSpacing, dxRibbonPopupMenuLineSpacing},
    };
    for (const auto& [button, ribbonMenu] : ribbonMenus)
        Bars->SetDropDownMenu(button, bars ? nullptr : ribbonMenu);
}

// Runs at creation and again through the registered callback, so each text must be set anew here
// and not added to. With a report saved as D:/Reports/May.rtf the title is "May.rtf - " followed
// by the preview text; a report without a file name gets the preview text alone.
void TPrintPreviewFrm1::ApplyLanguage() {
    setWindowTitle(FFileName.isEmpty() || !RichTextActionsDM ? text("Text Editor Toolbars", "Print Preview")
                                                             : QFileInfo(FFileName).fileName() + QStringLiteral(" - ") +
                                                                   RichTextActionsDM->FPrintPreviewText);
    const std::pair<const char*, std::pair<const char*, const char*>> menus[] = {
        {"dxBarSubItemFile", {"Toolbars", "File"}},
        {"dxBarSubItemEdit", {"Toolbars", "Edit"}},
        {"dxBarSubItemInsertMain", {"Text Editor Toolbars", "Insert"}},
        {"dxBarSubItemFormatMain", {"Text Editor Toolbars", "Format"}},
        {"dxBarSubItemTools", {"Toolbars", "Tools"}},
    };
    // A name that is not found is passed over without a word, so a mistyped object name shows up
    // only as a caption that stays English.
    for (const auto& [name, key] : menus)
        if (auto* m = dxBarManagerMainMenu->findChild<QMenu*>(QString::fromLatin1(name)))
            m->setTitle(text(key.first, key.second));
    dxBarButtonClose->setText(text("Buttons", "Close"));
    for (const auto& [tab, key] : m_tabKeys)
        ribbon->setTabCaption(tab, text(key.first, key.second));
    // The section is not the same for each group: Spelling, for one, is looked up in a section of
    // its own.
    const std::pair<const char*, std::pair<const char*, const char*>> groups[] = {
        {"dxBarManagerFileBar", {"Toolbars", "File"}},
        {"dxBarManagerEditBar", {"Toolbars", "Edit"}},
        {"dxBarManagerFontBar", {"Text Editor Toolbars", "Font"}},
        {"dxBarManagerParagraphBar", {"Text Editor Toolbars", "Paragraph"}},
        {"dxBarManagerInsertBar", {"Text Editor Toolbars", "Insert"}},
        {"dxBarManagerPageBreakBar", {"Text Editor Toolbars", "Page Break"}},
        {"dxBarManagerTableBar", {"Text Editor Toolbars", "Table"}},
        {"dxBarManagerCellsBar", {"Text Editor Toolbars", "Cells"}},
        {"dxBarManagerSpellingBar", {"Spelling", "Spelling"}},
        {"dxBarManagerFindBar", {"Toolbars", "Find"}},
    };
    for (const auto& [name, key] : groups)
        if (auto* g = ribbon->findChild<QWidget*>(QString::fromLatin1(name)))
            ribbon->setGroupCaption(g, text(key.first, key.second));
    Bars->ApplyLanguage();
    // One test is enough for both menus and both boxes, because buildRibbon makes them together or
    // returns before any of them.
    if (ribbonInsertRowsColumnsMenu) {
        ribbonInsertRowsColumnsMenu->setTitle(text("Text Editor Toolbars", "Insert"));
        ribbonDeleteRowsColumnsMenu->setTitle(text("Toolbars", "Delete"));
        qv::setBoxName(ribbonFontCombo, text("Text Editor Toolbars", "Font"));
        qv::setBoxName(ribbonFontSizeCombo, text("Text Editor Toolbars", "Size"));
    }
    // It holds the focus while a colour drop-down is open: heard as the editor it frames.
    editorPanel->setAccessibleName(text("Options", "Text Editor"));
    documentEditor->setAccessibleName(text("Print", "Document"));
    // The line spacing choices as Format's sub-menu and as the ribbon's drop-down.
    const QString lineSpacing = text("Text Editor Toolbars", "Line Spacing");
    if (QMenu* spacing = Bars->menu(NoteBarMenu::LineSpacing))
        spacing->menuAction()->setText(lineSpacing);
    if (dxRibbonPopupMenuLineSpacing)
        dxRibbonPopupMenuLineSpacing->setTitle(lineSpacing);
    // The accelerators are given out last, when the titles are final, and over the whole menu bar
    // at once so they can be told apart. Hidden menus are in the list too.
    QList<QAction*> items;
    for (QAction* a : dxBarManagerMainMenu->actions())
        items << a;
    AssignMenuAccelerators(items);
    RichViewEdit1Change();
}

// Replaces what the editor holds and only reads the given document, which the caller keeps. The
// steps are ordered so that a long report is laid out once: no width while reading, caret to the
// top, then the width.
void TPrintPreviewFrm1::SetDocument(const QTextDocument& doc) {
    qv::RichTextEditor* e = documentEditor;
    // Read without a width, the report is not laid out as it grows, nor at the size of a window
    // not yet shown; given its width back (or on showing) it is laid out once.
    e->document()->setPageSize(QSizeF(0, 0));
    // Through the note stream, as a note is copied: everything the document holds comes along.
    if (!e->loadNoteStream(qv::rt::writeNoteStream(&doc)))
        e->setDocument(doc.clone(e));
    // The caret starts at the top, as the view does: left where the reading ended, the window would
    // lay the whole report out on showing to keep it in sight.
    e->moveCursor(QTextCursor::Start);
    // Setting the value it already has looks idle, but it makes QTextEdit lay the text out again.
    // A window that is not visible skips this and is laid out on showing.
    if (e->isVisible())
        e->setLineWrapColumnOrWidth(e->lineWrapColumnOrWidth());
    // Filling the editor counts as a change; without this, closing an untouched report would ask
    // whether to save it.
    e->document()->setModified(false);
    // After a normal load the document is still the one connected in FormCreate, and
    // UniqueConnection prevents a second call per signal. After the fallback the editor holds a
    // clone, which has no connection until this line.
    connect(e->document(), &QTextDocument::modificationChanged, this, &TPrintPreviewFrm1::RichViewEdit1Change,
            Qt::UniqueConnection);
    SetStateText(RichTextActionsDM ? RichTextActionsDM->FReadyText : QStringLiteral("Ready"));
    RichViewEdit1Change();
}

// Either label would do, since SetStateText writes the same text to both.
QString TPrintPreviewFrm1::StateText() const {
    return m_state[0]->text();
}

void TPrintPreviewFrm1::SetStateText(const QString& text) {
    for (QLabel* l : m_state)
        l->setText(text);
}

void TPrintPreviewFrm1::RichViewEdit1Change() {
    const bool modified = documentEditor->document()->isModified();
    // Save is offered for a report that has no file yet, even an unchanged one, and otherwise only
    // while there are changes. A saved and unchanged report has it disabled.
    if (QAction* save = moduleAction("rvActionPPSave1"))
        save->setEnabled(FFileName.isEmpty() || modified);
    if (RichTextActionsDM)
        SetStateText(modified ? RichTextActionsDM->FModifiedText : RichTextActionsDM->FReadyText);
}

// True means the window may close. The method only asks and saves; closing is left to closeEvent
// or CloseForExit.
bool TPrintPreviewFrm1::FormCloseQuery() {
    // A changed report is never dropped without a question, whether or not it was ever saved.
    if (!documentEditor->document()->isModified())
        return true;
    const QString question = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Print message2"),
                                             QStringLiteral("The document was modified. Save changes?"));
    switch (qv::messageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION, this)) {
    case IDYES:
        qv::print::SaveReport(this);
        // The document's flag tells how the save went: if it is still modified, the window stays
        // open.
        return !documentEditor->document()->isModified();
    case IDNO:
        return true;
    // Cancel, like any answer other than Yes or No, keeps the window open.
    default:
        return false;
    }
}

// False means the user chose to stay, and the window is still open. The question is skipped only
// for a changed report that already has a file name when assumeYes is set; an unnamed changed
// report is still asked about, and an unchanged one passes FormCloseQuery silently.
bool TPrintPreviewFrm1::CloseForExit(bool assumeYes) {
    const bool modified = documentEditor->document()->isModified();
    if (assumeYes && modified && !FFileName.isEmpty())
        qv::print::SaveReport(this);
    else if (!FormCloseQuery())
        return false;
    // Saved, or dropped on the user's word: the close asks nothing more.
    m_closeAnswered = true;
    // closeEvent runs inside this call and uses up the flag set above. The window is deleted after
    // it, so the caller must not touch it once true is returned.
    close();
    return true;
}

void TPrintPreviewFrm1::closeEvent(QCloseEvent* event) {
    if (!m_closeAnswered) {
        const qv::CloseQuestionScope asking(this);
        if (!FormCloseQuery()) {
            event->ignore();
            return;
        }
    }
    // The answer holds for one close only; a later one has to ask again.
    m_closeAnswered = false;
    // The destructor stores the colours as well, which covers a window that is deleted without
    // being closed.
    Bars->StoreLastColors();
    event->accept();
}

// Catches up on the drop-down menus, which ApplyColorScheme leaves alone while the window is
// hidden.
void TPrintPreviewFrm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    UpdateDropDownMenus();
    Bars->UpdateRuler();
}

// Serves F1 when the focus is outside the editor; inside it, eventFilter answers first with the
// same topic.
void TPrintPreviewFrm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(13);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TPrintPreviewFrm1::eventFilter(QObject* watched, QEvent* event) {
    // The lock lights change with keys typed anywhere; the window looks again when it is used.
    if (watched == documentEditor && (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusIn))
        updateKeyboardState();
    if (watched == documentEditor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1) {
            ShowHelpTopic(13);
            return true;
        }
        // Only the bare key switches between inserting and overwriting. Shift+Insert and
        // Ctrl+Insert go on to the editor as paste and copy, and so does Insert on the number pad,
        // which carries a modifier of its own.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            documentEditor->setOverwriteMode(!documentEditor->overwriteMode());
            updateKeyboardState();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Puts the active locks in a fixed order and the typing mode last. With Caps Lock and Num Lock on
// and overwriting off, both status bars read "CAPS NUM INS".
void TPrintPreviewFrm1::updateKeyboardState() {
    const KeyboardLocks locks = readKeyboardLocks();
    QStringList parts;
    if (locks.caps)
        parts << QStringLiteral("CAPS");
    if (locks.num)
        parts << QStringLiteral("NUM");
    if (locks.scroll)
        parts << QStringLiteral("SCRL");
    parts << (documentEditor->overwriteMode() ? QStringLiteral("OVR") : QStringLiteral("INS"));
    const QString text = parts.join(QLatin1Char(' '));
    for (QLabel* l : m_keys)
        l->setText(text);
}

// ---- Fillers -------------------------------------------------------------------------------------------

namespace qv::print {

// Null while no report is open, so callers have to test it.
TPrintPreviewFrm1* reportWindow() {
    return g_reportWindow;
}

// True tells the caller to give up its command. The user has then been told to close the open
// report, and that window has been brought to the front.
bool ReportWindowBusy() {
    if (!g_reportWindow)
        return false;
    qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message1"),
                                   QStringLiteral("Please close the print preview window.")),
                   MB_OK | MB_ICONWARNING);
    // The pointer is read again because the message box runs its own event loop, in which the
    // window may have gone. The answer stays true even then; the user simply repeats the command.
    if (TPrintPreviewFrm1* w = g_reportWindow) {
        // Clears the minimized bit alone, so a maximized window comes back maximized.
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
        w->activateWindow();
    }
    return true;
}

namespace {
// The report window, made hidden and empty when there is none.
TPrintPreviewFrm1* ensureReportWindow() {
    // Made without a parent, so nothing else frees it: closing deletes it, and its destructor sets
    // the pointer back to null for the next report.
    if (!g_reportWindow)
        g_reportWindow = new TPrintPreviewFrm1;
    return g_reportWindow;
}
} // namespace

// The document goes in before the window is shown, so a new window is laid out once, on showing,
// and not a second time.
TPrintPreviewFrm1* ShowReportDocument(const QTextDocument& doc) {
    TPrintPreviewFrm1* w = ensureReportWindow();
    w->SetDocument(doc);
    ShowReportWindow();
    return w;
}

// Can also be called on its own, after the editor has been filled by other means. Whatever the
// editor holds at this point counts as the unchanged report.
void ShowReportWindow() {
    TPrintPreviewFrm1* w = ensureReportWindow();
    w->GetActiveEditor()->document()->setModified(false);
    w->SetStateText(RichTextActionsDM ? RichTextActionsDM->FReadyText : QStringLiteral("Ready"));
    // Called directly because setModified sends no signal when the flag was already clear, and the
    // Save command would then keep its old state.
    w->RichViewEdit1Change();
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace qv::print
