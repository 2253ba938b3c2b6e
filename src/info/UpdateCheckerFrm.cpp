#include "info/UpdateCheckerFrm.h"

#include "ui_UpdateCheckerFrm.h"

#include "app/ColorScheme.h"
#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/Settings.h"
#include "app/OptionSettings.h"
#include "app/OptionsFrm.h"
#include "app/SharedFunctions.h"
#include "info/InfoCommon.h"
#include "info/Updater.h"
#include "platform/richtext/NoteOutput.h"
#include "platform/richtext/RichText.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcUpdate)

QPointer<TUpdateCheckerFrm> UpdateCheckerFrm;

namespace {

const QString kSection = QStringLiteral("Update Checker");

QString text(const char* key, const char* english) {
    return GetLanguageText(kSection, QString::fromLatin1(key), QString::fromUtf8(english));
}

// The viewer's text styles.
QTextCharFormat normalStyle() {
    QTextCharFormat f;
    f.setFont(QFont(QStringLiteral("Arial"), 10));
    f.setForeground(QColor(0x3C, 0x3C, 0x3C));
    return f;
}
QTextCharFormat headingStyle() {
    QTextCharFormat f = normalStyle();
    f.setFontWeight(QFont::Bold);
    return f;
}
QTextCharFormat linkStyle(const QString& target) {
    QTextCharFormat f = qv::rt::linkFormat(normalStyle(), target, {});
    f.setFontUnderline(true);
    return f;
}

bool autoCheckOn() {
    return qv::settings::instance().boolValue(qv::settings::Key::AutoCheckUpdates);
}

} // namespace

namespace qv::info {
namespace {

bool isMailAddress(const QString& Text) {
    return Text.contains(QLatin1Char('@')) && !Text.contains(QLatin1Char(':')) && !Text.contains(QLatin1Char('/'));
}

} // namespace

bool IsWebLink(const QString& Target) {
    const QUrl url(Target.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool OpenListLink(const QString& Target, bool AllowMail) {
    const QUrl url(Target.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    QUrl open;
    if (IsWebLink(Target)) {
        open = url;
    } else if (url.isValid() && AllowMail && scheme == QLatin1String("mailto") && isMailAddress(url.path())) {
        // Only the address: a list must not be able to fill in attachments or other fields.
        open.setScheme(QStringLiteral("mailto"));
        open.setPath(url.path());
    } else {
        if (!Target.isEmpty())
            qCWarning(lcUpdate) << "Link from the version list ignored:" << Target;
        return false;
    }
    ShellOpen(open.toString(QUrl::FullyEncoded));
    return true;
}

} // namespace qv::info

TUpdateCheckerFrm::TUpdateCheckerFrm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TUpdateCheckerFrm>()) {
    ui->setupUi(this);
    // No parent and a plain window: its own taskbar button, a close box only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    QFont bold = ui->cxButton4->font();
    bold.setBold(true);
    ui->cxButton4->setFont(bold);

    ui->cxRichView1->setReadOnly(true);
    ui->cxRichView1->document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("dxBarPopupMenuRTF"));
    QAction* copy = m_menu->addAction(QStringLiteral("&Copy"), this, [this] { qv::rt::viewerCopy(ui->cxRichView1); });
    copy->setObjectName(QStringLiteral("dxBarButtonRTFCopy"));
    copy->setShortcut(QKeySequence::Copy);
    QAction* all =
        m_menu->addAction(QStringLiteral("Select &All"), this, [this] { qv::rt::viewerSelectAll(ui->cxRichView1); });
    all->setObjectName(QStringLiteral("dxBarButtonRTFSelectAll"));
    all->setShortcut(QKeySequence::SelectAll);
    connect(ui->cxRichView1, &qv::RichTextViewer::contextMenuRequested, this, [this, copy](const QPoint& at, bool) {
        copy->setEnabled(ui->cxRichView1->textCursor().hasSelection());
        m_menu->popup(at);
    });
    connect(ui->cxRichView1, &qv::RichTextEditor::linkActivated, this, &TUpdateCheckerFrm::RichView1Jump);

    connect(ui->cxButton1, &QPushButton::clicked, this, &TUpdateCheckerFrm::cxButton1Click);
    connect(ui->cxButton3, &QPushButton::clicked, this, &TUpdateCheckerFrm::cxButton3Click);
    connect(ui->cxButton4, &QPushButton::clicked, this, &TUpdateCheckerFrm::cxButton4Click);

    ApplyColorScheme();
    ApplyLanguage();
    RegisterColorSchemeWindow(QStringLiteral("UpdateCheckerFrm"), this, [this] { ApplyColorScheme(); });
    qv::app::registerForm(this, qv::app::FormRank::UpdateCheckerFrm, [this] { ApplyLanguage(); });
}

TUpdateCheckerFrm::~TUpdateCheckerFrm() = default;

void TUpdateCheckerFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(ui->Panel1);
    qv::info::SetFrameColor(ui->Shape5);
    qv::info::SetFrameColor(ui->Shape1);
}

void TUpdateCheckerFrm::ApplyLanguage() {
    const QString prefix = qv::info::kProductName + QStringLiteral(" - ");
    setWindowTitle(prefix + QStringLiteral("Update Checker"));
    QMenu* menu = m_menu;
    const QList<QAction*> items = menu->actions();
    if (LanguageFile()) {
        setWindowTitle(prefix +
                       ReadLanguageText(kSection, QStringLiteral("Update Checker"), QStringLiteral("Update Checker")));
        ui->Label8->setText(
            AddColon(ReadLanguageText(kSection, QStringLiteral("Your version"), QStringLiteral("Your version"))));
        ui->Label1->setText(
            AddColon(ReadLanguageText(kSection, QStringLiteral("Latest version"), QStringLiteral("Latest version"))));
        ui->cxCheckBox1->setText(ReadLanguageText(kSection, QStringLiteral("Do not remind about this version"),
                                                  QStringLiteral("Do not remind about this version")));
        ui->cxButton1->setText(ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
        ui->cxButton3->setText(
            ReadLanguageText(kSection, QStringLiteral("History of changes"), QStringLiteral("History of changes")));
        ui->cxButton4->setText(ReadLanguageText(kSection, QStringLiteral("Download"), QStringLiteral("Download")));
        items[0]->setText(ReadLanguageText(kSection, QStringLiteral("Copy"), QStringLiteral("&Copy")));
        items[1]->setText(ReadLanguageText(kSection, QStringLiteral("Select All"), QStringLiteral("Select &All")));
    }
    for (QWidget* w : {static_cast<QWidget*>(ui->cxCheckBox1), static_cast<QWidget*>(ui->cxButton1),
                       static_cast<QWidget*>(ui->cxButton3), static_cast<QWidget*>(ui->cxButton4)})
        w->setAccessibleName(w->property("text").toString().remove(QLatin1Char('&')));
}

void TUpdateCheckerFrm::ShowResult(const TMyUpdater& Updater) {
    const TMyVersionInfo& info = Updater.VersionInfo;
    QTextDocument* doc = ui->cxRichView1->document();
    doc->clear();
    ui->Label2->setText(qv::info::kProductName + QLatin1Char(' ') + qv::info::ProgramVersionText);
    ui->Label3->setText(info.Title + QLatin1Char(' ') + info.VersionText);
    QFont latest = ui->Label3->font();
    latest.setBold(info.VersionNumber > qv::info::ProgramBuildNumber);
    ui->Label3->setFont(latest);
    FVersionNumber = info.VersionNumber;

    QTextCursor c(doc);
    bool first = true;
    auto paragraph = [&](const QString& t, const QTextCharFormat& f) {
        if (!first)
            c.insertBlock(QTextBlockFormat(), f);
        first = false;
        c.setCharFormat(f);
        c.insertText(t, f);
    };

    if (Updater.IsNewer) {
        ui->cxCheckBox1->setVisible(autoCheckOn());
        ui->cxCheckBox1->setChecked(!Updater.Silent && info.VersionNumber == AppliedSettings().FNotRemindVersion);
        // A button is offered only for a link it may open.
        FDownloadLink = EnglishValue(info.Download);
        FChangesLink = EnglishValue(info.Changes);
        for (QString* link : {&FDownloadLink, &FChangesLink})
            if (!link->isEmpty() && !qv::info::IsWebLink(*link)) {
                qCWarning(lcUpdate) << "Link from the version list ignored:" << *link;
                link->clear();
            }
        // In the row, History moves into Download's place when Download is hidden; without either
        // the row goes and the message takes its room.
        ui->cxButton4->setVisible(!FDownloadLink.isEmpty());
        ui->cxButton3->setVisible(!FChangesLink.isEmpty());
        ui->LinkButtons->setVisible(!FDownloadLink.isEmpty() || !FChangesLink.isEmpty());

        paragraph(AddColon(text("Update Checker text2", "New version is available")), normalStyle());
        paragraph(info.Title + QLatin1Char(' ') + info.VersionText, headingStyle());
        if (!info.VersionText.contains(QLatin1String("beta"), Qt::CaseInsensitive))
            paragraph(text("Update Checker text3", "It is recommended that you download and install this update."),
                      normalStyle());
        const QString note = EnglishValue(info.Note);
        const QString noteLink = EnglishValue(info.NoteURL);
        if (info.ShowNote && (!note.isEmpty() || !noteLink.isEmpty())) {
            paragraph(QString(), normalStyle());
            paragraph(note, normalStyle());
            if (!noteLink.isEmpty()) {
                const QString target =
                    noteLink.startsWith(QLatin1String("http")) ? noteLink : QStringLiteral("mailto:") + noteLink;
                paragraph(noteLink, linkStyle(target));
            }
        }
    } else {
        FDownloadLink.clear();
        FChangesLink.clear();
        ui->cxCheckBox1->hide();
        ui->LinkButtons->hide();
        // A translation that lost the placeholder would name no program: use the English text then.
        QString upToDate = text("Update Checker text1", "Your version of %s is up to date.");
        if (!upToDate.contains(QLatin1String("%s")))
            upToDate = QStringLiteral("Your version of %s is up to date.");
        paragraph(qv::info::ReplaceAll(upToDate, qv::info::kProductName), normalStyle());
    }
    ui->cxRichView1->moveCursor(QTextCursor::Start);
    FitToText();
}

void TUpdateCheckerFrm::FitToText() {
    // Lay the window out at its normal size, then grow it by what the message lacks, up to the screen.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The window keeps its size whatever rows are hidden: the message takes their room.
    QSize base = sizeHint().expandedTo(QSize(440, 0));
    const int spacing = ui->Panel1->layout()->spacing();
    for (QWidget* row : {static_cast<QWidget*>(ui->LinkButtons), static_cast<QWidget*>(ui->cxCheckBox1)})
        if (row->isHidden())
            base.rheight() += row->sizeHint().height() + spacing;
    resize(base);
    for (QLayout* l : {layout(), ui->Panel1->layout(), ui->Shape5->layout()})
        l->activate();
    QTextDocument* doc = ui->cxRichView1->document();
    doc->setTextWidth(ui->cxRichView1->width() - 2 * ui->cxRichView1->frameWidth());
    const int needed = int(std::ceil(doc->size().height())) + 2 * ui->cxRichView1->frameWidth();
    int height = base.height();
    const int extra = needed - ui->cxRichView1->height();
    if (extra > 0) {
        height += extra;
        QWidget* main = qv::info::MainWidget();
        const QScreen* screen = main && main->isVisible() ? main->screen() : QGuiApplication::primaryScreen();
        if (screen && height > screen->availableGeometry().height())
            height = std::max(base.height(), screen->availableGeometry().height());
    }
    setFixedSize(base.width(), height);
}

void TUpdateCheckerFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        raise();
        activateWindow();
    }
}

void TUpdateCheckerFrm::done(int result) {
    // OK, Escape and the title bar all end here.
    if (!FClosed) {
        FClosed = true;
        if (!ui->cxCheckBox1->isHidden()) {
            AppliedSettings().FNotRemindVersion = ui->cxCheckBox1->isChecked() ? FVersionNumber : 0;
            SaveNotRemindVersion();
        }
    }
    QDialog::done(result);
}

void TUpdateCheckerFrm::cxButton1Click() {
    close();
}

void TUpdateCheckerFrm::cxButton3Click() {
    if (!FChangesLink.isEmpty())
        qv::info::OpenListLink(FChangesLink, false);
}

void TUpdateCheckerFrm::cxButton4Click() {
    // The download page opens in the browser; nothing downloaded is ever run from here.
    if (!FDownloadLink.isEmpty())
        qv::info::OpenListLink(FDownloadLink, false);
}

void TUpdateCheckerFrm::RichView1Jump(const QString& Target) {
    qv::info::OpenListLink(Target, true);
}

void TUpdateCheckerFrm::ShowUpdateResult(const TMyUpdater& Updater) {
    if (!UpdateCheckerFrm)
        UpdateCheckerFrm = new TUpdateCheckerFrm(nullptr);
    UpdateCheckerFrm->ShowResult(Updater);
    qv::info::CenterOverMainWindow(UpdateCheckerFrm);
    UpdateCheckerFrm->show();
    // Shown, its frame is known: centred by its outer size.
    qv::info::CenterOverMainWindow(UpdateCheckerFrm);
}
