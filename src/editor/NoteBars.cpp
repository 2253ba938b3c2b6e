/*
 * Builds the two tool bars, the drop-down menus and the context menus around a rich text editor,
 * and keeps them in step with the text. Commands come by name from the shared command module; the
 * code here only places them. The bars are made once, at construction or when the dock first
 * shows, and code that needs them sooner calls EnsureBars. A chosen colour goes through applyColor
 * to the module and then into the "Tag" property of the bar's button, from which menus, glyphs and
 * twin buttons read it.
 */
#include "editor/NoteBars.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Services.h"
#include "app/WindowSettings.h"
#include "editor/NoteColorBox.h"
#include "editor/NoteIcons.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RichTextActionsDM.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/ui/AccessibleNames.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// With a parent menu, that menu creates and owns the new one, and the owner argument plays no
// part. Without one, the menu stands alone and belongs to the owner widget until it is added
// somewhere.
QMenu* subMenu(QWidget* owner, QMenu* parent, const char* name, const QString& title) {
    QMenu* m = parent ? parent->addMenu(title) : new QMenu(title, owner);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

// The bar's commands in bar order; a button of its own counts with its command.
QList<QAction*> actionsOf(const QToolBar* bar) {
    QList<QAction*> out;
    if (!bar)
        return out;
    for (QAction* a : bar->actions()) {
        // QToolBar::addWidget wraps a widget in a QWidgetAction. The Table button therefore yields
        // its insert command when it has one, while the font and size boxes yield nothing.
        if (auto* w = qobject_cast<QWidgetAction*>(a)) {
            if (auto* b = qobject_cast<QToolButton*>(w->defaultWidget()); b && b->defaultAction())
                out << b->defaultAction();
            continue;
        }
        // Separators are plain actions and stay in the list. They carry no shortcut, so
        // shareShortcuts passes over them.
        out << a;
    }
    return out;
}

} // namespace

TNoteBars::TNoteBars(QObject* parent, const TNoteBarsHost& host) : QObject(parent), m_host(host) {
    build();
}

// The editors are wired at once, even when the bars are to wait for the dock's first show. The
// handlers set up here call EnsureBars themselves, so a context menu asked for earlier still finds
// its commands.
void TNoteBars::build() {
    if (RichTextActionsDM)
        for (qv::RichTextEditor* e : m_host.Editors)
            wireEditor(e);
    if (m_host.Ruler)
        connect(m_host.Ruler, &qv::TabRuler::tabMenuRequested, this, [this](int, const QPoint& at) {
            // Only a right click on a tab mark opens the tab menu.
            if (m_host.Ruler->clickedTab() >= 0) {
                // The ruler menu is built together with the bars, so they have to exist before
                // popupMenu looks it up.
                EnsureBars();
                popupMenu(NoteBarMenu::Ruler)->popup(at);
            }
        });
    if (m_host.BarsWhenShown)
        m_host.Dock->installEventFilter(this);
    else
        EnsureBars();
}

// Makes the bars on the first call and does nothing on later ones. The steps depend on their
// order: makeBars creates both bars and fills the first, fillFormatBar fills the second, and only
// then is the host told.
void TNoteBars::EnsureBars() {
    if (m_barsMade)
        return;
    // Set before the work starts, so that a call coming back in, for instance from the host's
    // BarsMade, returns at once and does not make a second set.
    m_barsMade = true;
    makeBars();
    // Without the command module both bars exist but stay empty. fillFormatBar uses the module
    // without a check of its own, so this return has to come first.
    if (!RichTextActionsDM)
        return;
    fillFormatBar();
    // A bar hidden on purpose, by a restored layout or by SetBarsVisible(false) during BarsMade,
    // carries Qt's explicit show/hide mark and stays closed. A bar that is merely not shown yet
    // lacks the mark and is shown below.
    if (m_host.BarsWhenShown) {
        // Made after the window took its texts, colours and bounds.
        if (m_host.BarsMade)
            m_host.BarsMade();
        // Made while their area shows, they show with it, not an event later.
        if (m_host.Dock->isVisible())
            for (QToolBar* bar : {dxBarManagerRTFStandardBar, dxBarManagerRTFFormatBar})
                if (!bar->isHidden() || !bar->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    bar->show();
        // These three skip bar widgets that do not exist yet, so calls made before this point
        // could not reach them. Running them now gives the new widgets their texts, glyphs and the
        // font at the caret.
        ApplyLanguage();
        UpdateDropDownMenus();
        syncFontControls();
    }
}

// Gives the width at which neither bar has to cut off buttons. The bars sit in separate rows, so
// the wider one counts and not the sum: hints of 900 and 700 with side margins of 4 each give 908.
// Asking for it makes the bars if they were still waiting.
int TNoteBars::WholeBarsWidth() {
    EnsureBars();
    int width = 0;
    for (QToolBar* bar : {dxBarManagerRTFStandardBar, dxBarManagerRTFFormatBar})
        width = qMax(width, bar->sizeHint().width());
    const QMargins m = m_host.Dock->contentsMargins();
    return width + m.left() + m.right();
}

void TNoteBars::makeBars() {
    QMainWindow* dock = m_host.Dock;

    // The object name is more than a label: QMainWindow saves and restores tool bars by it, and
    // RestoreNoteToolbars finds the Standard bar by it. Renaming a bar cuts it off from layouts
    // already saved.
    auto makeBar = [&](const char* name, const QString& title) {
        auto* bar = new QToolBar(title, dock);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setAllowedAreas(Qt::TopToolBarArea);
        bar->setFloatable(false);
        bar->setIconSize(QSize(16, 16));
        dock->addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    dxBarManagerRTFStandardBar = makeBar("dxBarManagerRTFStandardBar", QStringLiteral("Standard"));
    // The Standard bar cannot be closed.
    dxBarManagerRTFStandardBar->toggleViewAction()->setEnabled(false);
    // Puts the Format bar in a row of its own; WholeBarsWidth relies on this.
    dock->addToolBarBreak(Qt::TopToolBarArea);
    dxBarManagerRTFFormatBar = makeBar("dxBarManagerRTFFormatBar", QStringLiteral("Format"));

    if (!RichTextActionsDM)
        return;
    // A command for which action() gives null is left out without a message, so the bar simply has
    // one button fewer.
    auto add = [&](QToolBar* bar, std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (QAction* a = action(n))
                bar->addAction(a);
    };
    QToolBar* s = dxBarManagerRTFStandardBar;
    // A report gets saving, page setup, preview and printing at the front of the bar. Other hosts
    // get a single print command at the far end instead.
    if (m_host.Report) {
        add(s, {"rvActionPPSave1"});
        s->addSeparator();
        add(s, {"ActionPageSetup1", "ActionPrintPreview1", "rvActionPrint1"});
        s->addSeparator();
    }
    add(s, {"rvActionCut1", "rvActionCopy1", "rvActionPaste1", "rvActionSelectAll1", "rvActionFormatPainter1"});
    s->addSeparator();
    add(s, {"rvActionUndo1", "rvActionRedo1"});
    s->addSeparator();
    add(s, {"rvActionSpellChecking1"});
    s->addSeparator();
    add(s, {"rvActionInsertFile1", "rvActionInsertHyperlink1", "rvActionInsertPicture1", "rvActionSymbol1",
            "rvActionHorizontalLine1", "rvActionCheckBox1"});
    dxBarButtonTable = new QToolButton(s);
    dxBarButtonTable->setObjectName(QStringLiteral("dxBarButtonTable"));
    // With a working insert command the button has two parts: a click runs the command and the
    // arrow opens the size menu. Without it there is nothing to run, so the whole button opens the
    // menu and needs its own text, icon and hint, which ApplyLanguage later translates under the
    // same condition.
    if (QAction* insertTable = action("rvActionInsertTable1")) {
        dxBarButtonTable->setDefaultAction(insertTable);
        dxBarButtonTable->setPopupMode(QToolButton::MenuButtonPopup);
    } else {
        dxBarButtonTable->setText(QStringLiteral("Table"));
        dxBarButtonTable->setIcon(NoteCommandIcon(dxBarButtonTable->objectName()));
        dxBarButtonTable->setToolTip(QStringLiteral("Insert Table"));
        dxBarButtonTable->setAccessibleName(dxBarButtonTable->toolTip());
        dxBarButtonTable->setPopupMode(QToolButton::InstantPopup);
    }
    s->addWidget(dxBarButtonTable);
    s->addSeparator();
    add(s, {"rvActionInsertDateTime1", "rvActionInsertDate1", "rvActionInsertTime1"});
    s->addSeparator();
    add(s, {"rvActionFind1", "rvActionFindNext1", "rvActionReplace1"});
    s->addSeparator();
    add(s, {"rvActionBackground1", "rvActionShowSpecialCharacters1"});
    if (!m_host.Report) {
        s->addSeparator();
        add(s, {"rvActionPrintDescription1"});
    }

    // The cell colour has no place on the bars; its menu serves the Table submenu.
    dxBarButtonCellColor = makeColorButton(nullptr, NoteColor::Cell, "dxBarButtonCellColor", "Cell Color",
                                           dxBarPopupMenuCellColor, RichTextActionsDM->FLastCellColor);
    // Has to follow the Table button and the cell colour button: buildMenus hangs a menu on the
    // first and puts the menu of the second into the Table submenu.
    buildMenus();
    // Comes after buildMenus, because menuActions walks the editor's context menu and would find
    // nothing before it exists.
    shareShortcuts(actionsOf(dxBarManagerRTFStandardBar) + menuActions());
}

// Needs the command module and the Format bar; EnsureBars sees to both. The Font and Highlight
// buttons are made here together, so one of them existing means the other does too.
void TNoteBars::fillFormatBar() {
    auto add = [&](QToolBar* bar, std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (QAction* a = action(n))
                bar->addAction(a);
    };
    QToolBar* f = dxBarManagerRTFFormatBar;
    cxBarEditItemFont = new QFontComboBox(f);
    cxBarEditItemFont->setObjectName(QStringLiteral("cxBarEditItemFont"));
    cxBarEditItemFont->setMinimumWidth(116);
    qv::setBoxName(cxBarEditItemFont, QStringLiteral("Font"));
    f->addWidget(cxBarEditItemFont);
    dxBarComboSize = new QComboBox(f);
    dxBarComboSize->setObjectName(QStringLiteral("dxBarComboSize"));
    // Editable, so that a size missing from the list, such as 13, can be typed.
    dxBarComboSize->setEditable(true);
    dxBarComboSize->setMinimumWidth(50);
    qv::setBoxName(dxBarComboSize, QStringLiteral("Size"));
    dxBarComboSize->addItems(FontSizes());
    f->addWidget(dxBarComboSize);
    add(f, {"rvActionFontBold1", "rvActionFontItalic1", "rvActionFontUnderline1", "rvActionFontStrikeout1"});
    f->addSeparator();
    add(f, {"rvActionSuperscript1", "rvActionSubscript1"});
    f->addSeparator();
    // The start colour comes from the module, where StoreLastColors puts the colours of earlier
    // bars, so a new set of bars goes on with the last choice.
    dxBarButtonFontColor = makeColorButton(f, NoteColor::Font, "dxBarButtonFontColor", "Font Color",
                                           dxBarPopupMenuFontColor, RichTextActionsDM->FLastFontColor);
    dxBarButtonHighlight = makeColorButton(f, NoteColor::Highlight, "dxBarButtonHighlight", "Highlight",
                                           dxBarPopupMenuHighlightColor, RichTextActionsDM->FLastHighlightColor);
    f->addSeparator();
    add(f, {"rvActionAlignLeft1", "rvActionAlignCenter1", "rvActionAlignRight1", "rvActionAlignJustify1"});
    dxBarButtonLineSpacing = new QToolButton(f);
    dxBarButtonLineSpacing->setObjectName(QStringLiteral("dxBarButtonLineSpacing"));
    dxBarButtonLineSpacing->setText(QStringLiteral("Line Spacing"));
    dxBarButtonLineSpacing->setToolTip(QStringLiteral("Line Spacing"));
    dxBarButtonLineSpacing->setAccessibleName(QStringLiteral("Line Spacing"));
    dxBarButtonLineSpacing->setIcon(NoteCommandIcon(dxBarButtonLineSpacing->objectName()));
    // The button has no command of its own, so a click anywhere on it opens the menu of spacings.
    dxBarButtonLineSpacing->setPopupMode(QToolButton::InstantPopup);
    f->addWidget(dxBarButtonLineSpacing);
    f->addSeparator();
    add(f, {"rvActionVAlign1"});
    f->addSeparator();
    add(f, {"rvActionParaBullets1", "rvActionParaNumbering1", "rvActionIndentDec1", "rvActionIndentInc1"});

    dxBarPopupMenuLineSpacing = new QMenu(dxBarButtonLineSpacing);
    dxBarPopupMenuLineSpacing->setObjectName(QStringLiteral("dxBarPopupMenuLineSpacing"));
    for (const char* n : {"rvActionLineSpacing100", "rvActionLineSpacing150", "rvActionLineSpacing200"})
        if (QAction* a = action(n))
            dxBarPopupMenuLineSpacing->addAction(a);
    dxBarButtonLineSpacing->setMenu(dxBarPopupMenuLineSpacing);

    // currentFontChanged is also sent when code sets the box. Without the flag, syncFontControls
    // would write the font it has just read from the caret back into the text.
    connect(cxBarEditItemFont, &QFontComboBox::currentFontChanged, this, [this] {
        if (FFontControlsUpdating || cxBarEditItemFont->currentText().isEmpty())
            return;
        RichTextActionsDM->ApplyFontName(activeEditor(), cxBarEditItemFont->currentText());
        // Hands the keyboard back to the text after a choice, but only while the form shows.
        if (m_host.Form->isVisible())
            activeEditor()->setFocus();
    });
    // textActivated is sent for a choice by the user and not for a change by code, so the flag is
    // a second guard here.
    connect(dxBarComboSize, &QComboBox::textActivated, this, [this](const QString& text) {
        if (FFontControlsUpdating || text.isEmpty())
            return;
        RichTextActionsDM->ApplyFontSize(activeEditor(), text);
        if (m_host.Form->isVisible())
            activeEditor()->setFocus();
    });
    // The Standard bar and the menus had their turn in makeBars; this adds the commands found only
    // on the Format bar.
    shareShortcuts(actionsOf(f));
}

// Gives null when there is no command module or the command does not work, so callers have to test
// the result. The icon is set on the shared action itself and therefore also shows in the menus
// that hold it; an icon the action already has is kept.
QAction* TNoteBars::action(const char* Name) const {
    const QString name = QString::fromLatin1(Name);
    // Only commands that do their work are offered.
    QAction* a = RichTextActionsDM && RichTextActionsDM->CommandWorks(name) ? RichTextActionsDM->Action(name) : nullptr;
    // With an icon the bars show it alone, the caption as tooltip and accessible name: the bars then
    // fit a small screen whole.
    if (a && a->icon().isNull())
        if (const QIcon icon = NoteCommandIcon(name); !icon.isNull())
            a->setIcon(icon);
    return a;
}

// Makes a split button whose click applies the remembered colour and whose arrow opens the colour
// menu. The menu comes back through the Menu reference, which is how the matching member gets
// filled. With no bar the button is a hidden child of the form, still needed to hold the colour
// and to key the menu.
QToolButton* TNoteBars::makeColorButton(QToolBar* Bar, NoteColor Kind, const char* Name, const char* Hint, QMenu*& Menu,
                                        TColor Initial) {
    auto* b = new QToolButton(Bar ? static_cast<QWidget*>(Bar) : m_host.Form);
    b->setObjectName(QString::fromLatin1(Name));
    b->setProperty("hintKey", QString::fromLatin1(Hint)); // for the language file
    b->setToolTip(QString::fromLatin1(Hint));
    b->setAccessibleName(QString::fromLatin1(Hint));
    b->setText(QString::fromLatin1(Hint));
    b->setIconSize(QSize(16, 16));
    b->setIcon(NoteCommandIcon(b->objectName()));
    b->setPopupMode(QToolButton::MenuButtonPopup);
    // "Tag" is where the current colour lives. Glyphs, check marks, twins and StoreLastColors all
    // read it through buttonColor.
    b->setProperty("Tag", int(Initial));
    // The menu's object name is derived from the button's: "dxBarButtonFontColor" becomes
    // "dxBarPopupMenuFontColor".
    Menu = newColorMenu(
        b, Kind, b, QString::fromLatin1(Name).replace(QStringLiteral("dxBarButton"), QStringLiteral("dxBarPopupMenu")));
    // The colour is read at the moment of the click and not captured here, so the latest choice is
    // applied.
    connect(b, &QToolButton::clicked, this, [this, b] { applyColor(b, buttonColor(b)); });
    b->setMenu(Menu);
    TRichTextActionsDM::PaintColorButtonGlyph(b, Initial);
    if (Bar)
        Bar->addWidget(b);
    else
        b->hide();
    return b;
}

// Gives null until the bars are made, as the buttons are created with them.
QToolButton* TNoteBars::colorButton(NoteColor Kind) const {
    switch (Kind) {
    case NoteColor::Font:
        return dxBarButtonFontColor;
    case NoteColor::Highlight:
        return dxBarButtonHighlight;
    case NoteColor::Cell:
        return dxBarButtonCellColor;
    }
    return nullptr;
}

// Before the bars are made there is no button to ask, and the answer is clNone.
TColor TNoteBars::color(NoteColor Kind) const {
    const QToolButton* b = colorButton(Kind);
    return b ? buttonColor(b) : clNone;
}

// Makes a further colour menu for use outside the bars. It is tied to the bar's own button, so a
// choice in it changes the same remembered colour. The bars have to be made first, because the
// menu keeps the button's pointer and reads it on opening.
QMenu* TNoteBars::NewColorMenu(NoteColor Kind, QWidget* Parent, const QString& Name) {
    return newColorMenu(colorButton(Kind), Kind, Parent, Name);
}

// Builds a menu with an empty container on top, then "Automatic" or "None", then the full colour
// dialog. The colour panel is borrowed into the container when the menu opens and given back when
// it closes, so several menus can use it in turn. Button is the one whose colour the menu shows
// and sets; Parent only owns the menu.
QMenu* TNoteBars::newColorMenu(QToolButton* Button, NoteColor Kind, QWidget* Parent, const QString& Name) {
    auto* menu = new QMenu(Parent);
    menu->setObjectName(Name);
    // colorChosen finds the button through this entry, and ApplyLanguage walks the same map to
    // translate the menus, including those made by NewColorMenu.
    m_colorKinds.insert(menu, Button);
    auto* container = new QWidget(menu);
    auto* item = new QWidgetAction(menu);
    item->setDefaultWidget(container);
    menu->addAction(item);
    // Font colour has "Automatic", which stands for clWindowText. Highlight and cell colour have
    // "None", which stands for clNone. The object names differ to match, and ApplyLanguage chooses
    // the translation by them.
    const bool text = Kind == NoteColor::Font;
    QAction* automatic = menu->addAction(text ? QStringLiteral("Automatic") : QStringLiteral("None"));
    automatic->setObjectName(text ? QStringLiteral("dxBarButtonColorAutomatic")
                                  : QStringLiteral("dxBarButtonColorNone"));
    automatic->setCheckable(true);
    QAction* more = menu->addAction(QStringLiteral("More Colors..."));
    more->setObjectName(QStringLiteral("dxBarButtonFontMoreColors"));
    // The state is read afresh on each opening, since the colour may have been changed meanwhile
    // through another menu of the same button. If the panel cannot be lent, the check mark and the
    // focus are left as they were.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, container, automatic, Button, text] {
        if (!LendColorPanel(menu, container, buttonColor(Button), [this, menu](TColor c) { colorChosen(menu, c); }))
            return;
        automatic->setChecked(buttonColor(Button) == (text ? qv::rt::clWindowText : clNone));
        m_openColorMenu = menu;
        // Takes the focus out of the editor while the panel is open; the aboutToHide handler gives
        // it back.
        m_host.FocusAway->setFocus();
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        ReturnColorPanel();
        activeEditor()->setFocus();
    });
    connect(automatic, &QAction::triggered, this,
            [this, menu, text] { colorChosen(menu, text ? qv::rt::clWindowText : clNone); });
    connect(more, &QAction::triggered, this, [this, menu, Button] {
        // The dialog starts from the current colour and writes the pick into c. When it returns
        // false, neither the text nor the button changes.
        TColor c = buttonColor(Button);
        if (RichTextActionsDM->ExecuteColorDialog(c, m_host.Form))
            colorChosen(menu, c);
    });
    qv::app::markCommandHandled(automatic);
    qv::app::markCommandHandled(more);
    return menu;
}

// A button elsewhere that stands for one of the bars': same text, hint and name for a screen reader.
static QToolButton* twinButton(const QToolButton* Kind, QMenu* DropDown, QWidget* Parent) {
    // The texts are copied once here. They stay in step later only because the callers record the
    // pair in a twin map that ApplyLanguage goes through.
    Q_ASSERT(Kind);
    auto* b = new QToolButton(Parent);
    b->setText(Kind->text());
    b->setToolTip(Kind->toolTip());
    b->setAccessibleName(Kind->accessibleName());
    b->setAutoRaise(true);
    b->setMenu(DropDown);
    return b;
}

// Makes a button that acts for the bar's colour button but stores no colour itself. Pick red in
// the bar's menu and applyColor repaints this twin; click the twin and red is applied through the
// bar's button. The bars have to be made and DropDown must not be null.
QToolButton* TNoteBars::NewColorButtonTwin(NoteColor Kind, QMenu* DropDown, QWidget* Parent) {
    QToolButton* kind = colorButton(Kind);
    QToolButton* b = twinButton(kind, DropDown, Parent);
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    DropDown->setTitle(kind->text());
    // One bar button may have several twins, hence a multi-hash keyed by the bar's button.
    m_colorTwins.insert(kind, b);
    connect(b, &QToolButton::clicked, this, [this, kind] { applyColor(kind, buttonColor(kind)); });
    TRichTextActionsDM::PaintColorButtonGlyph(b, buttonColor(kind));
    return b;
}

// Covers only the menus that hang on a button; the context menus and submenus give null. The
// buttons themselves are null until the bars are made.
QToolButton* TNoteBars::dropDownButton(NoteBarMenu Button) const {
    switch (Button) {
    case NoteBarMenu::FontColor:
        return dxBarButtonFontColor;
    case NoteBarMenu::HighlightColor:
        return dxBarButtonHighlight;
    case NoteBarMenu::CellColor:
        return dxBarButtonCellColor;
    case NoteBarMenu::Table:
        return dxBarButtonTable;
    case NoteBarMenu::LineSpacing:
        return dxBarButtonLineSpacing;
    default:
        return nullptr;
    }
}

// Unlike a colour twin, this one has no click action: it only opens its menu. The menu title is
// taken from the tooltip and not from the button text, and ApplyLanguage keeps to the same choice.
QToolButton* TNoteBars::NewDropDownTwin(NoteBarMenu Button, QMenu* DropDown, QWidget* Parent) {
    QToolButton* kind = dropDownButton(Button);
    QToolButton* b = twinButton(kind, DropDown, Parent);
    b->setPopupMode(QToolButton::InstantPopup);
    DropDown->setTitle(kind->toolTip());
    m_dropDownTwins.insert(kind, b);
    return b;
}

// The new menu holds the same action objects as the bar's menu, so enabled, checked and text
// changes show in both. The list is taken once: entries added to the original later do not appear
// here. If the original is not built yet, the result is an empty menu.
QMenu* TNoteBars::NewMenuTwin(NoteBarMenu Which, QWidget* Parent, const QString& Name) {
    auto* m = new QMenu(Parent);
    m->setObjectName(Name);
    if (QMenu* own = menu(Which))
        m->addActions(own->actions());
    return m;
}

// Gives the menus built here, without regard to a replacement by the host; popupMenu asks the host
// first. Null until the bars are made.
QMenu* TNoteBars::menu(NoteBarMenu Which) const {
    switch (Which) {
    case NoteBarMenu::FontColor:
        return dxBarPopupMenuFontColor;
    case NoteBarMenu::HighlightColor:
        return dxBarPopupMenuHighlightColor;
    case NoteBarMenu::CellColor:
        return dxBarPopupMenuCellColor;
    case NoteBarMenu::Table:
        return dxBarPopupMenuTable;
    case NoteBarMenu::LineSpacing:
        return dxBarPopupMenuLineSpacing;
    case NoteBarMenu::Editor:
        return dxBarPopupMenuRVF;
    case NoteBarMenu::Ruler:
        return dxBarPopupMenuRuler;
    case NoteBarMenu::TableSubmenu:
        return dxBarSubItemTable;
    case NoteBarMenu::CellBorders:
        return dxBarSubItemCellBorders;
    }
    return nullptr;
}

// Passing null puts the bar's own menu back. Kinds without a button are ignored.
void TNoteBars::SetDropDownMenu(NoteBarMenu Button, QMenu* DropDown) {
    if (QToolButton* b = dropDownButton(Button))
        b->setMenu(DropDown ? DropDown : menu(Button));
}

// Does nothing for bars not made yet, and the wish is not remembered for when they are.
void TNoteBars::SetBarsVisible(bool Visible) {
    for (QToolBar* bar : {dxBarManagerRTFStandardBar, dxBarManagerRTFFormatBar})
        if (bar)
            bar->setVisible(Visible);
}

QStringList TNoteBars::FontSizes() {
    QStringList sizes;
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        sizes << QString::number(size);
    return sizes;
}

// Button must not be null; color() checks that before calling, and the menu handlers rely on the
// button they were created with.
TColor TNoteBars::buttonColor(const QToolButton* Button) const {
    return TColor(Button->property("Tag").toInt());
}

void TNoteBars::colorChosen(QMenu* Menu, TColor Color) {
    if (QToolButton* b = m_colorKinds.value(Menu))
        applyColor(b, Color);
}

// Every colour choice ends here, whether from a button click, the panel, "Automatic", "None" or
// the dialog. The text is changed first and the choice remembered afterwards. Any button other
// than Font and Highlight counts as the cell colour.
void TNoteBars::applyColor(QToolButton* Button, TColor Color) {
    if (!RichTextActionsDM)
        return;
    qv::RichTextEditor* e = activeEditor();
    if (Button == dxBarButtonFontColor)
        RichTextActionsDM->ApplyFontColor(e, Color, Button);
    else if (Button == dxBarButtonHighlight)
        RichTextActionsDM->ApplyHighlightColor(e, Color, Button);
    else
        RichTextActionsDM->ApplyCellColor(e, Color, Button);
    // From now on this colour is what a plain click applies and what the menu shows as current.
    Button->setProperty("Tag", int(Color));
    for (QToolButton* twin : m_colorTwins.values(Button))
        TRichTextActionsDM::PaintColorButtonGlyph(twin, Color);
}

void TNoteBars::buildMenus() {
    // Table drop-down: the palette's table-size panel.
    dxBarPopupMenuTable = NewTableMenu(dxBarButtonTable, QStringLiteral("dxBarPopupMenuTable"));
    dxBarButtonTable->setMenu(dxBarPopupMenuTable);

    // An empty name stands for a separator. Commands that do not work are skipped, as on the bars.
    auto addAll = [this](QMenu* m, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (!*n)
                m->addSeparator();
            else if (QAction* a = action(n))
                m->addAction(a);
        }
    };
    // Format, Insert and Table start without a parent menu, owned by the form, and join the
    // editor's context menu further down. The inner Table menus are children of the Table submenu
    // from the start.
    dxBarSubItemFormat = subMenu(m_host.Form, nullptr, "dxBarSubItemFormat", QStringLiteral("Format"));
    addAll(dxBarSubItemFormat,
           {"rvActionParagraph1", "rvActionVAlign1", "", "rvActionFonts1", "rvActionFontGrowOnePoint1",
            "rvActionFontShrinkOnePoint1", "", "rvActionCharCase1", "", "rvActionParaBullets1",
            "rvActionParaNumbering1", "", "rvActionIndentDec1", "rvActionIndentInc1"});
    dxBarSubItemInsert = subMenu(m_host.Form, nullptr, "dxBarSubItemInsert", QStringLiteral("Insert"));
    addAll(dxBarSubItemInsert, {"rvActionInsertFile1", "rvActionInsertHyperlink1", "rvActionInsertPicture1",
                                "rvActionSymbol1", "rvActionHorizontalLine1", "rvActionCheckBox1", "",
                                "rvActionInsertDateTime1", "rvActionInsertDate1", "rvActionInsertTime1"});
    dxBarSubItemTable = subMenu(m_host.Form, nullptr, "dxBarSubItemTable", QStringLiteral("Table"));
    addAll(dxBarSubItemTable, {"rvActionInsertTable1", ""});
    QMenu* insertRC = subMenu(m_host.Form, dxBarSubItemTable, "dxBarSubItemInsertRC", QStringLiteral("Insert"));
    // Each inner menu is kept with the section and key of its title, so ApplyLanguage can
    // translate them in one loop. The section varies: "Delete" is looked up under "Toolbars", the
    // others under "Text Editor Toolbars".
    m_tableSubmenus.append({insertRC, {"Text Editor Toolbars", "Insert"}});
    addAll(insertRC, {"rvActionTableInsertRowsBelow1", "rvActionTableInsertColRight1"});
    QMenu* deleteRC = subMenu(m_host.Form, dxBarSubItemTable, "dxBarSubItemDeleteRC", QStringLiteral("Delete"));
    m_tableSubmenus.append({deleteRC, {"Toolbars", "Delete"}});
    addAll(deleteRC, {"rvActionTableDeleteRows1", "rvActionTableDeleteCols1"});
    dxBarSubItemTable->addSeparator();
    addAll(dxBarSubItemTable, {"rvActionTableMergeCells1"});
    QMenu* split = subMenu(m_host.Form, dxBarSubItemTable, "dxBarSubItemSplit", QStringLiteral("Split Cells"));
    m_tableSubmenus.append({split, {"Text Editor Toolbars", "Split Cells"}});
    addAll(split, {"rvActionSplitVertically1", "rvActionSplitHorizontally1"});
    dxBarSubItemTable->addSeparator();
    QMenu* valign =
        subMenu(m_host.Form, dxBarSubItemTable, "dxBarSubItemVerticalAligment", QStringLiteral("Vertical Aligment"));
    m_tableSubmenus.append({valign, {"Text Editor Toolbars", "Vertical Aligment"}});
    addAll(valign, {"rvActionTableCellVAlignTop1", "rvActionTableCellVAlignMiddle1", "rvActionTableCellVAlignBottom1"});
    // Also kept in a member, so that menu() can hand it out by itself as CellBorders.
    QMenu* borders = dxBarSubItemCellBorders =
        subMenu(m_host.Form, dxBarSubItemTable, "dxBarSubItemCellBorders", QStringLiteral("Cell Borders"));
    m_tableSubmenus.append({borders, {"Text Editor Toolbars", "Cell Borders"}});
    addAll(borders, {"rvActionTableCellLeftBorder1", "rvActionTableCellTopBorder1", "rvActionTableCellRightBorder1",
                     "rvActionTableCellBottomBorder1", "rvActionTableCellAllBorders1", "rvActionTableCellNoBorders1"});
    // Reuses the menu that makeColorButton created for the hidden cell colour button. That menu
    // has no title, so the caption goes on its menu action, and ApplyLanguage sets it there too.
    dxBarSubItemTable->addMenu(dxBarPopupMenuCellColor)->setText(QStringLiteral("Cell Color"));
    dxBarSubItemTable->addSeparator();
    addAll(dxBarSubItemTable, {"rvActionTableGrid1", "", "rvActionTableProperties1"});

    // The context menu of the text. menuActions collects from this menu alone, so a command that
    // is on no bar gets its shortcut shared only if it can be reached from here.
    dxBarPopupMenuRVF = new QMenu(m_host.Form);
    dxBarPopupMenuRVF->setObjectName(QStringLiteral("dxBarPopupMenuRVF"));
    addAll(dxBarPopupMenuRVF, {"rvActionUndo1", "", "rvActionCut1", "rvActionCopy1", "rvActionPaste1",
                               "rvActionPasteSpecial1", "rvActionSelectAll1", "rvActionFormatPainter1", ""});
    dxBarPopupMenuRVF->addMenu(dxBarSubItemFormat);
    dxBarPopupMenuRVF->addSeparator();
    dxBarPopupMenuRVF->addMenu(dxBarSubItemInsert);
    dxBarPopupMenuRVF->addMenu(dxBarSubItemTable);
    dxBarPopupMenuRVF->addSeparator();
    addAll(dxBarPopupMenuRVF, {"rvActionSpellChecking1"});

    dxBarPopupMenuRuler = new QMenu(m_host.Form);
    dxBarPopupMenuRuler->setObjectName(QStringLiteral("dxBarPopupMenuRuler"));
    addAll(dxBarPopupMenuRuler, {"ActionRulerLeft1", "ActionRulerCenter1", "ActionRulerRight1", "ActionRulerDecimal1",
                                 "ActionRulerWordBar1", "", "ActionRulerDelete1"});
}

// The bars have to be made before this is called, as restoreState matches them by object name. An
// empty layout leaves the bars as they are.
void RestoreNoteToolbars(QMainWindow* Dock, const QByteArray& Layout) {
    if (!Layout.isEmpty())
        Dock->restoreState(Layout);
    // A Standard bar without any actions, as it is when there is no command module, overrides the
    // layout: all tool bars of the dock are then shown, including those it had hidden.
    auto* standard = Dock->findChild<QToolBar*>(QStringLiteral("dxBarManagerRTFStandardBar"));
    if (standard && standard->actions().isEmpty())
        for (QToolBar* bar : Dock->findChildren<QToolBar*>())
            bar->setVisible(true);
}

// Works like the colour menus: an empty container receives the palette's size panel on opening and
// loses it on closing, so several table menus can use the one panel.
QMenu* TNoteBars::NewTableMenu(QWidget* Parent, const QString& Name) {
    auto* menu = new QMenu(Parent);
    menu->setObjectName(Name);
    auto* container = new QWidget(menu);
    auto* item = new QWidgetAction(menu);
    item->setDefaultWidget(container);
    menu->addAction(item);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, container] {
        TPopupMenuControlsFrm* paletteFrm = popupMenuControlsFrm();
        // Without the palette the menu still opens, with an empty container.
        if (!paletteFrm)
            return;
        paletteFrm->LendPanel(paletteFrm->TablePopupPanel, container);
        paletteFrm->AdjustPanels(false, true);
        // Set on each opening, because the palette also serves other menus and the active editor
        // may have changed since the last time.
        paletteFrm->FPopupMenu = menu;
        paletteFrm->FEditor = activeEditor();
        m_host.FocusAway->setFocus();
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        if (TPopupMenuControlsFrm* paletteFrm = popupMenuControlsFrm()) {
            paletteFrm->TableHeaderPBMouseEnter();
            paletteFrm->ReturnPanel(paletteFrm->TablePopupPanel);
        }
        activeEditor()->setFocus();
    });
    return menu;
}

// The host may supply its own menu for its current style; when it has no such function, or that
// gives null, the menu built here is used.
QMenu* TNoteBars::popupMenu(NoteBarMenu Which) const {
    QMenu* m = m_host.MenuForStyle ? m_host.MenuForStyle(Which) : nullptr;
    return m ? m : menu(Which);
}

// Needs the command module; build() checks for it before calling.
void TNoteBars::wireEditor(qv::RichTextEditor* Editor) {
    RichTextActionsDM->AttachEditor(Editor);
    // Replaces the standard context menu of QTextEdit with the signal handled below.
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &QWidget::customContextMenuRequested, this, [this, Editor](const QPoint& at) {
        EnsureBars();
        // Done before the menu opens, so that it appears with the commands' present state.
        RichTextActionsDM->UpdateActions();
        // A scroll area reports this position in the coordinates of its viewport, not of the
        // editor, so it has to be mapped from there.
        popupMenu(NoteBarMenu::Editor)->popup(Editor->viewport()->mapToGlobal(at));
    });
    // A format change in an editor that is not active must not move the font and size boxes, which
    // show the active one.
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, [this, Editor] {
        if (Editor == activeEditor())
            syncFontControls();
    });
    // In a QTextEdit the mouse events go to the viewport, so the format painter in eventFilter has
    // to listen there and not on the editor.
    Editor->viewport()->installEventFilter(this);
}

// Shows the font at the caret in the two boxes. While the flag is up their handlers return at
// once: when the caret enters text in another font, the box changes and sends its signal, but
// nothing is applied to the text. Before the boxes exist there is nothing to do.
void TNoteBars::syncFontControls() {
    if (!cxBarEditItemFont)
        return;
    FFontControlsUpdating = true;
    RichTextActionsDM->SyncFontControls(activeEditor(), cxBarEditItemFont, dxBarComboSize);
    FFontControlsUpdating = false;
}

// Does two separate jobs: it makes waiting bars on the dock's first show, and it runs the format
// painter over the editors' viewports. It only watches: events go on to their targets.
bool TNoteBars::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == m_host.Dock && Event->type() == QEvent::Show) {
        // Needed for the first show only; after that the dock's events need not pass through here.
        m_host.Dock->removeEventFilter(this);
        EnsureBars();
        return QObject::eventFilter(Watched, Event);
    }
    // While the painter is off, the filter ends here for all other events.
    QAction* painter = action("rvActionFormatPainter1");
    if (!painter || !painter->isChecked())
        return QObject::eventFilter(Watched, Event);
    auto* viewport = qobject_cast<QWidget*>(Watched);
    if (Event->type() == QEvent::MouseMove && viewport) {
        SetBrushCursor(viewport);
    } else if (Event->type() == QEvent::MouseButtonRelease && viewport) {
        // The formatting picked up goes onto the selection just made.
        QTimer::singleShot(0, painter, [painter] {
            // The filter sees the release before the editor does. Waiting for the next turn of the
            // event loop lets the editor finish the selection first. The painter may have been
            // switched off by then, so it is checked again, and being the timer's context it
            // cancels the call if it is destroyed.
            if (painter->isChecked())
                painter->trigger();
        });
    }
    return QObject::eventFilter(Watched, Event);
}

// Makes the bars if they are still waiting, then lists the Standard bar before the Format bar.
// Separators are included.
QList<QAction*> TNoteBars::barActions() {
    EnsureBars();
    return actionsOf(dxBarManagerRTFStandardBar) + actionsOf(dxBarManagerRTFFormatBar);
}

// Goes through the editor's context menu and its submenus, however deep, and lists each command
// once. Separators are left out, and so are the entries that only hold a panel. It does not make
// the bars: before they exist the list is empty.
QList<QAction*> TNoteBars::menuActions() const {
    QList<QAction*> out;
    std::function<void(const QMenu*)> collect = [&](const QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu())
                collect(a->menu());
            else if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a) && !out.contains(a))
                out << a;
        }
    };
    if (dxBarPopupMenuRVF)
        collect(dxBarPopupMenuRVF);
    return out;
}

// barActions has to come first: it makes the bars, and with them the menu that menuActions reads.
// A command found in both, such as Cut, is listed once, at its place on the bar.
QList<QAction*> TNoteBars::noteActions() {
    QList<QAction*> out = barActions();
    for (QAction* a : menuActions())
        if (!out.contains(a))
            out << a;
    return out;
}

// Adds the same action object and not a copy, so the key belongs to one command and does not
// become ambiguous.
void TNoteBars::shareShortcuts(const QList<QAction*>& Actions) {
    // A bar with no room hides a button of its own (like Table); a closed bar hides all; some commands
    // are on no bar. Tied to the bars' area, their keys work whenever it shows.
    for (QAction* a : Actions)
        if (!a->shortcuts().isEmpty() && !m_host.Dock->actions().contains(a))
            m_host.Dock->addAction(a);
}

// Runs the command for a key press and tells whether one ran. F1 to F12 pass alone, other keys
// only with Ctrl or Shift: Ctrl+B is looked up, while a plain B or Alt+B is turned away before the
// search. On false the caller still has the key to deal with.
bool TNoteBars::RunShortcut(QKeyEvent* Key) {
    const int k = Key->key();
    const Qt::KeyboardModifiers m = Key->modifiers();
    const bool functionKey = k >= Qt::Key_F1 && k <= Qt::Key_F12;
    if (!functionKey && !(m & (Qt::ControlModifier | Qt::ShiftModifier)))
        return false;
    QAction* a = TRichTextActionsDM::FindShortcutButton(noteActions(), k, m);
    // A disabled command does not use up the key.
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

// Repaints the colour buttons and their twins from the remembered colours; the colours themselves
// do not change. Buttons not made yet are skipped.
void TNoteBars::UpdateDropDownMenus() {
    for (QToolButton* b : {dxBarButtonFontColor, dxBarButtonHighlight, dxBarButtonCellColor}) {
        if (!b)
            continue;
        TRichTextActionsDM::PaintColorButtonGlyph(b, buttonColor(b));
        for (QToolButton* twin : m_colorTwins.values(b))
            TRichTextActionsDM::PaintColorButtonGlyph(twin, buttonColor(b));
    }
}

void TNoteBars::UpdateRuler() {
    if (m_host.Ruler)
        m_host.Ruler->update();
}

// May be called again at any time and before the bars exist, since each group is checked first.
// The bars' own buttons are done before their twins, which copy from them.
void TNoteBars::ApplyLanguage() {
    // The key is also the English text, so it is passed a second time as the text to fall back on.
    auto text = [](const char* section, const char* key) {
        return GetLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
    };
    // buildMenus makes the submenus together, so this one check stands for Insert, Table and the
    // inner menus too.
    if (dxBarSubItemFormat) {
        dxBarSubItemFormat->setTitle(text("Text Editor Toolbars", "Format"));
        dxBarSubItemInsert->setTitle(text("Text Editor Toolbars", "Insert"));
        dxBarSubItemTable->setTitle(text("Text Editor Toolbars", "Table"));
        for (const auto& [m, key] : m_tableSubmenus)
            m->setTitle(text(key.first, key.second));
        if (dxBarPopupMenuCellColor)
            dxBarPopupMenuCellColor->menuAction()->setText(text("Text Editor Toolbars", "Cell Color"));
    }
    // The hint is also what a screen reader hears as the button's description.
    if (dxBarButtonLineSpacing) {
        const QString hint = text("Text Editor Toolbars", "Line Spacing");
        dxBarButtonLineSpacing->setText(hint);
        dxBarButtonLineSpacing->setToolTip(hint);
        dxBarButtonLineSpacing->setAccessibleName(hint);
    }
    // With a default action the button takes text and tooltip from that action, so only the button
    // without one is translated here.
    if (dxBarButtonTable && !dxBarButtonTable->defaultAction()) {
        dxBarButtonTable->setText(text("Text Editor Toolbars", "Table"));
        dxBarButtonTable->setToolTip(text("Text Editor Toolbars", "Insert Table"));
        dxBarButtonTable->setAccessibleName(dxBarButtonTable->toolTip());
    }
    // A button with several menus comes up once for each and gets the same texts again, which does
    // no harm; the menus each need their own entries translated.
    for (QMenu* m : m_colorKinds.keys()) {
        if (QToolButton* b = m_colorKinds.value(m); b && b->property("hintKey").isValid()) {
            const QString hint = text("Text Editor Toolbars", b->property("hintKey").toString().toLatin1().constData());
            b->setText(hint);
            b->setToolTip(hint);
            b->setAccessibleName(hint);
        }
        // The entries are told apart by object name, because their texts change with the language.
        for (QAction* a : m->actions()) {
            if (a->objectName() == QLatin1String("dxBarButtonColorAutomatic"))
                a->setText(text("Text Editor Toolbars", "Automatic"));
            else if (a->objectName() == QLatin1String("dxBarButtonColorNone"))
                a->setText(text("Buttons", "None"));
            else if (a->objectName() == QLatin1String("dxBarButtonFontMoreColors"))
                a->setText(AddEllipsis(text("Text Editor Toolbars", "More Colors")));
        }
    }
    if (cxBarEditItemFont) {
        // A tool bar shows no labels, and Qt on Linux speaks a list's value in place of its name: the
        // description says what it picks.
        for (const auto& [box, key] : {std::pair<QComboBox*, const char*>{cxBarEditItemFont, "Font"},
                                       std::pair<QComboBox*, const char*>{dxBarComboSize, "Size"}}) {
            qv::setBoxName(box, text("Text Editor Toolbars", key));
            box->setAccessibleDescription(box->accessibleName());
        }
    }
    // Buttons elsewhere that stand for the bars' ones say what those say now.
    for (const QMultiHash<QToolButton*, QToolButton*>* twins : {&m_colorTwins, &m_dropDownTwins})
        for (auto it = twins->cbegin(); it != twins->cend(); ++it) {
            // The bars' buttons have their new texts by now; run earlier, this would copy the old
            // ones.
            it.value()->setText(it.key()->text());
            it.value()->setToolTip(it.key()->toolTip());
            it.value()->setAccessibleName(it.key()->accessibleName());
            // Colour twins title their menu with the button text, the other twins with the
            // tooltip, just as when they were created.
            if (QMenu* m = it.value()->menu())
                m->setTitle(twins == &m_colorTwins ? it.key()->text() : it.key()->toolTip());
        }
    LocalizeRuler(m_host.Ruler);
}

// Puts the buttons' colours back into the command module, from where makeColorButton takes the
// start colours of the next bars. Without buttons the module's values stay untouched.
void TNoteBars::StoreLastColors() {
    if (!RichTextActionsDM)
        return;
    // This check covers Highlight as well, as both buttons are made in fillFormatBar. The cell
    // colour button comes from makeBars and is checked on its own.
    if (dxBarButtonFontColor) {
        RichTextActionsDM->FLastFontColor = buttonColor(dxBarButtonFontColor);
        RichTextActionsDM->FLastHighlightColor = buttonColor(dxBarButtonHighlight);
    }
    if (dxBarButtonCellColor)
        RichTextActionsDM->FLastCellColor = buttonColor(dxBarButtonCellColor);
}
