/*
 * Runs the find and replace dialog, whose two pages hold separate copies of the same search
 * controls. The lasting state lives in RichTextActionsDM: InitControls loads it when the dialog is
 * shown, and PrepareSearch stores it back before a search or replacement. The action buttons go
 * through PrepareSearch first and then work from the stored values, not from the widgets.
 * Switching pages copies the search text, history and options to the page entered, so a search can
 * continue there.
 */
#include "editor/RVFindFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/SharedFunctions.h"
#include "editor/NoteSearch.h"
#include "editor/RichTextActionsDM.h"
#include "editor/SearchSettings.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WholeText.h"
#include "ui_RVFindFrm.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// The selection up to its first line break: a find text is one line.
QString firstLine(const QString& s) {
    qsizetype cut = s.size();
    // QTextCursor::selectedText marks paragraph breaks with U+2029 instead of a newline, hence the
    // separators in the list. The earliest stop wins, and text without one is returned whole.
    for (QChar stop : {QChar('\r'), QChar('\n'), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
        if (const qsizetype i = s.indexOf(stop); i >= 0 && i < cut)
            cut = i;
    return s.left(cut);
}

// Signals are blocked so that refilling does not run UpdateButtons on a half-filled box. The text
// goes in last because clearing, adding items and resetting the index all change the edit field.
void fillCombo(QComboBox* combo, const QStringList& items, const QString& text) {
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

QStringList comboItems(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// The typed text is copied first, since refilling clears the box. The box is rebuilt only when
// AddToHistory returns true, and List is changed in place.
void UpdateHistory(QStringList& List, QComboBox* Combo) {
    const QString typed = Combo->currentText();
    if (!AddToHistory(List, typed))
        return;
    fillCombo(Combo, List, typed);
}

TRVFindFrm::TRVFindFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TRVFindFrm>()) {
    m_ui->setupUi(this);
    qv::holdWholeText(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(m_ui->pages, &QTabWidget::currentChanged, this, &TRVFindFrm::cxPageControl1PageChanging);
    connect(m_ui->findTextCombo, &QComboBox::editTextChanged, this, &TRVFindFrm::UpdateButtons);
    connect(m_ui->replaceFindTextCombo, &QComboBox::editTextChanged, this, &TRVFindFrm::UpdateButtons);
    connect(m_ui->findNextButton, &QPushButton::clicked, this, &TRVFindFrm::FindNextClick);
    connect(m_ui->replaceFindNextButton, &QPushButton::clicked, this, &TRVFindFrm::FindNextClick);
    connect(m_ui->replaceButton, &QPushButton::clicked, this, &TRVFindFrm::cxButton2Click);
    connect(m_ui->replaceAllButton, &QPushButton::clicked, this, &TRVFindFrm::cxButton3Click);
    connect(m_ui->findCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->replaceCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ApplyColorScheme();
    ApplyLanguage();
    // The boxes' edits take their labels' captions.
    qv::nameByBuddies(this);
}

TRVFindFrm::~TRVFindFrm() = default;

void TRVFindFrm::ApplyColorScheme() {
    ApplyContentColor(this);
}

// Without a language file the layout's own texts stay. The English text serves as both key and
// default, and captions found on both pages are looked up once and set twice.
void TRVFindFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    const QString fr = QStringLiteral("Find and Replace"), tb = QStringLiteral("Text Editor Toolbars");
    auto text = [](const QString& section, const QString& key) { return ReadLanguageText(section, key, key); };
    setWindowTitle(text(fr, fr));
    m_ui->pages->setTabText(FindPage, text(QStringLiteral("Toolbars"), QStringLiteral("Find")));
    const QString replace = text(tb, QStringLiteral("Replace"));
    m_ui->pages->setTabText(ReplacePage, replace);
    m_ui->replaceButton->setText(replace);
    const QString findNext = text(tb, QStringLiteral("Find Next"));
    m_ui->findNextButton->setText(findNext);
    m_ui->replaceFindNextButton->setText(findNext);
    const QString cancel = text(QStringLiteral("Buttons"), QStringLiteral("Cancel"));
    m_ui->findCancelButton->setText(cancel);
    m_ui->replaceCancelButton->setText(cancel);
    m_ui->replaceAllButton->setText(text(fr, QStringLiteral("Replace All")));
    const QString toFind = AddColon(text(fr, QStringLiteral("Text to find")));
    m_ui->findTextLabel->setText(toFind);
    m_ui->replaceFindTextLabel->setText(toFind);
    m_ui->replaceWithLabel->setText(AddColon(text(fr, QStringLiteral("Replace with"))));
    const QString whole = text(fr, QStringLiteral("Whole words only")),
                  matchCase = text(fr, QStringLiteral("Case sensitive"));
    m_ui->findWholeWordsBox->setText(whole);
    m_ui->replaceWholeWordsBox->setText(whole);
    m_ui->findMatchCaseBox->setText(matchCase);
    m_ui->replaceMatchCaseBox->setText(matchCase);
}

void TRVFindFrm::SelectPage(Page P) {
    // Blocking the tab signal keeps the page change from copying one page's controls over the
    // other's. The default button, normally set by that handler, is therefore set here.
    const QSignalBlocker block(m_ui->pages);
    m_ui->pages->setCurrentIndex(P);
    m_ui->findNextButton->setDefault(P == FindPage);
    m_ui->replaceFindNextButton->setDefault(P == ReplacePage);
}

void TRVFindFrm::InitControls() {
    if (!RichTextActionsDM)
        return;
    const TRichTextActionsDM& s = *RichTextActionsDM;
    // While this is set UpdateButtons returns at once; the buttons are brought up to date in one
    // call after both pages are filled.
    m_initializing = true;
    // Selected text takes precedence over the last search text, and both pages receive the same
    // text.
    QString text = s.FLastSearchText;
    if (FEditor && FEditor->textCursor().hasSelection())
        text = firstLine(FEditor->textCursor().selectedText());
    fillCombo(m_ui->findTextCombo, s.FSearchHistory, text);
    m_ui->findWholeWordsBox->setChecked(s.FWholeWords);
    m_ui->findMatchCaseBox->setChecked(s.FMatchCase);
    fillCombo(m_ui->replaceFindTextCombo, s.FSearchHistory, text);
    m_ui->replaceWholeWordsBox->setChecked(s.FWholeWords);
    m_ui->replaceMatchCaseBox->setChecked(s.FMatchCase);
    fillCombo(m_ui->replaceWithCombo, s.FReplaceHistory, s.FLastReplaceText);
    m_initializing = false;
    UpdateButtons();
    FindCombo()->setFocus();
    // With the text selected, typing replaces it straight away.
    FindCombo()->lineEdit()->selectAll();
}

QComboBox* TRVFindFrm::FindCombo() const {
    return m_ui->pages->currentIndex() == ReplacePage ? m_ui->replaceFindTextCombo : m_ui->findTextCombo;
}

// Entered is the page now in view, so the values come from the other one. The replacement box
// exists on one page only and is left untouched.
void TRVFindFrm::cxPageControl1PageChanging(int Entered) {
    const bool toReplace = Entered == ReplacePage;
    QComboBox* from = toReplace ? m_ui->findTextCombo : m_ui->replaceFindTextCombo;
    QComboBox* to = toReplace ? m_ui->replaceFindTextCombo : m_ui->findTextCombo;
    fillCombo(to, comboItems(from), from->currentText());
    (toReplace ? m_ui->replaceWholeWordsBox : m_ui->findWholeWordsBox)
        ->setChecked((toReplace ? m_ui->findWholeWordsBox : m_ui->replaceWholeWordsBox)->isChecked());
    (toReplace ? m_ui->replaceMatchCaseBox : m_ui->findMatchCaseBox)
        ->setChecked((toReplace ? m_ui->findMatchCaseBox : m_ui->replaceMatchCaseBox)->isChecked());
    // Enter presses the Find Next of the page in view.
    m_ui->findNextButton->setDefault(!toReplace);
    m_ui->replaceFindNextButton->setDefault(toReplace);
    UpdateButtons();
}

// Each page's buttons follow that page's own search box, and a text of spaces alone counts as
// empty.
void TRVFindFrm::UpdateButtons() {
    if (m_initializing)
        return;
    const bool findOn = !m_ui->findTextCombo->currentText().trimmed().isEmpty();
    m_ui->findNextButton->setEnabled(findOn);
    const bool replaceOn = !m_ui->replaceFindTextCombo->currentText().trimmed().isEmpty();
    for (QPushButton* b : {m_ui->replaceFindNextButton, m_ui->replaceButton, m_ui->replaceAllButton})
        b->setEnabled(replaceOn);
}

// Returns false, with nothing stored, when the search text is blank or the module is missing.
// After true, callers may use RichTextActionsDM without testing it again. They test FEditor
// afterwards, so the settings are saved even when there is no editor.
bool TRVFindFrm::PrepareSearch() {
    const bool replacePage = m_ui->pages->currentIndex() == ReplacePage;
    QComboBox* find = FindCombo();
    if (find->currentText().trimmed().isEmpty() || !RichTextActionsDM)
        return false;
    TRichTextActionsDM& s = *RichTextActionsDM;
    UpdateHistory(s.FSearchHistory, find);
    // A blank replacement stays out of the history but is still stored as the last replacement
    // below, so an empty one makes Replace delete the match.
    if (replacePage && !m_ui->replaceWithCombo->currentText().trimmed().isEmpty())
        UpdateHistory(s.FReplaceHistory, m_ui->replaceWithCombo);
    s.FLastSearchText = find->currentText();
    if (replacePage)
        s.FLastReplaceText = m_ui->replaceWithCombo->currentText();
    s.FMatchCase = (replacePage ? m_ui->replaceMatchCaseBox : m_ui->findMatchCaseBox)->isChecked();
    s.FWholeWords = (replacePage ? m_ui->replaceWholeWordsBox : m_ui->findWholeWordsBox)->isChecked();
    SaveSearchSettings();
    return true;
}

void TRVFindFrm::FindNextClick() {
    if (!PrepareSearch() || !FEditor)
        return;
    RichTextActionsDM->FindNextInEditor(FEditor, RichTextActionsDM->FLastSearchText);
}

// Replaces the selection if it equals the search text, and otherwise moves to the next match.
// After a replacement it stays put, so the following press does the finding. With case ignored, a
// selected "Cat" counts as a match for "cat".
void TRVFindFrm::cxButton2Click() {
    if (!PrepareSearch() || !FEditor)
        return;
    const TRichTextActionsDM& s = *RichTextActionsDM;
    QTextCursor c = FEditor->textCursor();
    // The match that Find Next selected under the dialog's own case option is replaced, not skipped.
    const Qt::CaseSensitivity cs = s.FMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (c.hasSelection() && !FEditor->isReadOnly() && c.selectedText().compare(s.FLastSearchText, cs) == 0) {
        c.insertText(s.FLastReplaceText);
        // QTextEdit hands out a copy of its cursor, so the new position has to be set back.
        FEditor->setTextCursor(c);
        return;
    }
    RichTextActionsDM->FindNextInEditor(FEditor, s.FLastSearchText);
}

void TRVFindFrm::cxButton3Click() {
    if (!PrepareSearch() || !FEditor)
        return;
    const TRichTextActionsDM& s = *RichTextActionsDM;
    const int count = ReplaceAllInEditor(FEditor, s.FLastSearchText, s.FLastReplaceText, s.FMatchCase, s.FWholeWords);
    const QString english = QStringLiteral("Search completed. %s strings replaced.");
    QString message = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message5"), english);
    // A translation without the placeholder would hide the count, so the English text takes its
    // place. This also guarantees that the position looked up below is found.
    if (!message.contains(QLatin1String("%s")))
        message = english;
    const qsizetype at = message.indexOf(QLatin1String("%s"));
    // Overwrites the two characters of the placeholder: a count of 3 gives "Search completed. 3
    // strings replaced."
    message.replace(at, 2, QString::number(count));
    qv::messageBox(message, MB_OK | MB_ICONINFORMATION);
}

void TRVFindFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Reloading then would discard what the user has typed.
    if (!e->spontaneous())
        InitControls();
}

void TRVFindFrm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ShowHelpTopic(15);
        return;
    }
    // Other keys go to QDialog, which gives Escape and Enter their usual effect.
    QDialog::keyPressEvent(e);
}
