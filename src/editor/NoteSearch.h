#pragma once

#include <QString>

class QAction;
class QTextCursor;
class QTextDocument;
class QTextEdit;
class TRichTextActionsDM;
namespace qv {
class RichTextEditor;
}

// Searches forward from the caret, or from the end of the selection, and selects the next match.
// Never wraps to the start of the note.
bool SearchText(QTextEdit* Editor, const QString& Text, bool MatchCase, bool WholeWords);

// Find (Replace false) and Replace: the dialog on its page, at the top left of the firing form.
void RunFindDialog(TRichTextActionsDM* Module, QAction* Action, qv::RichTextEditor* Editor, bool Replace);
// Find Next: the last text again, or Find when nothing was searched for yet in this run.
void RunFindNext(TRichTextActionsDM* Module, QAction* Action, qv::RichTextEditor* Editor);
// Replaces every match from the start of the document, as one undo step; returns the count. *Last (when
// given) ends after the last replacement.
int ReplaceAllInDocument(QTextDocument* Document, const QString& Text, const QString& Replacement, bool MatchCase,
                         bool WholeWords, QTextCursor* Last = nullptr);
// The same in an editor, its caret left after the last replacement.
int ReplaceAllInEditor(qv::RichTextEditor* Editor, const QString& Text, const QString& Replacement, bool MatchCase,
                       bool WholeWords);
