#include "editor/ParagraphFrm.h"

#include "app/Localization.h"
#include "editor/BlankSpinEdit.h"
#include "editor/NoteColorBox.h"
#include "ui_ParagraphFrm.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

TParagraphFrm* ParagraphFrm = nullptr;

using qv::rt::ParaAlign;
using qv::rt::ParagraphBorderStyle;

namespace {

const QString kSample = QStringLiteral("Text text text text text. Text text text text text. Text text text text text. "
                                       "Text text text text text. Text text text text text.");

template <class Spin> std::optional<int> intValue(const Spin* s) {
    return s->isBlank() ? std::nullopt : std::optional<int>(s->value());
}

} // namespace

TParagraphFrm::TParagraphFrm(qv::RichTextEditor* Editor, QWidget* parent)
    : TNoteDialog(Editor, parent), ui(std::make_unique<Ui::TParagraphFrm>()) {
    ui->setupUi(this);
    ui->RichView1->setFocusPolicy(Qt::NoFocus); // a preview is never the note the commands work on
    ui->RichView2->setFocusPolicy(Qt::NoFocus); // a preview is never the note the commands work on
    ParagraphFrm = this;
    ui->cxColorComboBox1->setSpecial(TNoteColorBox::Special::None);
    ui->cxColorComboBox1->setColor(clNone);
    ui->cxColorComboBox2->setSpecial(TNoteColorBox::Special::Automatic);
    ui->cxColorComboBox2->setColor(qv::rgbColor(0x80, 0x80, 0x80));
    ui->cxComboBox1->addItems({QStringLiteral("None"), QStringLiteral("Single"), QStringLiteral("Double"),
                               QStringLiteral("Triple"), QStringLiteral("Thick Inside"),
                               QStringLiteral("Thick Outside")});
    ui->cxComboBox1->setCurrentIndex(0);
    ui->BtnLeft->setChecked(true);
    for (QAbstractButton* b : AlignButtons())
        connect(b, &QAbstractButton::clicked, this, [this, b] {
            // One of the four is down once the user picks one.
            for (QAbstractButton* other : AlignButtons())
                other->setChecked(other == b);
            UpdatePreview();
        });
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{ui->BtnIndented, ui->BtnHanging})
        connect(b, &QAbstractButton::clicked, this, [this, b](bool on) { BtnIndentedClick(b, on); });
    for (TBlankSpinEdit* s : {ui->cxSpinEdit1, ui->cxSpinEdit2, ui->cxSpinEdit4, ui->cxSpinEdit5, ui->cxSpinEdit6,
                              ui->cxSpinEdit7, ui->cxSpinEdit8, ui->cxSpinEdit9, ui->cxSpinEdit10, ui->cxSpinEdit11}) {
        connect(s, &QSpinBox::valueChanged, this, [this, s] { cxSpinEdit1PropertiesChange(s); });
        connect(s->findChild<QLineEdit*>(), &QLineEdit::textEdited, this,
                [this, s] { cxSpinEdit1PropertiesChange(s); });
    }
    connect(ui->cxSpinEdit3, &QDoubleSpinBox::valueChanged, this, &TParagraphFrm::UpdatePreview);
    connect(ui->cxSpinEdit3->findChild<QLineEdit*>(), &QLineEdit::textEdited, this, &TParagraphFrm::UpdatePreview);
    for (QCheckBox* c : {ui->cxCheckBox1, ui->cxCheckBox2, ui->cxCheckBox3, ui->cxCheckBox4})
        connect(c, &QCheckBox::toggled, this, [this, c] { cxSpinEdit1PropertiesChange(c); });
    connect(ui->cxComboBox1, &QComboBox::currentIndexChanged, this, &TParagraphFrm::cxComboBox1PropertiesChange);
    connect(ui->cxColorComboBox1, &TNoteColorBox::colorChosen, this, [this] {
        FBackgroundMixed = false;
        UpdatePreview();
    });
    connect(ui->cxColorComboBox2, &TNoteColorBox::colorChosen, this, [this] {
        FBorderColorMixed = false;
        UpdatePreview();
    });
    connect(ui->cxButton1, &QPushButton::clicked, this, [this] {
        ApplyParagraphs();
        accept();
    });
    connect(ui->cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    BuildPreview();
    ui->cxPageControl1->setCurrentIndex(0);
    ApplyLanguage();
    NameControls();
}

TParagraphFrm::~TParagraphFrm() {
    if (ParagraphFrm == this)
        ParagraphFrm = nullptr;
}

QList<QAbstractButton*> TParagraphFrm::AlignButtons() const {
    return {ui->BtnLeft, ui->BtnCenter, ui->BtnRight, ui->BtnJustify};
}

void TParagraphFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    const QString bars = QStringLiteral("Text Editor Toolbars");
    const QString para = QStringLiteral("Paragraph");
    const QString opts = QStringLiteral("Options");
    const QString buttons = QStringLiteral("Buttons");
    setWindowTitle(Text(bars, QStringLiteral("Paragraph")));
    ui->cxPageControl1->setTabText(0, Text(para, QStringLiteral("Indentations")));
    ui->cxPageControl1->setTabText(1, Text(para, QStringLiteral("Borders")));
    ui->cxButton1->setText(Text(buttons, QStringLiteral("OK")));
    ui->cxButton2->setText(Text(buttons, QStringLiteral("Cancel")));
    ui->Label1->setText(AddColon(Text(para, QStringLiteral("Alignment"))));
    ui->BtnLeft->setToolTip(Text(bars, QStringLiteral("Align Left")));
    ui->BtnCenter->setToolTip(Text(bars, QStringLiteral("Align Center")));
    ui->BtnRight->setToolTip(Text(bars, QStringLiteral("Align Right")));
    ui->BtnJustify->setToolTip(Text(bars, QStringLiteral("Justify")));
    ui->Label2->setText(AddColon(Text(QStringLiteral("Common"), QStringLiteral("Color"))));
    ui->cxGroupBox1->setTitle(Text(para, QStringLiteral("Spacing")));
    ui->Label3->setText(AddColon(Text(para, QStringLiteral("Before"))));
    ui->Label4->setText(AddColon(Text(para, QStringLiteral("After"))));
    ui->Label5->setText(AddColon(Text(bars, QStringLiteral("Line Spacing"))));
    ui->cxGroupBox2->setTitle(Text(para, QStringLiteral("Indentations")));
    ui->Label6->setText(AddColon(Text(opts, QStringLiteral("Left"))));
    ui->Label7->setText(AddColon(Text(opts, QStringLiteral("Right"))));
    ui->Label8->setText(AddColon(Text(para, QStringLiteral("First line"))));
    ui->BtnIndented->setToolTip(Text(para, QStringLiteral("Indented")));
    ui->BtnHanging->setToolTip(Text(para, QStringLiteral("Hanging")));
    ui->Label17->setText(AddColon(Text(buttons, QStringLiteral("Preview"))));
    ui->Label16->setText(ui->Label17->text());
    ui->Label9->setText(AddColon(Text(para, QStringLiteral("Type"))));
    ui->cxComboBox1->setItemText(0, Text(buttons, QStringLiteral("None")));
    const QStringList kinds = {"Single", "Double", "Triple", "Thick Inside", "Thick Outside"};
    for (int i = 0; i < kinds.size(); ++i)
        ui->cxComboBox1->setItemText(i + 1, Text(para, kinds[i]));
    ui->Label10->setText(AddColon(Text(QStringLiteral("Table Properties"), QStringLiteral("Border width"))));
    ui->Label11->setText(ui->Label2->text());
    ui->cxGroupBox3->setTitle(Text(para, QStringLiteral("Visible borders")));
    ui->cxGroupBox4->setTitle(Text(para, QStringLiteral("Indentations")));
    const QStringList sides = {"Top", "Bottom", "Left", "Right"};
    const QList<QCheckBox*> boxes = {ui->cxCheckBox1, ui->cxCheckBox2, ui->cxCheckBox3, ui->cxCheckBox4};
    const QList<QLabel*> labels = {ui->Label12, ui->Label13, ui->Label14, ui->Label15};
    for (int i = 0; i < 4; ++i) {
        boxes[i]->setText(Text(opts, sides[i]));
        labels[i]->setText(AddColon(Text(opts, sides[i])));
    }
    ui->cxColorComboBox1->setTexts(Text(buttons, QStringLiteral("None")),
                                   AddEllipsis(Text(bars, QStringLiteral("More Colors"))));
    ui->cxColorComboBox2->setTexts(Text(bars, QStringLiteral("Automatic")),
                                   AddEllipsis(Text(bars, QStringLiteral("More Colors"))));
}

void TParagraphFrm::BuildPreview() {
    for (qv::RichTextViewer* v : {ui->RichView1, ui->RichView2}) {
        v->clear();
        QTextCursor c(v->document());
        QTextCharFormat grey;
        QFont small = font();
        small.setPointSize(6);
        grey.setFont(small);
        grey.setForeground(QColor(0xC0, 0xC0, 0xC0));
        QTextCharFormat black = grey;
        black.setForeground(Qt::black);
        c.setBlockCharFormat(grey);
        c.insertText(kSample, grey);
        c.insertBlock(QTextBlockFormat(), black);
        c.insertText(kSample, black);
        c.insertBlock(QTextBlockFormat(), grey);
        c.insertText(kSample, grey);
    }
}

void TParagraphFrm::showEvent(QShowEvent* e) {
    TNoteDialog::showEvent(e);
    if (FTargetEditor)
        ReadParagraphs();
    cxComboBox1PropertiesChange();
}

void TParagraphFrm::ReadParagraphs() {
    FReading = true;
    const qv::rt::ParagraphReading r = qv::rt::readParagraphs(FTargetEditor->textCursor());
    // A mixed alignment presses no button, and stays as each paragraph has it unless one is pressed.
    if (r.alignment.shared()) {
        const int index = int(r.alignment.value);
        for (int i = 0; i < 4; ++i)
            AlignButtons()[i]->setChecked(i == index);
    } else {
        for (QAbstractButton* b : AlignButtons())
            b->setChecked(false);
    }
    auto show = [](TBlankSpinEdit* s, const qv::rt::MergedValue<int>& v, int otherwise) {
        if (v.mixed)
            s->setBlank();
        else
            s->setValueShown(v.read ? v.value : otherwise);
    };
    show(ui->cxSpinEdit1, r.spaceBefore, 0);
    show(ui->cxSpinEdit2, r.spaceAfter, 0);
    show(ui->cxSpinEdit4, r.leftIndent, 0);
    show(ui->cxSpinEdit5, r.rightIndent, 0);
    if (r.lineSpacing.mixed)
        ui->cxSpinEdit3->setBlank();
    else
        ui->cxSpinEdit3->setValueShown(r.lineSpacing.value / 100.0);
    ui->BtnIndented->setChecked(false);
    ui->BtnHanging->setChecked(false);
    if (r.firstIndent.mixed) {
        ui->cxSpinEdit6->setBlank();
    } else {
        ui->BtnIndented->setChecked(r.firstIndent.value > 0);
        ui->BtnHanging->setChecked(r.firstIndent.value < 0);
        ui->cxSpinEdit6->setValueShown(std::abs(r.firstIndent.value));
    }
    FBackgroundMixed = r.background.mixed;
    ui->cxColorComboBox1->setColor(r.background.mixed ? clNone : r.background.value);
    ui->cxComboBox1->setCurrentIndex(r.borderStyle.mixed ? -1 : int(r.borderStyle.value));
    show(ui->cxSpinEdit7, r.borderWidth, 1);
    const QList<QCheckBox*> boxes = {ui->cxCheckBox1, ui->cxCheckBox2, ui->cxCheckBox3, ui->cxCheckBox4};
    const QList<TBlankSpinEdit*> distances = {ui->cxSpinEdit8, ui->cxSpinEdit9, ui->cxSpinEdit10, ui->cxSpinEdit11};
    for (int i = 0; i < 4; ++i) {
        FSideMixed[i] = r.sides[i].mixed;
        boxes[i]->setChecked(r.sides[i].mixed ? false : (r.sides[i].read ? r.sides[i].value : true));
        show(distances[i], r.distances[i], 0);
    }
    FBorderColorMixed = r.borderColor.mixed;
    ui->cxColorComboBox2->setColor(r.borderColor.mixed  ? clNone
                                   : r.borderColor.read ? r.borderColor.value
                                                        : qv::rgbColor(0x80, 0x80, 0x80));
    FReading = false;
}

std::optional<ParaAlign> TParagraphFrm::Alignment() const {
    for (int i = 0; i < 4; ++i)
        if (AlignButtons()[i]->isChecked())
            return ParaAlign(i);
    return std::nullopt;
}

qv::rt::ParagraphChange TParagraphFrm::Change() const {
    qv::rt::ParagraphChange c;
    c.alignment = Alignment();
    c.spaceBefore = intValue(ui->cxSpinEdit1);
    c.spaceAfter = intValue(ui->cxSpinEdit2);
    c.leftIndent = intValue(ui->cxSpinEdit4);
    c.rightIndent = intValue(ui->cxSpinEdit5);
    if (const std::optional<int> first = intValue(ui->cxSpinEdit6))
        c.firstIndent = ui->BtnHanging->isChecked() ? -*first : *first;
    if (!ui->cxSpinEdit3->isBlank())
        c.lineSpacing = int(std::lround(ui->cxSpinEdit3->value() * 100));
    if (!FBackgroundMixed)
        c.background = ui->cxColorComboBox1->color();
    const int type = ui->cxComboBox1->currentIndex();
    if (type >= 0)
        c.borderStyle = ParagraphBorderStyle(type);
    if (type != 0) {
        const QList<QCheckBox*> boxes = {ui->cxCheckBox1, ui->cxCheckBox2, ui->cxCheckBox3, ui->cxCheckBox4};
        const QList<TBlankSpinEdit*> distances = {ui->cxSpinEdit8, ui->cxSpinEdit9, ui->cxSpinEdit10, ui->cxSpinEdit11};
        for (int i = 0; i < 4; ++i) {
            if (!FSideMixed[i])
                c.sides[i] = boxes[i]->isChecked();
            c.distances[i] = intValue(distances[i]);
        }
        if (!FBorderColorMixed && ui->cxColorComboBox2->color() != clNone)
            c.borderColor = ui->cxColorComboBox2->color();
        c.borderWidth = intValue(ui->cxSpinEdit7);
    }
    return c;
}

void TParagraphFrm::UpdatePreview() {
    if (!isVisible() || FReading)
        return;
    // The preview shows the change at half scale; the line spacing and border width as they are.
    qv::rt::ParagraphChange c = Change();
    if (!c.alignment)
        c.alignment = ParaAlign::Left;
    for (std::optional<int>* v : {&c.spaceBefore, &c.spaceAfter, &c.leftIndent, &c.rightIndent, &c.firstIndent})
        if (*v)
            **v /= 2;
    for (std::optional<int>& d : c.distances)
        if (d)
            *d /= 2;
    if (c.borderColor == std::nullopt && ui->cxComboBox1->currentIndex() > 0)
        c.borderColor = clWhite;
    for (qv::RichTextViewer* v : {ui->RichView1, ui->RichView2}) {
        QTextBlock middle = v->document()->begin().next();
        QTextCursor at(middle);
        at.setBlockFormat(qv::rt::changedFormat(middle.blockFormat(), c));
        v->viewport()->update();
    }
}

void TParagraphFrm::ApplyParagraphs() {
    if (!FTargetEditor || FTargetEditor->isReadOnly())
        return;
    QTextCursor c = FTargetEditor->textCursor();
    qv::rt::applyParagraphChange(c, Change());
}

void TParagraphFrm::BtnIndentedClick(QAbstractButton* Button, bool Checked) {
    // At most one of the two is down; releasing it means no first-line indent.
    QAbstractButton* other = Button == ui->BtnIndented ? static_cast<QAbstractButton*>(ui->BtnHanging)
                                                       : static_cast<QAbstractButton*>(ui->BtnIndented);
    if (Checked)
        other->setChecked(false);
    if (!ui->BtnIndented->isChecked() && !ui->BtnHanging->isChecked())
        ui->cxSpinEdit6->setValueShown(0);
    UpdatePreview();
}

void TParagraphFrm::cxSpinEdit1PropertiesChange(QObject* Sender) {
    if (FReading)
        return;
    if (Sender == ui->cxSpinEdit6 && !ui->cxSpinEdit6->isBlank()) {
        const int v = ui->cxSpinEdit6->value();
        const bool down = ui->BtnIndented->isChecked() || ui->BtnHanging->isChecked();
        if (v > 0 && !down)
            ui->BtnIndented->setChecked(true);
        else if (v == 0 && down) {
            ui->BtnIndented->setChecked(false);
            ui->BtnHanging->setChecked(false);
        }
    }
    const QList<QCheckBox*> boxes = {ui->cxCheckBox1, ui->cxCheckBox2, ui->cxCheckBox3, ui->cxCheckBox4};
    for (int i = 0; i < 4; ++i)
        if (Sender == boxes[i])
            FSideMixed[i] = false;
    UpdatePreview();
}

void TParagraphFrm::cxComboBox1PropertiesChange() {
    const bool on = ui->cxComboBox1->currentIndex() != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->cxSpinEdit7, ui->cxColorComboBox2, ui->cxCheckBox1, ui->cxCheckBox2, ui->cxCheckBox3, ui->cxCheckBox4,
             ui->cxSpinEdit8, ui->cxSpinEdit9, ui->cxSpinEdit10, ui->cxSpinEdit11})
        w->setEnabled(on);
    UpdatePreview();
}
