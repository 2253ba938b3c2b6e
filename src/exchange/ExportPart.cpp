/*
 * Registers a function that supplies the export dialog whenever one is requested.
 */
#include "exchange/ExportPart.h"

#include "app/Services.h"
#include "exchange/ExportFrm.h"

void RegisterExportPart() {
    qv::app::programParts().createExportFrm = [](QWidget* parent) -> QDialog* {
        return ExportFrm ? ExportFrm : new TExportFrm(parent);
    };
}
