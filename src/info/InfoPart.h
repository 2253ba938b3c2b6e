#pragma once

// Installs the information windows behind the main window's Help commands.
void RegisterInfoPart();
