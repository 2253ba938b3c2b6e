#include "editor/NoteSearch.h"

#include "app/Localization.h"
#include "editor/RVFindFrm.h"
#include "editor/RichTextActionsDM.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QTextCursor>
#include <QTextDocument>

bool SearchText(QTextEdit* Editor, const QString& Text, bool MatchCase, bool WholeWords) {
    if (!Editor || Text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (MatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (WholeWords)
        flags |= QTextDocument::FindWholeWords;
    QTextCursor from = Editor->textCursor();
    from.setPosition(from.selectionEnd());
    const QTextCursor found = Editor->document()->find(Text, from, flags);
    if (found.isNull())
        return false;
    Editor->setTextCursor(found);
    Editor->ensureCursorVisible();
    return true;
}

bool TRichTextActionsDM::FindNextInEditor(qv::RichTextEditor* Editor, const QString& Text) {
    if (SearchText(Editor, Text, FMatchCase, FWholeWords))
        return true;
    qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message3"),
                                   QStringLiteral("The search text was not found.")),
                   MB_OK | MB_ICONINFORMATION);
    return false;
}

int ReplaceAllInDocument(QTextDocument* Document, const QString& Text, const QString& Replacement, bool MatchCase,
                         bool WholeWords, QTextCursor* Last) {
    if (!Document || Text.isEmpty())
        return 0;
    QTextDocument::FindFlags flags;
    if (MatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (WholeWords)
        flags |= QTextDocument::FindWholeWords;
    // Cursors of the document's own, never the editor's: moving the editor's caret lays the note out and
    // scrolls it for every match. One edit block makes it one undo step and one layout at its end.
    QTextCursor block(Document);
    block.beginEditBlock();
    QTextCursor at(Document);
    int count = 0;
    for (;;) {
        QTextCursor found = Document->find(Text, at, flags);
        if (found.isNull())
            break;
        // The cursor ends after the inserted text, so a replacement is never searched again.
        found.insertText(Replacement);
        at = found;
        ++count;
    }
    block.endEditBlock();
    if (Last)
        *Last = at;
    return count;
}

int ReplaceAllInEditor(qv::RichTextEditor* Editor, const QString& Text, const QString& Replacement, bool MatchCase,
                       bool WholeWords) {
    if (!Editor || Editor->isReadOnly() || Text.isEmpty())
        return 0;
    QTextCursor last;
    const int count = ReplaceAllInDocument(Editor->document(), Text, Replacement, MatchCase, WholeWords, &last);
    // The caret after the last replacement, as a search would leave it; the view moves once.
    if (count > 0) {
        Editor->setTextCursor(last);
        Editor->ensureCursorVisible();
    }
    return count;
}

void RunFindDialog(TRichTextActionsDM* Module, QAction* Action, qv::RichTextEditor* Editor, bool Replace) {
    if (!Module || !Editor)
        return;
    QPointer<TRVFindFrm> dialog = new TRVFindFrm;
    if (QWidget* owner = Module->GetActionOwnerForm(Action))
        dialog->move(owner->frameGeometry().topLeft());
    dialog->FEditor = Editor;
    dialog->SelectPage(Replace ? TRVFindFrm::ReplacePage : TRVFindFrm::FindPage);
    {
        qv::ModalDialogGuard modal;
        qv::execDialog(dialog, QStringLiteral("TRVFindFrm"));
    }
    // Every opening starts afresh from the stored search state.
    if (dialog)
        delete dialog.data();
}

void RunFindNext(TRichTextActionsDM* Module, QAction* Action, qv::RichTextEditor* Editor) {
    if (!Module || !Editor)
        return;
    if (Module->FLastSearchText.isEmpty())
        RunFindDialog(Module, Action, Editor, false);
    else
        Module->FindNextInEditor(Editor, Module->FLastSearchText);
}
