/*
 * Creates, changes or removes a link in the target editor. On showing, ReadLink selects the link
 * at the caret and fills both boxes; OK checks the link and ApplyLink writes it over that
 * selection. An empty link box is ApplyLink's signal to remove the link, and the Remove Link
 * command uses it. FLastText and FLastLink hold what the boxes last showed and decide whether the
 * text keeps following the link as it is typed.
 */
#include "editor/HyperlinkFrm.h"

#include "app/Localization.h"
#include "editor/RichTextActionsDM.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WholeText.h"
#include "ui_HyperlinkFrm.h"

#include <QMenu>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace {

// Both prefixes serve as starting values for typing, and IsValidLink refuses them if nothing is
// added.
const QString kWeb = QStringLiteral("http://");
const QString kMail = QStringLiteral("mailto:");

// The text run (one format) at the caret: the one before it, unless only the one after it is a link.
QTextFragment fragmentAt(const QTextCursor& c) {
    // At a border between runs both candidates are set; inside a run they are the same. With plain
    // text at 0 to 5 and a link at 5 to 9, position 5 gives the plain run as before and the link
    // as after, and the link wins. An empty paragraph returns an invalid fragment.
    const QTextBlock block = c.block();
    const int pos = c.position();
    QTextFragment before, after;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.position() < pos && pos <= f.position() + f.length())
            before = f;
        if (f.position() <= pos && pos < f.position() + f.length())
            after = f;
    }
    if (after.isValid() && (!before.isValid() ||
                            (qv::rt::tag(before.charFormat()).isEmpty() && !qv::rt::tag(after.charFormat()).isEmpty())))
        return after;
    return before;
}

// Qt stores embedded objects such as pictures as an object replacement character, so a run that
// contains one does not count as text.
bool isTextRun(const QTextFragment& f) {
    return f.isValid() && !f.charFormat().isImageFormat() && !qv::rt::isCheckBox(f.charFormat()) &&
           !f.text().contains(QChar::ObjectReplacementCharacter);
}

} // namespace

THyperlinkFrm::THyperlinkFrm(qv::RichTextEditor* Editor, QWidget* parent)
    : TNoteDialog(Editor, parent), m_ui(std::make_unique<Ui::THyperlinkFrm>()) {
    m_ui->setupUi(this);
    qv::holdWholeText(this);
    m_ui->iconLabel->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    dxBarPopupMenuHyperlink = new QMenu(this);
    dxBarPopupMenuHyperlink->setObjectName(QStringLiteral("dxBarPopupMenuHyperlink"));
    auto add = [this](const char* name, const QString& text) {
        QAction* a = dxBarPopupMenuHyperlink->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    dxBarButtonWebAddressLink = add("dxBarButtonWebAddressLink", QStringLiteral("Web Address"));
    dxBarButtonEmailAddressLink = add("dxBarButtonEmailAddressLink", QStringLiteral("E-mail Address"));
    dxBarButtonFileLink = add("dxBarButtonFileLink", QStringLiteral("File..."));
    dxBarButtonFolderLink = add("dxBarButtonFolderLink", QStringLiteral("Folder..."));
    dxBarPopupMenuHyperlink->addSeparator();
    dxBarButtonRemoveLink = add("dxBarButtonRemoveLink", QStringLiteral("Remove Link"));
    m_ui->linkKindButton->setMenu(dxBarPopupMenuHyperlink);

    connect(dxBarButtonWebAddressLink, &QAction::triggered, this, [this] {
        // setText sends textChanged, so the Text box is updated too if it still follows the link.
        m_ui->linkEdit->setText(kWeb);
        FocusLink();
    });
    connect(dxBarButtonEmailAddressLink, &QAction::triggered, this, [this] {
        m_ui->linkEdit->setText(kMail);
        FocusLink();
    });
    connect(dxBarButtonFileLink, &QAction::triggered, this, [this] {
        // The target is only stored; opening it later goes through the link opener, which runs nothing.
        const QString file = qv::getOpenFileName(this, {}, {}, QStringLiteral("All files (*)"));
        if (!file.isEmpty())
            m_ui->linkEdit->setText(file);
        FocusLink();
    });
    connect(dxBarButtonFolderLink, &QAction::triggered, this, [this] {
        const QString folder = qv::getExistingDirectory(this);
        if (!folder.isEmpty())
            m_ui->linkEdit->setText(folder);
        FocusLink();
    });
    connect(dxBarButtonRemoveLink, &QAction::triggered, this, [this] {
        // The empty link has to be set first: it is what makes ApplyLink take its removal path.
        m_ui->linkEdit->setText(QString());
        ApplyLink();
        accept();
    });
    connect(m_ui->textEdit, &QLineEdit::textChanged, this, &THyperlinkFrm::cxTextEdit1PropertiesChange);
    connect(m_ui->linkEdit, &QLineEdit::textChanged, this, &THyperlinkFrm::cxButtonEdit1PropertiesChange);
    connect(m_ui->okButton, &QPushButton::clicked, this, &THyperlinkFrm::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage();
    dxBarPopupMenuHyperlink->setAccessibleName(Text(QStringLiteral("Hyperlinks"), QStringLiteral("Link")));
    NameControls();
}

THyperlinkFrm::~THyperlinkFrm() = default;

void THyperlinkFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    const QString links = QStringLiteral("Hyperlinks");
    setWindowTitle(Text(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Hyperlink")));
    m_ui->okButton->setText(Text(QStringLiteral("Buttons"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(Text(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    m_ui->introLabel->setText(GetLanguageText(links, QStringLiteral("Hyperlink text"), m_ui->introLabel->text()));
    m_ui->textLabel->setText(AddColon(Text(QStringLiteral("Page Setup"), QStringLiteral("Text"))));
    m_ui->linkLabel->setText(AddColon(Text(links, QStringLiteral("Link"))));
    m_ui->linkKindButton->setToolTip(Text(links, QStringLiteral("Link kind")));
    dxBarButtonWebAddressLink->setText(Text(links, QStringLiteral("Web Address")));
    dxBarButtonEmailAddressLink->setText(Text(links, QStringLiteral("E-mail Address")));
    dxBarButtonFileLink->setText(AddEllipsis(Text(QStringLiteral("Toolbars"), QStringLiteral("File"))));
    dxBarButtonFolderLink->setText(AddEllipsis(Text(links, QStringLiteral("Folder"))));
    dxBarButtonRemoveLink->setText(Text(links, QStringLiteral("Remove Link")));
}

bool THyperlinkFrm::IsValidLink(const QString& Link) {
    QString trimmed = Link;
    auto blank = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    while (!trimmed.isEmpty() && blank(trimmed.front()))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && blank(trimmed.back()))
        trimmed.chop(1);
    return !trimmed.isEmpty() && Link != kWeb && Link != kMail;
}

void THyperlinkFrm::ReadLink() {
    QString text, link;
    QTextCursor c = FTargetEditor->textCursor();
    const QTextFragment run = fragmentAt(c);
    const QString target = run.isValid() ? qv::rt::tag(run.charFormat()) : QString();
    if (!target.isEmpty()) {
        text = run.text();
        link = target;
        // Selecting the whole run makes ApplyLink replace the entire link, even if the caret
        // merely stood inside it. The anchor goes to the start and the position to the end, where
        // fragmentAt finds the same run again when the link is removed.
        c.setPosition(run.position());
        c.setPosition(run.position() + run.length(), QTextCursor::KeepAnchor);
        FTargetEditor->setTextCursor(c);
    } else {
        // Outside a link the selected text becomes the link's text. With no selection both boxes
        // start with the same prefix, so the text follows the link.
        link = kWeb;
        text = c.selectedText();
        if (text.isEmpty())
            text = kWeb;
    }
    m_ui->textEdit->setText(text);
    m_ui->linkEdit->setText(link);
}

void THyperlinkFrm::FormShow() {
    if (FTargetEditor)
        ReadLink();
    // Stored after ReadLink, because filling the boxes already triggers the change handlers, which
    // alter these two values.
    FLastText = m_ui->textEdit->text();
    FLastLink = m_ui->linkEdit->text();
    FocusLink();
    // ReadLink shows the bare prefix when there is no link at the caret, so that value means there
    // is nothing to remove.
    dxBarButtonRemoveLink->setEnabled(m_ui->linkEdit->text() != kWeb);
}

void THyperlinkFrm::showEvent(QShowEvent* e) {
    FormShow();
    TNoteDialog::showEvent(e);
    // The window's activation selects the whole box; the caret goes after the link once it is done.
    QTimer::singleShot(0, this, &THyperlinkFrm::FocusLink);
}

// Puts the caret behind the existing text without selecting it, so that typing continues the
// prefix and does not replace it.
void THyperlinkFrm::FocusLink() {
    m_ui->linkEdit->setFocus();
    m_ui->linkEdit->deselect();
    m_ui->linkEdit->end(false);
}

void THyperlinkFrm::cxTextEdit1PropertiesChange() {
    FLastText = m_ui->textEdit->text();
}

void THyperlinkFrm::cxButtonEdit1PropertiesChange() {
    // The Text box follows the link while it is empty or still shows what the link showed.
    if (FLastText == FLastLink || m_ui->textEdit->text().isEmpty()) {
        FLastLink = m_ui->linkEdit->text();
        m_ui->textEdit->setText(m_ui->linkEdit->text());
    }
}

void THyperlinkFrm::cxButton1Click() {
    if (!IsValidLink(m_ui->linkEdit->text())) {
        qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Hyperlink message1"),
                                       QStringLiteral("The 'Link' value is not valid.")),
                       MB_OK | MB_ICONWARNING);
        return;
    }
    // A blank text would leave a link with nothing to see or click, so the link itself is shown.
    if (m_ui->textEdit->text().trimmed().isEmpty())
        m_ui->textEdit->setText(m_ui->linkEdit->text());
    ApplyLink();
    accept();
}

void THyperlinkFrm::ApplyLink() {
    if (!FTargetEditor || FTargetEditor->isReadOnly())
        return;
    qv::RichTextEditor* e = FTargetEditor;
    QTextCursor c = e->textCursor();
    const QString link = m_ui->linkEdit->text();
    if (!link.isEmpty()) {
        // Fetched before the insertion, which changes the format at the caret; it is needed
        // afterwards to restore the typing style.
        const QTextCharFormat typing = e->currentCharFormat();
        // The link takes the look of the text it replaces (its first character) or of the caret.
        QTextCursor at(c);
        at.setPosition(c.selectionStart());
        // A cursor's charFormat() describes the character before it, so reading the first selected
        // character means standing one place after it.
        if (c.hasSelection())
            at.movePosition(QTextCursor::NextCharacter);
        QTextCharFormat base = c.hasSelection() ? at.charFormat() : typing;
        // If the first replaced character was an object, its format would otherwise mark the
        // inserted text as an object too.
        base.clearProperty(QTextFormat::ObjectType);
        // Called before the colours are read below. Without RichTextActionsDM the defaults of
        // LinkStyle apply.
        if (RichTextActionsDM)
            RichTextActionsDM->SetHyperlinkColors();
        qv::rt::LinkStyle style;
        style.color = RichTextActionsDM ? RichTextActionsDM->FHyperlinkColor : style.color;
        style.hoverColor = RichTextActionsDM ? RichTextActionsDM->FHyperlinkHoverColor : style.hoverColor;
        style.hint = RichTextActionsDM ? RichTextActionsDM->FFollowLinkHint : QString();
        QTextCharFormat f = qv::rt::linkFormat(base, link, style);
        f.clearBackground();
        f.clearProperty(QTextFormat::TextUnderlineColor);
        f.setFontUnderline(true);
        c.beginEditBlock();
        // Inserting with a selection deletes the selected text first, so this both replaces an
        // existing link and adds a new one.
        c.insertText(m_ui->textEdit->text(), f);
        c.endEditBlock();
        e->setTextCursor(c);
        // Typing goes on in the style it had, never in the link's: the caret's style when it was no
        // link, else the style of the text around the new link.
        if (qv::rt::isLink(typing)) {
            e->leaveLinkAtCaret();
        } else {
            QTextCharFormat after = typing;
            qv::rt::setTag(after, {});
            e->setCurrentCharFormat(after);
        }
        return;
    }
    // Removing: only a selected text run that is a link.
    const QTextFragment run = fragmentAt(c);
    if (!c.hasSelection() || !isTextRun(run) || !run.charFormat().isAnchor())
        return;
    // Starts from the run's own format, so its font, size and weight survive; only the link's
    // properties, colour and underline are taken off.
    QTextCharFormat plain = run.charFormat();
    plain.setAnchor(false);
    plain.clearProperty(QTextFormat::AnchorHref);
    plain.clearProperty(qv::rt::LinkHoverColor);
    plain.clearProperty(QTextFormat::TextToolTip);
    qv::rt::setTag(plain, {});
    qv::rt::setTextColor(plain, qv::rt::clWindowText);
    plain.setFontUnderline(false);
    c.setCharFormat(plain);
    e->setTextCursor(c);
}
