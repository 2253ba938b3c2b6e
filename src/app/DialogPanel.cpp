#include "app/DialogPanel.h"

#include <QDialog>
#include <QVBoxLayout>

QWidget* SetUpDialogPanel(QDialog* Dialog, const QString& Name, const QString& Title) {
    Dialog->setObjectName(Name);
    Dialog->setWindowTitle(Title);
    Dialog->setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    Dialog->setFont(f);

    auto* outer = new QVBoxLayout(Dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(Dialog);
    panel->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(panel);
    return panel;
}
