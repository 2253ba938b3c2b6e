/*
 * Runs a modal dialog that collects an affix file, a word file and a language, and hands them as
 * one pair to the spell checker. RunAddDictionary finds or creates the dialog, gives it the
 * checker and executes it; the texts are filled in when it is shown. Each change to a path or the
 * language rechecks all three inputs, and that check alone decides whether OK is enabled. OK then
 * passes the pair on and closes the dialog, while Cancel closes it and adds nothing.
 */
#include "editor/AddDictionaryFrm.h"

#include "app/Localization.h"
#include "app/SharedFunctions.h"
#include "editor/RichTextActionsDM.h"
#include "editor/SpellChecker.h"
#include "platform/spell/Languages.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WholeText.h"
#include "platform/ui/WindowFit.h"
#include "platform/winmsg/ModalDialog.h"
#include "ui_AddDictionaryFrm.h"

#include <QCompleter>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

namespace {

const QString kDownloadPage = QStringLiteral("https://www.velmora.example/dictionaries/");
const QString kDownloadPageRussian = QStringLiteral("https://www.velmora.example/ru/dictionaries/");

} // namespace

TAddDictionaryFrm::TAddDictionaryFrm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TAddDictionaryFrm>()) {
    m_ui->setupUi(this);
    qv::holdWholeText(this);
    // Closing by OK, Cancel or the window frame also destroys the dialog, so a caller must not use
    // its raw pointer after running it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->dictionaryIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(36, 36));
    // An empty name selects the general page; ApplyLanguageTexts replaces the text when a language
    // file is present.
    m_ui->downloadLink->setText(DownloadPage(QString()));
    QFont link = m_ui->downloadLink->font();
    link.setUnderline(true);
    m_ui->downloadLink->setFont(link);
    QPalette p = m_ui->downloadLink->palette();
    p.setColor(QPalette::WindowText, QColor(0x2B, 0x5E, 0xC4));
    m_ui->downloadLink->setPalette(p);
    m_ui->downloadLink->setCursor(Qt::PointingHandCursor);
    // The label has no click signal of its own here, so eventFilter turns a mouse release on it
    // into opening the page.
    m_ui->downloadLink->installEventFilter(this);
    connect(m_ui->affixFileButton, &QToolButton::clicked, this, [this] { browse(true); });
    connect(m_ui->dictionaryFileButton, &QToolButton::clicked, this, [this] { browse(false); });
    connect(m_ui->affixFileEdit, &QLineEdit::textChanged, this, &TAddDictionaryFrm::beAffFilePropertiesChange);
    connect(m_ui->dictionaryFileEdit, &QLineEdit::textChanged, this, &TAddDictionaryFrm::beAffFilePropertiesChange);
    connect(m_ui->languageCombo, &QComboBox::currentTextChanged, this, &TAddDictionaryFrm::beAffFilePropertiesChange);
    connect(m_ui->okButton, &QPushButton::clicked, this, &TAddDictionaryFrm::btnAddClick);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
TAddDictionaryFrm::~TAddDictionaryFrm() = default;

void TAddDictionaryFrm::FormCreate() {
    for (const qv::LanguageId& l : qv::spellLanguages())
        m_ui->languageCombo->addItem(qv::languageDisplayName(l.id), l.id);
    // A typed text must name an entry.
    m_ui->languageCombo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // Typing any part of a language's name offers it, not just its beginning.
    m_ui->languageCombo->completer()->setFilterMode(Qt::MatchContains);
    // findData gives -1 when the system's language is not in the list; the box is then empty,
    // ChosenLanguage returns 0 and OK stays disabled until a language is named.
    m_ui->languageCombo->setCurrentIndex(m_ui->languageCombo->findData(qv::languageIdOf(QLocale::system())));
    // Sets the first state of OK directly, without relying on the lines above having emitted a
    // text change.
    beAffFilePropertiesChange();
}

// Runs at each show. The accessible names are copied from the visible texts, so they must be set
// after ApplyLanguageTexts or they would keep the previous wording.
void TAddDictionaryFrm::FormShow() {
    if (LanguageFile())
        ApplyLanguageTexts();
    // Named with or without a language file: the browse buttons show only "...".
    setAccessibleName(windowTitle());
    for (QWidget* w : {static_cast<QWidget*>(m_ui->downloadLabel), static_cast<QWidget*>(m_ui->affixFileLabel),
                       static_cast<QWidget*>(m_ui->dictionaryFileLabel), static_cast<QWidget*>(m_ui->languageLabel)})
        w->setAccessibleName(static_cast<QLabel*>(w)->text());
    m_ui->affixFileEdit->setAccessibleName(m_ui->affixFileLabel->text());
    m_ui->dictionaryFileEdit->setAccessibleName(m_ui->dictionaryFileLabel->text());
    qv::setBoxName(m_ui->languageCombo, m_ui->languageLabel->text());
    const QString forFile = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Browse for file"),
                                             QStringLiteral("Browse for file"));
    m_ui->affixFileButton->setAccessibleName(forFile);
    m_ui->dictionaryFileButton->setAccessibleName(forFile);
    m_ui->okButton->setAccessibleName(m_ui->okButton->text());
    m_ui->cancelButton->setAccessibleName(m_ui->cancelButton->text());
}

void TAddDictionaryFrm::ApplyLanguageTexts() {
    const QString spelling = QStringLiteral("Spelling");
    setWindowTitle(ReadLanguageText(spelling, QStringLiteral("Add Dictionary"), QStringLiteral("Add Dictionary")));
    m_ui->okButton->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(
        ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    m_ui->downloadLabel->setText(AddColon(ReadLanguageText(spelling, QStringLiteral("Download dictionaries text"),
                                                           QStringLiteral("You can download free dictionaries at the "
                                                                          "following URL"))));
    // The extension is appended in code before the colon, so the translated string holds only the
    // words.
    m_ui->affixFileLabel->setText(
        AddColon(ReadLanguageText(spelling, QStringLiteral("Affix file"), QStringLiteral("Affix file")) + " (.aff)"));
    m_ui->dictionaryFileLabel->setText(AddColon(
        ReadLanguageText(spelling, QStringLiteral("Dictionary file"), QStringLiteral("Dictionary file")) + " (.dic)"));
    m_ui->languageLabel->setText(
        AddColon(ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Language"), QStringLiteral("Language"))));
    m_ui->downloadLink->setText(DownloadPage(LanguageName()));
}

void TAddDictionaryFrm::showEvent(QShowEvent* e) {
    FormShow();
    // The texts just taken may need more room than the window was given for the last ones.
    adjustSize();
    // Must follow adjustSize, which could otherwise undo the fitting.
    qv::fitToScreen(this);
    QDialog::showEvent(e);
}

void TAddDictionaryFrm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ShowHelpTopic(24);
        return;
    }
    // Keeps QDialog's own handling of Enter and Escape.
    QDialog::keyPressEvent(e);
}

bool TAddDictionaryFrm::eventFilter(QObject* Watched, QEvent* Event) {
    // Acts on the release of the left button only; other events and other buttons go on to the
    // base class.
    if (Watched == m_ui->downloadLink && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        if (RichTextActionsDM)
            RichTextActionsDM->OpenLink(DownloadPage(LanguageName()));
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// The parameter hides the LanguageName() function that callers use to fill it. Any name other than
// exactly "Russian" gets the general page.
QString TAddDictionaryFrm::DownloadPage(const QString& LanguageName) {
    return LanguageName == QLatin1String("Russian") ? kDownloadPageRussian : kDownloadPage;
}

void TAddDictionaryFrm::browse(bool Affix) {
    const QString filter = Affix ? QStringLiteral("Affix files (*.aff);;All files (*)")
                                 : QStringLiteral("Dictionary files (*.dic);;All files (*)");
    const QString path = qv::getOpenFileName(this, QString(), QString(), filter);
    // An empty path means nothing was chosen, and the field keeps its text. Otherwise setText
    // emits textChanged, which rechecks OK.
    if (!path.isEmpty())
        (Affix ? m_ui->affixFileEdit : m_ui->dictionaryFileEdit)->setText(QFileInfo(path).absoluteFilePath());
}

// Looks up the text instead of the current index, since typing may not have moved the index yet.
// MatchFixedString compares whole strings without regard to case: with an entry "German", "german"
// finds it but "Germ" gives 0.
int TAddDictionaryFrm::ChosenLanguage() const {
    const int i = m_ui->languageCombo->findText(m_ui->languageCombo->currentText(), Qt::MatchFixedString);
    return i >= 0 ? m_ui->languageCombo->itemData(i).toInt() : 0;
}

void TAddDictionaryFrm::beAffFilePropertiesChange() {
    // The empty test comes first, and isFile also turns down folders.
    const auto isFile = [](const QString& p) { return !p.isEmpty() && QFileInfo(p).isFile(); };
    m_ui->okButton->setEnabled(isFile(m_ui->affixFileEdit->text()) && isFile(m_ui->dictionaryFileEdit->text()) &&
                               ChosenLanguage() != 0);
}

// Takes the values as they stand in the fields, the word file before the affix file, the reverse
// of their order in the dialog. Without a checker it does nothing.
void TAddDictionaryFrm::AddDictionary(TSpellChecker* SpellChecker) {
    if (!SpellChecker)
        return;
    // Saved by the spelling settings once Hunspell has loaded it; a pair it cannot load is reported.
    SpellChecker->Engine().addDictionary(
        {m_ui->dictionaryFileEdit->text(), m_ui->affixFileEdit->text(), 0, ChosenLanguage(), true}, false);
}

void TAddDictionaryFrm::btnAddClick() {
    // Holds the same rule when the method is reached other than by a click on the enabled button.
    if (!m_ui->okButton->isEnabled())
        return;
    AddDictionary(FSpellChecker);
    accept();
}

// Without a main window there is no parent to search, so a new dialog is made each time.
void RunAddDictionary(TSpellChecker* Checker, QWidget* MainWindow) {
    // The flag goes back to what it was on every way out, so an outer dialog keeps it.
    qv::ModalDialogGuard modal;
    // One at a time: an open one is asked again.
    TAddDictionaryFrm* f =
        MainWindow ? MainWindow->findChild<TAddDictionaryFrm*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!f)
        f = new TAddDictionaryFrm(MainWindow);
    f->adjustSize();
    PlaceOverMainWindow(MainWindow, f);
    // Set before the dialog runs, because btnAddClick reads it; a reused dialog gets the current
    // checker too.
    f->FSpellChecker = Checker;
    // Becomes null if the dialog is destroyed while it runs, which prevents a second delete below.
    // A dialog still visible is left alone.
    QPointer<TAddDictionaryFrm> guard = f;
    qv::execDialog(f, QStringLiteral("TAddDictionaryFrm"));
    // Answered without being shown (tests): it goes now, as a closed one would.
    if (guard && !guard->isVisible())
        delete guard.data();
}
