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
    // Gives each control a screen-reader name: its caption, else its label's text, else its object name.
    void NameControls();
    static QString Text(const QString& Section, const QString& Key);
};

// The note dialogs of this half of the command module register their factories here.
void RegisterNoteDialogs();
