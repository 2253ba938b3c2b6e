/*
 * Walks through a document's spelling errors one at a time and lets the user ignore, add, change
 * or undo. FindNext is the centre: it searches from m_pos, stores the hit in m_start, m_length,
 * m_word and m_repeated, and has Show present it. Each button handler acts on that hit, records a
 * step for Undo Last where it can be undone, sets m_pos and calls FindNext again; when nothing is
 * found, Finish closes the dialog. RunSpellingDialog must call FindNext once before showing the
 * dialog.
 */
#include "editor/SpellingDialog.h"

#include "editor/SpellChecker.h"
#include "editor/SpellOptionsDialogs.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WholeText.h"
#include "ui_SpellingDialog.h"

#include <QTextBlock>
#include <QTextDocument>

TSpellingDialog::TSpellingDialog(TSpellChecker* Checker, qv::RichTextEditor* Editor, QWidget* Parent)
    : QDialog(Parent), m_ui(std::make_unique<Ui::TSpellingDialog>()), m_checker(Checker), m_editor(Editor) {
    m_ui->setupUi(this);
    qv::holdWholeText(this);
    setObjectName(QStringLiteral("SpellingDialog"));
    ApplySpellTexts(this);
    // The check begins at the cursor or the start of the selection. m_origin keeps that place, so
    // that the second pass knows where to stop.
    m_pos = m_origin = Editor->textCursor().selectionStart();
    connect(m_ui->btnIgnore, &QPushButton::clicked, this, &TSpellingDialog::IgnoreClick);
    connect(m_ui->btnIgnoreAll, &QPushButton::clicked, this, &TSpellingDialog::IgnoreAllClick);
    connect(m_ui->btnAdd, &QPushButton::clicked, this, &TSpellingDialog::AddClick);
    connect(m_ui->btnChange, &QPushButton::clicked, this, [this] { ChangeClick(false); });
    connect(m_ui->btnChangeAll, &QPushButton::clicked, this, [this] { ChangeClick(true); });
    connect(m_ui->btnUndoLast, &QPushButton::clicked, this, &TSpellingDialog::UndoLastClick);
    connect(m_ui->btnOptions, &QPushButton::clicked, this, &TSpellingDialog::OptionsClick);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->lbSuggestions, &QListWidget::currentTextChanged, m_ui->edtChangeTo, &QLineEdit::setText);
    connect(m_ui->lbSuggestions, &QListWidget::itemDoubleClicked, this, [this] { ChangeClick(false); });
    m_ui->btnUndoLast->setEnabled(false);
}

TSpellingDialog::~TSpellingDialog() = default;

// Returns true with a hit stored and shown, or false with m_start at -1 when both passes are done.
bool TSpellingDialog::FindNext() {
    m_start = -1;
    if (!m_editor)
        return false;
    QTextDocument* doc = m_editor->document();
    qv::SpellEngine& engine = m_checker->Engine();
    for (;;) {
        // The first pass runs from m_pos to the end of the document, the second from 0 up to
        // m_origin. With an origin of 50, positions 0 to 49 come last.
        const int end = m_wrapped ? m_origin : doc->characterCount();
        QTextBlock b = doc->findBlock(m_pos);
        for (; b.isValid() && b.position() < end; b = b.next()) {
            const QString text = b.text();
            for (const qv::Misspelling& m : engine.check(text)) {
                const int at = b.position() + m.start;
                // A block is checked as a whole even if m_pos lies inside it, so hits before m_pos
                // turn up again and are passed over.
                if (at < m_pos)
                    continue;
                if (at >= end)
                    break;
                const QString word = text.mid(m.start, m.length);
                // A word changed with Change All is changed wherever it comes again.
                if (!m.repeated && m_changeAll.contains(word) && !m_editor->isReadOnly()) {
                    Replace(at, m.length, m_changeAll.value(word));
                    // Continues behind the inserted text, so a replacement that is itself unknown
                    // to the dictionary is not found again. The search restarts because the edit
                    // has made the block's text and its hits out of date.
                    m_pos = at + int(m_changeAll.value(word).size());
                    return FindNext();
                }
                m_start = at;
                m_length = m.length;
                m_word = word;
                m_repeated = m.repeated;
                Show();
                return true;
            }
        }
        // With an origin of 0 the first pass has already covered the whole document.
        if (m_wrapped || m_origin == 0)
            return false;
        m_wrapped = true;
        m_pos = 0;
    }
}

void TSpellingDialog::Show() {
    QTextCursor c(m_editor->document());
    c.setPosition(m_start);
    c.setPosition(m_start + m_length, QTextCursor::KeepAnchor);
    m_editor->setTextCursor(c);
    m_editor->ensureCursorVisible();
    m_ui->lblNotInDictionary->setText(SpellText(m_repeated ? "Repeated Word:" : "Not in Dictionary:"));
    m_ui->edtNotInDictionary->setText(m_word);
    m_ui->lbSuggestions->clear();
    if (m_repeated) {
        // Changing a repeated word deletes it.
        m_ui->edtChangeTo->clear();
    } else {
        const QStringList suggestions = m_checker->Engine().suggestions(m_word);
        if (suggestions.isEmpty()) {
            m_ui->lbSuggestions->addItem(SpellText("(No suggestions)"));
            // Without flags the placeholder cannot be selected, so its text does not end up in the
            // change line.
            m_ui->lbSuggestions->item(0)->setFlags(Qt::NoItemFlags);
            m_ui->edtChangeTo->setText(m_word);
        } else {
            m_ui->lbSuggestions->addItems(suggestions);
            // Making the first row current also fills the change line, through the connection made
            // in the constructor.
            m_ui->lbSuggestions->setCurrentRow(0);
        }
    }
    // A read-only text can still be checked; only the buttons that change it are disabled.
    const bool editable = !m_editor->isReadOnly();
    m_ui->btnChange->setEnabled(editable);
    m_ui->btnChangeAll->setEnabled(editable && !m_repeated);
    // A repeated word is not a spelling error, so ignoring it everywhere or adding it to the
    // dictionary makes no sense.
    m_ui->btnIgnoreAll->setEnabled(!m_repeated);
    m_ui->btnAdd->setEnabled(!m_repeated);
    m_ui->btnUndoLast->setEnabled(!m_steps.isEmpty());
}

void TSpellingDialog::Finish() {
    qv::messageBox(SpellText("The spelling check is complete."), MB_OK | MB_ICONINFORMATION, this);
    accept();
}

// Works with a cursor of its own, leaving the editor's selection to Show. An empty Text just
// removes the range.
void TSpellingDialog::Replace(int Start, int Length, const QString& Text) {
    QTextCursor c(m_editor->document());
    c.setPosition(Start);
    c.setPosition(Start + Length, QTextCursor::KeepAnchor);
    c.insertText(Text);
}

void TSpellingDialog::IgnoreClick() {
    m_steps.append({Step::Ignore, m_start, m_word, {}, 0});
    m_pos = m_start + m_length;
    if (!FindNext())
        Finish();
}

void TSpellingDialog::IgnoreAllClick() {
    m_steps.append({Step::IgnoreAll, m_start, m_word, {}, 0});
    m_checker->Engine().ignoreAll(m_word);
    // The search resumes at the word itself, which the engine now accepts. IgnoreClick has to step
    // over it instead, as the engine would report it again.
    m_pos = m_start;
    if (!FindNext())
        Finish();
}

void TSpellingDialog::AddClick() {
    // If the word could not be added, the dialog stays on it and no step is recorded.
    if (!m_checker->AddWord(m_word))
        return;
    m_steps.append({Step::Add, m_start, m_word, {}, 0});
    m_pos = m_start;
    if (!FindNext())
        Finish();
}

void TSpellingDialog::ChangeClick(bool All) {
    if (!m_editor || m_start < 0)
        return;
    int start = m_start, length = m_length;
    QString text = m_ui->edtChangeTo->text();
    if (m_repeated) {
        // The repeated word goes with the blanks before it.
        const QString plain = m_editor->document()->toPlainText();
        // In "the  the" the second word starts at 5 with length 3. The loop moves the start to 3
        // and the length to 5, leaving "the" without trailing blanks.
        while (start > 0 && plain.at(start - 1).isSpace() && plain.at(start - 1) != QChar::ParagraphSeparator) {
            --start;
            ++length;
        }
        text.clear();
    }
    // The number of undo steps is measured around the replacement, so that UndoLastClick takes
    // back as many as it added.
    const int before = m_editor->document()->availableUndoSteps();
    Replace(start, length, text);
    m_steps.append({Step::Change, start, m_word, text, m_editor->document()->availableUndoSteps() - before});
    // Only the current word is replaced now; FindNext changes the later ones as it reaches them.
    if (All && !m_repeated)
        m_changeAll.insert(m_word, text);
    m_pos = start + int(text.size());
    if (!m_wrapped && start < m_origin)
        m_origin += int(text.size()) - length;
    if (!FindNext())
        Finish();
}

void TSpellingDialog::UndoLastClick() {
    if (m_steps.isEmpty() || !m_editor)
        return;
    // Steps come off in reverse order, so the position stored in a step fits the text again once
    // it is undone.
    const Step s = m_steps.takeLast();
    switch (s.kind) {
    case Step::Ignore:
        break;
    case Step::IgnoreAll:
        m_checker->Engine().unignore(s.before);
        break;
    case Step::Add:
        m_checker->Engine().removeWord(s.before);
        break;
    case Step::Change:
        for (int i = 0; i < s.undoSteps; ++i)
            m_editor->document()->undo();
        m_changeAll.remove(s.before);
        break;
    }
    // The step belongs to the first pass, so the search returns to it. With an origin of 50 and a
    // step at 80, it runs from 80 to the end and then wraps again.
    if (m_wrapped && s.start >= m_origin)
        m_wrapped = false;
    m_pos = s.start;
    if (!FindNext())
        Finish();
}

void TSpellingDialog::OptionsClick() {
    RunSpellingOptionsDialog(m_checker, this);
    // Goes back to the current word, since the new options may accept it. If they do not, the same
    // word is shown again.
    if (m_start >= 0)
        m_pos = m_start;
    if (!FindNext())
        Finish();
}

void RunSpellingDialog(TSpellChecker* Checker, qv::RichTextEditor* Editor, QWidget* Owner) {
    if (!Checker || !Editor)
        return;
    qv::ModalDialogGuard modal;
    if (!Checker->Engine().hasUsableDictionary()) {
        qv::messageBox(SpellText("Dictionaries are not available"), MB_OK | MB_ICONWARNING, Owner);
        return;
    }
    auto* dialog = new TSpellingDialog(Checker, Editor, Owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Searching before the dialog is shown means that a text without errors brings up just the
    // closing message.
    if (!dialog->FindNext()) {
        delete dialog;
        qv::messageBox(SpellText("The spelling check is complete."), MB_OK | MB_ICONINFORMATION, Owner);
        return;
    }
    QPointer<TSpellingDialog> guard = dialog;
    qv::execDialog(dialog, QStringLiteral("TSpellingDialog"));
    if (guard && !guard->isVisible())
        guard->deleteLater();
}
