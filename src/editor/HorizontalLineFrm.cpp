/*
 * Lets the user choose a colour and a width, each width shown as a sample bar, and inserts the
 * line into the target editor on OK. The position in the width list is the link between the two
 * halves: the constructor adds the widths in order from 1, and cxButton1Click turns the index back
 * into a width.
 */
#include "editor/HorizontalLineFrm.h"

#include "app/Localization.h"
#include "editor/NoteColorBox.h"
#include "ui_HorizontalLineFrm.h"

#include <QPainter>
#include <QStyle>

THorizontalLineFrm::THorizontalLineFrm(qv::RichTextEditor* Editor, QWidget* parent)
    : TNoteDialog(Editor, parent), m_ui(std::make_unique<Ui::THorizontalLineFrm>()) {
    m_ui->setupUi(this);
    m_ui->iconLabel->setPixmap(style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(32, 32));
    m_ui->colorBox->setSpecial(TNoteColorBox::Special::Automatic);
    m_ui->colorBox->setColor(qv::rt::clWindowText);
    // Each width shows a bar of its own thickness.
    m_ui->widthCombo->setIconSize(QSize(60, 12));
    // The bar is centred in the 12-pixel height, rounding up towards the top: width 1 starts at y
    // = 5, width 5 at y = 3. A new pixmap has undefined contents, so it is cleared first, and the
    // painter is ended before the icon takes the pixmap.
    for (int w = 1; w <= 5; ++w) {
        QPixmap bar(60, 12);
        bar.fill(Qt::transparent);
        QPainter p(&bar);
        p.fillRect(QRect(4, (12 - w) / 2, 52, w), palette().color(QPalette::Text));
        p.end();
        m_ui->widthCombo->addItem(QIcon(bar), QString::number(w));
    }
    m_ui->widthCombo->setCurrentIndex(0);
    connect(m_ui->okButton, &QPushButton::clicked, this, &THorizontalLineFrm::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage();
    NameControls();
}

THorizontalLineFrm::~THorizontalLineFrm() = default;

// Without a language file the texts of the layout stay.
void THorizontalLineFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    const QString bars = QStringLiteral("Text Editor Toolbars");
    const QString misc = QStringLiteral("Text Editor Miscellaneous");
    setWindowTitle(Text(bars, QStringLiteral("Horizontal Line")));
    m_ui->okButton->setText(Text(QStringLiteral("Buttons"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(Text(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    m_ui->propertiesLabel->setText(AddColon(GetLanguageText(misc, QStringLiteral("Horizontal Line properties"),
                                                            QStringLiteral("Horizontal Line properties"))));
    m_ui->colorLabel->setText(AddColon(Text(QStringLiteral("Common"), QStringLiteral("Color"))));
    m_ui->widthLabel->setText(AddColon(Text(misc, QStringLiteral("Width"))));
    m_ui->colorBox->setTexts(Text(bars, QStringLiteral("Automatic")),
                             AddEllipsis(Text(bars, QStringLiteral("More Colors"))));
}

void THorizontalLineFrm::cxButton1Click() {
    if (FTargetEditor && !FTargetEditor->isReadOnly()) {
        QTextCursor c = FTargetEditor->textCursor();
        // The edit block makes removing the selection and inserting the line a single undo step.
        c.beginEditBlock();
        c.removeSelectedText();
        // Index 0 is width 1, so the order of the list must not change without this line.
        qv::rt::insertHorizontalLine(c, m_ui->colorBox->color(), m_ui->widthCombo->currentIndex() + 1);
        c.endEditBlock();
        // textCursor() returns a copy, so the editor's caret moves only when the cursor is set
        // back.
        FTargetEditor->setTextCursor(c);
    }
    accept();
}
