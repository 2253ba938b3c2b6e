#include "info/AboutFrm.h"

#include "ui_AboutFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "info/InfoCommon.h"

#include <QLinearGradient>
#include <QPainter>

QPointer<TAboutFrm> AboutFrm;

namespace {

const QString kSupportAddress = QStringLiteral("support@velmora.example");
const QString kWebSite = qv::info::kHomePage;

QPixmap banner() {
    QPixmap pm(364, 170);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, 170);
    g.setColorAt(0, QColor(0x2B, 0x5E, 0xC4));
    g.setColorAt(1, QColor(0x12, 0x2E, 0x6A));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(40);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 0, 0, -30), Qt::AlignCenter, qv::info::kProductName);
    f.setPixelSize(13);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 70, 0, 0), Qt::AlignCenter, QStringLiteral("Desktop Calendar"));
    return pm;
}

} // namespace

TAboutFrm::TAboutFrm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutFrm>()) {
    ui->setupUi(this);
    ui->Image1->setPixmap(banner());
    QFont bold = ui->Label2->font();
    bold.setBold(true);
    ui->Label2->setFont(bold);
    ui->Label7->setText(kSupportAddress);
    ui->Label8->setText(kWebSite);
    qv::info::MakeLinkLabel(
        ui->Label7, [this] { Label7Click(); }, true);
    qv::info::MakeLinkLabel(
        ui->Label8, [this] { Label8Click(); }, true);
    connect(ui->cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("AboutFrm"), this, [this] { ApplyColorScheme(); });
    ApplyLanguage();
}

TAboutFrm::~TAboutFrm() = default;

void TAboutFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    for (QFrame* f : {ui->Shape1, ui->Shape2, ui->Shape3})
        qv::info::SetFrameColor(f);
}

void TAboutFrm::ApplyLanguage() {
    // Without a language file the design texts stay, the translation line with no name included.
    if (!LanguageFile())
        return;
    setWindowTitle(qv::info::ReplaceFirst(
        GetLanguageText(QStringLiteral("Toolbars"), QStringLiteral("About"), QStringLiteral("About %s")),
        qv::info::kProductName));
    ui->cxButton1->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    ui->Label5->setText(AddColon(
        ReadLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("E-Mail"), QStringLiteral("E-Mail"))));
    ui->Label6->setText(
        AddColon(ReadLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("Web"), QStringLiteral("Web"))));
    const QString heading = ReadLanguageText(QStringLiteral("Miscellaneous"), QStringLiteral("Interface translation"),
                                             QStringLiteral("Interface translation"));
    const QString translator = LanguageName().compare(QLatin1String("English"), Qt::CaseInsensitive) != 0
                                   ? ReadLanguageText(QStringLiteral("Info"), QStringLiteral("Translator's name"), {})
                                   : QString();
    const bool shown = !translator.isEmpty();
    if (shown)
        ui->Label3->setText(AddColon(heading) + QLatin1Char(' ') + translator);
    // The fixed-size layout takes the line's 32 pixels out of the dialog's height.
    ui->Label3->setVisible(shown);
    ui->TranslationPanel->setVisible(shown);
    ui->Shape3->setVisible(shown);
}

void TAboutFrm::Label7Click() {
    ShellOpen(QStringLiteral("mailto:") + kSupportAddress);
}

void TAboutFrm::Label8Click() {
    ShellOpen(kWebSite);
}

void TAboutFrm::ShowAbout() {
    if (!AboutFrm)
        AboutFrm = new TAboutFrm(qv::app::mainWindow() ? qv::app::mainWindow()->mainWidget() : nullptr);
    qv::info::ExecAndRelease(AboutFrm, QStringLiteral("AboutFrm"));
}
