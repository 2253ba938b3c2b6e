/*
 * Runs spell checking for the attached note editors and builds the right-click menu of a marked
 * word. An event filter on each editor and its viewport drives it: gaining the focus sets this
 * object as the editor's checker, losing it removes the checker again. While set, the object
 * supplies a paragraph's marks from the engine, and the menu reads them back from the editor.
 * Changes reported by the engine lead to one delayed re-check of the live editors. Editors are
 * held by weak pointers, and the dictionaries are unloaded once the last one is gone.
 */
#include "editor/SpellChecker.h"

#include "app/Localization.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/PlatformTexts.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QGroupBox>
#include <QLabel>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTimer>

#include <functional>

#include <malloc.h>

TSpellChecker* RvDxSpellChecker1 = nullptr;

QString SpellText(const char* BuiltIn) {
    return qv::platformText(qv::TextOwner::SpellChecker, QString::fromUtf8(BuiltIn));
}

// Can be called again after a language change. The first call stores each design text in the
// builtInText property, and later calls translate from that, not from the text now on screen,
// which may already be a translation.
void ApplySpellTexts(QWidget* Window) {
    const auto translate = [](QObject* o, const QString& current, const std::function<void(const QString&)>& set) {
        QVariant builtIn = o->property("builtInText");
        if (!builtIn.isValid()) {
            builtIn = current;
            o->setProperty("builtInText", current);
        }
        const QString text = builtIn.toString();
        // An empty design text is left alone, so a label filled at run time is not overwritten
        // here.
        if (!text.isEmpty())
            set(qv::platformText(qv::TextOwner::SpellChecker, text));
    };
    translate(Window, Window->windowTitle(), [Window](const QString& t) {
        Window->setWindowTitle(t);
        Window->setAccessibleName(t);
    });
    for (QWidget* w : Window->findChildren<QWidget*>()) {
        const auto name = [w](const QString& t) {
            QString plain = t;
            // The shortcut marker is taken out of the spoken name: "&Delete" is read as "Delete".
            w->setAccessibleName(plain.remove(QLatin1Char('&')));
        };
        if (auto* l = qobject_cast<QLabel*>(w))
            translate(l, l->text(), [l, name](const QString& t) {
                l->setText(t);
                name(t);
            });
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            translate(b, b->text(), [b, name](const QString& t) {
                b->setText(t);
                name(t);
            });
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            translate(g, g->title(), [g, name](const QString& t) {
                g->setTitle(t);
                name(t);
            });
        // Boxes and lists are heard by their labels (the labels' buddies), never by object name.
    }
    // Comes after the loop, when the labels already carry their new texts.
    qv::nameByBuddies(Window);
}

TSpellChecker::TSpellChecker(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("RvDxSpellChecker1"));
    // Only the first checker becomes the global one; the destructor clears the pointer only if it
    // still points to this object.
    if (!RvDxSpellChecker1)
        RvDxSpellChecker1 = this;
    // Everything that may change the marks comes in bursts (several dictionaries, a batch of
    // options): one re-check afterwards.
    connect(&m_engine, &qv::SpellEngine::changed, this, [this] {
        // Three signals in a row queue one re-check. The flag is reset before recheckAll runs, so
        // a change reported during the re-check queues another.
        if (m_recheckQueued)
            return;
        m_recheckQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_recheckQueued = false;
            recheckAll();
        });
    });
}

// Editors may outlive the checker, so each one still alive must drop its pointer to this object
// and both event filters.
TSpellChecker::~TSpellChecker() {
    for (const auto& e : std::as_const(m_editors))
        if (e) {
            ClearLiveSpelling(e);
            e->removeEventFilter(this);
            e->viewport()->removeEventFilter(this);
        }
    if (RvDxSpellChecker1 == this)
        RvDxSpellChecker1 = nullptr;
}

void TSpellChecker::SetCheckAsYouType(bool On) {
    if (m_checkAsYouType == On)
        return;
    // Set before the loop, because StartLiveSpelling does nothing while the switch is off.
    m_checkAsYouType = On;
    for (qv::RichTextEditor* e : Editors()) {
        if (!On)
            ClearLiveSpelling(e);
        else if (e->hasFocus())
            StartLiveSpelling(e);
    }
    // Sent only on a real change, so a listener that sets the same state again does not start a
    // loop.
    emit checkAsYouTypeChanged(On);
}

void TSpellChecker::AttachEditor(qv::RichTextEditor* Editor) {
    if (!Editor)
        return;
    // Entries of destroyed editors have become null and are dropped here. The check that follows
    // keeps an editor from being connected twice.
    m_editors.removeAll(nullptr);
    if (m_editors.contains(Editor))
        return;
    m_editors.append(Editor);
    // The dictionaries are read once there is something to check, and let go with the last editor.
    m_engine.loadDictionaries();
    connect(Editor, &QObject::destroyed, this, [this] {
        // The count is taken once control is back in the event loop, so an editor attached in the
        // meantime keeps the dictionaries loaded.
        QTimer::singleShot(0, this, [this] {
            if (!Editors().isEmpty())
                return;
            m_engine.unloadDictionaries();
            // The heap does not shrink by itself where the freed dictionary lay.
            malloc_trim(0);
        });
    });
    // Both are needed: eventFilter takes focus changes from the editor itself and context menu
    // events from its viewport.
    Editor->installEventFilter(this);
    Editor->viewport()->installEventFilter(this);
    // An editor that already has the focus sends no FocusIn for the filter to catch.
    if (Editor->hasFocus())
        StartLiveSpelling(Editor);
}

QList<qv::RichTextEditor*> TSpellChecker::Editors() const {
    QList<qv::RichTextEditor*> out;
    for (const auto& e : m_editors)
        if (e)
            out.append(e);
    return out;
}

void TSpellChecker::StartLiveSpelling(qv::RichTextEditor* Editor) {
    if (Editor && m_checkAsYouType && !IsLiveSpelling(Editor))
        Editor->setSpellChecker(this);
}

void TSpellChecker::ClearLiveSpelling(qv::RichTextEditor* Editor) {
    if (Editor && Editor->spellChecker())
        Editor->setSpellChecker(nullptr);
}

// Sets the checker again directly, since StartLiveSpelling skips editors that are already live.
void TSpellChecker::recheckAll() {
    for (qv::RichTextEditor* e : Editors())
        if (IsLiveSpelling(e))
            e->setSpellChecker(this);
}

QList<QPair<int, int>> TSpellChecker::misspellings(const QString& paragraph) const {
    QList<QPair<int, int>> out;
    // Checking fills the engine's cache of words; the marks it gives are what is const here. Live marks
    // do not wait for a dictionary still loading: they are redone when it arrives.
    for (const qv::Misspelling& m : const_cast<qv::SpellEngine&>(m_engine).checkLoaded(paragraph))
        out.append({m.start, m.length});
    return out;
}

bool TSpellChecker::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
    case QEvent::FocusIn:
        if (auto* e = qobject_cast<qv::RichTextEditor*>(Watched))
            StartLiveSpelling(e);
        break;
    case QEvent::FocusOut:
        // The right-click menu borrows the focus; the marks it shows must stay.
        if (auto* e = qobject_cast<qv::RichTextEditor*>(Watched);
            e && static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason)
            ClearLiveSpelling(e);
        break;
    case QEvent::ContextMenu: {
        auto* e = qobject_cast<qv::RichTextEditor*>(Watched ? Watched->parent() : nullptr);
        if (!e || Watched != e->viewport())
            break;
        auto* ce = static_cast<QContextMenuEvent*>(Event);
        // A menu opened with the mouse belongs to the word under the pointer, one opened from the
        // keyboard to the word at the caret.
        const int pos = ce->reason() == QContextMenuEvent::Mouse ? e->cursorForPosition(ce->pos()).position()
                                                                 : e->textCursor().position();
        if (QMenu* menu = CreateSpellingMenu(e, pos, e)) {
            {
                // The menu is the note's child: its window stays while the menu's loop runs.
                const qv::ModalLoopScope loop(e, menu);
                menu->exec(ce->globalPos());
            }
            // The inner block has ended the loop scope before the menu it refers to is deleted.
            delete menu;
            // Stops the event, so the editor's own menu does not open as well. Without a marked
            // word the event goes on as usual.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
}

bool TSpellChecker::MarkAt(const qv::RichTextEditor* Editor, int Position, int& Start, int& Length) {
    if (!Editor)
        return false;
    // The end counts as inside: a mark at 5 with length 4 matches positions 5 to 9, so a caret
    // just behind the word still finds it. Start and Length stay untouched when nothing matches.
    for (const auto& [s, l] : Editor->spellingMarks())
        if (Position >= s && Position <= s + l) {
            Start = s;
            Length = l;
            return true;
        }
    return false;
}

QMenu* TSpellChecker::CreateSpellingMenu(qv::RichTextEditor* Editor, int Position, QWidget* Parent) {
    int start = 0, length = 0;
    if (!IsLiveSpelling(Editor) || !MarkAt(Editor, Position, start, length))
        return nullptr;
    QTextCursor word(Editor->document());
    word.setPosition(start);
    word.setPosition(start + length, QTextCursor::KeepAnchor);
    const QString text = word.selectedText();
    auto* menu = new QMenu(Parent);
    menu->setObjectName(QStringLiteral("SpellingPopupMenu"));
    // The actions hold a weak pointer, as the editor may be gone by the time one is triggered.
    QPointer<qv::RichTextEditor> editor = Editor;
    const bool readOnly = Editor->isReadOnly();
    // The word is marked although the engine accepts its spelling, which leaves repetition as the
    // reason for the mark.
    if (m_engine.isCorrect(text)) {
        // A word written twice: the menu offers to delete the second one with the blanks before it.
        QAction* del = menu->addAction(SpellText("&Delete"));
        del->setObjectName(QStringLiteral("SpellingDelete"));
        del->setEnabled(!readOnly);
        connect(del, &QAction::triggered, this, [editor, start, length] {
            if (!editor)
                return;
            const QString before = editor->document()->toPlainText().left(start);
            // In "the the" the second word starts at 4; from steps back to 3, and removing 3 to 7
            // leaves "the".
            int from = start;
            while (from > 0 && before[from - 1].isSpace())
                --from;
            QTextCursor c(editor->document());
            c.setPosition(from);
            c.setPosition(start + length, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        });
        return menu;
    }
    const QStringList suggestions = m_engine.suggestions(text, 8);
    if (suggestions.isEmpty()) {
        // A disabled line stands in for the suggestions; Ignore All and Add still follow.
        menu->addAction(SpellText("(No suggestions)"))->setEnabled(false);
    }
    for (const QString& s : suggestions) {
        QAction* a = menu->addAction(s);
        a->setEnabled(!readOnly);
        connect(a, &QAction::triggered, this, [editor, start, length, text, s] {
            if (!editor)
                return;
            QTextCursor c(editor->document());
            c.setPosition(start);
            c.setPosition(start + length, QTextCursor::KeepAnchor);
            // Only while the word is still what the menu was made for.
            if (c.selectedText() == text)
                c.insertText(s);
        });
    }
    menu->addSeparator();
    // This and Add stay enabled in a read-only note, because they act on the checker and not on
    // the text.
    QAction* ignore = menu->addAction(SpellText("I&gnore All"));
    ignore->setObjectName(QStringLiteral("SpellingIgnoreAll"));
    connect(ignore, &QAction::triggered, this, [this, text] { m_engine.ignoreAll(text); });
    QAction* add = menu->addAction(SpellText("&Add"));
    add->setObjectName(QStringLiteral("SpellingAdd"));
    connect(add, &QAction::triggered, this, [this, text] { AddWord(text); });
    return menu;
}

bool TSpellChecker::AddWord(const QString& Word) {
    QString error;
    if (m_engine.addWord(Word, &error))
        return true;
    // Both values go in with one arg call, so a percent sign in the path is not taken for another
    // place marker.
    qv::messageBox(GetLanguageText(QStringLiteral("Spelling"), QStringLiteral("Spelling message9"),
                                   QStringLiteral("The word could not be added to the user dictionary %1:#n#r%2"))
                       .arg(m_engine.userDictionaryPath(), error),
                   MB_OK | MB_ICONWARNING);
    return false;
}
