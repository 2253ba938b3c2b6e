#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

class QAction;
class QComboBox;
class QFontComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTextDocument;
class QToolButton;
class TMyDrawPanel;
class TNoteBars;
enum class NoteBarMenu;

namespace qv {
class Ribbon;
class RichTextEditor;
class TabRuler;
} // namespace qv

// The report window: one editable document meant for output (a records report, a note to print, a
// list of found entries). It is not modal, has a taskbar button of its own and exists at most once,
// reached through qv::print::reportWindow(). Closing destroys it. Its file commands, page setup, preview and
// printing are in ReportCommands.cpp.
class TPrintPreviewFrm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TPrintPreviewFrm1(QWidget* parent = nullptr);
    ~TPrintPreviewFrm1() override;

    // The file Save writes to ("" until the first Save As) and its format (1 RTF, 2 HTML, 3 ANSI text,
    // 4 Unicode text).
    QString FFileName;
    int FFileFormat = 1;

    qv::RichTextEditor* GetActiveEditor() const { return documentEditor; }
    // What the tests read of the menu bar and the ribbon; their state changes through the commands.
    const QMenuBar* mainMenuBar() const { return dxBarManagerMainMenu; }
    const qv::Ribbon* ribbonBar() const { return ribbon; }
    void ApplyColorScheme();
    void ApplyLanguage();
    void UpdateDropDownMenus();

    // Replaces the document by a copy of doc, unmodified and "Ready".
    void SetDocument(const QTextDocument& doc);
    // The text of the first panel of both status bars.
    QString StateText() const;
    void SetStateText(const QString& text);
    // The Save command's enabled state and the state text, after any change.
    void RichViewEdit1Change();

    // Asks about unsaved changes; false when the window must stay open. Yes saves (through Save As
    // when the document has no file yet) and closes only when that worked.
    bool FormCloseQuery();
    // Closes before the program ends: asks as FormCloseQuery does; with assumeYes (the session ends
    // and will not wait) a report with a file is saved without a question. False when it stays open.
    bool CloseForExit(bool assumeYes);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildMenus();
    void buildRibbon();
    void buildRibbonMenus();
    void syncRibbonFontBoxes();
    // The menu that pops up instead of a bar menu in the present style.
    QMenu* menuForStyle(NoteBarMenu which) const;
    void updateKeyboardState();

    QMenuBar* dxBarManagerMainMenu = nullptr;
    qv::Ribbon* ribbon = nullptr;
    TMyDrawPanel* editorPanel = nullptr;
    qv::TabRuler* ruler = nullptr;
    QFrame* editorFrame = nullptr;
    qv::RichTextEditor* documentEditor = nullptr;
    QStatusBar* standardStatusBar = nullptr;
    QStatusBar* ribbonStatusBar = nullptr;
    QAction* dxBarButtonClose = nullptr;
    QMenu* dxBarApplicationMenuMain = nullptr;
    TNoteBars* Bars = nullptr;

    // The ribbon's drop-downs: the Ribbon and Mixed styles use these where Standard uses the bars'.
    QMenu* dxRibbonPopupMenuFontColor = nullptr;
    QMenu* dxRibbonPopupMenuHighlightColor = nullptr;
    QMenu* dxRibbonPopupMenuCellColor = nullptr;
    QMenu* dxRibbonPopupMenuTable = nullptr;
    QMenu* dxRibbonPopupMenuLineSpacing = nullptr;
    QMenu* dxRibbonPopupMenuRVF = nullptr;
    QMenu* dxRibbonPopupMenuRuler = nullptr;
    QMenu* ribbonInsertRowsColumnsMenu = nullptr;
    QMenu* ribbonDeleteRowsColumnsMenu = nullptr;
    // The ribbon's own font boxes and drop-down buttons, twins of the Format bar's.
    QFontComboBox* ribbonFontCombo = nullptr;
    QComboBox* ribbonFontSizeCombo = nullptr;
    QToolButton* ribbonFontColorButton = nullptr;
    QToolButton* ribbonHighlightButton = nullptr;
    QToolButton* ribbonCellColorButton = nullptr;
    QToolButton* ribbonTableButton = nullptr;
    QToolButton* ribbonLineSpacingButton = nullptr;
    bool FUpdatingFontControls = false;

    QWidget* m_menuHost = nullptr; // the menu bar and the ribbon, above the toolbars
    QLabel* m_state[2] = {nullptr, nullptr};
    QLabel* m_keys[2] = {nullptr, nullptr};
    bool m_closeAnswered = false;
    // Each ribbon tab with its language section and English caption.
    QList<std::pair<int, std::pair<const char*, const char*>>> m_tabKeys;
};

namespace qv::print {

// When the report window is open: says "Please close the print preview window.", restores the
// window and returns true. Every filler asks this first.
bool ReportWindowBusy();
// The open report window, or nullptr.
TPrintPreviewFrm1* reportWindow();
// Puts a built document into the report window (created when needed), unmodified and "Ready", and
// shows it. The document is copied.
TPrintPreviewFrm1* ShowReportDocument(const QTextDocument& doc);
// Shows the report window after a filler has put its document into the editor: unmodified, "Ready".
void ShowReportWindow();

} // namespace qv::print
