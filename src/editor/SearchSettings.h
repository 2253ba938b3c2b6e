#pragma once

#include <QString>
#include <QStringList>

// The search options and the search and replace histories of the command module, kept under
// Search (CaseSensitive, WholeWords, SearchDescription; SearchStrings and ReplaceStrings as String0,
// String1, ...). They work on RichTextActionsDM; without one they do nothing.

void LoadSearchSettings();
void SaveSearchSettings();

// Puts a search or replacement text into its history (newest first, at most ten). A text not yet in
// the list (ignoring case) goes first; one further down trades places with the first entry; the
// first entry already is it: nothing changes. True when the list changed.
bool AddToHistory(QStringList& List, const QString& Text);

// Entries a history keeps.
inline constexpr int kSearchHistorySize = 10;
