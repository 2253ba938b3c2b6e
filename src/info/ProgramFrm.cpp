#include "info/ProgramFrm.h"

#include "ui_ProgramFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "app/SiblingPrograms.h"
#include "info/InfoCommon.h"

QPointer<TProgramFrm> ProgramFrm;

TProgramFrm::TProgramFrm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TProgramFrm>()) {
    ui->setupUi(this);
    qv::info::MakeLinkLabel(
        ui->Label2, [this] { Label2Click(); }, true);
    connect(ui->cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    // The texts are in place before the first layout, so the dialog does not change size once shown.
    ApplyLanguage();
    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("ProgramFrm"), this, [this] { ApplyColorScheme(); });
}

TProgramFrm::~TProgramFrm() = default;

void TProgramFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    qv::info::SetFrameColor(ui->Shape2);
}

void TProgramFrm::ApplyLanguage() {
    setWindowTitle(FProgramName);
    const struct {
        QLabel* target;
        const char* key;
        const char* text;
    } texts[] = {
        {ui->Label1, "Run Program window text1",
         "Cannot find %s. If this program is not installed on your computer, you can download it at our website."},
        {ui->Label2, "Run Program window text2", "Click here to download %s"},
        {ui->Label3, "Run Program window text3",
         "If %s is already installed on your computer, please run it manually. Then next time you pressing this "
         "button it will be detected automatically."},
    };
    for (const auto& t : texts) {
        const QString english = QString::fromLatin1(t.text);
        QString text = LanguageFile()
                           ? GetLanguageText(QStringLiteral("Miscellaneous"), QString::fromLatin1(t.key), english)
                           : english;
        // A translation that lost the program's name would tell the user nothing.
        if (!text.contains(QLatin1String("%s")))
            text = english;
        t.target->setText(qv::info::ReplaceFirst(text, FProgramName));
    }
    ui->Label2->setAccessibleName(ui->Label2->text());
}

void TProgramFrm::showEvent(QShowEvent* event) {
    ApplyLanguage();
    QDialog::showEvent(event);
}

void TProgramFrm::Label2Click() {
    ShellOpen(FProgramPage);
}

void TProgramFrm::ShowProgram(const QString& Name, const QString& Page) {
    if (!ProgramFrm)
        ProgramFrm = new TProgramFrm(qv::app::mainWindow() ? qv::app::mainWindow()->mainWidget() : nullptr);
    ProgramFrm->FProgramName = Name;
    ProgramFrm->FProgramPage = Page;
    ProgramFrm->ApplyLanguage();
    qv::info::ExecAndRelease(ProgramFrm, QStringLiteral("ProgramFrm"));
}

void TProgramFrm::RunDrevant() {
    if (!LaunchDrevant())
        ShowProgram(QStringLiteral("Drevant"), QStringLiteral("https://www.velmora.example/drevant/"));
}

void TProgramFrm::RunFerrolin() {
    if (!LaunchFerrolin())
        ShowProgram(QStringLiteral("Ferrolin"), QStringLiteral("https://www.velmora.example/ferrolin/"));
}
