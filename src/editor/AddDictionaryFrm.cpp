#include "editor/AddDictionaryFrm.h"

#include "app/Localization.h"
#include "app/SharedFunctions.h"
#include "editor/RichTextActionsDM.h"
#include "editor/SpellChecker.h"
#include "platform/spell/Languages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowFit.h"
#include "platform/winmsg/ModalDialog.h"
#include "ui_AddDictionaryFrm.h"

#include <QCompleter>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

TAddDictionaryFrm* AddDictionaryFrm = nullptr;

namespace {

const QString kDownloadPage = QStringLiteral("https://www.velmora.example/dictionaries/");
const QString kDownloadPageRussian = QStringLiteral("https://www.velmora.example/ru/dictionaries/");

} // namespace

TAddDictionaryFrm::TAddDictionaryFrm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAddDictionaryFrm>()) {
    ui->setupUi(this);
    AddDictionaryFrm = this;
    setAttribute(Qt::WA_DeleteOnClose);
    ui->cxImage3->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(36, 36));
    ui->Label8->setText(DownloadPage(QString()));
    QFont link = ui->Label8->font();
    link.setUnderline(true);
    ui->Label8->setFont(link);
    QPalette p = ui->Label8->palette();
    p.setColor(QPalette::WindowText, QColor(0x2B, 0x5E, 0xC4));
    ui->Label8->setPalette(p);
    ui->Label8->setCursor(Qt::PointingHandCursor);
    ui->Label8->installEventFilter(this);
    connect(ui->beAffFileButton, &QToolButton::clicked, this, [this] { browse(true); });
    connect(ui->beDicFileButton, &QToolButton::clicked, this, [this] { browse(false); });
    connect(ui->beAffFile, &QLineEdit::textChanged, this, &TAddDictionaryFrm::beAffFilePropertiesChange);
    connect(ui->beDicFile, &QLineEdit::textChanged, this, &TAddDictionaryFrm::beAffFilePropertiesChange);
    connect(ui->cbLang, &QComboBox::currentTextChanged, this, &TAddDictionaryFrm::beAffFilePropertiesChange);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TAddDictionaryFrm::btnAddClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TAddDictionaryFrm::~TAddDictionaryFrm() {
    if (AddDictionaryFrm == this)
        AddDictionaryFrm = nullptr;
}

void TAddDictionaryFrm::FormCreate() {
    for (const qv::LanguageId& l : qv::spellLanguages())
        ui->cbLang->addItem(qv::languageDisplayName(l.id), l.id);
    // A typed text must name an entry.
    ui->cbLang->completer()->setCompletionMode(QCompleter::PopupCompletion);
    ui->cbLang->completer()->setFilterMode(Qt::MatchContains);
    ui->cbLang->setCurrentIndex(ui->cbLang->findData(qv::languageIdOf(QLocale::system())));
    beAffFilePropertiesChange();
}

void TAddDictionaryFrm::FormShow() {
    if (!LanguageFile())
        return;
    const QString spelling = QStringLiteral("Spelling");
    setWindowTitle(ReadLanguageText(spelling, QStringLiteral("Add Dictionary"), QStringLiteral("Add Dictionary")));
    ui->btnAdd->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    ui->btnCancel->setText(
        ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    ui->Label5->setText(AddColon(ReadLanguageText(spelling, QStringLiteral("Download dictionaries text"),
                                                  QStringLiteral("You can download free dictionaries at the "
                                                                 "following URL"))));
    ui->Label1->setText(
        AddColon(ReadLanguageText(spelling, QStringLiteral("Affix file"), QStringLiteral("Affix file")) + " (.aff)"));
    ui->Label2->setText(AddColon(
        ReadLanguageText(spelling, QStringLiteral("Dictionary file"), QStringLiteral("Dictionary file")) + " (.dic)"));
    ui->Label3->setText(
        AddColon(ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Language"), QStringLiteral("Language"))));
    ui->Label8->setText(DownloadPage(LanguageName()));
    setAccessibleName(windowTitle());
    for (QWidget* w : {static_cast<QWidget*>(ui->Label5), static_cast<QWidget*>(ui->Label1),
                       static_cast<QWidget*>(ui->Label2), static_cast<QWidget*>(ui->Label3)})
        w->setAccessibleName(static_cast<QLabel*>(w)->text());
    ui->beAffFile->setAccessibleName(ui->Label1->text());
    ui->beDicFile->setAccessibleName(ui->Label2->text());
    ui->cbLang->setAccessibleName(ui->Label3->text());
    ui->btnAdd->setAccessibleName(ui->btnAdd->text());
    ui->btnCancel->setAccessibleName(ui->btnCancel->text());
}

void TAddDictionaryFrm::showEvent(QShowEvent* e) {
    FormShow();
    // The texts just taken may need more room than the window was given for the last ones.
    adjustSize();
    qv::fitToScreen(this);
    QDialog::showEvent(e);
}

void TAddDictionaryFrm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ShowHelpTopic(24);
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TAddDictionaryFrm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == ui->Label8 && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        if (RichTextActionsDM)
            RichTextActionsDM->OpenLink(DownloadPage(LanguageName()));
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

QString TAddDictionaryFrm::DownloadPage(const QString& LanguageName) {
    return LanguageName == QLatin1String("Russian") ? kDownloadPageRussian : kDownloadPage;
}

void TAddDictionaryFrm::browse(bool Affix) {
    const QString filter = Affix ? QStringLiteral("Affix files (*.aff);;All files (*)")
                                 : QStringLiteral("Dictionary files (*.dic);;All files (*)");
    const QString path = qv::getOpenFileName(this, QString(), QString(), filter);
    if (!path.isEmpty())
        (Affix ? ui->beAffFile : ui->beDicFile)->setText(QFileInfo(path).absoluteFilePath());
}

int TAddDictionaryFrm::ChosenLanguage() const {
    const int i = ui->cbLang->findText(ui->cbLang->currentText(), Qt::MatchFixedString);
    return i >= 0 ? ui->cbLang->itemData(i).toInt() : 0;
}

void TAddDictionaryFrm::beAffFilePropertiesChange() {
    const auto isFile = [](const QString& p) { return !p.isEmpty() && QFileInfo(p).isFile(); };
    ui->btnAdd->setEnabled(isFile(ui->beAffFile->text()) && isFile(ui->beDicFile->text()) && ChosenLanguage() != 0);
}

void TAddDictionaryFrm::AddDictionary(TSpellChecker* SpellChecker) {
    if (!SpellChecker)
        return;
    // Saved by the spelling settings once Hunspell has loaded it; a pair it cannot load is reported.
    SpellChecker->Engine().addDictionary({ui->beDicFile->text(), ui->beAffFile->text(), 0, ChosenLanguage(), true},
                                         false);
}

void TAddDictionaryFrm::btnAddClick() {
    if (!ui->btnAdd->isEnabled())
        return;
    AddDictionary(FSpellChecker);
    accept();
}

void RunAddDictionary(TSpellChecker* Checker, QWidget* MainWindow) {
    // The flag goes back to what it was on every way out, so an outer dialog keeps it.
    qv::ModalDialogGuard modal;
    if (!AddDictionaryFrm)
        new TAddDictionaryFrm(MainWindow);
    TAddDictionaryFrm* f = AddDictionaryFrm;
    f->adjustSize();
    PlaceOverMainWindow(MainWindow, f);
    f->FSpellChecker = Checker;
    QPointer<TAddDictionaryFrm> guard = f;
    qv::execDialog(f, QStringLiteral("TAddDictionaryFrm"));
    // Answered without being shown (tests): it goes now, as a closed one would.
    if (guard && !guard->isVisible())
        delete guard.data();
}
