/*
 * Shows the outcome of an update check in a single non-modal window and opens the links that came
 * with the version list. ShowUpdateResult creates or reuses the window, ShowResult fills in the
 * labels, message and buttons, and FitToText then sizes the window to the message. Links are
 * tested before a button appears and again in OpenListLink before they reach ShellOpen. Closing
 * goes through done, which stores the version not to be reminded of if that box was offered.
 */
#include "info/UpdateCheckerFrm.h"

#include "ui_UpdateCheckerFrm.h"

#include "app/ColorScheme.h"
#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/Settings.h"
#include "app/OptionSettings.h"
#include "app/SharedFunctions.h"
#include "info/InfoCommon.h"
#include "info/Updater.h"
#include "platform/richtext/NoteOutput.h"
#include "platform/richtext/RichText.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcUpdate)

namespace {

// Parentless for its own taskbar button, so no window owns it: it releases itself on close.
QPointer<TUpdateCheckerFrm> g_window;

const QString kSection = QStringLiteral("Update Checker");

// Takes the English wording as the default, so callers need not ask LanguageFile first, as
// ApplyLanguage does for its ReadLanguageText calls.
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
// The target is separate from the visible text: a mail link shows the bare address while its
// target begins with "mailto:".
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

// A rough test, not a full syntax check: there must be an "@" and neither ":" nor "/", which keeps
// out anything shaped like a URL.
bool isMailAddress(const QString& Text) {
    return Text.contains(QLatin1Char('@')) && !Text.contains(QLatin1Char(':')) && !Text.contains(QLatin1Char('/'));
}

} // namespace

// Strict parsing, one of two schemes and a host are all required. "http:page" has the right scheme
// but no host, so it is refused, as is a bare name without a scheme.
bool IsWebLink(const QString& Target) {
    const QUrl url(Target.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Returns true once the link has been handed to ShellOpen, which says nothing about whether a page
// really opened. AllowMail is true only for links in the message; the buttons take web pages
// alone.
bool OpenListLink(const QString& Target, bool AllowMail) {
    const QUrl url(Target.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    QUrl open;
    if (IsWebLink(Target)) {
        open = url;
    } else if (url.isValid() && AllowMail && scheme == QLatin1String("mailto") && isMailAddress(url.path())) {
        // Only the address: a list must not be able to fill in attachments or other fields.
        open.setScheme(QStringLiteral("mailto"));
        // The path leaves out the query, so "mailto:a@b?subject=x" is opened as "mailto:a@b".
        open.setPath(url.path());
    } else {
        // An empty target is refused without a log entry.
        if (!Target.isEmpty())
            qCWarning(lcUpdate) << "Link from the version list ignored:" << Target;
        return false;
    }
    ShellOpen(open.toString(QUrl::FullyEncoded));
    return true;
}

} // namespace qv::info

TUpdateCheckerFrm::TUpdateCheckerFrm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TUpdateCheckerFrm>()) {
    m_ui->setupUi(this);
    // No parent and a plain window: its own taskbar button, a close box only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Closing deletes the object and so clears g_window, which is what lets UpdateCheckBusy report
    // free again.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    QFont bold = m_ui->downloadButton->font();
    bold.setBold(true);
    m_ui->downloadButton->setFont(bold);

    m_ui->messageView->setReadOnly(true);
    m_ui->messageView->document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("dxBarPopupMenuRTF"));
    // ApplyLanguage finds these two actions by position, Copy first and Select All second, so a
    // new item must go after them or the indexes there must change.
    QAction* copy = m_menu->addAction(QStringLiteral("&Copy"), this, [this] { qv::rt::viewerCopy(m_ui->messageView); });
    copy->setObjectName(QStringLiteral("dxBarButtonRTFCopy"));
    copy->setShortcut(QKeySequence::Copy);
    QAction* all =
        m_menu->addAction(QStringLiteral("Select &All"), this, [this] { qv::rt::viewerSelectAll(m_ui->messageView); });
    all->setObjectName(QStringLiteral("dxBarButtonRTFSelectAll"));
    all->setShortcut(QKeySequence::SelectAll);
    connect(m_ui->messageView, &qv::RichTextViewer::contextMenuRequested, this, [this, copy](const QPoint& at, bool) {
        // Decided each time the menu opens, because the selection changes in between.
        copy->setEnabled(m_ui->messageView->textCursor().hasSelection());
        m_menu->popup(at);
    });
    connect(m_ui->messageView, &qv::RichTextEditor::linkActivated, this, &TUpdateCheckerFrm::RichView1Jump);

    connect(m_ui->okButton, &QPushButton::clicked, this, &TUpdateCheckerFrm::cxButton1Click);
    connect(m_ui->historyButton, &QPushButton::clicked, this, &TUpdateCheckerFrm::cxButton3Click);
    connect(m_ui->downloadButton, &QPushButton::clicked, this, &TUpdateCheckerFrm::cxButton4Click);

    ApplyColorScheme();
    // Needs the menu to exist already, as it renames its items. Unlike the tip window, showEvent
    // here does not set the texts.
    ApplyLanguage();
    RegisterColorSchemeWindow(QStringLiteral("UpdateCheckerFrm"), this, [this] { ApplyColorScheme(); });
    qv::app::registerForm(this, qv::app::FormRank::UpdateCheckerFrm, [this] { ApplyLanguage(); });
}

TUpdateCheckerFrm::~TUpdateCheckerFrm() = default;

void TUpdateCheckerFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(m_ui->contentPanel);
    qv::info::SetFrameColor(m_ui->messageFrame);
    qv::info::SetFrameColor(m_ui->buttonDivider);
}

void TUpdateCheckerFrm::ApplyLanguage() {
    const QString prefix = qv::info::kProductName + QStringLiteral(" - ");
    // The English title is set first and stands when there is no language file.
    setWindowTitle(prefix + QStringLiteral("Update Checker"));
    QMenu* menu = m_menu;
    const QList<QAction*> items = menu->actions();
    if (LanguageFile()) {
        setWindowTitle(prefix +
                       ReadLanguageText(kSection, QStringLiteral("Update Checker"), QStringLiteral("Update Checker")));
        m_ui->yourVersionLabel->setText(
            AddColon(ReadLanguageText(kSection, QStringLiteral("Your version"), QStringLiteral("Your version"))));
        m_ui->latestVersionLabel->setText(
            AddColon(ReadLanguageText(kSection, QStringLiteral("Latest version"), QStringLiteral("Latest version"))));
        m_ui->doNotRemindBox->setText(ReadLanguageText(kSection, QStringLiteral("Do not remind about this version"),
                                                       QStringLiteral("Do not remind about this version")));
        m_ui->okButton->setText(
            ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
        m_ui->historyButton->setText(
            ReadLanguageText(kSection, QStringLiteral("History of changes"), QStringLiteral("History of changes")));
        m_ui->downloadButton->setText(
            ReadLanguageText(kSection, QStringLiteral("Download"), QStringLiteral("Download")));
        items[0]->setText(ReadLanguageText(kSection, QStringLiteral("Copy"), QStringLiteral("&Copy")));
        items[1]->setText(ReadLanguageText(kSection, QStringLiteral("Select All"), QStringLiteral("Select &All")));
    }
    // From here on the accessible names are set, after the captions they are copied from and in
    // either language. The "&" that marks the shortcut letter is taken out so that it is not read
    // aloud.
    m_ui->messageView->setAccessibleName(text("Update information", "Update information"));
    for (QWidget* w : {static_cast<QWidget*>(m_ui->doNotRemindBox), static_cast<QWidget*>(m_ui->okButton),
                       static_cast<QWidget*>(m_ui->historyButton), static_cast<QWidget*>(m_ui->downloadButton)})
        w->setAccessibleName(w->property("text").toString().remove(QLatin1Char('&')));
}

// Copies what the window needs later, the version number and the two links, and keeps no reference
// to the updater, which is released soon after this returns.
void TUpdateCheckerFrm::ShowResult(const TMyUpdater& Updater) {
    const TMyVersionInfo& info = Updater.VersionInfo;
    QTextDocument* doc = m_ui->messageView->document();
    // The window may be reused, so an earlier message has to go first.
    doc->clear();
    m_ui->yourVersionValue->setText(qv::info::kProductName + QLatin1Char(' ') + qv::info::ProgramVersionText);
    m_ui->latestVersionValue->setText(info.Title + QLatin1Char(' ') + info.VersionText);
    QFont latest = m_ui->latestVersionValue->font();
    // The latest version is bold only when its number is above this program's build number.
    latest.setBold(info.VersionNumber > qv::info::ProgramBuildNumber);
    m_ui->latestVersionValue->setFont(latest);
    FVersionNumber = info.VersionNumber;

    QTextCursor c(doc);
    bool first = true;
    // Adds one paragraph in the given style. The first goes into the empty block that a cleared
    // document still has; only later ones insert a block, so the message does not start with a
    // blank line.
    auto paragraph = [&](const QString& t, const QTextCharFormat& f) {
        if (!first)
            c.insertBlock(QTextBlockFormat(), f);
        first = false;
        c.setCharFormat(f);
        c.insertText(t, f);
    };

    if (Updater.IsNewer) {
        // Without automatic checks there are no reminders to turn off. Whether the box is hidden
        // also tells done whether to store anything.
        m_ui->doNotRemindBox->setVisible(autoCheckOn());
        // Starts ticked only in a check the user asked for, when this very version was skipped
        // before. Leaving it ticked keeps the skip; clearing it ends it.
        m_ui->doNotRemindBox->setChecked(!Updater.Silent &&
                                         info.VersionNumber ==
                                             qv::settings::instance().intValue(qv::settings::Key::NotRemindVersion));
        // A button is offered only for a link it may open.
        FDownloadLink = EnglishValue(info.Download);
        FChangesLink = EnglishValue(info.Changes);
        for (QString* link : {&FDownloadLink, &FChangesLink})
            if (!link->isEmpty() && !qv::info::IsWebLink(*link)) {
                qCWarning(lcUpdate) << "Link from the version list ignored:" << *link;
                // An emptied link hides its button below and also makes the click handler do
                // nothing.
                link->clear();
            }
        // In the row, History moves into Download's place when Download is hidden; without either
        // the row goes and the message takes its room.
        m_ui->downloadButton->setVisible(!FDownloadLink.isEmpty());
        m_ui->historyButton->setVisible(!FChangesLink.isEmpty());
        m_ui->linkButtons->setVisible(!FDownloadLink.isEmpty() || !FChangesLink.isEmpty());

        paragraph(AddColon(text("Update Checker text2", "New version is available")), normalStyle());
        paragraph(info.Title + QLatin1Char(' ') + info.VersionText, headingStyle());
        // The recommendation is left out for a version text such as "2.0 Beta 1"; letter case does
        // not matter.
        if (!info.VersionText.contains(QLatin1String("beta"), Qt::CaseInsensitive))
            paragraph(text("Update Checker text3", "It is recommended that you download and install this update."),
                      normalStyle());
        const QString note = EnglishValue(info.Note);
        const QString noteLink = EnglishValue(info.NoteURL);
        // The list must ask for the note, and a text or a link must be there to show.
        if (info.ShowNote && (!note.isEmpty() || !noteLink.isEmpty())) {
            // An empty paragraph sets the note apart from the lines above.
            paragraph(QString(), normalStyle());
            paragraph(note, normalStyle());
            if (!noteLink.isEmpty()) {
                const QString target =
                    noteLink.startsWith(QLatin1String("http")) ? noteLink : QStringLiteral("mailto:") + noteLink;
                paragraph(noteLink, linkStyle(target));
            }
        }
    } else {
        // A reused window may still hold the links of an earlier result.
        FDownloadLink.clear();
        FChangesLink.clear();
        m_ui->doNotRemindBox->hide();
        m_ui->linkButtons->hide();
        // A translation that lost the placeholder would name no program: use the English text then.
        QString upToDate = text("Update Checker text1", "Your version of %s is up to date.");
        if (!upToDate.contains(QLatin1String("%s")))
            upToDate = QStringLiteral("Your version of %s is up to date.");
        paragraph(qv::info::ReplaceAll(upToDate, qv::info::kProductName), normalStyle());
    }
    // Puts the view at the top, so a long message is read from its first line.
    m_ui->messageView->moveCursor(QTextCursor::Start);
    // Must come last: the height depends on the finished text and on which rows are hidden.
    FitToText();
}

void TUpdateCheckerFrm::FitToText() {
    // Lay the window out at its normal size, then grow it by what the message lacks, up to the screen.
    setMinimumSize(0, 0);
    // Lifts the fixed size that an earlier call set at the end of this method; otherwise resize
    // would have no effect on a reused window.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The window keeps its size whatever rows are hidden: the message takes their room.
    QSize base = sizeHint().expandedTo(QSize(440, 0));
    const int spacing = m_ui->contentPanel->layout()->spacing();
    // isHidden is asked rather than isVisible, since before the window is shown no row is visible,
    // not even one that will be. Each hidden row gives back its height and one spacing.
    for (QWidget* row : {static_cast<QWidget*>(m_ui->linkButtons), static_cast<QWidget*>(m_ui->doNotRemindBox)})
        if (row->isHidden())
            base.rheight() += row->sizeHint().height() + spacing;
    resize(base);
    // The layouts are applied now, from the outside in, because the measuring below needs the
    // viewer's real width and height and the window may not have been shown yet.
    for (QLayout* l : {layout(), m_ui->contentPanel->layout(), m_ui->messageFrame->layout()})
        l->activate();
    QTextDocument* doc = m_ui->messageView->document();
    // Lines wrap at the viewer's width inside its frame, so this has to be set before the
    // document's height is asked for.
    doc->setTextWidth(m_ui->messageView->width() - 2 * m_ui->messageView->frameWidth());
    // Rounded up so that the last line is not cut. A document 180.4 high with a frame of 1 needs
    // 181 + 2 = 183; in a viewer 150 high the window grows by 33.
    const int needed = int(std::ceil(doc->size().height())) + 2 * m_ui->messageView->frameWidth();
    int height = base.height();
    const int extra = needed - m_ui->messageView->height();
    if (extra > 0) {
        height += extra;
        QWidget* main = qv::info::MainWidget();
        const QScreen* screen = main && main->isVisible() ? main->screen() : QGuiApplication::primaryScreen();
        // Growth stops at the free height of the screen but never goes below the normal size. With
        // a base of 300, 900 extra and 1000 free, the height is 1000.
        if (screen && height > screen->availableGeometry().height())
            height = std::max(base.height(), screen->availableGeometry().height());
    }
    setFixedSize(base.width(), height);
}

void TUpdateCheckerFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show made by the program brings the window forward, not a restore by the window
    // system.
    if (!event->spontaneous()) {
        raise();
        activateWindow();
    }
}

void TUpdateCheckerFrm::done(int result) {
    // OK, Escape and the title bar all end here.
    if (!FClosed) {
        FClosed = true;
        // isHidden tells whether the box itself was hidden, whatever the state of the window
        // around it. If it was not offered, the stored number stays as it is.
        if (!m_ui->doNotRemindBox->isHidden()) {
            // An unticked box stores 0, which replaces any version skipped earlier.
            // UpdateCheckFinished compares this number with the version found by a silent check.
            qv::settings::instance().setValue(qv::settings::Key::NotRemindVersion,
                                              m_ui->doNotRemindBox->isChecked() ? FVersionNumber : 0);
            SaveNotRemindVersion();
        }
    }
    QDialog::done(result);
}

void TUpdateCheckerFrm::cxButton1Click() {
    // Closing a dialog rejects it, so this ends in done like the other ways out.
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
    // The message may hold a mail address from the note, so mail is allowed here.
    qv::info::OpenListLink(Target, true);
}

void TUpdateCheckerFrm::ShowUpdateResult(const TMyUpdater& Updater) {
    if (!g_window)
        g_window = new TUpdateCheckerFrm(nullptr);
    TUpdateCheckerFrm* window = g_window;
    // Filled before centring, because this also fixes the window's size.
    window->ShowResult(Updater);
    qv::info::CenterOverMainWindow(window);
    window->show();
    // Shown, its frame is known: centred by its outer size.
    qv::info::CenterOverMainWindow(window);
}

// Null when no window is open; UpdateCheckBusy counts on that.
TUpdateCheckerFrm* updateCheckerFrm() {
    return g_window;
}
