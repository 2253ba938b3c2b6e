#pragma once

#include "platform/richtext/RichTextEditor.h"
#include "platform/spell/SpellEngine.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QMenu;
class TAutoCorrect;

// The program's spell checker: the engine with its dictionaries, the check-as-you-type switch and the
// live marks of every note editor it was given. Live spelling runs in an editor while it has the focus
// (a right-click menu does not take it away) and its marks go when the focus leaves.
class TSpellChecker : public QObject, public qv::SpellChecker {
    Q_OBJECT
public:
    explicit TSpellChecker(QObject* parent = nullptr);
    ~TSpellChecker() override;

    qv::SpellEngine& Engine() { return m_engine; }
    // The AutoCorrect of the command module; not owned.
    TAutoCorrect* AutoCorrect = nullptr;

    bool CheckAsYouType() const { return m_checkAsYouType; }
    // Switches live spelling: on, the focused editor is checked again; off, every mark goes at once.
    void SetCheckAsYouType(bool On);

    void AttachEditor(qv::RichTextEditor* Editor);
    void StartLiveSpelling(qv::RichTextEditor* Editor);
    void ClearLiveSpelling(qv::RichTextEditor* Editor);
    bool IsLiveSpelling(const qv::RichTextEditor* Editor) const { return Editor && Editor->spellChecker() == this; }
    QList<qv::RichTextEditor*> Editors() const;

    // The marked word around a document position: its start and length, or false.
    static bool MarkAt(const qv::RichTextEditor* Editor, int Position, int& Start, int& Length);
    // The menu of a marked word at the position: suggestions, Ignore All, Add (Delete for a repeated
    // word); nullptr when nothing is marked there. The caller shows and deletes it.
    QMenu* CreateSpellingMenu(qv::RichTextEditor* Editor, int Position, QWidget* Parent);
    // Adds a word to the user dictionary (written at once); a failure is reported to the user.
    bool AddWord(const QString& Word);

    QList<QPair<int, int>> misspellings(const QString& paragraph) const override;

signals:
    void checkAsYouTypeChanged(bool on);
    void autoCorrectChanged(bool on);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void recheckAll();

    qv::SpellEngine m_engine;
    bool m_checkAsYouType = true;
    bool m_recheckQueued = false;
    QList<QPointer<qv::RichTextEditor>> m_editors;
};

// The spell checker of the program (created with the command module), or nullptr.
extern TSpellChecker* RvDxSpellChecker1;

// The built-in English text of the spell checker's own windows in the interface language.
QString SpellText(const char* BuiltIn);
// Gives a spell checker window's title, labels, buttons and group boxes their texts in the interface
// language (their design texts are the built-in ones) and their accessible names.
void ApplySpellTexts(QWidget* Window);
