/*
 * Sets a dialog's name, deletion on close and font, which its child widgets inherit.
 */
#include "app/DialogPanel.h"

#include <QDialog>

void SetUpDialog(QDialog* Dialog, const QString& Name) {
    Dialog->setObjectName(Name);
    Dialog->setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    Dialog->setFont(f);
}
