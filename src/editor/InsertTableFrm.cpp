#include "editor/InsertTableFrm.h"

#include "app/Localization.h"
#include "editor/RichTextActionsDM.h"
#include "ui_InsertTableFrm.h"

#include <QStyle>

TInsertTableFrm* InsertTableFrm = nullptr;

TInsertTableFrm::TInsertTableFrm(qv::RichTextEditor* Editor, QWidget* parent)
    : TNoteDialog(Editor, parent), ui(std::make_unique<Ui::TInsertTableFrm>()) {
    ui->setupUi(this);
    InsertTableFrm = this;
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    connect(ui->cxButton1, &QPushButton::clicked, this, &TInsertTableFrm::cxButton1Click);
    connect(ui->cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage();
    NameControls();
}

TInsertTableFrm::~TInsertTableFrm() {
    if (InsertTableFrm == this)
        InsertTableFrm = nullptr;
}

void TInsertTableFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    const QString misc = QStringLiteral("Text Editor Miscellaneous");
    setWindowTitle(Text(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Insert Table")));
    ui->cxButton1->setText(Text(QStringLiteral("Buttons"), QStringLiteral("OK")));
    ui->cxButton2->setText(Text(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    ui->Label1->setText(AddColon(Text(misc, QStringLiteral("Table size"))));
    ui->Label2->setText(AddColon(Text(misc, QStringLiteral("Number of columns"))));
    ui->Label5->setText(AddColon(Text(misc, QStringLiteral("Number of rows"))));
}

void TInsertTableFrm::cxButton1Click() {
    if (RichTextActionsDM && FTargetEditor)
        RichTextActionsDM->InsertTable(FTargetEditor, ui->cxSpinEdit1->value(), ui->cxSpinEdit2->value());
    accept();
}
