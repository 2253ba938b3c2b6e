#include "editor/RVFindFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/SharedFunctions.h"
#include "editor/NoteSearch.h"
#include "editor/RichTextActionsDM.h"
#include "editor/SearchSettings.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/ui/MessageBox.h"
#include "ui_RVFindFrm.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

TRVFindFrm* RVFindFrm = nullptr;

namespace {

// The selection up to its first line break: a find text is one line.
QString firstLine(const QString& s) {
    qsizetype cut = s.size();
    for (QChar stop : {QChar('\r'), QChar('\n'), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
        if (const qsizetype i = s.indexOf(stop); i >= 0 && i < cut)
            cut = i;
    return s.left(cut);
}

void fillCombo(QComboBox* combo, const QStringList& items, const QString& text) {
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

QStringList comboItems(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

void UpdateHistory(QStringList& List, QComboBox* Combo) {
    const QString typed = Combo->currentText();
    if (!AddToHistory(List, typed))
        return;
    fillCombo(Combo, List, typed);
}

TRVFindFrm::TRVFindFrm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TRVFindFrm>()) {
    ui->setupUi(this);
    RVFindFrm = this;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->cxPageControl1, &QTabWidget::currentChanged, this, &TRVFindFrm::cxPageControl1PageChanging);
    connect(ui->cxComboBox3, &QComboBox::editTextChanged, this, &TRVFindFrm::UpdateButtons);
    connect(ui->cxComboBox1, &QComboBox::editTextChanged, this, &TRVFindFrm::UpdateButtons);
    connect(ui->cxButton5, &QPushButton::clicked, this, &TRVFindFrm::FindNextClick);
    connect(ui->cxButton1, &QPushButton::clicked, this, &TRVFindFrm::FindNextClick);
    connect(ui->cxButton2, &QPushButton::clicked, this, &TRVFindFrm::cxButton2Click);
    connect(ui->cxButton3, &QPushButton::clicked, this, &TRVFindFrm::cxButton3Click);
    connect(ui->cxButton6, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cxButton4, &QPushButton::clicked, this, &QDialog::reject);
    ApplyColorScheme();
    ApplyLanguage();
}

TRVFindFrm::~TRVFindFrm() {
    if (RVFindFrm == this)
        RVFindFrm = nullptr;
}

void TRVFindFrm::ApplyColorScheme() {
    ApplyContentColor(this);
}

void TRVFindFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    const QString fr = QStringLiteral("Find and Replace"), tb = QStringLiteral("Text Editor Toolbars");
    auto text = [](const QString& section, const QString& key) { return ReadLanguageText(section, key, key); };
    setWindowTitle(text(fr, fr));
    ui->cxPageControl1->setTabText(FindPage, text(QStringLiteral("Toolbars"), QStringLiteral("Find")));
    const QString replace = text(tb, QStringLiteral("Replace"));
    ui->cxPageControl1->setTabText(ReplacePage, replace);
    ui->cxButton2->setText(replace);
    const QString findNext = text(tb, QStringLiteral("Find Next"));
    ui->cxButton5->setText(findNext);
    ui->cxButton1->setText(findNext);
    const QString cancel = text(QStringLiteral("Buttons"), QStringLiteral("Cancel"));
    ui->cxButton6->setText(cancel);
    ui->cxButton4->setText(cancel);
    ui->cxButton3->setText(text(fr, QStringLiteral("Replace All")));
    const QString toFind = AddColon(text(fr, QStringLiteral("Text to find")));
    ui->Label3->setText(toFind);
    ui->Label1->setText(toFind);
    ui->Label2->setText(AddColon(text(fr, QStringLiteral("Replace with"))));
    const QString whole = text(fr, QStringLiteral("Whole words only")),
                  matchCase = text(fr, QStringLiteral("Case sensitive"));
    ui->cxCheckBox3->setText(whole);
    ui->cxCheckBox1->setText(whole);
    ui->cxCheckBox4->setText(matchCase);
    ui->cxCheckBox2->setText(matchCase);
}

void TRVFindFrm::SelectPage(Page P) {
    const QSignalBlocker block(ui->cxPageControl1);
    ui->cxPageControl1->setCurrentIndex(P);
    ui->cxButton5->setDefault(P == FindPage);
    ui->cxButton1->setDefault(P == ReplacePage);
}

void TRVFindFrm::InitControls() {
    if (!RichTextActionsDM)
        return;
    const TRichTextActionsDM& s = *RichTextActionsDM;
    m_initializing = true;
    QString text = s.FLastSearchText;
    if (FEditor && FEditor->textCursor().hasSelection())
        text = firstLine(FEditor->textCursor().selectedText());
    fillCombo(ui->cxComboBox3, s.FSearchHistory, text);
    ui->cxCheckBox3->setChecked(s.FWholeWords);
    ui->cxCheckBox4->setChecked(s.FMatchCase);
    fillCombo(ui->cxComboBox1, s.FSearchHistory, text);
    ui->cxCheckBox1->setChecked(s.FWholeWords);
    ui->cxCheckBox2->setChecked(s.FMatchCase);
    fillCombo(ui->cxComboBox2, s.FReplaceHistory, s.FLastReplaceText);
    m_initializing = false;
    UpdateButtons();
    FindCombo()->setFocus();
    FindCombo()->lineEdit()->selectAll();
}

QComboBox* TRVFindFrm::FindCombo() const {
    return ui->cxPageControl1->currentIndex() == ReplacePage ? ui->cxComboBox1 : ui->cxComboBox3;
}

void TRVFindFrm::cxPageControl1PageChanging(int Entered) {
    const bool toReplace = Entered == ReplacePage;
    QComboBox* from = toReplace ? ui->cxComboBox3 : ui->cxComboBox1;
    QComboBox* to = toReplace ? ui->cxComboBox1 : ui->cxComboBox3;
    fillCombo(to, comboItems(from), from->currentText());
    (toReplace ? ui->cxCheckBox1 : ui->cxCheckBox3)
        ->setChecked((toReplace ? ui->cxCheckBox3 : ui->cxCheckBox1)->isChecked());
    (toReplace ? ui->cxCheckBox2 : ui->cxCheckBox4)
        ->setChecked((toReplace ? ui->cxCheckBox4 : ui->cxCheckBox2)->isChecked());
    // Enter presses the Find Next of the page in view.
    ui->cxButton5->setDefault(!toReplace);
    ui->cxButton1->setDefault(toReplace);
    UpdateButtons();
}

void TRVFindFrm::UpdateButtons() {
    if (m_initializing)
        return;
    const bool findOn = !ui->cxComboBox3->currentText().trimmed().isEmpty();
    ui->cxButton5->setEnabled(findOn);
    const bool replaceOn = !ui->cxComboBox1->currentText().trimmed().isEmpty();
    for (QPushButton* b : {ui->cxButton1, ui->cxButton2, ui->cxButton3})
        b->setEnabled(replaceOn);
}

bool TRVFindFrm::PrepareSearch() {
    const bool replacePage = ui->cxPageControl1->currentIndex() == ReplacePage;
    QComboBox* find = FindCombo();
    if (find->currentText().trimmed().isEmpty() || !RichTextActionsDM)
        return false;
    TRichTextActionsDM& s = *RichTextActionsDM;
    UpdateHistory(s.FSearchHistory, find);
    if (replacePage && !ui->cxComboBox2->currentText().trimmed().isEmpty())
        UpdateHistory(s.FReplaceHistory, ui->cxComboBox2);
    s.FLastSearchText = find->currentText();
    if (replacePage)
        s.FLastReplaceText = ui->cxComboBox2->currentText();
    s.FMatchCase = (replacePage ? ui->cxCheckBox2 : ui->cxCheckBox4)->isChecked();
    s.FWholeWords = (replacePage ? ui->cxCheckBox1 : ui->cxCheckBox3)->isChecked();
    SaveSearchSettings();
    return true;
}

void TRVFindFrm::FindNextClick() {
    if (!PrepareSearch() || !FEditor)
        return;
    RichTextActionsDM->FindNextInEditor(FEditor, RichTextActionsDM->FLastSearchText);
}

void TRVFindFrm::cxButton2Click() {
    if (!PrepareSearch() || !FEditor)
        return;
    const TRichTextActionsDM& s = *RichTextActionsDM;
    QTextCursor c = FEditor->textCursor();
    // The match that Find Next selected under the dialog's own case option is replaced, not skipped.
    const Qt::CaseSensitivity cs = s.FMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (c.hasSelection() && !FEditor->isReadOnly() && c.selectedText().compare(s.FLastSearchText, cs) == 0) {
        c.insertText(s.FLastReplaceText);
        FEditor->setTextCursor(c);
        return;
    }
    RichTextActionsDM->FindNextInEditor(FEditor, s.FLastSearchText);
}

void TRVFindFrm::cxButton3Click() {
    if (!PrepareSearch() || !FEditor)
        return;
    const TRichTextActionsDM& s = *RichTextActionsDM;
    const int count = ReplaceAllInEditor(FEditor, s.FLastSearchText, s.FLastReplaceText, s.FMatchCase, s.FWholeWords);
    const QString english = QStringLiteral("Search completed. %s strings replaced.");
    QString message = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message5"), english);
    if (!message.contains(QLatin1String("%s")))
        message = english;
    const qsizetype at = message.indexOf(QLatin1String("%s"));
    message.replace(at, 2, QString::number(count));
    qv::messageBox(message, MB_OK | MB_ICONINFORMATION);
}

void TRVFindFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous())
        InitControls();
}

void TRVFindFrm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ShowHelpTopic(15);
        return;
    }
    QDialog::keyPressEvent(e);
}
