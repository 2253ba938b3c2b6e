#pragma once

// Installs the import wizard and the export dialog behind the main window's commands.
void RegisterExchangePart();
