/*
 * Asks for the size of a table and, on OK, passes columns and rows in that order to the shared
 * command module together with the editor the dialog was opened for.
 */
#include "editor/InsertTableFrm.h"

#include "app/Localization.h"
#include "editor/RichTextActionsDM.h"
#include "ui_InsertTableFrm.h"

#include <QStyle>

TInsertTableFrm::TInsertTableFrm(qv::RichTextEditor* Editor, QWidget* parent)
    : TNoteDialog(Editor, parent), m_ui(std::make_unique<Ui::TInsertTableFrm>()) {
    m_ui->setupUi(this);
    m_ui->iconLabel->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    connect(m_ui->okButton, &QPushButton::clicked, this, &TInsertTableFrm::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage();
    NameControls();
}

// Defined here and not in the header, because the unique_ptr can only delete the layout class
// where its full type is known.
TInsertTableFrm::~TInsertTableFrm() = default;

void TInsertTableFrm::ApplyLanguage() {
    // Without a language file the texts from the layout stay in place.
    if (!LanguageFile())
        return;
    const QString misc = QStringLiteral("Text Editor Miscellaneous");
    setWindowTitle(Text(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Insert Table")));
    m_ui->okButton->setText(Text(QStringLiteral("Buttons"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(Text(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    m_ui->tableSizeLabel->setText(AddColon(Text(misc, QStringLiteral("Table size"))));
    m_ui->columnsLabel->setText(AddColon(Text(misc, QStringLiteral("Number of columns"))));
    m_ui->rowsLabel->setText(AddColon(Text(misc, QStringLiteral("Number of rows"))));
}

void TInsertTableFrm::cxButton1Click() {
    // With no command module or no editor nothing is inserted, yet the dialog still closes as
    // accepted.
    if (RichTextActionsDM && FTargetEditor)
        RichTextActionsDM->InsertTable(FTargetEditor, m_ui->columnsSpin->value(), m_ui->rowsSpin->value());
    accept();
}
