#include "editor/SpellOptionsDialogs.h"

#include "editor/AutoCorrect.h"
#include "editor/SpellChecker.h"
#include "editor/SpellSettings.h"
#include "app/Localization.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/desktop/X11Keyboard.h"
#include "platform/spell/Languages.h"
#include "platform/ui/Dialogs.h"
#include "ui_AutoCorrectExceptionsDialog.h"
#include "ui_AutoCorrectOptionsDialog.h"
#include "ui_SpellingOptionsDialog.h"

#include <QFileInfo>
#include <QPointer>

namespace {

QString plain(const char* builtIn) {
    QString t = SpellText(builtIn);
    t.remove(QLatin1Char('&'));
    if (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t;
}

template <typename Dialog> void runModal(Dialog* dialog, const QString& name) {
    qv::ModalDialogGuard modal;
    QPointer<Dialog> guard = dialog;
    qv::execDialog(dialog, name);
    delete guard.data();
}

// A list of words edited with a line, Add and Delete.
void wireWordList(QLineEdit* edit, QListWidget* list, QPushButton* add, QPushButton* del) {
    QObject::connect(add, &QPushButton::clicked, list, [edit, list] {
        const QString w = edit->text().trimmed();
        if (w.isEmpty() || !list->findItems(w, Qt::MatchExactly).isEmpty())
            return;
        list->addItem(w);
        edit->clear();
    });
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
    : QDialog(Parent), ui(std::make_unique<Ui::TSpellingOptionsDialog>()), m_checker(Checker) {
    ui->setupUi(this);
    ApplySpellTexts(this);
    ui->lbDictionaries->setAccessibleName(ui->gbDictionaries->title());
    const qv::SpellOptions o = Checker->Engine().options();
    ui->cbIgnoreUpperCase->setChecked(o.ignoreUpperCaseWords);
    ui->cbIgnoreMixedCase->setChecked(o.ignoreMixedCaseWords);
    ui->cbIgnoreWordsWithNumbers->setChecked(o.ignoreWordsWithNumbers);
    ui->cbIgnoreRepeatedWords->setChecked(o.ignoreRepeatedWords);
    ui->cbIgnoreEmails->setChecked(o.ignoreEmails);
    ui->cbIgnoreUrls->setChecked(o.ignoreUrls);
    const qv::SpellEngine& engine = Checker->Engine();
    for (int i = 0; i < engine.dictionaryCount(); ++i) {
        const qv::DictionaryEntry e = engine.dictionary(i);
        QString language = qv::languageDisplayName(e.language);
        if (language.isEmpty())
            language = QString::number(e.language);
        auto* item = new QListWidgetItem(QStringLiteral("%1 - %2").arg(language, QFileInfo(e.dicPath).fileName()),
                                         ui->lbDictionaries);
        item->setToolTip(e.dicPath);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.enabled ? Qt::Checked : Qt::Unchecked);
    }
    connect(ui->btnOK, &QPushButton::clicked, this, &TSpellingOptionsDialog::OKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TSpellingOptionsDialog::~TSpellingOptionsDialog() = default;

void TSpellingOptionsDialog::OKClick() {
    qv::SpellEngine& engine = m_checker->Engine();
    qv::SpellOptions o;
    o.ignoreUpperCaseWords = ui->cbIgnoreUpperCase->isChecked();
    o.ignoreMixedCaseWords = ui->cbIgnoreMixedCase->isChecked();
    o.ignoreWordsWithNumbers = ui->cbIgnoreWordsWithNumbers->isChecked();
    o.ignoreRepeatedWords = ui->cbIgnoreRepeatedWords->isChecked();
    o.ignoreEmails = ui->cbIgnoreEmails->isChecked();
    o.ignoreUrls = ui->cbIgnoreUrls->isChecked();
    engine.setOptions(o);
    // A dictionary that failed meanwhile has left the list: only rows that still name one count.
    for (int i = 0; i < ui->lbDictionaries->count() && i < engine.dictionaryCount(); ++i)
        if (ui->lbDictionaries->item(i)->toolTip() == engine.dictionary(i).dicPath)
            engine.setDictionaryEnabled(i, ui->lbDictionaries->item(i)->checkState() == Qt::Checked);
    SaveSpellCheckOptions();
    SaveSpellDictionaries();
    accept();
}

// ---- AutoCorrect options -------------------------------------------------------------------------------

TAutoCorrectOptionsDialog::TAutoCorrectOptionsDialog(TSpellChecker* Checker, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TAutoCorrectOptionsDialog>()), m_checker(Checker) {
    ui->setupUi(this);
    ApplySpellTexts(this);
    ui->tvReplacements->setHeaderLabels({plain("&Replace:"), plain("&With:")});
    ui->tvReplacements->setAccessibleName(qv::spokenCaption(ui->cbReplaceTextAsYouType->text()));
    const TAutoCorrect& ac = *Checker->AutoCorrect;
    ui->cbCorrectInitialCaps->setChecked(ac.CorrectInitialCaps);
    ui->cbCorrectSentenceCaps->setChecked(ac.CorrectSentenceCaps);
    ui->cbCorrectCapsLock->setChecked(ac.CorrectCapsLock);
    ui->cbDisableCapsLock->setChecked(ac.DisableCapsLock);
    // Caps Lock is switched through the X server; a Wayland session keeps its own keyboard.
    const bool canSwitch = qv::x11::keyboardLocksAvailable();
    if (!canSwitch)
        ui->cbDisableCapsLock->setToolTip(
            GetLanguageText(QStringLiteral("Spelling"), QStringLiteral("Disable Caps Lock unavailable"),
                            QStringLiteral("Quorvel can switch Caps Lock off only in an X11 session.")));
    auto capsLockRow = [this, canSwitch] {
        ui->cbDisableCapsLock->setEnabled(canSwitch && ui->cbCorrectCapsLock->isChecked());
    };
    capsLockRow();
    connect(ui->cbCorrectCapsLock, &QCheckBox::toggled, this, capsLockRow);
    ui->cbReplaceTextAsYouType->setChecked(ac.ReplaceAsYouType);
    ui->cbAutomaticallyUseSuggestions->setChecked(ac.AutomaticallyUseSuggestions);
    for (const qv::BlockListItem& i : ac.Replacements())
        new QTreeWidgetItem(ui->tvReplacements, {i.abbreviated, i.name});
    m_firstLetter = ac.FirstLetterExceptions;
    m_initialCaps = ac.InitialCapsExceptions;
    connect(ui->tvReplacements, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        ui->edtReplace->setText(item->text(0));
        ui->edtWith->setText(item->text(1));
    });
    connect(ui->btnAdd, &QPushButton::clicked, this, &TAutoCorrectOptionsDialog::AddClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TAutoCorrectOptionsDialog::DeleteClick);
    connect(ui->btnExceptions, &QPushButton::clicked, this, &TAutoCorrectOptionsDialog::ExceptionsClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TAutoCorrectOptionsDialog::OKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TAutoCorrectOptionsDialog::~TAutoCorrectOptionsDialog() = default;

void TAutoCorrectOptionsDialog::AddClick() {
    const QString from = ui->edtReplace->text().trimmed();
    const QString to = ui->edtWith->text();
    if (from.isEmpty())
        return;
    // A listed word gets its new replacement in place.
    const QList<QTreeWidgetItem*> found = ui->tvReplacements->findItems(from, Qt::MatchExactly, 0);
    if (!found.isEmpty())
        found.first()->setText(1, to);
    else
        new QTreeWidgetItem(ui->tvReplacements, {from, to});
    ui->edtReplace->clear();
    ui->edtWith->clear();
}

void TAutoCorrectOptionsDialog::DeleteClick() {
    delete ui->tvReplacements->currentItem();
}

void TAutoCorrectOptionsDialog::ExceptionsClick() {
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
    ac.CorrectInitialCaps = ui->cbCorrectInitialCaps->isChecked();
    ac.CorrectSentenceCaps = ui->cbCorrectSentenceCaps->isChecked();
    ac.CorrectCapsLock = ui->cbCorrectCapsLock->isChecked();
    ac.DisableCapsLock = ui->cbDisableCapsLock->isChecked();
    ac.ReplaceAsYouType = ui->cbReplaceTextAsYouType->isChecked();
    ac.AutomaticallyUseSuggestions = ui->cbAutomaticallyUseSuggestions->isChecked();
    QList<qv::BlockListItem> items;
    for (int i = 0; i < ui->tvReplacements->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui->tvReplacements->topLevelItem(i);
        items.append({item->text(0), item->text(1)});
    }
    ac.SetReplacements(items);
    ac.FirstLetterExceptions = m_firstLetter;
    ac.InitialCapsExceptions = m_initialCaps;
    SpellListsEdited();
    SaveSpellCheckOptions();
    SaveSpellDictionaries();
    accept();
}

// ---- Exceptions ----------------------------------------------------------------------------------------

TAutoCorrectExceptionsDialog::TAutoCorrectExceptionsDialog(const QStringList& FirstLetter,
                                                           const QStringList& InitialCaps, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TAutoCorrectExceptionsDialog>()) {
    ui->setupUi(this);
    ApplySpellTexts(this);
    ui->pcExceptions->setTabText(0, SpellText("Abbreviations (no subsequent capital)"));
    ui->pcExceptions->setTabText(1, SpellText("Words with TWo INitial CApitals"));
    // Each page's box and list are heard by the page's caption.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->edtFirstLetter, ui->lbFirstLetter})
        w->setAccessibleName(ui->pcExceptions->tabText(0));
    for (QWidget* w : std::initializer_list<QWidget*>{ui->edtInitialCaps, ui->lbInitialCaps})
        w->setAccessibleName(ui->pcExceptions->tabText(1));
    ui->lbFirstLetter->addItems(FirstLetter);
    ui->lbInitialCaps->addItems(InitialCaps);
    wireWordList(ui->edtFirstLetter, ui->lbFirstLetter, ui->btnFirstLetterAdd, ui->btnFirstLetterDelete);
    wireWordList(ui->edtInitialCaps, ui->lbInitialCaps, ui->btnInitialCapsAdd, ui->btnInitialCapsDelete);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TAutoCorrectExceptionsDialog::~TAutoCorrectExceptionsDialog() = default;

QStringList TAutoCorrectExceptionsDialog::FirstLetter() const {
    return wordsOf(ui->lbFirstLetter);
}

QStringList TAutoCorrectExceptionsDialog::InitialCaps() const {
    return wordsOf(ui->lbInitialCaps);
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
