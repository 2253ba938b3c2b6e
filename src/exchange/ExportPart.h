#pragma once

// Installs the export dialog behind the main window's Export command.
void RegisterExportPart();
