/*
 * Offers a choice between subscribing and unsubscribing and turns it into a mailto link. Nothing
 * is sent from here: OK hands the link to the shell and closes the dialog, and sending is left to
 * the user's mail program. The constructor applies colours and texts, and the colours can be
 * applied again through a registered callback.
 */
#include "info/NewsletterFrm.h"

#include "ui_NewsletterFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/SharedFunctions.h"
#include "info/InfoCommon.h"

#include <QKeyEvent>

namespace {

const QString kSubscribeAddress = QStringLiteral("quorvel-subscribe@velmora.example");
const QString kUnsubscribeAddress = QStringLiteral("quorvel-unsubscribe@velmora.example");
const QString kMisc = QStringLiteral("Miscellaneous");

} // namespace

TNewsletterFrm::TNewsletterFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TNewsletterFrm>()) {
    m_ui->setupUi(this);
    // Background and text colour are set as a pair, so the grey text stays readable whatever
    // background the system theme would give the box.
    QPalette memo = m_ui->aboutText->palette();
    memo.setColor(QPalette::Base, Qt::white);
    memo.setColor(QPalette::Text, QColor(0x66, 0x66, 0x66));
    m_ui->aboutText->setPalette(memo);
    // OK is connected to its own handler, which opens the mail and then accepts; Cancel goes
    // straight to reject, so no mail is opened.
    connect(m_ui->okButton, &QPushButton::clicked, this, &TNewsletterFrm::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("NewsletterFrm"), this, [this] { ApplyColorScheme(); });
    ApplyLanguage();
}

// Has to stay where ui_NewsletterFrm.h is included, since unique_ptr needs the complete form type
// to delete it.
TNewsletterFrm::~TNewsletterFrm() = default;

void TNewsletterFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    qv::info::SetFrameColor(m_ui->textFrame);
    qv::info::SetFrameColor(m_ui->buttonDivider);
}

void TNewsletterFrm::ApplyLanguage() {
    // Without a language file the form keeps its design texts, and everything below is skipped.
    if (!LanguageFile())
        return;
    const QString name = qv::info::kProductName;
    setWindowTitle(ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Information about updates"),
                                    QStringLiteral("Information about updates")));
    m_ui->okButton->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(
        ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    // The built-in text names the product twice, so every mark is replaced here; the button texts
    // below carry one each.
    m_ui->aboutText->setPlainText(qv::info::ReplaceAll(
        GetLanguageText(kMisc, QStringLiteral("Information about updates text"),
                        QStringLiteral("If you like %s software and are interested in updates, we can send you "
                                       "notifications about new versions. Using this dialog box you can subscribe to "
                                       "or unsubscribe from the %s newsletter. We guarantee that your email address "
                                       "will not be shared with third parties or used inappropriately.")),
        name));
    m_ui->subscribeButton->setText(
        qv::info::ReplaceFirst(ReadLanguageText(kMisc, QStringLiteral("Subscribe to newsletter"),
                                                QStringLiteral("Subscribe to %s newsletter")),
                               name));
    m_ui->unsubscribeButton->setText(
        qv::info::ReplaceFirst(ReadLanguageText(kMisc, QStringLiteral("Unsubscribe from newsletter"),
                                                QStringLiteral("Unsubscribe from %s newsletter")),
                               name));
    // The ampersand marks the shortcut key and does not belong in a spoken name: "&Cancel" is
    // announced as "Cancel". text() returns a copy, so the visible text keeps its mark. The loop
    // must follow the setText calls, whose results it reads.
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(m_ui->subscribeButton), static_cast<QAbstractButton*>(m_ui->unsubscribeButton),
          static_cast<QAbstractButton*>(m_ui->okButton), static_cast<QAbstractButton*>(m_ui->cancelButton)})
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
    // Uses the title set above, so the box is announced in the same language as the window.
    m_ui->aboutText->setAccessibleName(windowTitle());
}

// Only the subscribe button is asked, so the unsubscribe link is the result whenever it is not
// checked. Spaces in the subjects are written as %20, because a link cannot hold them raw.
QString TNewsletterFrm::MailLink() const {
    // The subjects stay English: the mailbox sorts by them.
    return m_ui->subscribeButton->isChecked()
               ? QStringLiteral("mailto:") + kSubscribeAddress +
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
        // F1 ends here. Other keys must go on to QDialog, which lets Escape close the dialog and
        // Enter press the default button.
        ShowHelpTopic(20);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TNewsletterFrm::ShowNewsletter() {
    // The call returns only after the dialog has been closed and deleted, so there is no pointer
    // to keep.
    qv::info::ExecAndRelease(new TNewsletterFrm(qv::info::MainWidget()), QStringLiteral("NewsletterFrm"));
}
