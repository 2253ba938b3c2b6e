#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <memory>

namespace Ui {
class TSpellingDialog;
}
namespace qv {
class RichTextEditor;
}
class TSpellChecker;

// The Spelling dialog: goes through a note from the caret to its end and then from its start back to
// the caret, one reported word at a time, and says when it is done.
class TSpellingDialog : public QDialog {
    Q_OBJECT
public:
    TSpellingDialog(TSpellChecker* Checker, qv::RichTextEditor* Editor, QWidget* Parent = nullptr);
    ~TSpellingDialog() override;

    // Moves to the next reported word; false when there is none left (then nothing is selected).
    bool FindNext();
    // The word shown now, and whether it is a repeated one.
    QString CurrentWord() const { return m_word; }
    bool IsRepeated() const { return m_repeated; }

private:
    struct Step {
        enum Kind { Ignore, IgnoreAll, Add, Change } kind;
        int start;      // where the word was
        QString before; // its text then
        QString after;  // what replaced it (Change)
        int undoSteps;  // editor undo steps it took
    };
    void Show();
    void Finish();
    void Replace(int Start, int Length, const QString& Text);
    void IgnoreClick();
    void IgnoreAllClick();
    void AddClick();
    void ChangeClick(bool All);
    void UndoLastClick();
    void OptionsClick();

    std::unique_ptr<Ui::TSpellingDialog> m_ui;
    TSpellChecker* m_checker;
    QPointer<qv::RichTextEditor> m_editor;
    int m_pos = 0;    // where the search goes on
    int m_origin = 0; // the caret at the start: the search ends there after wrapping
    bool m_wrapped = false;
    int m_start = -1; // the word shown
    int m_length = 0;
    QString m_word;
    bool m_repeated = false;
    QHash<QString, QString> m_changeAll;
    QList<Step> m_steps;
};

// The note command "Spell Checking": the dialog from the caret of the editor, or the message that
// nothing needs checking or that no dictionary is there.
void RunSpellingDialog(TSpellChecker* Checker, qv::RichTextEditor* Editor, QWidget* Owner);
