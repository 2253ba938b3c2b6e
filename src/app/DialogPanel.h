#pragma once

#include <QString>

class QDialog;
class QWidget;

// The frame of the small dialogs: name, title, Tahoma 8, deleted on close, and one margin-free
// panel named Panel1 filling the window, which is returned to hold the controls.
QWidget* SetUpDialogPanel(QDialog* Dialog, const QString& Name, const QString& Title);
