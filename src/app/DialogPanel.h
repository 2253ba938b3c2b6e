#pragma once

#include <QString>

class QDialog;

// The frame of the small dialogs, before their form is set up: name, Tahoma 8, deleted on close.
// Their forms hold one margin-free layout, formLayout, filling the window.
void SetUpDialog(QDialog* Dialog, const QString& Name);
