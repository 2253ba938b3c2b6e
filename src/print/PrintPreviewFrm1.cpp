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
#include "platform/ui/MessageBox.h"
#include "platform/ui/MyDrawPanel.h"
#include "platform/ui/Ribbon.h"
#include "print/KeyboardLocks.h"
#include "print/ReportCommands.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

TPrintPreviewFrm1* PrintPreviewFrm1 = nullptr;

namespace {

QAction* moduleAction(const char* name) {
    const QString n = QString::fromLatin1(name);
    // Only commands that do their work are offered.
    return RichTextActionsDM && RichTextActionsDM->CommandWorks(n) ? RichTextActionsDM->Action(n) : nullptr;
}

void addModuleActions(QMenu* menu, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (!*n)
            menu->addSeparator();
        else if (QAction* a = moduleAction(n))
            menu->addAction(a);
    }
}

TMainFrm::Style mainStyle() {
    return MainFrm ? MainFrm->style() : TMainFrm::StandardStyle;
}

QString text(const char* section, const char* key) {
    return GetLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
}

} // namespace

TPrintPreviewFrm1::TPrintPreviewFrm1(QWidget* parent) : QMainWindow(parent, Qt::Window) {
    setObjectName(QStringLiteral("PrintPreviewFrm1"));
    setAttribute(Qt::WA_DeleteOnClose);
    PrintPreviewFrm1 = this;
    FormCreate();
}

TPrintPreviewFrm1::~TPrintPreviewFrm1() {
    // The children outlive this part of the object while QObject tears them down (the spelling
    // highlighter still edits its document then); none of their signals may reach it or the bars.
    if (Bars) {
        Bars->StoreLastColors();
        delete Bars;
        Bars = nullptr;
    }
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    if (PrintPreviewFrm1 == this)
        PrintPreviewFrm1 = nullptr;
}

void TPrintPreviewFrm1::FormCreate() {
    setWindowTitle(QStringLiteral("Print Preview"));
    resize(753, 533);
    setMinimumSize(600, 400);

    // Client area: the ruler over the framed editor, then the two status bars.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    MyDrawPanel1 = new TMyDrawPanel(central);
    MyDrawPanel1->setObjectName(QStringLiteral("MyDrawPanel1"));
    MyDrawPanel1->setFocusPolicy(Qt::StrongFocus);
    auto* panelLayout = new QVBoxLayout(MyDrawPanel1);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->setSpacing(0);
    Shape1 = new QFrame(MyDrawPanel1);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    auto* frameLayout = new QVBoxLayout(Shape1);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    cxRichViewEdit1 = new qv::RichTextEditor(Shape1);
    cxRichViewEdit1->setObjectName(QStringLiteral("cxRichViewEdit1"));
    cxRichViewEdit1->setFrameShape(QFrame::NoFrame);
    cxRichViewEdit1->setAccessibleName(QStringLiteral("Document"));
    RVRuler1 = new qv::TabRuler(cxRichViewEdit1, Shape1);
    RVRuler1->setObjectName(QStringLiteral("RVRuler1"));
    frameLayout->addWidget(RVRuler1);
    frameLayout->addWidget(cxRichViewEdit1, 1);
    panelLayout->addWidget(Shape1);
    column->addWidget(MyDrawPanel1, 1);
    for (QStatusBar*& bar : {std::ref(dxStatusBar1), std::ref(dxRibbonStatusBar1)}) {
        bar = new QStatusBar(central);
        bar->setSizeGripEnabled(bar == dxRibbonStatusBar1);
        column->addWidget(bar);
    }
    dxStatusBar1->setObjectName(QStringLiteral("dxStatusBar1"));
    dxRibbonStatusBar1->setObjectName(QStringLiteral("dxRibbonStatusBar1"));
    for (int i = 0; i < 2; ++i) {
        QStatusBar* bar = i == 0 ? dxStatusBar1 : dxRibbonStatusBar1;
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
    dxBarManagerMainMenuHost = new QWidget(this);
    auto* top = new QVBoxLayout(dxBarManagerMainMenuHost);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    dxBarManagerMainMenu = new QMenuBar(dxBarManagerMainMenuHost);
    dxBarManagerMainMenu->setObjectName(QStringLiteral("dxBarManagerMainMenu"));
    dxBarManagerMainMenu->setNativeMenuBar(false);
    dxRibbon1 = new qv::Ribbon(dxBarManagerMainMenuHost);
    dxRibbon1->setObjectName(QStringLiteral("dxRibbon1"));
    top->addWidget(dxBarManagerMainMenu);
    top->addWidget(dxRibbon1);
    setMenuWidget(dxBarManagerMainMenuHost);

    TNoteBarsHost host;
    host.Form = this;
    host.Dock = this;
    host.Ruler = RVRuler1;
    host.FocusAway = MyDrawPanel1;
    host.ActiveEditor = [this] { return cxRichViewEdit1; };
    host.Editors = {cxRichViewEdit1};
    host.Report = true;
    Bars = new TNoteBars(this, host);

    dxBarButtonClose = new QAction(QStringLiteral("&Close"), this);
    dxBarButtonClose->setObjectName(QStringLiteral("dxBarButtonClose"));
    connect(dxBarButtonClose, &QAction::triggered, this, &QWidget::close);
    buildMenus();
    buildRibbon();
    connect(dxRibbon1, &qv::Ribbon::helpButtonClicked, this, [] { ShowHelpTopic(13); });

    // A fresh document: no fixed width, the note font, 5 pixels all round.
    cxRichViewEdit1->clear();
    if (RichTextActionsDM)
        RichTextActionsDM->ApplyEditorDefaults(cxRichViewEdit1, true);
    cxRichViewEdit1->document()->setModified(false);
    connect(cxRichViewEdit1->document(), &QTextDocument::modificationChanged, this,
            &TPrintPreviewFrm1::RichViewEdit1Change);
    connect(cxRichViewEdit1, &QTextEdit::textChanged, this, &TPrintPreviewFrm1::RichViewEdit1Change);
    cxRichViewEdit1->installEventFilter(this);

    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("PrintPreviewFrm1"), this, [this] { ApplyColorScheme(); });
    ApplyLanguage();
    qv::app::registerForm(this, qv::app::FormRank::PrintPreviewFrm1, [this] { ApplyLanguage(); });
    SetStateText(RichTextActionsDM ? RichTextActionsDM->FReadyText : QStringLiteral("Ready"));
    updateKeyboardState();
}

void TPrintPreviewFrm1::buildMenus() {
    auto menu = [this](const char* name, const char* title) {
        QMenu* m = dxBarManagerMainMenu->addMenu(QString::fromLatin1(title));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    QMenu* file = menu("dxBarSubItemFile", "File");
    addModuleActions(file, {"rvActionPPSave1", "rvActionPPSaveAs1", "", "ActionPageSetup1", "ActionPrintPreview1",
                            "rvActionPrint1", ""});
    file->addAction(dxBarButtonClose);
    QMenu* edit = menu("dxBarSubItemEdit", "Edit");
    addModuleActions(edit, {"rvActionUndo1", "rvActionRedo1", "", "rvActionCut1", "rvActionCopy1", "rvActionPaste1",
                            "rvActionPasteSpecial1", "", "rvActionSelectAll1", "", "rvActionFormatPainter1"});
    QMenu* insert = menu("dxBarSubItemInsertMain", "Insert");
    addModuleActions(insert,
                     {"rvActionInsertFile1", "rvActionInsertHyperlink1", "rvActionInsertPicture1", "rvActionSymbol1",
                      "rvActionHorizontalLine1", "", "rvActionInsertDateTime1", "rvActionInsertDate1",
                      "rvActionInsertTime1", "", "rvActionInsertPageBreak1", "rvActionRemovePageBreak1"});
    QMenu* format = menu("dxBarSubItemFormatMain", "Format");
    addModuleActions(format, {"rvActionParagraph1", "rvActionVAlign1", "", "rvActionFonts1",
                              "rvActionFontGrowOnePoint1", "rvActionFontShrinkOnePoint1", "", "rvActionCharCase1", "",
                              "rvActionSuperscript1", "rvActionSubscript1", "", "rvActionParaBullets1",
                              "rvActionParaNumbering1", "", "rvActionIndentDec1", "rvActionIndentInc1", ""});
    if (Bars->dxBarPopupMenuLineSpacing && !Bars->dxBarPopupMenuLineSpacing->actions().isEmpty())
        format->addMenu(Bars->dxBarPopupMenuLineSpacing)->setText(QStringLiteral("Line Spacing"));
    format->addSeparator();
    addModuleActions(format, {"rvActionBackground1", "rvActionShowSpecialCharacters1"});
    // The Table menu is the editor's Table submenu: the same commands in the same order.
    dxBarManagerMainMenu->addMenu(Bars->dxBarSubItemTable);
    QMenu* tools = menu("dxBarSubItemTools", "Tools");
    addModuleActions(tools, {"rvActionSpellChecking1", "", "rvActionFind1", "rvActionFindNext1", "rvActionReplace1"});
    // Menus whose every command is still missing are left out.
    for (QAction* a : dxBarManagerMainMenu->actions())
        if (QMenu* m = a->menu())
            a->setVisible(!m->isEmpty());
}

void TPrintPreviewFrm1::buildRibbon() {
    dxBarApplicationMenuMain = new QMenu(this);
    dxBarApplicationMenuMain->setObjectName(QStringLiteral("dxBarApplicationMenuMain"));
    addModuleActions(dxBarApplicationMenuMain, {"rvActionPPSave1", "rvActionPPSaveAs1", "", "ActionPageSetup1",
                                                "ActionPrintPreview1", "rvActionPrint1", ""});
    dxBarApplicationMenuMain->addAction(dxBarButtonClose);
    dxRibbon1->setApplicationMenu(dxBarApplicationMenuMain);
    for (const char* n : {"rvActionPPSave1", "ActionPageSetup1", "ActionPrintPreview1", "rvActionPrint1"})
        if (QAction* a = moduleAction(n))
            dxRibbon1->addQATAction(a);

    struct Group {
        const char* name;
        const char* caption;
        std::initializer_list<const char*> large;
        std::initializer_list<const char*> small;
    };
    struct Tab {
        const char* name;
        const char* section;
        const char* caption;
        std::initializer_list<Group> groups;
    };
    const Tab tabs[] = {
        {"dxRibbon1TabGeneral",
         "Toolbars",
         "General",
         {{"dxBarManagerFileBar",
           "File",
           {"rvActionPPSave1", "rvActionPrint1"},
           {"ActionPageSetup1", "ActionPrintPreview1"}},
          {"dxBarManagerEditBar",
           "Edit",
           {"rvActionPaste1"},
           {"rvActionCut1", "rvActionCopy1", "rvActionPasteSpecial1", "rvActionSelectAll1", "rvActionFormatPainter1",
            "rvActionUndo1", "rvActionRedo1"}},
          {"dxBarManagerFontBar",
           "Font",
           {},
           {"rvActionFontBold1", "rvActionFontItalic1", "rvActionFontUnderline1", "rvActionFontStrikeout1",
            "rvActionSuperscript1", "rvActionSubscript1", "rvActionFontGrowOnePoint1", "rvActionFontShrinkOnePoint1",
            "rvActionCharCase1", "rvActionFonts1"}},
          {"dxBarManagerParagraphBar",
           "Paragraph",
           {},
           {"rvActionAlignLeft1", "rvActionAlignCenter1", "rvActionAlignRight1", "rvActionAlignJustify1",
            "rvActionParaBullets1", "rvActionParaNumbering1", "rvActionIndentDec1", "rvActionIndentInc1",
            "rvActionParagraph1"}}}},
        {"dxRibbon1TabInsert",
         "Text Editor Toolbars",
         "Insert",
         {{"dxBarManagerInsertBar",
           "Insert",
           {"rvActionInsertPicture1"},
           {"rvActionInsertFile1", "rvActionInsertHyperlink1", "rvActionSymbol1", "rvActionHorizontalLine1",
            "rvActionCheckBox1", "rvActionInsertDateTime1", "rvActionInsertDate1", "rvActionInsertTime1"}},
          {"dxBarManagerPageBreakBar", "Page Break", {}, {"rvActionInsertPageBreak1", "rvActionRemovePageBreak1"}}}},
        {"dxRibbon1TabTable",
         "Text Editor Toolbars",
         "Table",
         {{"dxBarManagerTableBar",
           "Table",
           {"rvActionInsertTable1"},
           {"rvActionTableGrid1", "rvActionTableProperties1", "rvActionTableInsertRowsBelow1",
            "rvActionTableInsertColRight1", "rvActionTableDeleteRows1", "rvActionTableDeleteCols1"}},
          {"dxBarManagerCellsBar",
           "Cells",
           {},
           {"rvActionTableMergeCells1", "rvActionSplitVertically1", "rvActionSplitHorizontally1",
            "rvActionTableCellVAlignTop1", "rvActionTableCellVAlignMiddle1", "rvActionTableCellVAlignBottom1",
            "rvActionTableCellAllBorders1", "rvActionTableCellNoBorders1"}}}},
        {"dxRibbon1TabTools",
         "Toolbars",
         "Tools",
         {{"dxBarManagerSpellingBar", "Spelling", {"rvActionSpellChecking1"}, {}},
          {"dxBarManagerFindBar", "Find", {}, {"rvActionFind1", "rvActionFindNext1", "rvActionReplace1"}}}},
    };
    for (const Tab& t : tabs) {
        QList<std::pair<const Group*, QList<std::pair<QAction*, bool>>>> filled;
        for (const Group& g : t.groups) {
            QList<std::pair<QAction*, bool>> items;
            for (const char* n : g.large)
                if (QAction* a = moduleAction(n))
                    items.append({a, true});
            for (const char* n : g.small)
                if (QAction* a = moduleAction(n))
                    items.append({a, false});
            if (!items.isEmpty())
                filled.append({&g, items});
        }
        if (filled.isEmpty())
            continue;
        const int tab = dxRibbon1->addTab(QString::fromLatin1(t.name), QString::fromLatin1(t.caption));
        m_tabKeys.append({tab, {t.section, t.caption}});
        for (const auto& [g, items] : filled) {
            QWidget* group = dxRibbon1->addGroup(tab, QString::fromLatin1(g->name), QString::fromLatin1(g->caption));
            for (const auto& [a, large] : items)
                dxRibbon1->addAction(group, a, large);
        }
    }
    dxRibbon1->setCurrentTab(0);
}

void TPrintPreviewFrm1::ApplyColorScheme() {
    const QString caption = windowTitle();
    const TMainFrm::Style style = mainStyle();
    dxBarManagerMainMenu->setVisible(style == TMainFrm::StandardStyle);
    for (QToolBar* bar : {Bars->dxBarManagerRTFStandardBar, Bars->dxBarManagerRTFFormatBar})
        bar->setVisible(style != TMainFrm::RibbonStyle);
    dxRibbon1->setVisible(style != TMainFrm::StandardStyle);
    if (MainFrm && MainFrm->dxRibbon1)
        dxRibbon1->setColorSchemeName(MainFrm->dxRibbon1->colorSchemeName());
    dxRibbonStatusBar1->setVisible(style != TMainFrm::StandardStyle);
    dxStatusBar1->setVisible(style == TMainFrm::StandardStyle);
    setWindowTitle(caption);
    dxRibbon1->setShowTabGroups(style == TMainFrm::RibbonStyle);
    dxRibbon1->setPopupMenuItems(style == TMainFrm::RibbonStyle
                                     ? qv::Ribbon::Items | qv::Ribbon::QATPosition | qv::Ribbon::QATAddRemoveItem |
                                           qv::Ribbon::MinimizeRibbon
                                     : qv::Ribbon::Items | qv::Ribbon::QATPosition | qv::Ribbon::QATAddRemoveItem);
    ApplyContentColor(this);
    QPalette pal = Shape1->palette();
    pal.setColor(QPalette::WindowText, paletteColor(PaletteShadowColor));
    Shape1->setPalette(pal);
    MyDrawPanel1->SetColor(paletteColor(PaletteContentColor));
    if (isVisible())
        UpdateDropDownMenus();
}

void TPrintPreviewFrm1::UpdateDropDownMenus() {
    Bars->UpdateDropDownMenus();
}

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
    for (const auto& [name, key] : menus)
        if (auto* m = dxBarManagerMainMenu->findChild<QMenu*>(QString::fromLatin1(name)))
            m->setTitle(text(key.first, key.second));
    dxBarButtonClose->setText(text("Buttons", "Close"));
    for (const auto& [tab, key] : m_tabKeys)
        dxRibbon1->setTabCaption(tab, text(key.first, key.second));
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
        if (auto* g = dxRibbon1->findChild<QWidget*>(QString::fromLatin1(name)))
            dxRibbon1->setGroupCaption(g, text(key.first, key.second));
    Bars->ApplyLanguage();
    if (Bars->dxBarSubItemTable)
        Bars->dxBarSubItemTable->setTitle(text("Text Editor Toolbars", "Table"));
    QList<QAction*> items;
    for (QAction* a : dxBarManagerMainMenu->actions())
        items << a;
    AssignMenuAccelerators(items);
    RichViewEdit1Change();
}

void TPrintPreviewFrm1::SetDocument(const QTextDocument& doc) {
    qv::RichTextEditor* e = cxRichViewEdit1;
    // Through the note stream, as a note is copied: everything the document holds comes along.
    if (!e->loadNoteStream(qv::rt::writeNoteStream(&doc)))
        e->setDocument(doc.clone(e));
    e->document()->setModified(false);
    connect(e->document(), &QTextDocument::modificationChanged, this, &TPrintPreviewFrm1::RichViewEdit1Change,
            Qt::UniqueConnection);
    SetStateText(RichTextActionsDM ? RichTextActionsDM->FReadyText : QStringLiteral("Ready"));
    RichViewEdit1Change();
}

QString TPrintPreviewFrm1::StateText() const {
    return m_state[0]->text();
}

void TPrintPreviewFrm1::SetStateText(const QString& text) {
    for (QLabel* l : m_state)
        l->setText(text);
}

void TPrintPreviewFrm1::RichViewEdit1Change() {
    const bool modified = cxRichViewEdit1->document()->isModified();
    if (QAction* save = moduleAction("rvActionPPSave1"))
        save->setEnabled(FFileName.isEmpty() || modified);
    if (RichTextActionsDM)
        SetStateText(modified ? RichTextActionsDM->FModifiedText : RichTextActionsDM->FReadyText);
}

bool TPrintPreviewFrm1::FormCloseQuery() {
    // A changed report is never dropped without a question, whether or not it was ever saved.
    if (!cxRichViewEdit1->document()->isModified())
        return true;
    const QString question = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Print message2"),
                                             QStringLiteral("The document was modified. Save changes?"));
    switch (qv::messageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION, this)) {
    case IDYES:
        qv::print::SaveReport(this);
        return !cxRichViewEdit1->document()->isModified();
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool TPrintPreviewFrm1::CloseForExit(bool assumeYes) {
    const bool modified = cxRichViewEdit1->document()->isModified();
    if (assumeYes && modified && !FFileName.isEmpty())
        qv::print::SaveReport(this);
    else if (!FormCloseQuery())
        return false;
    // Saved, or dropped on the user's word: the close asks nothing more.
    m_closeAnswered = true;
    close();
    return true;
}

void TPrintPreviewFrm1::closeEvent(QCloseEvent* event) {
    if (!m_closeAnswered && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    m_closeAnswered = false;
    Bars->StoreLastColors();
    event->accept();
}

void TPrintPreviewFrm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    UpdateDropDownMenus();
    Bars->UpdateRuler();
}

void TPrintPreviewFrm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(13);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TPrintPreviewFrm1::eventFilter(QObject* watched, QEvent* event) {
    // The lock lights change with keys typed anywhere; the window looks again when it is used.
    if (watched == cxRichViewEdit1 && (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusIn))
        updateKeyboardState();
    if (watched == cxRichViewEdit1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1) {
            ShowHelpTopic(13);
            return true;
        }
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            cxRichViewEdit1->setOverwriteMode(!cxRichViewEdit1->overwriteMode());
            updateKeyboardState();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TPrintPreviewFrm1::updateKeyboardState() {
    const KeyboardLocks locks = readKeyboardLocks();
    QStringList parts;
    if (locks.caps)
        parts << QStringLiteral("CAPS");
    if (locks.num)
        parts << QStringLiteral("NUM");
    if (locks.scroll)
        parts << QStringLiteral("SCRL");
    parts << (cxRichViewEdit1->overwriteMode() ? QStringLiteral("OVR") : QStringLiteral("INS"));
    const QString text = parts.join(QLatin1Char(' '));
    for (QLabel* l : m_keys)
        l->setText(text);
}

// ---- Fillers -------------------------------------------------------------------------------------------

namespace qv::print {

bool ReportWindowBusy() {
    if (!PrintPreviewFrm1)
        return false;
    qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message1"),
                                   QStringLiteral("Please close the print preview window.")),
                   MB_OK | MB_ICONWARNING);
    if (PrintPreviewFrm1) {
        PrintPreviewFrm1->setWindowState(PrintPreviewFrm1->windowState() & ~Qt::WindowMinimized);
        PrintPreviewFrm1->show();
        PrintPreviewFrm1->raise();
        PrintPreviewFrm1->activateWindow();
    }
    return true;
}

TPrintPreviewFrm1* ReportWindow() {
    if (!PrintPreviewFrm1)
        new TPrintPreviewFrm1;
    return PrintPreviewFrm1;
}

TPrintPreviewFrm1* ShowReportDocument(const QTextDocument& doc) {
    TPrintPreviewFrm1* w = ReportWindow();
    w->SetDocument(doc);
    ShowReportWindow();
    return w;
}

void ShowReportWindow() {
    TPrintPreviewFrm1* w = ReportWindow();
    w->cxRichViewEdit1->document()->setModified(false);
    w->SetStateText(RichTextActionsDM ? RichTextActionsDM->FReadyText : QStringLiteral("Ready"));
    w->RichViewEdit1Change();
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace qv::print
