#pragma once

class TRichTextActionsDM;

// The page layout of everything printed from the report window, kept under the Print key: the
// four margins, the header and footer texts, fonts, alignments and first-page flags.

// The defaults (20 mm margins, "- &p -" centred, "&d" at the right, both on page 1, the main
// window's font), then every value that is stored. A value of the wrong type counts as missing.
void LoadPrintSettings(TRichTextActionsDM& Module);
void SavePrintSettings(const TRichTextActionsDM& Module);
