/*
 * Builds the About dialog: the banner is painted at run time, two labels are made into links and
 * the texts are taken from the language file. The constructor sets up the form first, because
 * colours and texts are applied to its widgets, and registers a callback through which the colours
 * can be applied again. ShowAbout creates the dialog and gives it away to be run and deleted.
 */
#include "info/AboutFrm.h"

#include "ui_AboutFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/SharedFunctions.h"
#include "info/InfoCommon.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

const QString kSupportAddress = QStringLiteral("support@velmora.example");
const QString kWebSite = qv::info::kHomePage;

// The program's name over what it is, in the interface language.
QPixmap banner(const QString& subtitle) {
    QPixmap pm(364, 170);
    QPainter p(&pm);
    // The gradient runs from 0 to 170, the full height of the pixmap; if one changes, the other
    // has to follow.
    QLinearGradient g(0, 0, 0, 170);
    g.setColorAt(0, QColor(0x2B, 0x5E, 0xC4));
    g.setColorAt(1, QColor(0x12, 0x2E, 0x6A));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(40);
    f.setBold(true);
    p.setFont(f);
    // Both lines are centred in shifted rectangles: taking 30 off the bottom moves the centre of
    // the name from 85 up to 70, and starting 70 lower puts the centre of the subtitle at 120.
    p.drawText(pm.rect().adjusted(0, 0, 0, -30), Qt::AlignCenter, qv::info::kProductName);
    f.setPixelSize(13);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 70, 0, 0), Qt::AlignCenter, subtitle);
    return pm;
}

} // namespace

TAboutFrm::TAboutFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TAboutFrm>()) {
    m_ui->setupUi(this);
    QFont bold = m_ui->makerLabel->font();
    bold.setBold(true);
    m_ui->makerLabel->setFont(bold);
    m_ui->mailLink->setText(kSupportAddress);
    m_ui->webLink->setText(kWebSite);
    // The handler may hold this because the label is a child of the dialog and cannot be clicked
    // once the dialog is gone.
    qv::info::MakeLinkLabel(
        m_ui->mailLink, [this] { Label7Click(); }, true);
    qv::info::MakeLinkLabel(
        m_ui->webLink, [this] { Label8Click(); }, true);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("AboutFrm"), this, [this] { ApplyColorScheme(); });
    ApplyLanguage();
}

// Defined here and not in the header, because unique_ptr can delete the form only where
// ui_AboutFrm.h has made its type complete.
TAboutFrm::~TAboutFrm() = default;

void TAboutFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    for (QFrame* f : {m_ui->bannerDivider, m_ui->infoDivider, m_ui->translationDivider})
        qv::info::SetFrameColor(f);
}

void TAboutFrm::ApplyLanguage() {
    // The banner says it too, and a reader hears it as the banner's description.
    const QString subtitle = ReadLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("Desktop Calendar"),
                                              QStringLiteral("Desktop Calendar"));
    // The subtitle is part of the picture, so a new language means painting the whole banner
    // again.
    m_ui->bannerImage->setPixmap(banner(subtitle));
    m_ui->bannerImage->setAccessibleDescription(subtitle);
    // Without a language file the design texts stay, the translation line with no name included.
    if (!LanguageFile())
        return;
    // The mark in the text gives way to the product name, so the built-in text becomes "About
    // Quorvel".
    setWindowTitle(qv::info::ReplaceFirst(
        GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("About"), QStringLiteral("About %s")),
        qv::info::kProductName));
    m_ui->okButton->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    m_ui->mailLabel->setText(AddColon(
        ReadLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("E-Mail"), QStringLiteral("E-Mail"))));
    m_ui->webLabel->setText(
        AddColon(ReadLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("Web"), QStringLiteral("Web"))));
    const QString heading = ReadLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("Interface translation"),
                                             QStringLiteral("Interface translation"));
    // For English, compared without regard to case, no translator is looked up. A language file
    // that names none gives an empty text as well, and both cases hide the line.
    const QString translator = LanguageName().compare(QLatin1String("English"), Qt::CaseInsensitive) != 0
                                   ? ReadLanguageText(QStringLiteral("Info"), QStringLiteral("Translator's name"), {})
                                   : QString();
    // One flag drives the label, its panel and the divider, so that none of them is left standing
    // alone.
    const bool shown = !translator.isEmpty();
    if (shown)
        m_ui->translationLabel->setText(AddColon(heading) + QLatin1Char(' ') + translator);
    // The fixed-size layout takes the line's 32 pixels out of the dialog's height.
    m_ui->translationLabel->setVisible(shown);
    m_ui->translationPanel->setVisible(shown);
    m_ui->translationDivider->setVisible(shown);
}

void TAboutFrm::Label7Click() {
    ShellOpen(QStringLiteral("mailto:") + kSupportAddress);
}

void TAboutFrm::Label8Click() {
    ShellOpen(kWebSite);
}

void TAboutFrm::ShowAbout() {
    // The dialog is not deleted here, since ExecAndRelease takes it over and deletes it after the
    // modal run.
    qv::info::ExecAndRelease(new TAboutFrm(qv::info::MainWidget()), QStringLiteral("AboutFrm"));
}
