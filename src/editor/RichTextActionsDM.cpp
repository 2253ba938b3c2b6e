/*
 * Holds the commands of the note editors: one static table describes each command, and from it
 * come the actions, their texts and what they run. A fired action goes to Execute, which finds the
 * row by name, picks the target editor and runs the row by its kind. The target is the focused
 * editor or else the one focused last. Attached editors report caret, selection and text changes,
 * and UpdateActions then recomputes enabled states and check marks. Typing is reported too and
 * leads to auto-correction and link detection. The actions must be created before anything updates
 * or translates them.
 */
#include "editor/RichTextActionsDM.h"

#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/OptionsControls.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "app/SharedFunctions.h"
#include "editor/ColorDialogColors.h"
#include "editor/NoteIcons.h"
#include "editor/NoteSearch.h"
#include "editor/SearchSettings.h"
#include "editor/SpellChecker.h"
#include "editor/SpellCommands.h"
#include "editor/SpellSettings.h"
#include "editor/SpellingDialog.h"
#include "editor/TextWrappingFrm.h"
#include "mainwin/MainFrm.h"
#include "platform/desktop/X11Keyboard.h"
#include "platform/richtext/HtmlFormat.h"
#include "platform/richtext/NoteOutput.h"
#include "platform/richtext/RtfFormat.h"
#include "platform/richtext/TextFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

// Set by the constructor; the destructor clears it only if it still points to the instance being
// destroyed.
TRichTextActionsDM* RichTextActionsDM = nullptr;

namespace {

// The character-format runs of [start, end), collected first because changing them re-splits fragments.
struct Run {
    // Document positions, with end excluded.
    int start, end;
    QTextCharFormat format;
};
// Cuts the fragments to the range: a fragment at 10 with length 5 and the range [12, 20) give the
// run [12, 15). Paragraph ends belong to no fragment, so they are in no run.
QList<Run> runsIn(QTextDocument* doc, int start, int end) {
    QList<Run> runs;
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const int s = std::max(fr.position(), start), e = std::min(fr.position() + fr.length(), end);
            // A fragment wholly outside the range ends up with s >= e and is left out.
            if (s < e)
                runs.append({s, e, fr.charFormat()});
        }
    }
    return runs;
}

// Changes the format of every run in the selection (one undo step), or the format typed next.
void changeFormat(qv::RichTextEditor* editor, const std::function<void(QTextCharFormat&)>& change) {
    QTextCursor c = editor->textCursor();
    if (!c.hasSelection()) {
        QTextCharFormat f = c.charFormat();
        change(f);
        editor->setCurrentCharFormat(f);
        return;
    }
    // A cursor of its own makes the changes, so the selection the user sees in the editor stays in
    // place.
    QTextCursor w(editor->document());
    w.beginEditBlock();
    for (Run r : runsIn(editor->document(), c.selectionStart(), c.selectionEnd())) {
        change(r.format);
        w.setPosition(r.start);
        w.setPosition(r.end, QTextCursor::KeepAnchor);
        w.setCharFormat(r.format);
    }
    w.endEditBlock();
}

// Accepts null, so callers need no test of their own before asking.
bool editable(const qv::RichTextEditor* e) {
    return e && !e->isReadOnly();
}

// Null without an editor as well as outside a table, so one test covers both.
QTextTable* tableOf(const qv::RichTextEditor* e) {
    return e ? qv::rt::tableAt(e->textCursor()) : nullptr;
}

// The cells of the selection, or the cell at the caret.
struct CellRect {
    int row = -1, column = -1, rows = 0, columns = 0;
};
// A cell selection gives its whole rectangle, a caret inside a table a rectangle of 1 by 1. With
// neither, rows and columns stay 0 and loops over the result do nothing.
CellRect selectedCells(const QTextCursor& c, QTextTable* t) {
    CellRect r;
    if (c.hasComplexSelection()) {
        c.selectedTableCells(&r.row, &r.rows, &r.column, &r.columns);
    } else if (t) {
        const QTextTableCell cell = t->cellAt(c);
        r = {cell.row(), cell.column(), 1, 1};
    }
    return r;
}

QString stripAccelerator(QString s) {
    s.remove(QLatin1Char('&'));
    return s;
}

// The zero-width space is named separately because isSpace() does not count it.
bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0x200B);
}

// Whether a paragraph the selection touches starts a page.
bool hasPageBreak(const QTextCursor& c) {
    if (c.isNull())
        return false;
    // Paragraphs are walked from the one holding the selection's start up to its end. Without a
    // selection both ends are the caret, so its own paragraph is tested.
    const int end = c.selectionEnd();
    for (QTextBlock b = c.document()->findBlock(c.selectionStart()); b.isValid() && b.position() <= end; b = b.next())
        if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            return true;
    return false;
}

} // namespace

// ---- The command table ---------------------------------------------------------------------------------

namespace {
// Each argument becomes a shortcut of its own: two arguments give two alternatives, not one
// sequence of two strokes.
template <typename... Combinations> QList<QKeySequence> keys(Combinations... k) {
    return {QKeySequence(QKeyCombination(k))...};
}

// How a command's action shows and where its texts come from.
enum ActionFlags : unsigned {
    plain = 0,
    ellipsis = 1 << 0,     // the translated caption gets its "..." back
    captionOnly = 1 << 1,  // the translation sets only the caption
    noHint = 1 << 2,       // no status tip; the tooltip is the caption
    untranslated = 1 << 3, // the language file leaves its texts alone
    checkable = 1 << 4,
};
// The built-in operator on this enum yields an integer, which would not convert back to
// ActionFlags in a table row.
constexpr ActionFlags operator|(ActionFlags a, ActionFlags b) {
    return ActionFlags(unsigned(a) | unsigned(b));
}

// Marks an action that is disabled because nothing carries it out.
constexpr const char* kNoHandler = "qvNoHandler";

} // namespace

// The note editor a command works on, with its caret as the command found it.
struct TRichTextActionsDM::NoteTarget {
    // textCursor() returns a copy, so moving c does not move the visible caret. Commands that want
    // the caret to follow hand c back with setTextCursor.
    explicit NoteTarget(qv::RichTextEditor* editor)
        : e(editor), canEdit(editable(editor)), c(editor ? editor->textCursor() : QTextCursor()) {}

    // Turns a character property on or off at the caret, by what the caret's format says now.
    void toggle(const std::function<bool(const QTextCharFormat&)>& get,
                const std::function<void(QTextCharFormat&, bool)>& set) {
        if (!canEdit)
            return;
        // One format decides for the whole selection. If it says bold, every selected run loses
        // bold; if not, all get it, so a mixed selection comes out uniform.
        const bool on = get(e->currentCharFormat());
        changeFormat(e, [&](QTextCharFormat& f) { set(f, !on); });
    }
    // Changes every paragraph the selection touches, in one undo step.
    void paragraphs(const std::function<void(QTextBlockFormat&)>& change) {
        if (!canEdit)
            return;
        c.beginEditBlock();
        // A paragraph that begins exactly at the selection's end counts as touched too. Changing
        // block formats moves no text, so the end read here stays right during the loop.
        const int end = c.selectionEnd();
        for (QTextBlock b = e->document()->findBlock(c.selectionStart()); b.isValid() && b.position() <= end;
             b = b.next()) {
            QTextCursor bc(b);
            QTextBlockFormat f = b.blockFormat();
            change(f);
            bc.setBlockFormat(f);
        }
        c.endEditBlock();
    }
    // Runs fn on every selected cell of the table at the caret, in one undo step.
    void cells(const std::function<void(QTextTable*, int, int)>& fn) {
        QTextTable* t = tableOf(e);
        if (!canEdit || !t)
            return;
        // A merged cell is visited once for each grid position it covers, so fn has to give the
        // same result when it is repeated on a cell.
        const CellRect r = selectedCells(c, t);
        c.beginEditBlock();
        for (int row = r.row; row < r.row + r.rows; ++row)
            for (int col = r.column; col < r.column + r.columns; ++col)
                fn(t, row, col);
        c.endEditBlock();
        // Set here for all cell commands, so fn need not mark the note as changed.
        e->document()->setModified(true);
    }
    void insertText(const QString& text) {
        if (!canEdit)
            return;
        // Typed over a selection, the text replaces it. The cursor then stands behind the new
        // text, and the editor takes that as its caret.
        c.insertText(text);
        e->setTextCursor(c);
    }

    qv::RichTextEditor* e;
    bool canEdit;
    QTextCursor c;
};

// What a row does when it is fired. Execute reads only the members that belong to the kind; the
// helpers in Commands() leave the others at empty or default values.
struct TRichTextActionsDM::Command {
    enum Kind {
        Report, // carried by the report part above this library: works once that part is installed
        Dialog, // opens a note dialog
        Any,    // runs with or without a note editor
        Edit,   // runs on the target note editor; the states follow afterwards
    };
    using Run = std::function<void(TRichTextActionsDM& Module, QAction* Action, NoteTarget& Target)>;
    Kind kind = Report;
    NoteDialogKind dialog{};                                // Dialog: the dialog it opens
    bool opensWhenDisabled = false;                         // Dialog: opens even while the command is disabled
    Run run;                                                // Any, Edit
    ReportCommand report = ReportCommand::PrintDescription; // Report
};

// One command of the table. The name is the action's object name and the key for Execute,
// FindCommand and m_byName, so it has to be unique. UpdateActions and UpdateCheckMarks also refer
// to commands by it, so renaming a row means changing it there as well.
struct TRichTextActionsDM::CommandRow {
    // Where the language file keeps the texts, when not where the caption says.
    struct Texts {
        const char* section = "Text Editor Toolbars";
        const char* key = nullptr;  // nullptr: the hint
        const char* hint = nullptr; // nullptr: the caption without its accelerator and ellipsis
    };
    const char* name;
    const char* caption; // English, with its accelerator mark
    QList<QKeySequence> shortcuts;
    ActionFlags flags;
    Command command;
    Texts texts = {};

    bool has(ActionFlags flag) const { return flags & flag; }
    QString englishCaption() const { return QString::fromLatin1(caption); }
    // The English status tip; "" = none.
    QString hint() const { return has(noHint) ? QString() : plainHint(); }
    // "Cu&t" gives "Cut" as tooltip and as status tip. "&Print..." is marked noHint, so its status
    // tip is empty and its tooltip is the caption "Print...", with the dots.
    QString toolTip() const { return hint().isEmpty() ? stripAccelerator(englishCaption()) : hint(); }
    QString section() const { return QString::fromLatin1(texts.section); }
    // The language file's key; "" = not translated.
    QString languageKey() const {
        // A key given in the row wins over the derived one. Without it, "Paste &Special..." is
        // looked up as "Paste Special", so changing an English caption also changes the key in the
        // language file.
        return has(untranslated) ? QString() : texts.key ? QString::fromLatin1(texts.key) : plainHint();
    }

private:
    QString plainHint() const {
        if (texts.hint)
            return QString::fromLatin1(texts.hint);
        // The accelerator mark goes first, then outer blanks, then a closing "...". Blanks have to
        // go before the dots are tested, or a trailing one would hide them.
        QString hint = stripAccelerator(englishCaption()).trimmed();
        if (hint.endsWith(QLatin1String("...")))
            hint.chop(3);
        return hint;
    }
};

// Adding a note command is one row here: its action, its texts and what it runs.
const QList<TRichTextActionsDM::CommandRow>& TRichTextActionsDM::Commands() {
    using Run = Command::Run;
    using T = NoteTarget;
    // These helpers build the commands of the table. They capture by value because the table is
    // static and keeps the resulting functions after this call has returned and its locals are
    // gone.
    const auto report = [](ReportCommand command) { return Command{Command::Report, {}, false, {}, command}; };
    const auto dialog = [](NoteDialogKind kind, bool opensWhenDisabled = false) {
        return Command{Command::Dialog, kind, opensWhenDisabled, {}};
    };
    const auto any = [](Run run) { return Command{Command::Any, {}, false, std::move(run)}; };
    const auto edit = [](Run run) { return Command{Command::Edit, {}, false, std::move(run)}; };
    const auto editorCall = [edit](void (qv::RichTextEditor::*call)()) {
        // Copying and selecting all use this helper too and have to work in a read-only note, so
        // canEdit is not tested here.
        return edit([call](TRichTextActionsDM&, QAction*, T& t) { (t.e->*call)(); });
    };
    const auto charToggle = [edit](std::function<bool(const QTextCharFormat&)> get,
                                   std::function<void(QTextCharFormat&, bool)> set) {
        return edit([get, set](TRichTextActionsDM&, QAction*, T& t) { t.toggle(get, set); });
    };
    const auto verticalPosition = [charToggle](QTextCharFormat::VerticalAlignment align) {
        // Superscript and subscript are values of the same property, so turning one on replaces
        // the other. Turning it off returns the text to the normal line.
        return charToggle([align](const QTextCharFormat& f) { return f.verticalAlignment() == align; },
                          [align](QTextCharFormat& f, bool on) {
                              f.setVerticalAlignment(on ? align : QTextCharFormat::AlignNormal);
                          });
    };
    const auto fontStep = [edit](int step) {
        return edit([step](TRichTextActionsDM&, QAction*, T& t) {
            if (t.canEdit)
                changeFormat(t.e, [step](QTextCharFormat& f) {
                    // A run without a point size of its own starts from the application font. Runs
                    // are stepped one by one, so 10 and 14 points grow to 11 and 15 and keep their
                    // difference. Shrinking stops at 1 point.
                    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : QApplication::font().pointSizeF();
                    f.setFontPointSize(std::max(1.0, size + step));
                });
        });
    };
    const auto paragraphs = [edit](std::function<void(QTextBlockFormat&)> change) {
        return edit([change](TRichTextActionsDM&, QAction*, T& t) { t.paragraphs(change); });
    };
    const auto align = [paragraphs](Qt::Alignment a) {
        return paragraphs([a](QTextBlockFormat& f) { f.setAlignment(a); });
    };
    const auto lineSpacing = [paragraphs](double percent) {
        // The value is a percentage of the font's own line height. UpdateCheckMarks compares
        // against the same 100, 150 and 200, so a further spacing needs a mark there.
        return paragraphs(
            [percent](QTextBlockFormat& f) { f.setLineHeight(percent, QTextBlockFormat::ProportionalHeight); });
    };
    const auto list = [edit](QTextListFormat::Style style) {
        return edit([style](TRichTextActionsDM&, QAction*, T& t) {
            if (!t.canEdit)
                return;
            // The same kind of list again ends it.
            if (QTextList* current = t.c.currentList(); current && current->format().style() == style) {
                // The caret's list decides whether lists end, but then each selected paragraph
                // leaves whatever list it is in, even one of another style. The edit block makes
                // this a single undo step.
                t.c.beginEditBlock();
                const int end = t.c.selectionEnd();
                for (QTextBlock b = t.e->document()->findBlock(t.c.selectionStart());
                     b.isValid() && b.position() <= end; b = b.next())
                    if (QTextList* l = b.textList()) {
                        // Leaving a QTextList hands the list's indent on to the paragraph, so the
                        // indent is set back to 0 below.
                        l->remove(b);
                        QTextCursor bc(b);
                        QTextBlockFormat f = b.blockFormat();
                        f.setIndent(0);
                        bc.setBlockFormat(f);
                    }
                t.c.endEditBlock();
            } else {
                // This is also the way for a list of another style: bullets turn into numbers
                // without being ended first.
                t.c.createList(style);
            }
        });
    };
    const auto insertNow = [edit](bool date, bool time) {
        return edit([date, time](TRichTextActionsDM&, QAction*, T& t) {
            const QLocale locale;
            // Read once, so that date and time belong to the same moment.
            const QDateTime now = QDateTime::currentDateTime();
            QStringList parts;
            if (date)
                parts << locale.toString(now.date(), QLocale::ShortFormat);
            if (time)
                parts << locale.toString(now.time(), QLocale::ShortFormat);
            // With both parts the result is the date, a blank and the time; with one part join()
            // adds no blank.
            t.insertText(parts.join(QLatin1Char(' ')));
        });
    };
    // The main part of a split colour button applies its colour (its "Tag") again.
    const auto colorButton = [edit](void (*apply)(TRichTextActionsDM&, T&, const QVariant& Tag)) {
        return edit([apply](TRichTextActionsDM& m, QAction*, T& t) {
            // PaintColorButtonGlyph stores the painted colour as the button's "Tag". When no
            // widget is known, or it has no "Tag", the value is invalid and the table's functions
            // take the last colour kept in the module.
            apply(m, t, m.m_firingWidget ? m.m_firingWidget->property("Tag") : QVariant());
        });
    };
    const auto split = [edit](bool vertically) {
        return edit([vertically](TRichTextActionsDM&, QAction*, T& t) {
            // The note is marked as changed only when cells were really split.
            if (t.canEdit && tableOf(t.e) && qv::rt::splitSelectedCells(t.c, vertically))
                t.e->document()->setModified(true);
        });
    };
    const auto cellAlign = [edit](Qt::Alignment a) {
        return edit([a](TRichTextActionsDM&, QAction*, T& t) {
            t.cells([a](QTextTable* table, int row, int col) { qv::rt::setCellVerticalAlignment(table, row, col, a); });
        });
    };
    const auto cellBorders = [edit](int left, int top, int right, int bottom) {
        // The single-border rows pass 1 for their own side and -1 for the other three; No Borders
        // passes 0 for all four.
        qv::rt::CellBorders b;
        b.left = left;
        b.top = top;
        b.right = right;
        b.bottom = bottom;
        return edit([b](TRichTextActionsDM&, QAction*, T& t) {
            t.cells([b](QTextTable* table, int row, int col) { qv::rt::setCellBorders(table, row, col, b); });
        });
    };
    // The ruler's tab commands work on the tab that was right-clicked on the firing form's ruler; no
    // alignment deletes it.
    const auto rulerTab = [any](std::optional<qv::TabRuler::TabAlign> a) {
        return any([a](TRichTextActionsDM& m, QAction* action, T&) {
            // The ruler is searched in the form whose menu fired the action, so with several open
            // forms the right one is changed. No note editor is needed, which is why these are Any
            // commands. A form without a ruler is left alone.
            if (qv::TabRuler* ruler = FindRuler(m.GetActionOwnerForm(action))) {
                if (a)
                    ruler->setTabAlignment(ruler->clickedTab(), *a);
                else
                    ruler->removeTab(ruler->clickedTab());
            }
        });
    };
    using Align = qv::TabRuler::TabAlign;
    using Texts = CommandRow::Texts;
    const Texts rulerTexts{.section = "Text Editor Ruler"};
    const QList<QKeySequence> noKeys;
    const auto C = Qt::CTRL, S = Qt::SHIFT, A = Qt::ALT;

    // The order is the order of Actions().
    static const QList<CommandRow> table = {
        // The report window's file commands.
        {"rvActionPPSave1", "&Save", keys(C | Qt::Key_S), plain, report(ReportCommand::Save)},
        {"rvActionPPSaveAs1", "Save &As...", noKeys, ellipsis, report(ReportCommand::SaveAs)},
        {"ActionPageSetup1", "Pa&ge Setup...", noKeys, ellipsis, report(ReportCommand::PageSetup)},
        {"ActionPrintPreview1", "Print Pre&view...", noKeys, ellipsis, report(ReportCommand::PrintPreview)},
        {"rvActionPrint1", "&Print...", keys(C | Qt::Key_P), ellipsis | noHint, report(ReportCommand::Print),
         Texts{.section = "Toolbars", .key = "Print"}},

        // Editing.
        {"rvActionCut1", "Cu&t", keys(C | Qt::Key_X), plain, editorCall(&qv::RichTextEditor::cut)},
        {"rvActionCopy1", "&Copy", keys(C | Qt::Key_C), plain, editorCall(&qv::RichTextEditor::copy)},
        {"rvActionPaste1", "&Paste", keys(C | Qt::Key_V), plain, edit([](TRichTextActionsDM&, QAction*, T& t) {
             if (t.canEdit)
                 t.e->paste();
         })},
        {"rvActionPasteSpecial1", "Paste &Special...", keys(C | A | Qt::Key_V), ellipsis,
         dialog(NoteDialogKind::PasteSpecial)},
        {"rvActionFormatPainter1", "Format Painter", keys(C | S | Qt::Key_C, C | S | Qt::Key_V), checkable,
         any([](TRichTextActionsDM& m, QAction*, T& t) {
             // The painter reads the editor's cursor, so it is not called without an editor.
             if (t.e)
                 m.FormatPainterExecute(t.e);
             // Clicking a checkable action has already flipped its mark. This sets it back to
             // whether the painter really holds a format, and Execute does not do so after an Any
             // command.
             m.UpdateActions();
         })},
        {"rvActionSelectAll1", "Select &All", keys(C | Qt::Key_A), plain, editorCall(&qv::RichTextEditor::selectAll)},
        {"rvActionUndo1", "&Undo", keys(C | Qt::Key_Z), plain, editorCall(&qv::RichTextEditor::undo)},
        {"rvActionRedo1", "&Redo", keys(C | Qt::Key_Y), plain, editorCall(&qv::RichTextEditor::redo)},

        // Inserting.
        {"rvActionInsertFile1", "Text from &File...", keys(C | S | Qt::Key_F), ellipsis,
         edit([](TRichTextActionsDM& m, QAction*, T& t) { m.InsertFileCommand(t.e); })},
        {"rvActionInsertHyperlink1", "&Hyperlink...", keys(C | S | Qt::Key_H), ellipsis,
         dialog(NoteDialogKind::Hyperlink)},
        {"rvActionInsertPicture1", "&Picture...", keys(C | S | Qt::Key_I), ellipsis,
         edit([](TRichTextActionsDM& m, QAction*, T& t) { m.InsertPictureCommand(t.e); })},
        {"rvActionSymbol1", "S&ymbol...", noKeys, ellipsis, dialog(NoteDialogKind::Symbol)},
        {"rvActionHorizontalLine1", "Horizontal &Line...", keys(C | S | Qt::Key_L), ellipsis,
         dialog(NoteDialogKind::HorizontalLine)},
        {"rvActionCheckBox1", "CheckBox", noKeys, noHint, edit([](TRichTextActionsDM&, QAction*, T& t) {
             if (!t.canEdit)
                 return;
             qv::rt::insertCheckBox(t.c, false);
             t.e->setTextCursor(t.c);
         }),
         Texts{.key = "Checkbox"}},
        {"rvActionInsertDateTime1", "&Date and Time", keys(C | S | Qt::Key_D), plain, insertNow(true, true)},
        {"rvActionInsertDate1", "D&ate", keys(C | Qt::Key_D), plain, insertNow(true, false)},
        {"rvActionInsertTime1", "&Time", keys(C | Qt::Key_T), plain, insertNow(false, true)},
        {"rvActionInsertPageBreak1", "&Insert Page Break", keys(C | Qt::Key_Return), plain,
         edit([](TRichTextActionsDM&, QAction*, T& t) {
             if (!t.canEdit)
                 return;
             t.c.beginEditBlock();
             // Splits the paragraph at the caret. The cursor then stands in the second part, so
             // only that part gets the page break below and the text before the caret stays on its
             // page.
             t.c.insertBlock();
             QTextBlockFormat f = t.c.blockFormat();
             f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
             t.c.setBlockFormat(f);
             t.c.endEditBlock();
             t.e->setTextCursor(t.c);
         })},
        {"rvActionRemovePageBreak1", "&Remove Page Break", noKeys, plain,
         paragraphs([](QTextBlockFormat& f) { f.setPageBreakPolicy(QTextFormat::PageBreak_Auto); })},

        // Paragraphs and characters.
        {"rvActionParagraph1", "&Paragraph...", noKeys, ellipsis, dialog(NoteDialogKind::Paragraph, true)},
        {"rvActionVAlign1", "Text Wrapping...", noKeys, ellipsis, dialog(NoteDialogKind::TextWrapping)},
        {"rvActionFonts1", "&Font...", keys(C | A | Qt::Key_T), ellipsis,
         edit([](TRichTextActionsDM& m, QAction*, T& t) { m.FontsCommand(t.e); })},
        {"rvActionFontGrowOnePoint1", "G&row Font", noKeys, plain, fontStep(1)},
        {"rvActionFontShrinkOnePoint1", "Shri&nk Font", noKeys, plain, fontStep(-1)},
        {"rvActionCharCase1", "C&haracter Case", keys(S | Qt::Key_F3), plain,
         edit([](TRichTextActionsDM&, QAction*, T& t) {
             if (!t.canEdit || !t.c.hasSelection())
                 return;
             // All lower case becomes upper case, anything else lower case; every run keeps its format.
             const QString sel = t.c.selectedText();
             // Text without a capital counts as lower case, so "abc" becomes "ABC". "Abc" becomes
             // "abc" first and "ABC" only when the command runs again.
             const bool upper = sel == sel.toLower();
             const auto runs = runsIn(t.e->document(), t.c.selectionStart(), t.c.selectionEnd());
             QTextCursor w(t.e->document());
             w.beginEditBlock();
             // Runs are replaced from the last to the first because the length can change, as when
             // a German sharp s becomes "SS". The positions of the runs still to come lie before
             // the change and stay valid.
             for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
                 // Pictures and other objects are a single placeholder character in the text;
                 // writing it back as plain text would lose them.
                 if (it->format.isImageFormat() || it->format.objectType() != 0)
                     continue;
                 w.setPosition(it->start);
                 w.setPosition(it->end, QTextCursor::KeepAnchor);
                 const QString text = w.selectedText();
                 w.insertText(upper ? text.toUpper() : text.toLower(), it->format);
             }
             w.endEditBlock();
         })},
        {"rvActionSuperscript1", "S&uperscript", keys(C | Qt::Key_Equal), checkable,
         verticalPosition(QTextCharFormat::AlignSuperScript)},
        {"rvActionSubscript1", "Subscript", keys(C | S | Qt::Key_Equal), checkable,
         verticalPosition(QTextCharFormat::AlignSubScript)},
        {"rvActionParaBullets1", "&Bullets", keys(C | S | Qt::Key_B), checkable, list(QTextListFormat::ListDisc)},
        {"rvActionParaNumbering1", "&Numbering", keys(C | S | Qt::Key_N), checkable,
         list(QTextListFormat::ListDecimal)},
        // The left indent stops at 200 pixels.
        {"rvActionIndentDec1", "&Decrease Indent", keys(C | A | Qt::Key_D), plain,
         paragraphs([](QTextBlockFormat& f) { f.setLeftMargin(std::max(0.0, f.leftMargin() - 24)); })},
        {"rvActionIndentInc1", "&Increase Indent", keys(C | A | Qt::Key_I), plain,
         paragraphs([](QTextBlockFormat& f) { f.setLeftMargin(std::min(200.0, f.leftMargin() + 24)); })},
        {"rvActionBackground1", "Back&ground...", noKeys, ellipsis, dialog(NoteDialogKind::Background, true)},
        {"rvActionShowSpecialCharacters1", "&Non-printing Characters", noKeys, checkable,
         edit([](TRichTextActionsDM&, QAction*, T& t) {
             // The setting lives in the document's default text option, so it belongs to the note
             // and not to the application. Either of the two flags counts as on, and switching off
             // clears both.
             QTextOption o = t.e->document()->defaultTextOption();
             const auto flags = QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
             // The document's own state decides, whatever mark the button showed.
             o.setFlags((o.flags() & flags) ? (o.flags() & ~flags) : (o.flags() | flags));
             t.e->document()->setDefaultTextOption(o);
         })},
        {"rvActionFontBold1", "&Bold", keys(C | Qt::Key_B), checkable,
         charToggle([](const QTextCharFormat& f) { return f.fontWeight() > QFont::Normal; },
                    [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); })},
        {"rvActionFontItalic1", "&Italic", keys(C | Qt::Key_I), checkable,
         charToggle([](const QTextCharFormat& f) { return f.fontItalic(); },
                    [](QTextCharFormat& f, bool on) { f.setFontItalic(on); })},
        {"rvActionFontUnderline1", "&Underline", keys(C | Qt::Key_U), checkable,
         charToggle([](const QTextCharFormat& f) { return f.fontUnderline(); },
                    [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); })},
        {"rvActionFontStrikeout1", "&Strike out", noKeys, checkable,
         charToggle([](const QTextCharFormat& f) { return f.fontStrikeOut(); },
                    [](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); })},
        {"rvActionFontColor1", "Font Color", noKeys, plain,
         colorButton([](TRichTextActionsDM& m, T& t, const QVariant& tag) {
             // No button is passed, so only the text changes: the colour came from the button
             // itself or from the last one used.
             m.ApplyFontColor(t.e, tag.isValid() ? tag.toInt() : m.FLastFontColor, nullptr);
         })},
        {"rvActionHighlight1", "Highlight", noKeys, plain,
         colorButton([](TRichTextActionsDM& m, T& t, const QVariant& tag) {
             m.ApplyHighlightColor(t.e, tag.isValid() ? tag.toInt() : m.FLastHighlightColor, nullptr);
         })},
        {"rvActionAlignLeft1", "Align &Left", keys(C | Qt::Key_L), checkable, align(Qt::AlignLeft | Qt::AlignAbsolute)},
        {"rvActionAlignCenter1", "Align &Center", keys(C | Qt::Key_E), checkable, align(Qt::AlignHCenter)},
        {"rvActionAlignRight1", "Align &Right", keys(C | Qt::Key_R), checkable,
         align(Qt::AlignRight | Qt::AlignAbsolute)},
        {"rvActionAlignJustify1", "&Justify", keys(C | Qt::Key_J), checkable, align(Qt::AlignJustify)},

        // Tables.
        {"rvActionInsertTable1", "Insert &Table...", keys(C | S | Qt::Key_T), ellipsis,
         dialog(NoteDialogKind::InsertTable)},
        {"rvActionTableInsertRowsBelow1", "Insert &Row", noKeys, plain, edit([](TRichTextActionsDM&, QAction*, T& t) {
             // The new row goes below the whole cell, not just below its first row: a cell in row
             // 2 that spans 3 rows gives index 2 + 3 = 5.
             if (QTextTable* table = tableOf(t.e); table && t.canEdit)
                 table->insertRows(table->cellAt(t.c).row() + table->cellAt(t.c).rowSpan(), 1);
         })},
        {"rvActionTableInsertColRight1", "Insert &Column", noKeys, plain, edit([](TRichTextActionsDM&, QAction*, T& t) {
             // Counted as for rows: a cell in column 1 that spans 2 columns gives index 3.
             if (QTextTable* table = tableOf(t.e); table && t.canEdit)
                 table->insertColumns(table->cellAt(t.c).column() + table->cellAt(t.c).columnSpan(), 1);
         })},
        {"rvActionTableDeleteRows1", "Delete R&ows", noKeys, plain, edit([](TRichTextActionsDM&, QAction*, T& t) {
             if (QTextTable* table = tableOf(t.e); table && t.canEdit) {
                 // Without a cell selection this is the one cell at the caret, so a single row is
                 // removed.
                 const CellRect r = selectedCells(t.c, table);
                 table->removeRows(r.row, r.rows);
             }
         })},
        {"rvActionTableDeleteCols1", "Delete &Columns", noKeys, plain, edit([](TRichTextActionsDM&, QAction*, T& t) {
             if (QTextTable* table = tableOf(t.e); table && t.canEdit) {
                 // Only the columns of the rectangle matter here; the caret alone removes one
                 // column.
                 const CellRect r = selectedCells(t.c, table);
                 table->removeColumns(r.column, r.columns);
             }
         })},
        {"rvActionTableMergeCells1", "&Merge Cells", noKeys, plain, edit([](TRichTextActionsDM&, QAction*, T& t) {
             if (t.canEdit)
                 qv::rt::mergeSelectedCells(t.c);
         })},
        {"rvActionSplitVertically1", "Split &Vertically", noKeys, plain, split(true)},
        {"rvActionSplitHorizontally1", "Split &Horizontally", noKeys, plain, split(false)},
        {"rvActionTableCellVAlignTop1", " Align &Top", noKeys, plain, cellAlign(Qt::AlignTop),
         Texts{.hint = "Align Top"}},
        {"rvActionTableCellVAlignMiddle1", "Align &Middle", noKeys, plain, cellAlign(Qt::AlignVCenter)},
        {"rvActionTableCellVAlignBottom1", "Align &Bottom", noKeys, plain, cellAlign(Qt::AlignBottom)},
        {"rvActionTableCellLeftBorder1", "&Left Border", noKeys, plain, cellBorders(1, -1, -1, -1)},
        {"rvActionTableCellTopBorder1", "&Top Border", noKeys, plain, cellBorders(-1, 1, -1, -1)},
        {"rvActionTableCellRightBorder1", "&Right Border", noKeys, plain, cellBorders(-1, -1, 1, -1)},
        {"rvActionTableCellBottomBorder1", "&Bottom Border", noKeys, plain, cellBorders(-1, -1, -1, 1)},
        {"rvActionTableCellAllBorders1", "&All Borders", noKeys, plain, cellBorders(1, 1, 1, 1)},
        {"rvActionTableCellNoBorders1", "&No Borders", noKeys, plain, cellBorders(0, 0, 0, 0)},
        {"rvActionCellColor1", "&Cell Color", noKeys, plain,
         colorButton([](TRichTextActionsDM& m, T& t, const QVariant& tag) {
             // Unlike the font and highlight colours, this one needs a table at the caret;
             // elsewhere SetSelectedCellsColor does nothing.
             m.SetSelectedCellsColor(t.e, tag.isValid() ? tag.toInt() : m.FLastCellColor);
         })},
        {"rvActionTableGrid1", "Show &Grid Lines", noKeys, checkable,
         edit([](TRichTextActionsDM&, QAction*, T& t) { t.e->setShowGridLines(!t.e->showGridLines()); })},
        {"rvActionTableProperties1", "Table &Properties...", noKeys, ellipsis, dialog(NoteDialogKind::TableProperties)},

        // Spelling and searching: their windows say when there is no note.
        {"rvActionSpellChecking1", "&Spell Checking...", keys(Qt::Key_F7), ellipsis,
         any([](TRichTextActionsDM& m, QAction* a, T& t) {
             // From the caret, with the spell checker's own dialog.
             if (t.e)
                 RunSpellingDialog(m.FSpellChecker, t.e, m.GetActionOwnerForm(a));
         }),
         Texts{.section = "Spelling", .key = "Spell Checking"}},
        {"rvActionFind1", "&Find...", keys(C | Qt::Key_F), ellipsis,
         any([](TRichTextActionsDM& m, QAction* a, T& t) { RunFindDialog(&m, a, t.e, false); }),
         Texts{.section = "Toolbars", .key = "Find"}},
        {"rvActionFindNext1", "Find &Next", keys(Qt::Key_F3), plain,
         any([](TRichTextActionsDM& m, QAction* a, T& t) { RunFindNext(&m, a, t.e); })},
        {"rvActionReplace1", "&Replace...", keys(C | Qt::Key_H), ellipsis,
         any([](TRichTextActionsDM& m, QAction* a, T& t) { RunFindDialog(&m, a, t.e, true); })},
        // The entry editor's Print Description, carried by the report part.
        {"rvActionPrintDescription1", "&Print Description...", keys(C | Qt::Key_P), ellipsis,
         report(ReportCommand::PrintDescription)},

        // The ruler's tab menu.
        {"ActionRulerLeft1", "Left align", noKeys, captionOnly, rulerTab(Align::Left), rulerTexts},
        {"ActionRulerCenter1", "Center align", noKeys, captionOnly, rulerTab(Align::Center), rulerTexts},
        {"ActionRulerRight1", "Right align", noKeys, captionOnly, rulerTab(Align::Right), rulerTexts},
        {"ActionRulerDecimal1", "Decimal align", noKeys, captionOnly, rulerTab(Align::Decimal), rulerTexts},
        {"ActionRulerWordBar1", "Word Bar align", noKeys, captionOnly, rulerTab(Align::Bar), rulerTexts},
        {"ActionRulerDelete1", "Delete", noKeys, captionOnly, rulerTab(std::nullopt), Texts{.section = "Toolbars"}},

        // Not translated.
        {"rvActionLineSpacing100", "1.0", noKeys, untranslated | checkable, lineSpacing(100)},
        {"rvActionLineSpacing150", "1.5", noKeys, untranslated | checkable, lineSpacing(150)},
        {"rvActionLineSpacing200", "2.0", noKeys, untranslated | checkable, lineSpacing(200)},
        {"rvActionInsertHyperlink2", "Hypertext &Link...", noKeys, noHint | untranslated,
         edit([](TRichTextActionsDM& m, QAction* a, T& t) {
             // An address becomes a link to itself; any other text gets its target in the Hyperlink dialog.
             if (t.canEdit && !m.MakeHypertext(t.e))
                 m.OpenEditorDialog(a, NoteDialogKind::Hyperlink);
         })},
    };
    // Built on the first call and not changed afterwards, so pointers to its rows stay valid.
    return table;
}

const TRichTextActionsDM::CommandRow* TRichTextActionsDM::FindCommand(const QString& Name) {
    // Returns a pointer into the static table, or null for an unknown name. The index is built
    // once; if two rows had the same name, only the later one could be found.
    static const QHash<QString, const CommandRow*> byName = [] {
        QHash<QString, const CommandRow*> rows;
        for (const CommandRow& row : Commands())
            rows.insert(QLatin1String(row.name), &row);
        return rows;
    }();
    return byName.value(Name);
}

QStringList TRichTextActionsDM::CommandNames() {
    // The names come in table order, which is also the order in which the actions are created.
    QStringList names;
    for (const CommandRow& row : Commands())
        names << QLatin1String(row.name);
    return names;
}

void TRichTextActionsDM::CreateActions() {
    for (const CommandRow& row : Commands())
        AddAction(row);
}

// Makes the action of one row and files it in the list and under its name. The action is a child
// of this object and is deleted with it.
QAction* TRichTextActionsDM::AddAction(const CommandRow& Row) {
    const QString name = QLatin1String(Row.name);
    auto* a = new QAction(Row.englishCaption(), this);
    a->setObjectName(name);
    a->setToolTip(Row.toolTip());
    a->setStatusTip(Row.hint());
    a->setShortcuts(Row.shortcuts);
    a->setCheckable(Row.has(checkable));
    // Only the name is bound, so the row and its handler are looked up when the action fires. The
    // checked state that the signal carries is ignored, because commands go by the state of the
    // text.
    connect(a, &QAction::triggered, this, [this, name] { Execute(name); });
    m_actions.append(a);
    m_byName.insert(name, a);
    // Whoever enables a command without a handler is overruled: it would do nothing when clicked.
    connect(a, &QAction::enabledChanged, this, [this, a, name](bool enabled) {
        // Disabling emits the signal once more with enabled false, which does not pass this test,
        // so the handler does not go round in circles.
        if (enabled && !CommandWorks(name)) {
            a->setProperty(kNoHandler, true);
            a->setEnabled(false);
        }
    });
    // A new QAction is enabled from the start and sends no signal for it, so the first state is
    // tested by hand.
    if (!CommandWorks(name)) {
        a->setProperty(kNoHandler, true);
        a->setEnabled(false);
    }
    return a;
}

void TRichTextActionsDM::HandlersChanged() {
    // CommandWorks gives another answer for the report commands once qv::app::report() is set or
    // cleared; this loop brings the actions back in line with it. The property tells actions
    // switched off here from those that the caret's rules disabled, and the latter are not
    // touched.
    for (QAction* a : std::as_const(m_actions)) {
        if (!CommandWorks(a->objectName())) {
            a->setProperty(kNoHandler, true);
            a->setEnabled(false);
        } else if (a->property(kNoHandler).toBool()) {
            // Disabled only for want of its handler: its own rules decide again.
            a->setProperty(kNoHandler, {});
            // Enabled for now; UpdateActions below puts its rules on the actions it looks after.
            a->setEnabled(true);
        }
    }
    UpdateActions();
}

// Null for a name that is not in the table.
QAction* TRichTextActionsDM::Action(const QString& Name) const {
    return m_byName.value(Name);
}

// ---- Life ----------------------------------------------------------------------------------------------

TRichTextActionsDM::TRichTextActionsDM(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("RichTextActionsDM"));
    RichTextActionsDM = this;
    // The actions have to exist before the focus handler is connected and before DataModuleCreate
    // translates them. UpdateActions uses them without a null test.
    CreateActions();
    if (qApp) {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // The walk goes upwards because the focus may sit on a child of the editor. When it
            // goes to something outside an editor, such as a font box, m_lastEditor keeps its
            // value and the commands still reach the note.
            for (QWidget* w = now; w; w = w->parentWidget())
                if (auto* e = qobject_cast<qv::RichTextEditor*>(w)) {
                    m_lastEditor = e;
                    break;
                }
            UpdateActions();
        });
    }
    DataModuleCreate();
    // Registered last, since from here on the callback can translate the actions and that needs
    // the finished module.
    qv::app::registerForm(this, qv::app::FormRank::RichTextActionsDM, [this] { ApplyLanguage(); });
}

TRichTextActionsDM::~TRichTextActionsDM() {
    // FSpellChecker is a child object, and QObject deletes children only after this body has run,
    // so it can still be used here.
    DataModuleDestroy();
    qv::app::unregisterForm(this);
    if (RichTextActionsDM == this)
        RichTextActionsDM = nullptr;
}

void TRichTextActionsDM::DataModuleCreate() {
    FPainter.clear();
    FLastFontColor = qv::rt::clWindowText;
    FLastHighlightColor = FLastCellColor = 0x00FF6633;
    // Comes before any editor can be attached, so FFollowLinkHint is filled when AttachEditor
    // hands it on.
    ApplyLanguage();
    FPrintHeaderFont = FPrintFooterFont = QApplication::font();
    SetHyperlinkColors();
    LoadSearchSettings();
    FSpellChecker = new TSpellChecker(this);
    // The checker gets the address of this module's own list, so it sees changes to FAutoCorrect
    // without being told.
    FSpellChecker->AutoCorrect = &FAutoCorrect;
    ConnectSpellSettings(FSpellChecker);
    // Stored settings are loaded, and the main window connected, only by the instance whose
    // checker is the one in RvDxSpellChecker1. A further instance works with its start values.
    if (RvDxSpellChecker1 == FSpellChecker) {
        LoadAutoSpellCheck();
        LoadSpellDictionaries();
        LoadSpellCheckOptions();
        LoadColorDialogColors(FCustomColors);
        ConnectSpellingCommands(mainFrm(), FSpellChecker);
    }
}

void TRichTextActionsDM::DataModuleDestroy() {
    FPainter.clear();
    // The same condition as for loading. An instance that did not load the custom colours would
    // otherwise store its own list over the saved one.
    if (FSpellChecker && RvDxSpellChecker1 == FSpellChecker)
        SaveColorDialogColors(FCustomColors);
}

// ---- Texts ---------------------------------------------------------------------------------------------

void TRichTextActionsDM::ApplyLanguage() {
    // English is set first. It serves as the fallback of the lookups below, and it brings the
    // texts back after a language file has been closed.
    FUntitledText = QStringLiteral("Untitled");
    FReadyText = QStringLiteral("Ready");
    FModifiedText = QStringLiteral("Modified");
    FPrintPreviewText = QStringLiteral("Print Preview");
    FFollowLinkHint = QStringLiteral("CTRL + Click to follow link");
    const bool translated = LanguageFile() != nullptr;
    if (translated) {
        FUntitledText = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Untitled"), FUntitledText);
        FReadyText = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Ready"), FReadyText);
        FModifiedText = GetLanguageText(QStringLiteral("Common"), QStringLiteral("Modified"), FModifiedText);
        FPrintPreviewText =
            GetLanguageText(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Print Preview"), FPrintPreviewText);
        FFollowLinkHint =
            GetLanguageText(QStringLiteral("Hyperlinks"), QStringLiteral("Text Editor Hint"), FFollowLinkHint);
    }
    for (const CommandRow& row : Commands()) {
        QAction* a = m_byName.value(QLatin1String(row.name));
        const QString key = row.languageKey();
        // Rows marked untranslated have an empty key and keep the texts that AddAction gave them.
        if (!a || key.isEmpty())
            continue;
        // Without a language file (also after one was closed) the English design texts hold.
        if (!translated) {
            a->setText(row.englishCaption());
            if (!row.has(captionOnly)) {
                a->setToolTip(row.toolTip());
                a->setStatusTip(row.hint());
            }
            continue;
        }
        // The key doubles as the fallback, so an entry missing from the file shows its English
        // key.
        const QString text = GetLanguageText(row.section(), key, key);
        // Keys are without dots, so the caption gets them added: "Paste Special" becomes the menu
        // text with "...", while tooltip and status tip keep the short form.
        a->setText(row.has(ellipsis) ? AddEllipsis(text) : text);
        if (!row.has(captionOnly)) {
            a->setToolTip(text);
            a->setStatusTip(text);
        }
    }
    // AttachEditor gave these editors the hint in the former language.
    for (const auto& e : std::as_const(m_editors))
        if (e)
            e->setLinkHint(FFollowLinkHint);
}

// ---- Targets -------------------------------------------------------------------------------------------

qv::RichTextEditor* TRichTextActionsDM::TargetEditor() const {
    // Starts at the focused widget and goes up, so focus on a child inside an editor also finds
    // that editor.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* e = qobject_cast<qv::RichTextEditor*>(w))
            return e;
    // The focus is elsewhere, for instance in a toolbar box, so the editor focused last is meant.
    // This is null as long as none had the focus.
    return m_lastEditor;
}

void TRichTextActionsDM::AttachEditor(qv::RichTextEditor* Editor) {
    if (!Editor)
        return;
    // Entries of editors that no longer exist read as null and are dropped before the list is
    // searched and extended.
    m_editors.removeAll(nullptr);
    Editor->setLinkHint(FFollowLinkHint);
    // Qt::UniqueConnection does not work for lambdas. Without this test a second call would
    // connect wordEnded and picturesInserted again, and each typed word would be handled twice.
    // The link hint above is refreshed in either case.
    if (m_editors.contains(Editor))
        return;
    m_editors.append(Editor);
    connect(Editor, &qv::RichTextEditor::wordEnded, this, [this, Editor](QChar d) { EditorKeyPress(Editor, d); });
    connect(Editor, &qv::RichTextEditor::linkActivated, this, &TRichTextActionsDM::OpenLink, Qt::UniqueConnection);
    // The range comes from the editor, so only pictures that were just put in are fitted and older
    // ones keep their size.
    connect(Editor, &qv::RichTextEditor::picturesInserted, this,
            [this, Editor](int first, int last) { FitPicturesToWidth(Editor, first, last); });
    connect(Editor, &QTextEdit::cursorPositionChanged, this, &TRichTextActionsDM::UpdateActions, Qt::UniqueConnection);
    connect(Editor, &QTextEdit::selectionChanged, this, &TRichTextActionsDM::UpdateActions, Qt::UniqueConnection);
    // A note loaded into the editor moves no caret, yet every mark may change.
    connect(Editor, &QTextEdit::textChanged, this, &TRichTextActionsDM::UpdateActions, Qt::UniqueConnection);
    connect(Editor, &QTextEdit::undoAvailable, this, &TRichTextActionsDM::UpdateActions, Qt::UniqueConnection);
    connect(Editor, &QTextEdit::redoAvailable, this, &TRichTextActionsDM::UpdateActions, Qt::UniqueConnection);
    // From here the spell checker follows the editor as well; the early return above keeps this to
    // one call for each editor.
    if (FSpellChecker)
        FSpellChecker->AttachEditor(Editor);
}

// Sets enabled states from the target editor and its caret, then the check marks. The names used
// here must be rows of Commands(), because the action found is used without a null test. It runs
// at each caret move and text change, so costly work here would slow down typing.
void TRichTextActionsDM::UpdateActions() {
    qv::RichTextEditor* e = TargetEditor();
    // False without an editor, which is why the expressions below that begin with canEdit may use
    // e without a test of their own.
    const bool canEdit = editable(e);
    const bool inTable = canEdit && tableOf(e);
    const bool canPaste = canEdit && e->canPaste();
    static const QStringList insertLike = {
        "rvActionInsertPicture1", "rvActionInsertHyperlink1", "rvActionHorizontalLine1",  "rvActionInsertTable1",
        "rvActionSymbol1",        "rvActionCheckBox1",        "rvActionInsertDateTime1",  "rvActionInsertDate1",
        "rvActionInsertTime1",    "rvActionInsertFile1",      "rvActionInsertPageBreak1", "rvActionInsertHyperlink2"};
    static const QStringList tableLike = {"rvActionTableInsertRowsBelow1",
                                          "rvActionTableProperties1",
                                          "rvActionSplitVertically1",
                                          "rvActionSplitHorizontally1",
                                          "rvActionCellColor1",
                                          "rvActionTableInsertColRight1",
                                          "rvActionTableDeleteRows1",
                                          "rvActionTableDeleteCols1",
                                          "rvActionTableMergeCells1",
                                          "rvActionTableCellVAlignTop1",
                                          "rvActionTableCellVAlignMiddle1",
                                          "rvActionTableCellVAlignBottom1",
                                          "rvActionTableCellLeftBorder1",
                                          "rvActionTableCellTopBorder1",
                                          "rvActionTableCellRightBorder1",
                                          "rvActionTableCellBottomBorder1",
                                          "rvActionTableCellAllBorders1",
                                          "rvActionTableCellNoBorders1"};
    // Commands that change the text or its formats where the caret is.
    static const QStringList formatLike = {
        "rvActionFontBold1",      "rvActionFontItalic1",       "rvActionFontUnderline1",      "rvActionFontStrikeout1",
        "rvActionSuperscript1",   "rvActionSubscript1",        "rvActionAlignLeft1",          "rvActionAlignCenter1",
        "rvActionAlignRight1",    "rvActionAlignJustify1",     "rvActionIndentDec1",          "rvActionIndentInc1",
        "rvActionParaBullets1",   "rvActionParaNumbering1",    "rvActionLineSpacing100",      "rvActionLineSpacing150",
        "rvActionLineSpacing200", "rvActionFontGrowOnePoint1", "rvActionFontShrinkOnePoint1", "rvActionFonts1",
        "rvActionFontColor1",     "rvActionHighlight1"};
    for (const QString& n : insertLike)
        m_byName.value(n)->setEnabled(canEdit);
    for (const QString& n : formatLike)
        m_byName.value(n)->setEnabled(canEdit);
    // Merge Cells is among these and is narrowed further below, so this loop has to come before
    // that line.
    for (const QString& n : tableLike)
        m_byName.value(n)->setEnabled(inTable);
    const QTextCursor caret = e ? e->textCursor() : QTextCursor();
    // Merging needs more than one cell selected.
    int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
    // The selection is measured only inside an editable table; otherwise the counts stay 0.
    if (inTable && caret.hasComplexSelection())
        caret.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
    // Three selected cells in one row give 1 * 3 = 3 and enable the command. A caret alone leaves
    // 0 * 0, and a single selected cell gives 1, so both keep it disabled.
    m_byName.value(QStringLiteral("rvActionTableMergeCells1"))->setEnabled(inTable && rows * columns > 1);
    m_byName.value(QStringLiteral("rvActionVAlign1"))->setEnabled(canEdit && TextWrappingPicture(e) >= 0);
    m_byName.value(QStringLiteral("rvActionCharCase1"))->setEnabled(canEdit && caret.hasSelection());
    m_byName.value(QStringLiteral("rvActionRemovePageBreak1"))->setEnabled(canEdit && hasPageBreak(caret));
    m_byName.value(QStringLiteral("rvActionUndo1"))->setEnabled(canEdit && e->document()->isUndoAvailable());
    m_byName.value(QStringLiteral("rvActionRedo1"))->setEnabled(canEdit && e->document()->isRedoAvailable());
    // Selecting, like copying below, changes nothing in the note, so a read-only editor is enough.
    m_byName.value(QStringLiteral("rvActionSelectAll1"))->setEnabled(e != nullptr);
    m_byName.value(QStringLiteral("rvActionShowSpecialCharacters1"))->setEnabled(e != nullptr);
    m_byName.value(QStringLiteral("rvActionPaste1"))->setEnabled(canPaste);
    m_byName.value(QStringLiteral("rvActionPasteSpecial1"))->setEnabled(canPaste);
    m_byName.value(QStringLiteral("rvActionCut1"))->setEnabled(canEdit && e->textCursor().hasSelection());
    m_byName.value(QStringLiteral("rvActionCopy1"))->setEnabled(e && e->textCursor().hasSelection());
    // Left on even for a read-only note, because a format can still be picked up there; only
    // applying it needs an editable one.
    m_byName.value(QStringLiteral("rvActionFormatPainter1"))->setEnabled(true);
    m_byName.value(QStringLiteral("rvActionFormatPainter1"))->setChecked(FPainter.holds());
    m_byName.value(QStringLiteral("rvActionTableGrid1"))->setEnabled(e != nullptr);
    UpdateCheckMarks(e);
}

void TRichTextActionsDM::UpdateCheckMarks(qv::RichTextEditor* e) {
    // Every mark describes the text and paragraph at the caret of this editor; none is left over from
    // another note.
    auto mark = [this](const char* name, bool on) { m_byName.value(QLatin1String(name))->setChecked(on); };
    const QTextCharFormat f = e ? e->currentCharFormat() : QTextCharFormat();
    const QTextCursor c = e ? e->textCursor() : QTextCursor();
    const QTextBlockFormat b = e ? c.blockFormat() : QTextBlockFormat();
    mark("rvActionFontBold1", e && f.fontWeight() > QFont::Normal);
    mark("rvActionFontItalic1", e && f.fontItalic());
    mark("rvActionFontUnderline1", e && f.fontUnderline());
    mark("rvActionFontStrikeout1", e && f.fontStrikeOut());
    mark("rvActionSuperscript1", e && f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    mark("rvActionSubscript1", e && f.verticalAlignment() == QTextCharFormat::AlignSubScript);

    const QTextList* list = e ? c.currentList() : nullptr;
    const QTextListFormat::Style style = list ? list->format().style() : QTextListFormat::ListStyleUndefined;
    // The three symbol styles count as bullets and any other list style as numbering, so a list
    // with letters marks Numbering. Outside a list neither is marked.
    const bool bullets = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                         style == QTextListFormat::ListSquare;
    mark("rvActionParaBullets1", bullets);
    mark("rvActionParaNumbering1", list && !bullets);

    const Qt::Alignment h = b.alignment() & Qt::AlignHorizontal_Mask;
    // Tested in the order justify, centre, right; left is what remains. A paragraph without an
    // alignment of its own therefore shows as left, and at most one of the four marks is on.
    const bool justify = h & Qt::AlignJustify, center = h & Qt::AlignHCenter;
    const bool right = h & Qt::AlignRight;
    mark("rvActionAlignJustify1", e && justify);
    mark("rvActionAlignCenter1", e && center && !justify);
    mark("rvActionAlignRight1", e && right && !center && !justify);
    mark("rvActionAlignLeft1", e && !right && !center && !justify);

    // A paragraph without a spacing of its own is single-spaced.
    const bool proportional = b.lineHeightType() == QTextBlockFormat::ProportionalHeight;
    // The height is a floating-point number, so it is rounded before it is compared. Without an
    // editor the 0 matches none of the three marks; a value such as 120 matches none either.
    const int spacing = !e ? 0 : proportional ? qRound(b.lineHeight()) : 100;
    mark("rvActionLineSpacing100", spacing == 100);
    mark("rvActionLineSpacing150", spacing == 150);
    mark("rvActionLineSpacing200", spacing == 200);

    const auto special = QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
    // One of the two flags is enough, the same test that the command uses to decide whether to
    // switch off.
    mark("rvActionShowSpecialCharacters1", e && (e->document()->defaultTextOption().flags() & special));
    mark("rvActionTableGrid1", e && e->showGridLines());
}

// Watches the events of the whole application but takes none away. It sees an event before the
// widget does, so the widget is already noted when its action fires.
bool TRichTextActionsDM::eventFilter(QObject* Watched, QEvent* Event) {
    // Remember which menu item or button fires the next action, to centre its dialog on that form.
    switch (Event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
        if (auto* w = qobject_cast<QWidget*>(Watched);
            w && (qobject_cast<QMenu*>(w) || qobject_cast<QAbstractButton*>(w))) {
            // An action fires while the event is handled; afterwards the widget no longer counts.
            m_firingWidget = w;
            // The zero timer runs once control is back in an event loop, after the click or key
            // has been handled. w is only compared, so it may be gone by then, and a widget noted
            // in the meantime is not cleared.
            QTimer::singleShot(0, this, [this, w] {
                if (m_firingWidget == w)
                    m_firingWidget = nullptr;
            });
        }
        break;
    case QEvent::Shortcut:
        // A shortcut comes from no button or menu, so a widget noted earlier must not decide where
        // its dialog goes.
        m_firingWidget = nullptr;
        break;
    default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
}

// Finds the form a command was fired from: first through the noted widget, then through the target
// editor. Null when neither leads to a window, so callers have to test the result.
QWidget* TRichTextActionsDM::GetActionOwnerForm(QAction* Action) const {
    QWidget* w = m_firingWidget;
    // The noted widget counts only if it carries this very action; a click on some other button
    // says nothing about it.
    if (w && Action && Action->associatedObjects().contains(w)) {
        if (qobject_cast<QMenu*>(w)) {
            QWidget* p = w->parentWidget();
            // The parent of a submenu is a menu again, so the climb goes on to the first parent
            // that is none. Its window is the form; a top menu without a parent gives null.
            while (qobject_cast<QMenu*>(p))
                p = p->parentWidget();
            return p ? p->window() : nullptr;
        }
        return w->window();
    }
    if (qv::RichTextEditor* e = TargetEditor())
        return e->window();
    return nullptr;
}

qv::TabRuler* TRichTextActionsDM::FindRuler(QWidget* Form) {
    return Form ? Form->findChild<qv::TabRuler*>() : nullptr;
}

// Opens a dialog on the target editor, centred over the form that fired the action, and returns
// when it is closed. Without an editor, or when no dialog is made for the kind, nothing happens.
void TRichTextActionsDM::OpenEditorDialog(QAction* Action, NoteDialogKind Kind) {
    qv::RichTextEditor* editor = TargetEditor();
    if (!editor)
        return;
    const bool single = NoteDialogIsSingle(Kind);
    // A kind that allows one dialog at a time is not opened again while the earlier one is still
    // on record.
    if (single && m_singleDialogs.value(Kind))
        return;
    // A QPointer, because the dialog may delete itself while it runs; it then reads as null in the
    // test at the end.
    QPointer<QDialog> dialog = CreateNoteDialog(Kind, editor);
    if (!dialog)
        return;
    if (single)
        m_singleDialogs.insert(Kind, dialog);
    // Looked up before the dialog runs: its event loop lets the timer from eventFilter clear the
    // noted widget. A form at left 200 with width 1000 and a dialog 400 wide give 200 + 300 = 500.
    if (QWidget* owner = GetActionOwnerForm(Action)) {
        const QRect o = owner->frameGeometry();
        dialog->move(o.left() + (o.width() - dialog->width()) / 2, o.top() + (o.height() - dialog->height()) / 2);
    }
    {
        // The braces end the guard as soon as the dialog is answered, before the clean-up below.
        qv::ModalDialogGuard modal;
        qv::execDialog(dialog, NoteDialogName(Kind));
    }
    // A dialog that did not release itself (it was answered without being shown) goes now.
    if (dialog && !dialog->isVisible())
        dialog->deleteLater();
}

// ---- Commands ------------------------------------------------------------------------------------------

bool TRichTextActionsDM::CommandWorks(const QString& Name) const {
    const CommandRow* row = FindCommand(Name);
    if (!row || !m_byName.contains(Name))
        return false;
    // Only report commands can lack a handler, namely while no report part is installed. This says
    // nothing about whether the caret allows the command; that is the action's enabled state.
    return row->command.kind != Command::Report || qv::app::report() != nullptr;
}

// Runs a command by its name, for a fired action or a direct caller. Only dialogs look at the
// enabled state here, so the other rows have to check for themselves whether they may act.
void TRichTextActionsDM::Execute(const QString& Name) {
    if (!CommandWorks(Name))
        return;
    // Both lookups succeed, since CommandWorks is true only for a name with a row and an action.
    QAction* action = m_byName.value(Name);
    const Command& command = FindCommand(Name)->command;
    switch (command.kind) {
    case Command::Report:
        qv::app::report()->RunReportCommand(command.report);
        return;
    case Command::Dialog:
        // Refreshed first, so the test below judges the caret as it is now and not as it was at
        // the last signal.
        UpdateActions();
        if (action->isEnabled() || command.opensWhenDisabled)
            OpenEditorDialog(action, command.dialog);
        return;
    case Command::Any: {
        // The target's editor may be null for this kind, so these rows have to test it or pass it
        // on. The states are not refreshed afterwards either; a row that changes them does so
        // itself.
        NoteTarget target(TargetEditor());
        command.run(*this, action, target);
        return;
    }
    case Command::Edit: {
        NoteTarget target(TargetEditor());
        // This lets the Edit rows use t.e without a test. The editor may still be read-only, which
        // canEdit tells them.
        if (!target.e)
            return;
        command.run(*this, action, target);
        // A command such as the grid lines changes neither caret nor text, so the marks are
        // refreshed here by hand.
        UpdateActions();
        return;
    }
    }
}

void TRichTextActionsDM::FormatPainterExecute(qv::RichTextEditor* Editor) {
    // Works in two steps: the first call picks up the format at the caret, the next one puts it on
    // the selection. Picking needs no editable note, and it may be a different note from the one
    // that receives the format.
    if (!FPainter.holds()) {
        FPainter.pick(Editor->textCursor());
        return;
    }
    if (editable(Editor)) {
        QTextCursor c = Editor->textCursor();
        // Without a selection the painter takes the word at the caret.
        if (!c.hasSelection()) {
            c.select(QTextCursor::WordUnderCursor);
            Editor->setTextCursor(c);
        }
        FPainter.apply(c);
    }
    // Cleared in any case, so one pick serves one use, and a second call in a read-only note
    // simply ends the painting.
    FPainter.clear();
}

void TRichTextActionsDM::InsertPictureCommand(qv::RichTextEditor* Editor) {
    if (!editable(Editor))
        return;
    // Lives to the end of the function and so covers the message box as well as the file dialog.
    qv::ModalDialogGuard modal;
    const QString path =
        qv::getOpenFileName(Editor->window(), QString(), QString(),
                            QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.ico *.tif *.tiff *.webp)"));
    if (path.isEmpty())
        return;
    QFile f(path);
    // A file that cannot be opened and one that holds no readable picture lead to the same
    // message. InsertPictureData does the sizing and moves the caret.
    if (!f.open(QIODevice::ReadOnly) || !InsertPictureData(Editor, f.readAll()))
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Picture message1"),
                                       QStringLiteral("The picture could not be read.")),
                       MB_OK | MB_ICONWARNING);
}

void TRichTextActionsDM::InsertFileCommand(qv::RichTextEditor* Editor) {
    if (!editable(Editor))
        return;
    qv::ModalDialogGuard modal;
    const QString path = qv::getOpenFileName(
        Editor->window(), QString(), QString(),
        QStringLiteral("RTF Files (*.rtf);;Text Files (*.txt);;HTML Files (*.htm *.html);;All Files (*)"));
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = f.readAll();
    const QString suffix = QFileInfo(path).suffix().toLower();
    QTextCursor c = Editor->textCursor();
    // The import may take many changes; the block makes them one undo step.
    c.beginEditBlock();
    // RTF is also recognised by its first characters, before the other suffixes are tested, so an
    // RTF document named .txt is not put in as its raw code. Anything not known as RTF or HTML
    // goes in as plain text.
    if (suffix == QLatin1String("rtf") || data.startsWith("{\\rtf"))
        qv::rt::insertRtf(c, data);
    else if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        qv::rt::insertHtml(c, qv::rt::decodeText(data), QFileInfo(path).absolutePath());
    else
        qv::rt::insertPlainText(c, qv::rt::decodeText(data));
    c.endEditBlock();
    Editor->setTextCursor(c);
}

void TRichTextActionsDM::FontsCommand(qv::RichTextEditor* Editor) {
    if (!editable(Editor))
        return;
    qv::ModalDialogGuard modal;
    bool ok = false;
    // Starts with the font at the caret, whatever else the selection holds. After OK all selected
    // runs get this one font; their colours are separate properties and stay.
    const QFont font = qv::getFont(&ok, Editor->currentCharFormat().font(), Editor->window());
    if (ok)
        changeFormat(Editor, [&font](QTextCharFormat& f) { f.setFont(font, QTextCharFormat::FontPropertiesAll); });
}

bool TRichTextActionsDM::ExecuteColorDialog(TColor& Color, QWidget* Parent) {
    // QColorDialog keeps its custom colours for the whole application, so the module's own list is
    // put in before the dialog and read back after it. The shorter of the two lists sets the
    // limit.
    for (int i = 0; i < FCustomColors.size() && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, FCustomColors[i]);
    qv::ModalDialogGuard modal;
    bool ok = false;
    const QColor chosen =
        qv::getColor(qv::toQColor(Color == qv::rt::clWindowText ? clBlack : Color), Parent, QString(), &ok);
    // Taken over before the answer is tested, so custom colours defined in the dialog survive a
    // Cancel.
    FCustomColors.clear();
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        FCustomColors.append(QColorDialog::customColor(i));
    if (!ok || !chosen.isValid())
        return false;
    // Color is both input and output: it is written only here, so after a Cancel the caller still
    // has its old colour.
    Color = qv::fromQColor(chosen);
    return true;
}

// ---- Styles and colours --------------------------------------------------------------------------------

QTextCharFormat TRichTextActionsDM::DefaultNoteFormat() const {
    const TFont font = AppliedFont(qv::settings::Key::TextEditorFont);
    QTextCharFormat f;
    f.setFont(font, QTextCharFormat::FontPropertiesAll);
    // The TFont setting carries its colour along, but a character format keeps the colour apart
    // from the font, so it is set separately.
    qv::rt::setTextColor(f, font.Color);
    return f;
}

// Changes one property of the selection, or of the text typed next. ConversionNumber tells which,
// and only the arguments that belong to it are read, so callers fill the rest with any value; an
// unknown number changes nothing. Read-only notes are not refused here: the callers test that,
// except ApplyEditorDefaults, which has to set the font whatever the mode.
void TRichTextActionsDM::ConvertTextStyle(qv::RichTextEditor* Editor, int ConversionNumber, TColor BackColor,
                                          TColor TextColor, int Size, const QString& FontName) {
    if (!Editor)
        return;
    const QTextCharFormat def = DefaultNoteFormat();
    changeFormat(Editor, [&](QTextCharFormat& f) {
        switch (ConversionNumber) {
        case cnFontName:
            f.setFontFamilies(QStringList{FontName});
            break;
        case cnFontSize:
            f.setFontPointSize(Size);
            break;
        case cnTextColor:
            qv::rt::setTextColor(f, TextColor);
            break;
        case cnBackColor:
            qv::rt::setBackColor(f, BackColor);
            break;
        case cnDefaultFont:
            // The font and its colour are replaced together, while other properties of the run,
            // such as a highlight or a link, are not touched.
            f.setFont(def.font(), QTextCharFormat::FontPropertiesAll);
            qv::rt::setTextColor(f, qv::rt::textColor(def));
            break;
        default:
            break;
        }
    });
}

void TRichTextActionsDM::ApplyFontName(qv::RichTextEditor* Editor, const QString& FontName) {
    if (!editable(Editor))
        return;
    // Only the name counts for this conversion; the colour and size arguments are not read.
    ConvertTextStyle(Editor, cnFontName, clNone, FLastFontColor, 10, FontName);
}

void TRichTextActionsDM::ApplyFontSize(qv::RichTextEditor* Editor, const QString& SizeText) {
    if (!editable(Editor))
        return;
    bool ok = false;
    int size = SizeText.trimmed().toInt(&ok);
    // Anything that is not a positive whole number, such as an empty box, becomes 10 points, so a
    // size of 0 or less never reaches the text.
    if (!ok || size <= 0)
        size = 10;
    ConvertTextStyle(Editor, cnFontSize, clNone, FLastFontColor, size, QString());
}

void TRichTextActionsDM::SyncFontControls(qv::RichTextEditor* Editor, QComboBox* FontBox, QComboBox* SizeBox) {
    if (!Editor)
        return;
    // The boxes describe the text at the caret, as the check marks do. Either box may be null, for
    // bars that have only one of them.
    const QFont font = Editor->currentCharFormat().font();
    if (FontBox)
        FontBox->setCurrentText(font.family());
    if (SizeBox)
        SizeBox->setCurrentText(QString::number(qRound(font.pointSizeF())));
}

// The button is repainted even when the note is read-only or missing. Its "Tag" then holds the
// chosen colour for the next click.
void TRichTextActionsDM::ApplyFontColor(qv::RichTextEditor* Editor, TColor Color, QAbstractButton* Button) {
    if (editable(Editor))
        ConvertTextStyle(Editor, cnTextColor, clNone, Color, 10, QString());
    if (Button)
        PaintColorButtonGlyph(Button, Color);
}

void TRichTextActionsDM::ApplyHighlightColor(qv::RichTextEditor* Editor, TColor Color, QAbstractButton* Button) {
    // Color goes in as the background argument here, the one that cnBackColor reads; the text
    // colour argument is only a filler.
    if (editable(Editor))
        ConvertTextStyle(Editor, cnBackColor, Color, FLastFontColor, 10, QString());
    if (Button)
        PaintColorButtonGlyph(Button, Color);
}

void TRichTextActionsDM::ApplyCellColor(qv::RichTextEditor* Editor, TColor Color, QAbstractButton* Button) {
    // The result is not needed: outside a table the cells stay as they are, but the button still
    // takes on the new colour.
    SetSelectedCellsColor(Editor, Color);
    if (Button)
        PaintColorButtonGlyph(Button, Color);
}

void TRichTextActionsDM::PaintColorButtonGlyph(QAbstractButton* Button, TColor Color) {
    if (!Button)
        return;
    // This is the value colorButton reads when the main part of the button is clicked. It is
    // stored before the test for clNone, so "no colour" can be applied again as well; there is no
    // bar to paint for it, and the icon stays.
    Button->setProperty("Tag", Color);
    if (Color == clNone)
        return;
    const QSize size = Button->iconSize().isValid() ? Button->iconSize() : QSize(16, 16);
    // The bar goes under the button's own glyph, kept apart so that bars never pile up.
    if (!Button->property("glyph").isValid())
        Button->setProperty("glyph", Button->icon());
    const qreal ratio = Button->devicePixelRatioF();
    // Worked out now and copied into the drawing function, so a later change of the palette shows
    // only after the next call.
    const QColor c =
        Color == qv::rt::clWindowText ? QApplication::palette().color(QPalette::WindowText) : qv::toQColor(Color);
    // Drawn when first shown: the colour buttons are made with the note bars, mostly unseen.
    Button->setIcon(LazyIcon([glyph = Button->property("glyph").value<QIcon>(), size, ratio, c] {
        // The image is measured in device pixels: an icon of 16 by 16 at a ratio of 2 needs 32 by
        // 32.
        QImage img = glyph.pixmap(size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
        // A button without a glyph, or with one that does not come in this size, gets an empty
        // image, so the bar is still drawn at its place.
        if (img.isNull() || img.size() != size * ratio) {
            img = QImage(size * ratio, QImage::Format_ARGB32);
            img.fill(Qt::transparent);
        }
        // From here on the painter counts in logical units, so the bar is computed from the icon
        // size and not from the pixels.
        img.setDevicePixelRatio(ratio);
        // The bar spans (0, h - 4) to (w - 1, h - 1), right and bottom edges excluded.
        QPainter p(&img);
        // For a 16 by 16 icon this is QRect(0, 12, 15, 3): columns 0 to 14 and rows 12 to 14.
        p.fillRect(QRect(0, size.height() - 4, size.width() - 1, 3), c);
        // The painter has to let go of the image before a pixmap is made from it.
        p.end();
        return QIcon(QPixmap::fromImage(img));
    }));
}

// Colours the selected cells, or the one at the caret. The result tells whether anything was
// coloured; it is false in a read-only note and outside a table.
bool TRichTextActionsDM::SetSelectedCellsColor(qv::RichTextEditor* Editor, TColor Color) {
    if (!editable(Editor) || !tableOf(Editor))
        return false;
    QTextCursor c = Editor->textCursor();
    if (!qv::rt::setSelectedCellsColor(c, Color))
        return false;
    Editor->document()->setModified(true);
    return true;
}

// Puts a table at the caret, fills it with the default format and leaves the caret in its first
// cell. A count of 0 or less makes no table.
void TRichTextActionsDM::InsertTable(qv::RichTextEditor* Editor, int Columns, int Rows) {
    if (!editable(Editor) || Columns <= 0 || Rows <= 0)
        return;
    QTextCursor c = Editor->textCursor();
    c.beginEditBlock();
    // Rows come first here, the other way round from this method's own parameters.
    QTextTable* t = qv::rt::insertTable(c, Rows, Columns, qv::rt::TableStyle{});
    // Every cell starts in the default note font, whatever the style at the caret was.
    const QTextCharFormat def = DefaultNoteFormat();
    for (int r = 0; r < Rows; ++r)
        for (int col = 0; col < Columns; ++col) {
            QTextCursor cc = t->cellAt(r, col).firstCursorPosition();
            // An empty cell has no text to carry a format, so the format is set on its paragraph,
            // where the first typed character takes it from.
            cc.setBlockCharFormat(def);
        }
    c.endEditBlock();
    QTextCursor first = t->cellAt(0, 0).firstCursorPosition();
    Editor->setTextCursor(first);
    // Makes sure that the first text typed into the cell has the default format and not the one
    // the editor held before.
    Editor->setCurrentCharFormat(def);
    Editor->document()->setModified(true);
}

// ---- Pictures ------------------------------------------------------------------------------------------

int TRichTextActionsDM::UsableWidth(const qv::RichTextEditor* Editor) {
    if (!Editor)
        return 0;
    const QMargins m = Editor->contentsMargins();
    // Both side margins are taken off twice: a viewport of 500 pixels with margins of 5 on each
    // side leaves 500 - 2 * (5 + 5) = 480.
    return Editor->viewport()->width() - 2 * (m.left() + m.right());
}

namespace {
// The shown height of a picture fitted to width w: w / (pw / ph) with the ratio in single precision.
int fittedHeight(int w, int pw, int ph) {
    // The result is cut off, not rounded. An 800 by 400 picture at width 400 gives 200. At 800 by
    // 600 the single-precision ratio lies just above 4/3, so the height comes out as 299 and not
    // 300.
    const float ratio = float(pw) / float(ph);
    return int(double(w) / double(ratio));
}
} // namespace

int TRichTextActionsDM::PictureMaxSize(const qv::RichTextEditor* Editor, QSize PictureSize) {
    const int w = UsableWidth(Editor);
    // 0 stands for "no limit": the picture is narrow enough already, or the width or height cannot
    // be used.
    if (w <= 0 || PictureSize.height() <= 0 || PictureSize.width() <= w)
        return 0;
    // The side of a square into which the picture is scaled, so it must fit the larger of width
    // and height. For a width of 400 and an 800 by 1600 picture the fitted height is 800; scaled
    // into 800 by 800 the picture becomes 400 by 800, just the usable width.
    return std::max(w, fittedHeight(w, PictureSize.width(), PictureSize.height()));
}

bool TRichTextActionsDM::InsertPictureData(qv::RichTextEditor* Editor, const QByteArray& Data) {
    if (!editable(Editor))
        return false;
    // The header tells the size; the pixels are decoded only where the picture is drawn.
    const QSize own = qv::rt::pictureSize(Data);
    // An empty size means that the data was not recognised as a picture, and nothing is inserted.
    if (own.isEmpty())
        return false;
    FPictureMaxSize = PictureMaxSize(Editor, own);
    QSize shown = own;
    // A wide picture of 800 by 400 in a usable width of 400 has a limit of 400 and is shown at 400
    // by 200. Only the shown size changes; the data goes into the note as it is.
    if (FPictureMaxSize > 0 && (shown.width() > FPictureMaxSize || shown.height() > FPictureMaxSize))
        shown = shown.scaled(FPictureMaxSize, FPictureMaxSize, Qt::KeepAspectRatio);
    QTextCursor c = Editor->textCursor();
    if (!qv::rt::insertPicture(c, Data, shown, qv::rt::PictureAlign::Baseline))
        return false;
    // insertPicture moved the copy of the cursor, so the editor is given it back as its caret.
    Editor->setTextCursor(c);
    return true;
}

void TRichTextActionsDM::FitPicturesToWidth(qv::RichTextEditor* Editor, int First, int Last) {
    // First is included and Last is not. A negative bound or a reversed range means there is
    // nothing to fit.
    if (!Editor || First < 0 || Last < 0 || First > Last)
        return;
    const int w = UsableWidth(Editor);
    if (w <= 0)
        return;
    QTextDocument* doc = Editor->document();
    const qv::rt::PictureStore* store = qv::rt::PictureStore::find(doc);
    // A document without a picture store has no pictures to measure.
    if (!store)
        return;
    bool fitted = false;
    for (int pos : qv::rt::picturePositions(doc)) {
        if (pos < First || pos >= Last)
            continue;
        QTextCursor c(doc);
        // A cursor reports the format of the character before it, so it has to stand at pos + 1 to
        // describe the picture at pos.
        c.setPosition(pos + 1);
        const qv::rt::PictureInfo info = qv::rt::pictureInfo(c.charFormat());
        const qv::rt::Picture* pic = store->get(info.id);
        if (!pic || pic->isNull())
            continue;
        // The picture's own size is compared, not the size at which it is shown at the moment.
        const int pw = pic->size.width(), ph = pic->size.height();
        if (pw > w) {
            // The height follows from the width, so the proportions are kept: 1000 by 500 in a
            // usable width of 400 becomes 400 by 200.
            qv::rt::setPictureDisplaySize(doc, pos, QSize(w, fittedHeight(w, pw, ph)));
            fitted = true;
        }
    }
    // When nothing was resized, the caret is left where the insertion put it.
    if (!fitted)
        return;
    // Resizing may have moved the caret; it belongs after the last item put in.
    QTextCursor after(doc);
    // characterCount() includes the closing paragraph mark, so the last valid position is one
    // less; setting a position beyond it would fail.
    after.setPosition(std::min(Last, doc->characterCount() - 1));
    Editor->setTextCursor(after);
}

// ---- Typing and links ----------------------------------------------------------------------------------

void TRichTextActionsDM::EditorKeyPress(qv::RichTextEditor* Editor, QChar Delimiter) {
    const bool enter = Delimiter == QLatin1Char('\r');
    // Enter is let through by itself, so the end of a line counts as the end of a word whatever
    // isWordDelimiter says about it.
    if (!Editor || (!enter && !qv::isWordDelimiter(Delimiter)))
        return;
    if (FAutoCorrect.Active)
        AutoCorrectLastWord(Editor);
    SetHyperlinkColors();
    // An address ends at a blank or a line end; "." or "/" inside it are part of it.
    if (enter || isBlank(Delimiter))
        DetectUrl(Editor);
}

// On a miss, callers should not rely on what Replacement holds; AutoCorrectLastWord sets it back
// to the typed word.
bool TRichTextActionsDM::FindAutoCorrectReplacement(const QString& Word, QString& Replacement) const {
    return FAutoCorrect.Find(Word, Replacement);
}

void TRichTextActionsDM::AutoCorrectLastWord(qv::RichTextEditor* Editor) {
    // Looks at the one word that ends at the caret and replaces it when the list, a lone
    // suggestion or the case rules call for it.
    if (!editable(Editor))
        return;
    QTextCursor c = Editor->textCursor();
    if (c.hasSelection() || c.position() == 0)
        return;
    // Example: a paragraph at position 50 with the text "see teh" and the caret at 57. The run
    // holding position 56 is found, start goes back to 54, and the word is before.mid(4) = "teh"
    // with "see " in front of it.
    const int pos = c.position();
    const QTextBlock block = c.block();
    QTextFragment item;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        // The last character of the word is at pos - 1. Testing pos itself would pick the run
        // after the caret where two formats meet.
        if (fr.position() <= pos - 1 && pos - 1 < fr.position() + fr.length())
            item = fr;
    }
    if (!item.isValid())
        return;
    const QTextCharFormat f = item.charFormat();
    // Pictures and objects are no words, and letters in the Symbol font stand for signs.
    if (f.isImageFormat() || f.objectType() != 0 || f.fontFamilies().toStringList().contains(QStringLiteral("Symbol")))
        return;
    // The word never reaches into the previous run of formatting.
    QTextDocument* doc = Editor->document();
    int start = pos;
    while (start > item.position() && !qv::isWordDelimiter(doc->characterAt(start - 1)))
        --start;
    // The character before the caret is a delimiter itself, so no word ends here.
    if (start == pos)
        return;
    // A word inside a typed address stays as typed.
    const QString before = block.text().left(pos - block.position());
    // The token reaches back to the last blank and may hold several words, since characters such
    // as "." or "/" can end a word but not an address.
    qsizetype tokenStart = before.size();
    while (tokenStart > 0 && !isBlank(before[tokenStart - 1]))
        --tokenStart;
    const QString token = before.mid(tokenStart);
    if (token.contains(QLatin1String("://")) || token.contains(QLatin1Char('@')) ||
        token.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return;
    const QString word = before.mid(start - block.position());
    QString replacement = word;
    // The user's list comes first, and the dictionary is asked only when the list has no entry.
    // Either may have written to replacement before giving up, so a miss restores the typed word.
    if (!FindAutoCorrectReplacement(word, replacement) && !AutoCorrectSuggestion(word, replacement))
        replacement = word;
    QString cased;
    bool capsLock = false;
    // The case rules work on the replaced word, not on the typed one, and also get the text of the
    // paragraph before it.
    if (FAutoCorrect.CorrectCase(replacement, before.left(start - block.position()), cased, &capsLock))
        replacement = cased;
    // Done before the test for an unchanged word, so Caps Lock is switched off even if the text
    // stays the same.
    if (capsLock && FAutoCorrect.DisableCapsLock)
        qv::x11::switchCapsLockOff();
    // Inserting the same text again would only add an undo step.
    if (replacement == word)
        return;
    c.setPosition(start);
    c.setPosition(pos, QTextCursor::KeepAnchor);
    // Written with the format of the run it replaces, so a corrected bold word stays bold.
    c.insertText(replacement, f);
    Editor->setTextCursor(c);
}

bool TRichTextActionsDM::AutoCorrectSuggestion(const QString& Word, QString& Replacement) const {
    if (!FAutoCorrect.AutomaticallyUseSuggestions || !FSpellChecker)
        return false;
    qv::SpellEngine& engine = FSpellChecker->Engine();
    // Without a usable dictionary there is nothing to judge the word by, and a correct word needs
    // no suggestion.
    if (!engine.hasUsableDictionary() || engine.isCorrect(Word))
        return false;
    // Only a suggestion without rival is taken unasked.
    const QStringList s = engine.suggestions(Word, 2);
    // Two are requested because a second one is enough to show that there is a choice. No
    // suggestion at all ends here too.
    if (s.size() != 1)
        return false;
    Replacement = s.first();
    return true;
}

void TRichTextActionsDM::SetHyperlinkColors() {
    // Puts both link colours back to their fixed values. It is called before links are made, so a
    // value set elsewhere does not last.
    if (FHyperlinkColor != 0x00C45E2B)
        FHyperlinkColor = 0x00C45E2B;
    if (FHyperlinkHoverColor != 0x004B6FFF)
        FHyperlinkHoverColor = 0x004B6FFF;
}

QString TRichTextActionsDM::UrlTarget(const QString& Text) {
    static const QRegularExpression web(QStringLiteral(R"(^(https?|ftp)://[^\s/?#]+\S*$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression www(QStringLiteral(R"(^www\.[^\s.]+\.\S+$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression mailto(QStringLiteral(R"(^mailto:[^\s@]+@[^\s@]+$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The part after the at sign needs a dot with something behind it, so a name at a bare host is
    // not taken for a mail address.
    static const QRegularExpression mail(QStringLiteral(R"(^[A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(\.[A-Za-z0-9\-]+)+$)"));
    if (web.match(Text).hasMatch() || mailto.match(Text).hasMatch())
        return Text;
    if (www.match(Text).hasMatch())
        return QStringLiteral("http://") + Text;
    if (mail.match(Text).hasMatch())
        return QStringLiteral("mailto:") + Text;
    return {};
}

bool TRichTextActionsDM::DetectUrl(qv::RichTextEditor* Editor) {
    if (!editable(Editor))
        return false;
    QTextCursor c = Editor->textCursor();
    // Someone who has text selected is not typing at the end of an address.
    if (c.hasSelection())
        return false;
    const int pos = c.position();
    const QTextBlock block = c.block();
    const int offset = pos - block.position();
    // A single character is no address, and text that is already a link is not linked a second
    // time.
    if (offset <= 1 || qv::rt::isLink(c.charFormat()))
        return false;
    const QString before = block.text().left(offset);
    int s = int(before.size());
    // Goes back to the last blank. The end starts at the caret, so what follows the caret is not
    // looked at.
    while (s > 0 && !isBlank(before[s - 1]))
        --s;
    int e = int(before.size());
    static const QString opening = QStringLiteral("([{<\"'\u2018\u201C\u201E\u00AB");
    static const QString closing = QStringLiteral(")]}>\"'\u2019\u201D\u201D\u00BB");
    // An address in brackets or quotes starts behind the opening marks; several in a row are
    // skipped.
    while (s < e && opening.contains(before[s]))
        ++s;
    // Sentence punctuation and closing marks that the address did not open stay outside it.
    while (e > s) {
        const QChar last = before[e - 1];
        // The strings opening and closing belong together by index, so opening[k] is the partner
        // of the mark found at k.
        const qsizetype k = closing.indexOf(last);
        if (QStringLiteral(".,;:!?").contains(last)) {
            --e;
        } else if (k >= 0) {
            const QString token = before.mid(s, e - s);
            // With one "(" and one ")" in the token, a final ")" belongs to the address and the
            // trimming stops. With no "(" the count is 0 against 1 and the mark is cut off.
            // Straight quotes are their own partner, so they are cut off in any case. The counts
            // are taken again each round, as the token gets shorter.
            if (token.count(opening[k]) >= token.count(last) && opening[k] != last)
                break;
            --e;
        } else {
            break;
        }
    }
    const QString text = before.mid(s, e - s);
    // A picture or other object inside the token appears as this character, so the text is not one
    // address.
    if (text.contains(QChar::ObjectReplacementCharacter))
        return false;
    const QString target = UrlTarget(text);
    if (target.isEmpty())
        return false;
    // Read before the link is made, since afterwards the format before the caret is that of the
    // link.
    const QTextCharFormat typing = c.charFormat();
    // s and e count from the start of the paragraph, while LinkRange wants positions in the
    // document.
    LinkRange(Editor, block.position() + s, block.position() + e, target);
    // The caret and the style typed next are what they were: the text after the link is no link.
    QTextCursor back(Editor->document());
    back.setPosition(pos);
    back.setCharFormat(typing);
    Editor->setTextCursor(back);
    return true;
}

// Makes the range a link, run by run, so that differences inside it, such as one bold word, are
// kept. All runs get the same target, and the edit block makes them one undo step.
void TRichTextActionsDM::LinkRange(qv::RichTextEditor* Editor, int Start, int End, const QString& Target) {
    SetHyperlinkColors();
    qv::rt::LinkStyle style;
    style.color = FHyperlinkColor;
    // Colours and hint are copied into each link's format, so links made earlier do not follow a
    // later change.
    style.hoverColor = FHyperlinkHoverColor;
    style.hint = FFollowLinkHint;
    QTextCursor w(Editor->document());
    w.beginEditBlock();
    for (const Run& r : runsIn(Editor->document(), Start, End)) {
        w.setPosition(r.start);
        w.setPosition(r.end, QTextCursor::KeepAnchor);
        w.setCharFormat(qv::rt::linkFormat(r.format, Target, style));
    }
    w.endEditBlock();
}

// Turns the selection, or without one the word before the caret, into a link to itself. False
// means that the text is no address; the calling command then opens the Hyperlink dialog.
bool TRichTextActionsDM::MakeHypertext(qv::RichTextEditor* Editor) {
    if (!editable(Editor))
        return false;
    const QTextCursor c = Editor->textCursor();
    if (!c.hasSelection())
        return DetectUrl(Editor);
    int start = c.selectionStart(), end = c.selectionEnd();
    QTextDocument* doc = Editor->document();
    // Blanks picked up with the selection are left out on both sides. A selection of nothing but
    // blanks ends as an empty text, which UrlTarget refuses.
    while (start < end && isBlank(doc->characterAt(start)))
        ++start;
    while (end > start && isBlank(doc->characterAt(end - 1)))
        --end;
    QTextCursor range(doc);
    range.setPosition(start);
    range.setPosition(end, QTextCursor::KeepAnchor);
    const QString text = range.selectedText();
    // One address: no picture, object or paragraph end inside it.
    if (text.contains(QChar::ObjectReplacementCharacter) || text.contains(QChar::ParagraphSeparator))
        return false;
    const QString target = UrlTarget(text);
    if (target.isEmpty())
        return false;
    LinkRange(Editor, start, end, target);
    return true;
}

// Opens the target of a link and tells whether that happened. Web schemes are opened at once;
// paths are checked and confirmed by the user first; anything else is refused with a message.
bool TRichTextActionsDM::OpenLink(const QString& Target) {
    const QString target = qv::rt::cleanLinkTarget(Target).trimmed();
    if (target.isEmpty())
        return false;
    auto refuse = [&] {
        qv::messageBox(GetLanguageText(QStringLiteral("Hyperlinks"), QStringLiteral("Link refused"),
                                       QStringLiteral("This link cannot be opened:")) +
                           QLatin1Char('\n') + target,
                       MB_OK | MB_ICONWARNING);
        return false;
    };
    const QUrl url(target);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && IsWebLinkScheme(scheme))
        return OpenUrlOrSay(url, target);
    // A file URL, an absolute path and a path in the home folder are accepted. For "~/notes",
    // mid(1) keeps the slash, so the result is the home path followed by "/notes". A relative path
    // is refused, as there is no folder it could refer to.
    QString path;
    if (scheme == QLatin1String("file"))
        path = url.toLocalFile();
    else if (target.startsWith(QLatin1Char('/')))
        path = target;
    else if (target.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + target.mid(1);
    else
        return refuse();
    const QFileInfo fi(path);
    // A path that leads nowhere ends without a message, unlike a refused one.
    if (!fi.exists())
        return false;
    // Folders usually carry the execute permission, so they are left out of the test for programs.
    if (!fi.isDir()) {
        // Opening a file hands it to its program; a program or launcher itself is never started.
        static const QStringList runnable = {"desktop", "sh",  "bash", "csh", "zsh", "fish", "py",  "pl",
                                             "rb",      "exe", "bat",  "cmd", "com", "msi",  "jar", "appimage",
                                             "run",     "bin", "so",   "ps1", "vbs", "js",   "deb", "rpm"};
        // Resolves symbolic links, so a harmless-looking name is judged by the file it leads to.
        // The suffix of the link itself is tested as well, so either name is enough to refuse.
        const QFileInfo real(fi.canonicalFilePath());
        if (real.isExecutable() || runnable.contains(real.suffix().toLower()) ||
            runnable.contains(fi.suffix().toLower()))
            return refuse();
    }
    const QString question = GetLanguageText(QStringLiteral("Hyperlinks"), QStringLiteral("Open local link"),
                                             QStringLiteral("Do you want to open this file or folder?")) +
                             QLatin1Char('\n') + fi.absoluteFilePath();
    // No is the default button, so pressing Enter by habit does not open the file.
    if (qv::messageBox(question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;
    return OpenUrlOrSay(QUrl::fromLocalFile(fi.absoluteFilePath()), fi.absoluteFilePath());
}

QAction* TRichTextActionsDM::FindShortcutButton(const QList<QAction*>& Items, int Key, Qt::KeyboardModifiers Shift) {
    // Modifiers outside this mask, such as the one for the numeric keypad, are ignored on both
    // sides of the comparison.
    const Qt::KeyboardModifiers mask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    Shift &= mask;
    // The editor keeps its own clipboard keys.
    if ((Shift & Qt::ControlModifier) && (Key == Qt::Key_C || Key == Qt::Key_V || Key == Qt::Key_X))
        return nullptr;
    for (QAction* a : Items) {
        // Separators and entries that open a submenu run nothing, and the actions inside a submenu
        // are not searched.
        if (!a || a->isSeparator() || a->menu())
            continue;
        for (const QKeySequence& s : a->shortcuts()) {
            if (s.isEmpty())
                continue;
            // Only the first stroke of a shortcut is compared. The first action in the list that
            // matches wins.
            const QKeyCombination k = s[0];
            if (int(k.key()) == Key && (k.keyboardModifiers() & mask) == Shift)
                return a;
        }
    }
    return nullptr;
}

// ---- Note output ---------------------------------------------------------------------------------------

bool TRichTextActionsDM::HasContent(const qv::RichTextEditor* Editor) {
    return Editor && qv::rt::hasContent(Editor->document());
}

int TRichTextActionsDM::ConvertPictureToJpeg(qv::RichTextEditor* Editor) {
    // Without an editor the count is 0.
    return Editor ? qv::rt::convertPicturesToJpeg(Editor->document()) : 0;
}

// Gathers the stored note settings and the default font into one structure and applies them to the
// editor. The settings are read at each call, so changed options take effect the next time an
// editor is set up.
void TRichTextActionsDM::ApplyEditorDefaults(qv::RichTextEditor* Editor, bool ReadOnly) {
    if (!Editor)
        return;
    qv::rt::EditorDefaults d;
    const QTextCharFormat def = DefaultNoteFormat();
    d.font = def.font();
    d.fontColor = qv::rt::textColor(def);
    using qv::settings::Key;
    const qv::settings::Settings& options = qv::settings::instance();
    d.paddingTop = options.intValue(Key::NotePaddingTop);
    d.paddingBottom = options.intValue(Key::NotePaddingBottom);
    d.paddingLeft = options.intValue(Key::NotePaddingLeft);
    d.paddingRight = options.intValue(Key::NotePaddingRight);
    d.addBackground = options.boolValue(Key::NoteAddBackground);
    d.addBackgroundColor = options.boolValue(Key::NoteAddBackgroundColor);
    d.backgroundColor = options.intValue(Key::NoteBackgroundColor);
    d.addBackgroundPicture = options.boolValue(Key::NoteAddBackgroundPicture);
    d.backgroundPicture = options.textValue(Key::NoteBackgroundPicture);
    d.picturePosition = options.intValue(Key::NotePicturePosition);
    // The font step is handed in as a function because it belongs to this module. It needs
    // ConvertTextStyle to work without a read-only test, since the editor may be meant for reading
    // only.
    qv::rt::applyEditorDefaults(Editor, ReadOnly, d, [this](qv::RichTextEditor* e) {
        ConvertTextStyle(e, cnDefaultFont, clNone, FLastFontColor, 10, QString());
    });
}

void TRichTextActionsDM::UpdateViewerMenu(qv::RichTextViewer* Viewer, QAction* SaveToFile, QAction* SaveBackground,
                                          QAction* SavePicture, QAction* Copy) {
    // Without a viewer the default state is used. Each action may be null, so a menu that lacks
    // one of the entries can be passed too.
    const qv::rt::ViewerMenuState s = Viewer ? qv::rt::viewerMenuState(Viewer) : qv::rt::ViewerMenuState{};
    if (SaveToFile)
        SaveToFile->setEnabled(s.saveDocument);
    if (SaveBackground)
        SaveBackground->setEnabled(s.saveBackground);
    if (SavePicture)
        SavePicture->setEnabled(s.savePicture);
    if (Copy)
        Copy->setEnabled(s.copy);
}

void TRichTextActionsDM::ViewerCopy(qv::RichTextViewer* Viewer) {
    if (Viewer)
        qv::rt::viewerCopy(Viewer);
}

void TRichTextActionsDM::ViewerSelectAll(qv::RichTextViewer* Viewer) {
    if (Viewer)
        qv::rt::viewerSelectAll(Viewer);
}

bool TRichTextActionsDM::SavePictureAs(qv::RichTextViewer* Viewer) {
    qv::ModalDialogGuard modal;
    // The test comes first in the expression, so a missing viewer gives false before its window is
    // asked for.
    return Viewer && qv::rt::savePictureAs(Viewer, FUntitledText, Viewer->window());
}

bool TRichTextActionsDM::SaveBackgroundAs(qv::RichTextViewer* Viewer) {
    qv::ModalDialogGuard modal;
    return Viewer && qv::rt::saveBackgroundAs(Viewer, FUntitledText, Viewer->window());
}

bool TRichTextActionsDM::SaveDocumentAs(qv::RichTextViewer* Viewer, const QTextDocument* Whole) {
    qv::ModalDialogGuard modal;
    // Whole is passed on unchanged, beside the viewer whose window the dialog belongs to.
    return Viewer && qv::rt::saveDocumentAs(Viewer, FUntitledText, Viewer->window(), Whole);
}
