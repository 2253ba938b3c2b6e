#pragma once

// Installs the Print dialog behind the main window's Print command.
void RegisterPrintPart();
