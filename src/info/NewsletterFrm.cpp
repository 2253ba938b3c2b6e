#include "info/NewsletterFrm.h"

#include "ui_NewsletterFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "info/InfoCommon.h"

#include <QKeyEvent>

QPointer<TNewsletterFrm> NewsletterFrm;

namespace {

const QString kSubscribeAddress = QStringLiteral("quorvel-subscribe@velmora.example");
const QString kUnsubscribeAddress = QStringLiteral("quorvel-unsubscribe@velmora.example");
const QString kMisc = QStringLiteral("Miscellaneous");

} // namespace

TNewsletterFrm::TNewsletterFrm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TNewsletterFrm>()) {
    ui->setupUi(this);
    QPalette memo = ui->Memo1->palette();
    memo.setColor(QPalette::Base, Qt::white);
    memo.setColor(QPalette::Text, QColor(0x66, 0x66, 0x66));
    ui->Memo1->setPalette(memo);
    connect(ui->cxButton1, &QPushButton::clicked, this, &TNewsletterFrm::cxButton1Click);
    connect(ui->cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("NewsletterFrm"), this, [this] { ApplyColorScheme(); });
    ApplyLanguage();
}

TNewsletterFrm::~TNewsletterFrm() = default;

void TNewsletterFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    qv::info::SetFrameColor(ui->Shape1);
    qv::info::SetFrameColor(ui->Shape4);
}

void TNewsletterFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    const QString name = qv::info::kProductName;
    setWindowTitle(ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Information about updates"),
                                    QStringLiteral("Information about updates")));
    ui->cxButton1->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    ui->cxButton2->setText(
        ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    ui->Memo1->setPlainText(qv::info::ReplaceAll(
        GetLanguageText(kMisc, QStringLiteral("Information about updates text"),
                        QStringLiteral("If you like %s software and are interested in updates, we can send you "
                                       "notifications about new versions. Using this dialog box you can subscribe to "
                                       "or unsubscribe from the %s newsletter. We guarantee that your email address "
                                       "will not be shared with third parties or used inappropriately.")),
        name));
    ui->cxRadioButton1->setText(
        qv::info::ReplaceFirst(ReadLanguageText(kMisc, QStringLiteral("Subscribe to newsletter"),
                                                QStringLiteral("Subscribe to %s newsletter")),
                               name));
    ui->cxRadioButton2->setText(
        qv::info::ReplaceFirst(ReadLanguageText(kMisc, QStringLiteral("Unsubscribe from newsletter"),
                                                QStringLiteral("Unsubscribe from %s newsletter")),
                               name));
    ui->cxRadioButton1->setAccessibleName(ui->cxRadioButton1->text());
    ui->cxRadioButton2->setAccessibleName(ui->cxRadioButton2->text());
}

QString TNewsletterFrm::MailLink() const {
    // The subjects stay English: the mailbox sorts by them.
    return ui->cxRadioButton1->isChecked() ? QStringLiteral("mailto:") + kSubscribeAddress +
                                                 QStringLiteral("?subject=Subscribe%20to%20Quorvel%20newsletter")
                                           : QStringLiteral("mailto:") + kUnsubscribeAddress +
                                                 QStringLiteral("?subject=Unsubscribe%20from%20Quorvel%20newsletter");
}

void TNewsletterFrm::cxButton1Click() {
    ShellOpen(MailLink());
    accept();
}

void TNewsletterFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(20);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TNewsletterFrm::ShowNewsletter() {
    if (!NewsletterFrm)
        NewsletterFrm = new TNewsletterFrm(qv::app::mainWindow() ? qv::app::mainWindow()->mainWidget() : nullptr);
    qv::info::ExecAndRelease(NewsletterFrm, QStringLiteral("NewsletterFrm"));
}
