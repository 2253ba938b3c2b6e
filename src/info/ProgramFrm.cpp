/*
 * Starts a sibling program or, when the launch reports failure, shows a dialog that links to its
 * download page. ShowProgram sets the name and the page after construction, and the window title,
 * the texts and the link all depend on them. That is why the texts are applied again before the
 * dialog is shown.
 */
#include "info/ProgramFrm.h"

#include "ui_ProgramFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/SharedFunctions.h"
#include "app/SiblingPrograms.h"
#include "info/InfoCommon.h"

TProgramFrm::TProgramFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TProgramFrm>()) {
    m_ui->setupUi(this);
    qv::info::MakeLinkLabel(
        m_ui->downloadLink, [this] { Label2Click(); }, true);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    // The texts are in place before the first layout, so the dialog does not change size once shown.
    ApplyLanguage();
    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("ProgramFrm"), this, [this] { ApplyColorScheme(); });
}

TProgramFrm::~TProgramFrm() = default;

void TProgramFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    qv::info::SetFrameColor(m_ui->buttonDivider);
}

void TProgramFrm::ApplyLanguage() {
    setWindowTitle(FProgramName);
    // Each row pairs a label with its key in the language file and the English text used when
    // there is no language file or the translation is unusable.
    const struct {
        QLabel* target;
        const char* key;
        const char* text;
    } texts[] = {
        {m_ui->notFoundText, "Run Program window text1",
         "Cannot find %s. If this program is not installed on your computer, you can download it at our website."},
        {m_ui->downloadLink, "Run Program window text2", "Click here to download %s"},
        {m_ui->runManuallyText, "Run Program window text3",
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
        // With the name Drevant, "Click here to download %s" becomes "Click here to download
        // Drevant".
        t.target->setText(qv::info::ReplaceFirst(text, FProgramName));
    }
    // Has to follow the loop, as it copies the finished link text with the name filled in.
    m_ui->downloadLink->setAccessibleName(m_ui->downloadLink->text());
}

void TProgramFrm::showEvent(QShowEvent* event) {
    // Applied before the base class handles the event, so the texts match the current name and
    // language when the dialog appears.
    ApplyLanguage();
    QDialog::showEvent(event);
}

void TProgramFrm::Label2Click() {
    ShellOpen(FProgramPage);
}

void TProgramFrm::ShowProgram(const QString& Name, const QString& Page) {
    auto* dialog = new TProgramFrm(qv::info::MainWidget());
    dialog->FProgramName = Name;
    dialog->FProgramPage = Page;
    // The constructor ran before the name was known, so title and texts are made again. This must
    // precede ExecAndRelease, which sizes the dialog to its contents.
    dialog->ApplyLanguage();
    qv::info::ExecAndRelease(dialog, QStringLiteral("ProgramFrm"));
}

void TProgramFrm::RunDrevant() {
    // The dialog is only the fallback: when the launch returns true, nothing is shown.
    if (!LaunchDrevant())
        ShowProgram(QStringLiteral("Drevant"), QStringLiteral("https://www.velmora.example/drevant/"));
}

void TProgramFrm::RunFerrolin() {
    if (!LaunchFerrolin())
        ShowProgram(QStringLiteral("Ferrolin"), QStringLiteral("https://www.velmora.example/ferrolin/"));
}
