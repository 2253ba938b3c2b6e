#pragma once

#include "editor/AutoCorrect.h"
#include "editor/NoteDialog.h"
#include "platform/core/Colors.h"
#include "platform/richtext/RichTextEditor.h"

#include <QFont>
#include <QHash>
#include <QMap>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QComboBox;
class QDialog;
class QTextCursor;
class QTextDocument;
class QWidget;
class TSpellChecker;

namespace qv {
class RichTextViewer;
}

// The command module behind every notes editor: its actions aim at the focused note editor.
class TRichTextActionsDM : public QObject {
    Q_OBJECT
public:
    explicit TRichTextActionsDM(QObject* parent = nullptr);
    ~TRichTextActionsDM() override;

    // ---- Actions -------------------------------------------------------------------------------------
    // The action of that object name ("rvActionCut1", "ActionRulerLeft1", ...), or nullptr.
    QAction* Action(const QString& Name) const;
    const QList<QAction*>& Actions() const { return m_actions; }
    // Whether the command does its work: it has a row in the command table, and for a report command
    // the report part is installed. A window offers only such commands.
    bool CommandWorks(const QString& Name) const;
    // The commands of the command table.
    static QStringList CommandNames();
    // The note editor the actions work on: the focused one, else the one focused last.
    qv::RichTextEditor* TargetEditor() const;
    // Gives an editor the module's handlers: word ends, links, pasted pictures, the link hint, check boxes.
    void AttachEditor(qv::RichTextEditor* Editor);
    // Enabled states and check marks for the target editor.
    void UpdateActions();
    // The report part was installed or removed: a command without its handler is disabled, one that
    // got it back follows its own rules again.
    void HandlersChanged();
    // The form a dialog fired by the action is centred on: the menu's form or the button's window.
    QWidget* GetActionOwnerForm(QAction* Action) const;
    // The form's first tab ruler, or nullptr.
    static qv::TabRuler* FindRuler(QWidget* Form);

    // ---- Texts ---------------------------------------------------------------------------------------
    void ApplyLanguage();

    // ---- Styles, colours, tables, pictures -------------------------------------------------------------
    enum Conversion { cnFontName = 1, cnFontSize = 2, cnTextColor = 3, cnBackColor = 4, cnDefaultFont = 5 };
    // Applies a conversion to the editor's selection, or to what is typed next when there is none.
    void ConvertTextStyle(qv::RichTextEditor* Editor, int ConversionNumber, TColor BackColor, TColor TextColor,
                          int Size, const QString& FontName);
    void ApplyFontName(qv::RichTextEditor* Editor, const QString& FontName);
    // A size text that is no number gives 10.
    void ApplyFontSize(qv::RichTextEditor* Editor, const QString& SizeText);
    void SyncFontControls(qv::RichTextEditor* Editor, QComboBox* FontBox, QComboBox* SizeBox);
    void ApplyFontColor(qv::RichTextEditor* Editor, TColor Color, QAbstractButton* Button);
    void ApplyHighlightColor(qv::RichTextEditor* Editor, TColor Color, QAbstractButton* Button);
    void ApplyCellColor(qv::RichTextEditor* Editor, TColor Color, QAbstractButton* Button);
    // Draws the colour as a 4-pixel bar along the bottom of the button's icon; "None" leaves it.
    static void PaintColorButtonGlyph(QAbstractButton* Button, TColor Color);
    bool SetSelectedCellsColor(qv::RichTextEditor* Editor, TColor Color);
    void InsertTable(qv::RichTextEditor* Editor, int Columns, int Rows);
    // The width a picture may take: the viewport less twice the editor's side margins.
    static int UsableWidth(const qv::RichTextEditor* Editor);
    // The picture command's largest side for a picture of this size (0 = its own size).
    static int PictureMaxSize(const qv::RichTextEditor* Editor, QSize PictureSize);
    // Inserts picture bytes as the picture command does, fitted to the editor.
    bool InsertPictureData(qv::RichTextEditor* Editor, const QByteArray& Data);
    // Shows wide pictures among the document positions first..last at the usable width.
    void FitPicturesToWidth(qv::RichTextEditor* Editor, int First, int Last);

    // ---- Typing and links ----------------------------------------------------------------------------
    // A word was ended by the delimiter (Enter is '\r'): AutoCorrect, then a typed address becomes a link.
    void EditorKeyPress(qv::RichTextEditor* Editor, QChar Delimiter);
    void AutoCorrectLastWord(qv::RichTextEditor* Editor);
    bool FindAutoCorrectReplacement(const QString& Word, QString& Replacement) const;
    // The spell checker's only suggestion for a misspelt word, when AutoCorrect may use it.
    bool AutoCorrectSuggestion(const QString& Word, QString& Replacement) const;
    // Makes the selected address, or with no selection the one just before the caret, a link to itself
    // in one undo step; true when it did.
    bool MakeHypertext(qv::RichTextEditor* Editor);
    // Makes the web or e-mail address just before the caret a link; true when it did.
    bool DetectUrl(qv::RichTextEditor* Editor);
    void SetHyperlinkColors();
    // The target a link gets for a typed address ("mailto:" before a plain e-mail address), or "".
    static QString UrlTarget(const QString& Text);
    // Opens a link: web and mail addresses directly, a local file or folder after the user agrees, never
    // a program; other schemes are refused. True when something was opened.
    bool OpenLink(const QString& Target);
    // The first plain action whose shortcut matches key and modifiers exactly; never Ctrl+C, V or X.
    static QAction* FindShortcutButton(const QList<QAction*>& Items, int Key, Qt::KeyboardModifiers Shift);

    // ---- Note output (the rich-text layer does the work) ---------------------------------------------
    static bool HasContent(const qv::RichTextEditor* Editor);
    static int ConvertPictureToJpeg(qv::RichTextEditor* Editor);
    void ApplyEditorDefaults(qv::RichTextEditor* Editor, bool ReadOnly);
    void UpdateViewerMenu(qv::RichTextViewer* Viewer, QAction* SaveToFile, QAction* SaveBackground,
                          QAction* SavePicture, QAction* Copy);
    void ViewerCopy(qv::RichTextViewer* Viewer);
    void ViewerSelectAll(qv::RichTextViewer* Viewer);
    bool SavePictureAs(qv::RichTextViewer* Viewer);
    bool SaveBackgroundAs(qv::RichTextViewer* Viewer);
    // Whole, when given, is saved in place of what the viewer shows (a part of it).
    bool SaveDocumentAs(qv::RichTextViewer* Viewer, const QTextDocument* Whole = nullptr);
    void ViewerJump(const QString& Target) { OpenLink(Target); }

    // ---- State ---------------------------------------------------------------------------------------
    qv::FormatPainter FPainter;
    TColor FLastFontColor = qv::rt::clWindowText;
    TColor FLastHighlightColor = 0x00FF6633;
    TColor FLastCellColor = 0x00FF6633;
    QStringList FSearchHistory;
    QStringList FReplaceHistory;
    QString FLastSearchText;
    QString FLastReplaceText;
    bool FMatchCase = false;
    bool FWholeWords = false;
    bool FSearchDescription = true;
    QString FUntitledText = QStringLiteral("Untitled");
    QString FReadyText = QStringLiteral("Ready");
    QString FModifiedText = QStringLiteral("Modified");
    QString FPrintPreviewText = QStringLiteral("Print Preview");
    QString FFollowLinkHint = QStringLiteral("CTRL + Click to follow link");
    QFont FPrintHeaderFont;
    QString FPrintHeaderAlignment = QStringLiteral("Center");
    QString FPrintHeaderText = QStringLiteral("- &p -");
    bool FPrintHeaderOnFirstPage = true;
    QFont FPrintFooterFont;
    QString FPrintFooterAlignment = QStringLiteral("Right");
    QString FPrintFooterText = QStringLiteral("&d");
    bool FPrintFooterOnFirstPage = true;
    // Margins of the print engine, in millimetres.
    double FPrintMarginLeft = 20, FPrintMarginTop = 20, FPrintMarginRight = 20, FPrintMarginBottom = 20;

    TAutoCorrect FAutoCorrect;
    // The program's spell checker (RvDxSpellChecker1), owned here.
    TSpellChecker* FSpellChecker = nullptr;
    TColor FHyperlinkColor = 0;
    TColor FHyperlinkHoverColor = 0;
    // The picture command's largest side for the last picture it inserted (0 = its own size).
    int FPictureMaxSize = 0;
    // The custom colours of "More Colors...".
    QList<QColor> FCustomColors;

    // Runs "More Colors..." on a colour; false when cancelled.
    bool ExecuteColorDialog(TColor& Color, QWidget* Parent);

    // ---- Find and replace --------------------------------------------------------------------------
    // One forward search from the caret with the stored options; a miss is reported to the user.
    bool FindNextInEditor(qv::RichTextEditor* Editor, const QString& Text);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct NoteTarget;
    struct Command;
    struct CommandRow;
    // One row per command: its action, its texts and what it runs, or the dialog or window that carries it.
    static const QList<CommandRow>& Commands();
    // The row of that name, or nullptr.
    static const CommandRow* FindCommand(const QString& Name);
    void DataModuleCreate();
    void DataModuleDestroy();
    void CreateActions();
    QAction* AddAction(const CommandRow& Row);
    void Execute(const QString& Name);
    void OpenEditorDialog(QAction* Action, NoteDialogKind Kind);
    QTextCharFormat DefaultNoteFormat() const;
    void FormatPainterExecute(qv::RichTextEditor* Editor);
    void InsertPictureCommand(qv::RichTextEditor* Editor);
    void InsertFileCommand(qv::RichTextEditor* Editor);
    void FontsCommand(qv::RichTextEditor* Editor);
    void UpdateCheckMarks(qv::RichTextEditor* Editor);
    void LinkRange(qv::RichTextEditor* Editor, int Start, int End, const QString& Target);

    QList<QAction*> m_actions;
    QHash<QString, QAction*> m_byName;
    QPointer<qv::RichTextEditor> m_lastEditor;
    QList<QPointer<qv::RichTextEditor>> m_editors;
    QPointer<QWidget> m_firingWidget;
    // The open note dialog of each kind that allows only one.
    QMap<NoteDialogKind, QPointer<QDialog>> m_singleDialogs;
};

extern TRichTextActionsDM* RichTextActionsDM;
