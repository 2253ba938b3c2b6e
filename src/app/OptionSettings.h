#pragma once

// Loading and saving of the options in the registry.

// Writes the first-run defaults when the key MainForm is missing; true when it did.
bool InitDefaultOptions();
// Reads every option into the Options dialog and collects the applied settings.
void LoadAllOptions();
// Saves the background settings of the applied settings.
void SaveBackgroundSettings();
