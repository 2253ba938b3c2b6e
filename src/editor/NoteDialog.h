#pragma once

#include "platform/richtext/RichTextEditor.h"

#include <QDialog>
#include <QPointer>

// What every note dialog shares: the editor it works on, help on F1, and texts from the language file.
class TNoteDialog : public QDialog {
    Q_OBJECT
public:
    explicit TNoteDialog(qv::RichTextEditor* Editor, QWidget* parent = nullptr);

    // The editor the dialog reads and changes; not owned.
    QPointer<qv::RichTextEditor> FTargetEditor;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // Gives each control without a screen-reader name its caption, its tab's text or its label's text.
    // A control with none of them stays nameless, which the tests report.
    void NameControls();
    // A picture or a rule between the controls: nothing to hear, so it is given no name.
    static bool IsDecoration(const QWidget* w);
    static QString Text(const QString& Section, const QString& Key);
};

// The dialogs the note commands open.
enum class NoteDialogKind {
    Hyperlink,
    HorizontalLine,
    Paragraph,
    InsertTable,
    TableProperties,
    Symbol,
    Background,
    PasteSpecial,
    TextWrapping,
};

// The dialog of that kind on the editor, deleted when it closes; nullptr when it has nothing to show
// (Text Wrapping without a picture at the caret).
QDialog* CreateNoteDialog(NoteDialogKind Kind, qv::RichTextEditor* Editor);
// The dialog's form name ("TParagraphFrm"), as it is shown and recorded.
QString NoteDialogName(NoteDialogKind Kind);
// Whether a second one of the kind stays closed while one is open.
bool NoteDialogIsSingle(NoteDialogKind Kind);
