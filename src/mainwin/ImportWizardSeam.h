#pragma once

class QDialog;
class QWidget;

// How the main window opens the import wizard, which belongs to a subsystem above it. Until one is
// installed the Import command stays disabled.
using ImportWizardFactory = QDialog* (*)(QWidget* parent);

ImportWizardFactory importWizardFactory();
// nullptr removes it.
void setImportWizardFactory(ImportWizardFactory factory);
