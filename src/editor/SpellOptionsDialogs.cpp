/*
 * Builds the three modal dialogs for spelling and AutoCorrect settings, and the two functions that
 * open the main ones. Each constructor copies current values into its widgets, so edits stay in
 * the dialog until OK and Cancel has nothing to undo. OK in the two options dialogs first writes
 * the widgets back to the engine or the AutoCorrect object and then calls the save functions,
 * which read from there, so that order matters. The exceptions dialog applies nothing itself: the
 * AutoCorrect dialog reads its lists once it is accepted and holds them until its own OK.
 */
#include "editor/SpellOptionsDialogs.h"

#include "editor/AutoCorrect.h"
#include "editor/SpellChecker.h"
#include "editor/SpellSettings.h"
#include "app/Localization.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/desktop/X11Keyboard.h"
#include "platform/spell/Languages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WholeText.h"
#include "ui_AutoCorrectExceptionsDialog.h"
#include "ui_AutoCorrectOptionsDialog.h"
#include "ui_SpellingOptionsDialog.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// Turns a caption into text for a column header, where a mnemonic mark or a closing colon would be
// out of place. The text goes through SpellText first and is stripped afterwards, so "&Replace:"
// gives "Replace" if SpellText hands it back unchanged.
QString plain(const char* builtIn) {
    QString t = SpellText(builtIn);
    t.remove(QLatin1Char('&'));
    if (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t;
}

// Takes ownership of a dialog made with new and returns nothing, because the dialogs opened here
// apply their own results on OK.
template <typename Dialog> void runModal(Dialog* dialog, const QString& name) {
    qv::ModalDialogGuard modal;
    // The dialog has a parent and may be destroyed with it while its event loop runs. The guard is
    // then null and the delete below does nothing, instead of deleting twice.
    QPointer<Dialog> guard = dialog;
    qv::execDialog(dialog, name);
    delete guard.data();
}

// A list of words edited with a line, Add and Delete.
void wireWordList(QLineEdit* edit, QListWidget* list, QPushButton* add, QPushButton* del) {
    QObject::connect(add, &QPushButton::clicked, list, [edit, list] {
        const QString w = edit->text().trimmed();
        // The match is on the whole word and case-sensitive, so "Dr." and "dr." can both be
        // listed. A duplicate is refused and its text stays in the line.
        if (w.isEmpty() || !list->findItems(w, Qt::MatchExactly).isEmpty())
            return;
        list->addItem(w);
        edit->clear();
    });
    // Deleting an item also takes it out of its list. With no current row this deletes null, which
    // does nothing.
    QObject::connect(del, &QPushButton::clicked, list, [list] { delete list->currentItem(); });
    QObject::connect(list, &QListWidget::currentTextChanged, edit, &QLineEdit::setText);
}

QStringList wordsOf(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

} // namespace

// ---- Spelling options ----------------------------------------------------------------------------------

TSpellingOptionsDialog::TSpellingOptionsDialog(TSpellChecker* Checker, QWidget* Parent)
    : QDialog(Parent), m_ui(std::make_unique<Ui::TSpellingOptionsDialog>()), m_checker(Checker) {
    m_ui->setupUi(this);
    qv::holdWholeText(this);
    ApplySpellTexts(this);
    // Read after ApplySpellTexts, so that the list is announced with the same title the group box
    // shows.
    m_ui->lbDictionaries->setAccessibleName(m_ui->gbDictionaries->title());
    const qv::SpellOptions o = Checker->Engine().options();
    m_ui->cbIgnoreUpperCase->setChecked(o.ignoreUpperCaseWords);
    m_ui->cbIgnoreMixedCase->setChecked(o.ignoreMixedCaseWords);
    m_ui->cbIgnoreWordsWithNumbers->setChecked(o.ignoreWordsWithNumbers);
    m_ui->cbIgnoreRepeatedWords->setChecked(o.ignoreRepeatedWords);
    m_ui->cbIgnoreEmails->setChecked(o.ignoreEmails);
    m_ui->cbIgnoreUrls->setChecked(o.ignoreUrls);
    const qv::SpellEngine& engine = Checker->Engine();
    for (int i = 0; i < engine.dictionaryCount(); ++i) {
        const qv::DictionaryEntry e = engine.dictionary(i);
        QString language = qv::languageDisplayName(e.language);
        // A language without a display name is shown by its number: 1049 with ru_RU.dic would read
        // "1049 - ru_RU.dic".
        if (language.isEmpty())
            language = QString::number(e.language);
        // Both values go in with one arg call, so a percent sign in the file name is not taken for
        // a placeholder. The item adds itself to the list, which then owns it.
        auto* item = new QListWidgetItem(QStringLiteral("%1 - %2").arg(language, QFileInfo(e.dicPath).fileName()),
                                         m_ui->lbDictionaries);
        // The tooltip is also the row's key: OKClick compares it with the dicPath of the engine's
        // entry. Changing what it shows would stop the enabled state from being applied.
        item->setToolTip(e.dicPath);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.enabled ? Qt::Checked : Qt::Unchecked);
    }
    connect(m_ui->btnOK, &QPushButton::clicked, this, &TSpellingOptionsDialog::OKClick);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TSpellingOptionsDialog::~TSpellingOptionsDialog() = default;

void TSpellingOptionsDialog::OKClick() {
    qv::SpellEngine& engine = m_checker->Engine();
    qv::SpellOptions o;
    o.ignoreUpperCaseWords = m_ui->cbIgnoreUpperCase->isChecked();
    o.ignoreMixedCaseWords = m_ui->cbIgnoreMixedCase->isChecked();
    o.ignoreWordsWithNumbers = m_ui->cbIgnoreWordsWithNumbers->isChecked();
    o.ignoreRepeatedWords = m_ui->cbIgnoreRepeatedWords->isChecked();
    o.ignoreEmails = m_ui->cbIgnoreEmails->isChecked();
    o.ignoreUrls = m_ui->cbIgnoreUrls->isChecked();
    engine.setOptions(o);
    // A dictionary that failed meanwhile has left the list: only rows that still name one count.
    for (int i = 0; i < m_ui->lbDictionaries->count() && i < engine.dictionaryCount(); ++i)
        if (m_ui->lbDictionaries->item(i)->toolTip() == engine.dictionary(i).dicPath)
            engine.setDictionaryEnabled(i, m_ui->lbDictionaries->item(i)->checkState() == Qt::Checked);
    // Both save functions work on RvDxSpellChecker1 rather than on m_checker, and they read the
    // engine, so the new values must be set before this point.
    SaveSpellCheckOptions();
    SaveSpellDictionaries();
    accept();
}

// ---- AutoCorrect options -------------------------------------------------------------------------------

TAutoCorrectOptionsDialog::TAutoCorrectOptionsDialog(TSpellChecker* Checker, QWidget* Parent)
    : QDialog(Parent), m_ui(std::make_unique<Ui::TAutoCorrectOptionsDialog>()), m_checker(Checker) {
    m_ui->setupUi(this);
    qv::holdWholeText(this);
    ApplySpellTexts(this);
    m_ui->tvReplacements->setHeaderLabels({plain("&Replace:"), plain("&With:")});
    m_ui->tvReplacements->setAccessibleName(qv::spokenCaption(m_ui->cbReplaceTextAsYouType->text()));
    // Dereferenced without a test; RunAutoCorrectOptionsDialog opens the dialog only when the
    // checker has an AutoCorrect.
    const TAutoCorrect& ac = *Checker->AutoCorrect;
    m_ui->cbCorrectInitialCaps->setChecked(ac.CorrectInitialCaps);
    m_ui->cbCorrectSentenceCaps->setChecked(ac.CorrectSentenceCaps);
    m_ui->cbCorrectCapsLock->setChecked(ac.CorrectCapsLock);
    m_ui->cbDisableCapsLock->setChecked(ac.DisableCapsLock);
    // Caps Lock is switched through the X server; a Wayland session keeps its own keyboard.
    const bool canSwitch = qv::x11::keyboardLocksAvailable();
    if (!canSwitch)
        m_ui->cbDisableCapsLock->setToolTip(
            GetLanguageText(QStringLiteral("Spelling"), QStringLiteral("Disable Caps Lock unavailable"),
                            QStringLiteral("Quorvel can switch Caps Lock off only in an X11 session.")));
    // The row can be used only while Caps Lock correction is on and the session allows the switch.
    // Disabling it leaves its tick alone, so OKClick still stores the earlier choice.
    auto capsLockRow = [this, canSwitch] {
        m_ui->cbDisableCapsLock->setEnabled(canSwitch && m_ui->cbCorrectCapsLock->isChecked());
    };
    // Called once by hand, since the box got its state before the signal was connected.
    capsLockRow();
    connect(m_ui->cbCorrectCapsLock, &QCheckBox::toggled, this, capsLockRow);
    m_ui->cbReplaceTextAsYouType->setChecked(ac.ReplaceAsYouType);
    m_ui->cbAutomaticallyUseSuggestions->setChecked(ac.AutomaticallyUseSuggestions);
    // Column 0 holds the typed text and column 1 its replacement. OKClick reads them back in the
    // same order.
    for (const qv::BlockListItem& i : ac.Replacements())
        new QTreeWidgetItem(m_ui->tvReplacements, {i.abbreviated, i.name});
    // Working copies of the two exception lists. ExceptionsClick replaces them and OKClick hands
    // them to the AutoCorrect object.
    m_firstLetter = ac.FirstLetterExceptions;
    m_initialCaps = ac.InitialCapsExceptions;
    connect(m_ui->tvReplacements, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // There is no current item once the last row is gone; the two lines then keep their text.
        if (!item)
            return;
        m_ui->edtReplace->setText(item->text(0));
        m_ui->edtWith->setText(item->text(1));
    });
    connect(m_ui->btnAdd, &QPushButton::clicked, this, &TAutoCorrectOptionsDialog::AddClick);
    connect(m_ui->btnDelete, &QPushButton::clicked, this, &TAutoCorrectOptionsDialog::DeleteClick);
    connect(m_ui->btnExceptions, &QPushButton::clicked, this, &TAutoCorrectOptionsDialog::ExceptionsClick);
    connect(m_ui->btnOK, &QPushButton::clicked, this, &TAutoCorrectOptionsDialog::OKClick);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TAutoCorrectOptionsDialog::~TAutoCorrectOptionsDialog() = default;

void TAutoCorrectOptionsDialog::AddClick() {
    const QString from = m_ui->edtReplace->text().trimmed();
    // The replacement is not trimmed, unlike the word, so blanks around it are kept and it may be
    // empty.
    const QString to = m_ui->edtWith->text();
    if (from.isEmpty())
        return;
    // A listed word gets its new replacement in place.
    const QList<QTreeWidgetItem*> found = m_ui->tvReplacements->findItems(from, Qt::MatchExactly, 0);
    if (!found.isEmpty())
        found.first()->setText(1, to);
    else
        new QTreeWidgetItem(m_ui->tvReplacements, {from, to});
    m_ui->edtReplace->clear();
    m_ui->edtWith->clear();
}

void TAutoCorrectOptionsDialog::DeleteClick() {
    delete m_ui->tvReplacements->currentItem();
}

void TAutoCorrectOptionsDialog::ExceptionsClick() {
    // Not opened through runModal, because the lists must be read before the dialog is deleted.
    // The guard is tested before reading, as the dialog could have been destroyed while it ran.
    auto* dialog = new TAutoCorrectExceptionsDialog(m_firstLetter, m_initialCaps, this);
    QPointer<TAutoCorrectExceptionsDialog> guard = dialog;
    if (qv::execDialog(dialog, QStringLiteral("TAutoCorrectExceptionsDialog")) == QDialog::Accepted && guard) {
        m_firstLetter = guard->FirstLetter();
        m_initialCaps = guard->InitialCaps();
    }
    delete guard.data();
}

void TAutoCorrectOptionsDialog::OKClick() {
    TAutoCorrect& ac = *m_checker->AutoCorrect;
    ac.CorrectInitialCaps = m_ui->cbCorrectInitialCaps->isChecked();
    ac.CorrectSentenceCaps = m_ui->cbCorrectSentenceCaps->isChecked();
    ac.CorrectCapsLock = m_ui->cbCorrectCapsLock->isChecked();
    ac.DisableCapsLock = m_ui->cbDisableCapsLock->isChecked();
    ac.ReplaceAsYouType = m_ui->cbReplaceTextAsYouType->isChecked();
    ac.AutomaticallyUseSuggestions = m_ui->cbAutomaticallyUseSuggestions->isChecked();
    // The list is rebuilt from the rows in the order shown, so added, changed and deleted rows
    // need no tracking of their own.
    QList<qv::BlockListItem> items;
    for (int i = 0; i < m_ui->tvReplacements->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_ui->tvReplacements->topLevelItem(i);
        items.append({item->text(0), item->text(1)});
    }
    ac.SetReplacements(items);
    ac.FirstLetterExceptions = m_firstLetter;
    ac.InitialCapsExceptions = m_initialCaps;
    // Must come before SaveSpellDictionaries, which passes over a list file still marked as
    // damaged. This call moves such a file aside and lifts the mark.
    SpellListsEdited();
    SaveSpellCheckOptions();
    // Writes the replacement and exception lists along with the dictionary list; the line above
    // stores only the switches.
    SaveSpellDictionaries();
    accept();
}

// ---- Exceptions ----------------------------------------------------------------------------------------

TAutoCorrectExceptionsDialog::TAutoCorrectExceptionsDialog(const QStringList& FirstLetter,
                                                           const QStringList& InitialCaps, QWidget* Parent)
    : QDialog(Parent), m_ui(std::make_unique<Ui::TAutoCorrectExceptionsDialog>()) {
    m_ui->setupUi(this);
    qv::holdWholeText(this);
    ApplySpellTexts(this);
    // The captions are set before the loops below, which read them back as accessible names.
    m_ui->pcExceptions->setTabText(0, SpellText("Abbreviations (no subsequent capital)"));
    // The odd capitals show the kind of mistake the page is about and are meant to stay.
    m_ui->pcExceptions->setTabText(1, SpellText("Words with TWo INitial CApitals"));
    // Each page's box and list are heard by the page's caption.
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->edtFirstLetter, m_ui->lbFirstLetter})
        w->setAccessibleName(m_ui->pcExceptions->tabText(0));
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->edtInitialCaps, m_ui->lbInitialCaps})
        w->setAccessibleName(m_ui->pcExceptions->tabText(1));
    m_ui->lbFirstLetter->addItems(FirstLetter);
    m_ui->lbInitialCaps->addItems(InitialCaps);
    wireWordList(m_ui->edtFirstLetter, m_ui->lbFirstLetter, m_ui->btnFirstLetterAdd, m_ui->btnFirstLetterDelete);
    wireWordList(m_ui->edtInitialCaps, m_ui->lbInitialCaps, m_ui->btnInitialCapsAdd, m_ui->btnInitialCapsDelete);
    // Plain accept is enough here: the caller collects the lists through FirstLetter and
    // InitialCaps while the dialog still exists.
    connect(m_ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TAutoCorrectExceptionsDialog::~TAutoCorrectExceptionsDialog() = default;

QStringList TAutoCorrectExceptionsDialog::FirstLetter() const {
    return wordsOf(m_ui->lbFirstLetter);
}

QStringList TAutoCorrectExceptionsDialog::InitialCaps() const {
    return wordsOf(m_ui->lbInitialCaps);
}

// ---- Commands ------------------------------------------------------------------------------------------

void RunSpellingOptionsDialog(TSpellChecker* Checker, QWidget* Owner) {
    if (Checker)
        runModal(new TSpellingOptionsDialog(Checker, Owner), QStringLiteral("TSpellingOptionsDialog"));
}

void RunAutoCorrectOptionsDialog(TSpellChecker* Checker, QWidget* Owner) {
    if (Checker && Checker->AutoCorrect)
        runModal(new TAutoCorrectOptionsDialog(Checker, Owner), QStringLiteral("TAutoCorrectOptionsDialog"));
}
