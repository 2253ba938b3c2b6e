/*
 * Lets the user edit the paragraph settings of the target editor's selection. Showing the dialog
 * reads the selected paragraphs into the controls; a setting that differs among them appears
 * blank, unpressed or unselected, or is flagged as mixed. User edits lead to a change record built
 * from the controls, which formats the middle paragraph of two previews. OK builds that record
 * again and applies it to the selection, leaving out what is still mixed. FReading is up while the
 * controls are filled, so that their signals are not taken for the user's edits.
 */
#include "editor/ParagraphFrm.h"

#include "app/Localization.h"
#include "editor/BlankSpinEdit.h"
#include "editor/NoteColorBox.h"
#include "ui_ParagraphFrm.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

using qv::rt::ParaAlign;
using qv::rt::ParagraphBorderStyle;

namespace {

const QString kSample = QStringLiteral("Text text text text text. Text text text text text. Text text text text text. "
                                       "Text text text text text. Text text text text text.");

// Keeps a blank field apart from a typed 0: blank gives no value, so the setting stays as each
// paragraph has it, while 0 is written to them all.
template <class Spin> std::optional<int> intValue(const Spin* s) {
    return s->isBlank() ? std::nullopt : std::optional<int>(s->value());
}

} // namespace

// The starting values are set before the signals are connected, so they run no handler. The
// selection itself is read later, in showEvent.
TParagraphFrm::TParagraphFrm(qv::RichTextEditor* Editor, QWidget* parent)
    : TNoteDialog(Editor, parent), m_ui(std::make_unique<Ui::TParagraphFrm>()) {
    m_ui->setupUi(this);
    m_ui->indentsPreview->setFocusPolicy(Qt::NoFocus); // a preview is never the note the commands work on
    m_ui->bordersPreview->setFocusPolicy(Qt::NoFocus); // a preview is never the note the commands work on
    m_ui->backColorBox->setSpecial(TNoteColorBox::Special::None);
    m_ui->backColorBox->setColor(clNone);
    m_ui->borderColorBox->setSpecial(TNoteColorBox::Special::Automatic);
    // The same grey that ReadParagraphs falls back to when it read no border colour.
    m_ui->borderColorBox->setColor(qv::rgbColor(0x80, 0x80, 0x80));
    // The order has to match the values of ParagraphBorderStyle, because ReadParagraphs and Change
    // cast between the style and the index. Index 0, no border, also decides whether the other
    // border controls are enabled.
    m_ui->borderTypeCombo->addItems({QStringLiteral("None"), QStringLiteral("Single"), QStringLiteral("Double"),
                                     QStringLiteral("Triple"), QStringLiteral("Thick Inside"),
                                     QStringLiteral("Thick Outside")});
    m_ui->borderTypeCombo->setCurrentIndex(0);
    m_ui->alignLeftButton->setChecked(true);
    // On toggled, not clicked: a screen reader's toggle and a key change the buttons as a click does.
    for (QAbstractButton* b : AlignButtons())
        connect(b, &QAbstractButton::toggled, this, [this, b](bool on) {
            if (FReading)
                return;
            // One of the four is down once the user picks one: pressing another releases it, and
            // releasing the one down presses it again.
            if (!on) {
                // With Left down, clicking Left again leaves no button down, so it is pressed once
                // more, and that nested signal redraws the preview. If it went up because another
                // button was pressed, Alignment() finds that one and nothing more happens.
                if (!Alignment())
                    b->setChecked(true);
                return; // the button going down redraws
            }
            // Pressing Center while Left is down releases Left here; Left's own handler sees
            // Center down and returns, so the preview is drawn once, below.
            for (QAbstractButton* other : AlignButtons())
                if (other != b)
                    other->setChecked(false);
            UpdatePreview();
        });
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_ui->indentedButton, m_ui->hangingButton})
        connect(b, &QAbstractButton::toggled, this, [this, b](bool on) {
            if (!FReading)
                BtnIndentedClick(b, on);
        });
    for (TBlankSpinEdit* s : {m_ui->spaceBeforeSpin, m_ui->spaceAfterSpin, m_ui->leftIndentSpin, m_ui->rightIndentSpin,
                              m_ui->firstLineSpin, m_ui->borderWidthSpin, m_ui->paddingTopSpin, m_ui->paddingBottomSpin,
                              m_ui->paddingLeftSpin, m_ui->paddingRightSpin}) {
        connect(s, &QSpinBox::valueChanged, this, [this, s] { cxSpinEdit1PropertiesChange(s); });
        // valueChanged comes only when the number changes, so edits to the text that leave the
        // number alone are caught here. One keystroke may run the handler twice, with the same
        // outcome.
        connect(s->findChild<QLineEdit*>(), &QLineEdit::textEdited, this,
                [this, s] { cxSpinEdit1PropertiesChange(s); });
    }
    // No button or mixed flag depends on the line spacing, so it goes straight to the preview.
    connect(m_ui->lineSpacingSpin, &QDoubleSpinBox::valueChanged, this, &TParagraphFrm::UpdatePreview);
    connect(m_ui->lineSpacingSpin->findChild<QLineEdit*>(), &QLineEdit::textEdited, this,
            &TParagraphFrm::UpdatePreview);
    for (QCheckBox* c : {m_ui->topBorderBox, m_ui->bottomBorderBox, m_ui->leftBorderBox, m_ui->rightBorderBox})
        connect(c, &QCheckBox::toggled, this, [this, c] { cxSpinEdit1PropertiesChange(c); });
    connect(m_ui->borderTypeCombo, &QComboBox::currentIndexChanged, this, &TParagraphFrm::cxComboBox1PropertiesChange);
    connect(m_ui->backColorBox, &TNoteColorBox::colorChosen, this, [this] {
        // Choosing a colour ends the mixed state. With the flag still up, Change would leave the
        // chosen colour out.
        FBackgroundMixed = false;
        UpdatePreview();
    });
    connect(m_ui->borderColorBox, &TNoteColorBox::colorChosen, this, [this] {
        FBorderColorMixed = false;
        UpdatePreview();
    });
    connect(m_ui->okButton, &QPushButton::clicked, this, [this] {
        // The only step that writes to the note, so Cancel has nothing to undo.
        ApplyParagraphs();
        accept();
    });
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    BuildPreview();
    m_ui->pages->setCurrentIndex(0);
    ApplyLanguage();
    // The accessible names are set here and not in ApplyLanguage, which returns early when there
    // is no language file.
    m_ui->pages->setAccessibleName(Text(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Paragraph")));
    const QString preview = Text(QStringLiteral("Buttons"), QStringLiteral("Preview"));
    m_ui->indentsPreview->setAccessibleName(preview);
    m_ui->bordersPreview->setAccessibleName(preview);
    NameControls();
}

// Defined here because deleting the Ui object needs its full type, which comes from the generated
// header.
TParagraphFrm::~TParagraphFrm() = default;

// In the order of ParaAlign's values: ReadParagraphs and Alignment use the position in this list
// as the enum value.
QList<QAbstractButton*> TParagraphFrm::AlignButtons() const {
    return {m_ui->alignLeftButton, m_ui->alignCenterButton, m_ui->alignRightButton, m_ui->justifyButton};
}

// Without a language file the texts from the form and the constructor stay as they are.
void TParagraphFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    const QString bars = QStringLiteral("Text Editor Toolbars");
    const QString para = QStringLiteral("Paragraph");
    const QString opts = QStringLiteral("Options");
    const QString buttons = QStringLiteral("Buttons");
    setWindowTitle(Text(bars, QStringLiteral("Paragraph")));
    m_ui->pages->setTabText(0, Text(para, QStringLiteral("Indentations")));
    m_ui->pages->setTabText(1, Text(para, QStringLiteral("Borders")));
    m_ui->okButton->setText(Text(buttons, QStringLiteral("OK")));
    m_ui->cancelButton->setText(Text(buttons, QStringLiteral("Cancel")));
    m_ui->alignmentLabel->setText(AddColon(Text(para, QStringLiteral("Alignment"))));
    m_ui->alignLeftButton->setToolTip(Text(bars, QStringLiteral("Align Left")));
    m_ui->alignCenterButton->setToolTip(Text(bars, QStringLiteral("Align Center")));
    m_ui->alignRightButton->setToolTip(Text(bars, QStringLiteral("Align Right")));
    m_ui->justifyButton->setToolTip(Text(bars, QStringLiteral("Justify")));
    // Without pictures of their own these buttons show their text.
    m_ui->alignLeftButton->setText(Text(opts, QStringLiteral("Left")));
    m_ui->alignCenterButton->setText(Text(opts, QStringLiteral("Center")));
    m_ui->alignRightButton->setText(Text(opts, QStringLiteral("Right")));
    m_ui->justifyButton->setText(Text(bars, QStringLiteral("Justify")));
    m_ui->backColorLabel->setText(AddColon(Text(QStringLiteral("Common"), QStringLiteral("Color"))));
    m_ui->spacingGroup->setTitle(Text(para, QStringLiteral("Spacing")));
    m_ui->spaceBeforeLabel->setText(AddColon(Text(para, QStringLiteral("Before"))));
    m_ui->spaceAfterLabel->setText(AddColon(Text(para, QStringLiteral("After"))));
    m_ui->lineSpacingLabel->setText(AddColon(Text(bars, QStringLiteral("Line Spacing"))));
    m_ui->indentsGroup->setTitle(Text(para, QStringLiteral("Indentations")));
    m_ui->leftIndentLabel->setText(AddColon(Text(opts, QStringLiteral("Left"))));
    m_ui->rightIndentLabel->setText(AddColon(Text(opts, QStringLiteral("Right"))));
    m_ui->firstLineLabel->setText(AddColon(Text(para, QStringLiteral("First line"))));
    m_ui->indentedButton->setToolTip(Text(para, QStringLiteral("Indented")));
    m_ui->hangingButton->setToolTip(Text(para, QStringLiteral("Hanging")));
    // The button texts are copied from the tooltips, so the tooltips must be translated first. The
    // preview and colour labels further down are copied in the same way.
    m_ui->indentedButton->setText(m_ui->indentedButton->toolTip());
    m_ui->hangingButton->setText(m_ui->hangingButton->toolTip());
    m_ui->indentsPreviewLabel->setText(AddColon(Text(buttons, QStringLiteral("Preview"))));
    m_ui->bordersPreviewLabel->setText(m_ui->indentsPreviewLabel->text());
    m_ui->borderTypeLabel->setText(AddColon(Text(para, QStringLiteral("Type"))));
    m_ui->borderTypeCombo->setItemText(0, Text(buttons, QStringLiteral("None")));
    const QStringList kinds = {"Single", "Double", "Triple", "Thick Inside", "Thick Outside"};
    // Item 0, None, was set above, so the list is shifted by one: "Single" goes to item 1 and
    // "Thick Outside" to item 5.
    for (int i = 0; i < kinds.size(); ++i)
        m_ui->borderTypeCombo->setItemText(i + 1, Text(para, kinds[i]));
    m_ui->borderWidthLabel->setText(AddColon(Text(QStringLiteral("Table Properties"), QStringLiteral("Border width"))));
    m_ui->borderColorLabel->setText(m_ui->backColorLabel->text());
    m_ui->visibleBordersGroup->setTitle(Text(para, QStringLiteral("Visible borders")));
    m_ui->borderPaddingGroup->setTitle(Text(para, QStringLiteral("Indentations")));
    const QStringList sides = {"Top", "Bottom", "Left", "Right"};
    const QList<QCheckBox*> boxes = {m_ui->topBorderBox, m_ui->bottomBorderBox, m_ui->leftBorderBox,
                                     m_ui->rightBorderBox};
    const QList<QLabel*> labels = {m_ui->paddingTopLabel, m_ui->paddingBottomLabel, m_ui->paddingLeftLabel,
                                   m_ui->paddingRightLabel};
    for (int i = 0; i < 4; ++i) {
        boxes[i]->setText(Text(opts, sides[i]));
        labels[i]->setText(AddColon(Text(opts, sides[i])));
    }
    m_ui->backColorBox->setTexts(Text(buttons, QStringLiteral("None")),
                                 AddEllipsis(Text(bars, QStringLiteral("More Colors"))));
    m_ui->borderColorBox->setTexts(Text(bars, QStringLiteral("Automatic")),
                                   AddEllipsis(Text(bars, QStringLiteral("More Colors"))));
}

// Fills each preview with a grey, a black and a grey paragraph. UpdatePreview formats the black
// one and counts on it being the second.
void TParagraphFrm::BuildPreview() {
    for (qv::RichTextViewer* v : {m_ui->indentsPreview, m_ui->bordersPreview}) {
        v->clear();
        QTextCursor c(v->document());
        QTextCharFormat grey;
        QFont small = font();
        small.setPointSize(6);
        grey.setFont(small);
        grey.setForeground(QColor(0xC0, 0xC0, 0xC0));
        QTextCharFormat black = grey;
        black.setForeground(Qt::black);
        // The first paragraph already exists in the cleared document, so its character format is
        // set separately; insertBlock gives the later two theirs.
        c.setBlockCharFormat(grey);
        c.insertText(kSample, grey);
        c.insertBlock(QTextBlockFormat(), black);
        c.insertText(kSample, black);
        c.insertBlock(QTextBlockFormat(), grey);
        c.insertText(kSample, grey);
    }
}

// The closing call is needed even after a read: an index that did not change sends no signal, and
// the preview was held back during the read. It sets which border controls are enabled and draws
// the first preview.
void TParagraphFrm::showEvent(QShowEvent* e) {
    TNoteDialog::showEvent(e);
    if (FTargetEditor)
        ReadParagraphs();
    cxComboBox1PropertiesChange();
}

// FReading has to be lowered at the end on every path; an early return would leave the controls
// without effect.
void TParagraphFrm::ReadParagraphs() {
    FReading = true;
    const qv::rt::ParagraphReading r = qv::rt::readParagraphs(FTargetEditor->textCursor());
    // A mixed alignment presses no button, and stays as each paragraph has it unless one is pressed.
    if (r.alignment.shared()) {
        const int index = int(r.alignment.value);
        // All four buttons are set one by one, because their handlers, which would release the
        // others, do nothing during the read.
        for (int i = 0; i < 4; ++i)
            AlignButtons()[i]->setChecked(i == index);
    } else {
        for (QAbstractButton* b : AlignButtons())
            b->setChecked(false);
    }
    // A space of 6 in all the paragraphs shows 6, while 6 in one and 12 in another shows blank.
    // When nothing was read, the fallback is shown.
    auto show = [](TBlankSpinEdit* s, const qv::rt::MergedValue<int>& v, int otherwise) {
        if (v.mixed)
            s->setBlank();
        else
            s->setValueShown(v.read ? v.value : otherwise);
    };
    show(m_ui->spaceBeforeSpin, r.spaceBefore, 0);
    show(m_ui->spaceAfterSpin, r.spaceAfter, 0);
    show(m_ui->leftIndentSpin, r.leftIndent, 0);
    show(m_ui->rightIndentSpin, r.rightIndent, 0);
    if (r.lineSpacing.mixed)
        m_ui->lineSpacingSpin->setBlank();
    else
        m_ui->lineSpacingSpin->setValueShown(r.lineSpacing.value / 100.0);
    m_ui->indentedButton->setChecked(false);
    m_ui->hangingButton->setChecked(false);
    if (r.firstIndent.mixed) {
        m_ui->firstLineSpin->setBlank();
    } else {
        // The signed indent is split into a button and a size: -20 presses Hanging and shows 20.
        // Change puts the sign back.
        m_ui->indentedButton->setChecked(r.firstIndent.value > 0);
        m_ui->hangingButton->setChecked(r.firstIndent.value < 0);
        m_ui->firstLineSpin->setValueShown(std::abs(r.firstIndent.value));
    }
    // The box has no display of its own for a mixed background and shows clNone; the flag is what
    // keeps Change from writing that colour.
    FBackgroundMixed = r.background.mixed;
    m_ui->backColorBox->setColor(r.background.mixed ? clNone : r.background.value);
    // A mixed style selects no item. Index -1 is not 0, so the border controls stay enabled and
    // can be changed without touching the styles.
    m_ui->borderTypeCombo->setCurrentIndex(r.borderStyle.mixed ? -1 : int(r.borderStyle.value));
    show(m_ui->borderWidthSpin, r.borderWidth, 1);
    const QList<QCheckBox*> boxes = {m_ui->topBorderBox, m_ui->bottomBorderBox, m_ui->leftBorderBox,
                                     m_ui->rightBorderBox};
    const QList<TBlankSpinEdit*> distances = {m_ui->paddingTopSpin, m_ui->paddingBottomSpin, m_ui->paddingLeftSpin,
                                              m_ui->paddingRightSpin};
    for (int i = 0; i < 4; ++i) {
        FSideMixed[i] = r.sides[i].mixed;
        // A mixed side is shown unchecked, with its flag telling it from a side that is off. A
        // side that was not read is shown checked, so choosing a border type for plain paragraphs
        // draws all four sides.
        boxes[i]->setChecked(r.sides[i].mixed ? false : (r.sides[i].read ? r.sides[i].value : true));
        show(distances[i], r.distances[i], 0);
    }
    FBorderColorMixed = r.borderColor.mixed;
    m_ui->borderColorBox->setColor(r.borderColor.mixed  ? clNone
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

// Builds the record from the controls alone and changes nothing, so the preview and OK start from
// the same values. A member left unset means that each paragraph keeps its own.
qv::rt::ParagraphChange TParagraphFrm::Change() const {
    qv::rt::ParagraphChange c;
    c.alignment = Alignment();
    c.spaceBefore = intValue(m_ui->spaceBeforeSpin);
    c.spaceAfter = intValue(m_ui->spaceAfterSpin);
    c.leftIndent = intValue(m_ui->leftIndentSpin);
    c.rightIndent = intValue(m_ui->rightIndentSpin);
    // 20 with Hanging down becomes -20, otherwise 20. A blank field leaves the indent unset,
    // whichever button is down.
    if (const std::optional<int> first = intValue(m_ui->firstLineSpin))
        c.firstIndent = m_ui->hangingButton->isChecked() ? -*first : *first;
    // Rounded, not cut off: 1.15 * 100 comes to just under 115 in floating point, and truncation
    // would store 114.
    if (!m_ui->lineSpacingSpin->isBlank())
        c.lineSpacing = int(std::lround(m_ui->lineSpacingSpin->value() * 100));
    if (!FBackgroundMixed)
        c.background = m_ui->backColorBox->color();
    const int type = m_ui->borderTypeCombo->currentIndex();
    if (type >= 0)
        c.borderStyle = ParagraphBorderStyle(type);
    // With None chosen, the sides, distances, colour and width stay unset. A mixed style, -1,
    // comes in here, so those can change while each paragraph keeps its style.
    if (type != 0) {
        const QList<QCheckBox*> boxes = {m_ui->topBorderBox, m_ui->bottomBorderBox, m_ui->leftBorderBox,
                                         m_ui->rightBorderBox};
        const QList<TBlankSpinEdit*> distances = {m_ui->paddingTopSpin, m_ui->paddingBottomSpin, m_ui->paddingLeftSpin,
                                                  m_ui->paddingRightSpin};
        for (int i = 0; i < 4; ++i) {
            if (!FSideMixed[i])
                c.sides[i] = boxes[i]->isChecked();
            // The distances need no mixed flag, since a blank field says it already.
            c.distances[i] = intValue(distances[i]);
        }
        if (!FBorderColorMixed && m_ui->borderColorBox->color() != clNone)
            c.borderColor = m_ui->borderColorBox->color();
        c.borderWidth = intValue(m_ui->borderWidthSpin);
    }
    return c;
}

void TParagraphFrm::UpdatePreview() {
    // Handlers may call this before the dialog is shown or while it is being filled; showEvent
    // draws the preview once both are over.
    if (!isVisible() || FReading)
        return;
    // The preview shows the change at half scale; the line spacing and border width as they are.
    qv::rt::ParagraphChange c = Change();
    // The preview paragraph keeps its format between updates, so without a value here a mixed
    // alignment would show whatever was drawn last.
    if (!c.alignment)
        c.alignment = ParaAlign::Left;
    // Whole-number division towards zero: 5 becomes 2 and -5 becomes -2. Only this local record is
    // halved; ApplyParagraphs builds its own.
    for (std::optional<int>* v : {&c.spaceBefore, &c.spaceAfter, &c.leftIndent, &c.rightIndent, &c.firstIndent})
        if (*v)
            **v /= 2;
    for (std::optional<int>& d : c.distances)
        if (d)
            *d /= 2;
    // Gives the preview a border colour when a type is chosen but the colour is still mixed. The
    // note's own border colours are not affected.
    if (c.borderColor == std::nullopt && m_ui->borderTypeCombo->currentIndex() > 0)
        c.borderColor = clWhite;
    for (qv::RichTextViewer* v : {m_ui->indentsPreview, m_ui->bordersPreview}) {
        QTextBlock middle = v->document()->begin().next();
        QTextCursor at(middle);
        at.setBlockFormat(qv::rt::changedFormat(middle.blockFormat(), c));
        v->viewport()->update();
    }
}

void TParagraphFrm::ApplyParagraphs() {
    if (!FTargetEditor || FTargetEditor->isReadOnly())
        return;
    // textCursor() returns a copy, so the editor's own cursor is not the object passed on.
    QTextCursor c = FTargetEditor->textCursor();
    qv::rt::applyParagraphChange(c, Change());
}

void TParagraphFrm::BtnIndentedClick(QAbstractButton* Button, bool Checked) {
    // At most one of the two is down; releasing it means no first-line indent.
    QAbstractButton* other = Button == m_ui->indentedButton ? static_cast<QAbstractButton*>(m_ui->hangingButton)
                                                            : static_cast<QAbstractButton*>(m_ui->indentedButton);
    // With Hanging down and 20 shown, pressing Indented releases Hanging. The nested call for
    // Hanging finds Indented down and keeps the 20, so only the sign changes.
    if (Checked)
        other->setChecked(false);
    if (!m_ui->indentedButton->isChecked() && !m_ui->hangingButton->isChecked())
        m_ui->firstLineSpin->setValueShown(0);
    UpdatePreview();
}

void TParagraphFrm::cxSpinEdit1PropertiesChange(QObject* Sender) {
    if (FReading)
        return;
    // Keeps the buttons in step with the number: typing 12 with neither down presses Indented, and
    // typing 0 releases both. A blank field leaves them alone, as it says nothing about the
    // direction.
    if (Sender == m_ui->firstLineSpin && !m_ui->firstLineSpin->isBlank()) {
        const int v = m_ui->firstLineSpin->value();
        const bool down = m_ui->indentedButton->isChecked() || m_ui->hangingButton->isChecked();
        if (v > 0 && !down)
            m_ui->indentedButton->setChecked(true);
        else if (v == 0 && down) {
            m_ui->indentedButton->setChecked(false);
            m_ui->hangingButton->setChecked(false);
        }
    }
    const QList<QCheckBox*> boxes = {m_ui->topBorderBox, m_ui->bottomBorderBox, m_ui->leftBorderBox,
                                     m_ui->rightBorderBox};
    // Toggling a side settles that side only; the others stay mixed. Checking a mixed side and
    // unchecking it again therefore removes it from all the selected paragraphs.
    for (int i = 0; i < 4; ++i)
        if (Sender == boxes[i])
            FSideMixed[i] = false;
    UpdatePreview();
}

// Has no FReading test, so a style set by ReadParagraphs also updates the enabled state;
// UpdatePreview does its own check.
void TParagraphFrm::cxComboBox1PropertiesChange() {
    const bool on = m_ui->borderTypeCombo->currentIndex() != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->borderWidthSpin, m_ui->borderColorBox, m_ui->topBorderBox,
                                                      m_ui->bottomBorderBox, m_ui->leftBorderBox, m_ui->rightBorderBox,
                                                      m_ui->paddingTopSpin, m_ui->paddingBottomSpin,
                                                      m_ui->paddingLeftSpin, m_ui->paddingRightSpin})
        w->setEnabled(on);
    UpdatePreview();
}
