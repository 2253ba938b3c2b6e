#pragma once

class TMainFrm;
class TSpellChecker;

// The main window's spelling commands: check as you type, AutoCorrect, the two options dialogs and
// Add Dictionary. The two switches show down while they are on.
void ConnectSpellingCommands(TMainFrm* Main, TSpellChecker* Checker);
