#include "editor/HorizontalLineFrm.h"

#include "app/Localization.h"
#include "editor/NoteColorBox.h"
#include "ui_HorizontalLineFrm.h"

#include <QPainter>
#include <QStyle>

THorizontalLineFrm* HorizontalLineFrm = nullptr;

THorizontalLineFrm::THorizontalLineFrm(qv::RichTextEditor* Editor, QWidget* parent)
    : TNoteDialog(Editor, parent), ui(std::make_unique<Ui::THorizontalLineFrm>()) {
    ui->setupUi(this);
    HorizontalLineFrm = this;
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(32, 32));
    ui->cxColorComboBox1->setSpecial(TNoteColorBox::Special::Automatic);
    ui->cxColorComboBox1->setColor(qv::rt::clWindowText);
    // Each width shows a bar of its own thickness.
    ui->cxComboBox1->setIconSize(QSize(60, 12));
    for (int w = 1; w <= 5; ++w) {
        QPixmap bar(60, 12);
        bar.fill(Qt::transparent);
        QPainter p(&bar);
        p.fillRect(QRect(4, (12 - w) / 2, 52, w), palette().color(QPalette::Text));
        p.end();
        ui->cxComboBox1->addItem(QIcon(bar), QString::number(w));
    }
    ui->cxComboBox1->setCurrentIndex(0);
    connect(ui->cxButton1, &QPushButton::clicked, this, &THorizontalLineFrm::cxButton1Click);
    connect(ui->cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage();
    NameControls();
}

THorizontalLineFrm::~THorizontalLineFrm() {
    if (HorizontalLineFrm == this)
        HorizontalLineFrm = nullptr;
}

void THorizontalLineFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    const QString bars = QStringLiteral("Text Editor Toolbars");
    const QString misc = QStringLiteral("Text Editor Miscellaneous");
    setWindowTitle(Text(bars, QStringLiteral("Horizontal Line")));
    ui->cxButton1->setText(Text(QStringLiteral("Buttons"), QStringLiteral("OK")));
    ui->cxButton2->setText(Text(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    ui->Label1->setText(AddColon(GetLanguageText(misc, QStringLiteral("Horizontal Line properties"),
                                                 QStringLiteral("Horizontal Line properties"))));
    ui->Label2->setText(AddColon(Text(QStringLiteral("Common"), QStringLiteral("Color"))));
    ui->Label5->setText(AddColon(Text(misc, QStringLiteral("Width"))));
    ui->cxColorComboBox1->setTexts(Text(bars, QStringLiteral("Automatic")),
                                   AddEllipsis(Text(bars, QStringLiteral("More Colors"))));
}

void THorizontalLineFrm::cxButton1Click() {
    if (FTargetEditor && !FTargetEditor->isReadOnly()) {
        QTextCursor c = FTargetEditor->textCursor();
        c.beginEditBlock();
        c.removeSelectedText();
        qv::rt::insertHorizontalLine(c, ui->cxColorComboBox1->color(), ui->cxComboBox1->currentIndex() + 1);
        c.endEditBlock();
        FTargetEditor->setTextCursor(c);
    }
    accept();
}
