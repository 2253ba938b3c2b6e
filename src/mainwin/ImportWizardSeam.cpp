/*
 * Keeps the installed import wizard factory in a file-local pointer, null until set.
 */
#include "mainwin/ImportWizardSeam.h"

namespace {
ImportWizardFactory g_factory = nullptr;
} // namespace

ImportWizardFactory importWizardFactory() {
    return g_factory;
}

void setImportWizardFactory(ImportWizardFactory factory) {
    g_factory = factory;
}
