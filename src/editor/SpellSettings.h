#pragma once

class TAutoCorrect;
class TSpellChecker;

// The spell checker's settings: the dictionary list (SpellCheck\Dictionaries), its thirteen options
// (SpellCheck), check-as-you-type (Options) and the AutoCorrect lists in the Dictionaries folder.
// They work on RvDxSpellChecker1 and the AutoCorrect it was given; without one they do nothing.

// Saves the list again whenever a newly added dictionary has loaded (the first-run default, Add
// Dictionary), and tells the user about a pair that could not be loaded.
void ConnectSpellSettings(TSpellChecker* Checker);

void LoadSpellDictionaries();
void SaveSpellDictionaries();
void LoadSpellCheckOptions();
void SaveSpellCheckOptions();
void LoadAutoSpellCheck();
// Apply: live spelling of every note editor follows the switch (the button's click); Options OK
// only stores it.
void SaveAutoSpellCheck(bool Apply);

// The AutoCorrect options dialog changed the lists: a list file that could not be read is set aside
// now, since saving will replace it.
void SpellListsEdited();
