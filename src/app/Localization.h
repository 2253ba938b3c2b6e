#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace qv {
class IniFile;
class TabRuler;
} // namespace qv

// Interface texts. Every text of the program is an English literal; a language file
// (Language/<name>.qvlg in the program folder, an INI file keyed by section and English text)
// replaces them. With no language file open the English text is used.

// The open language file: absent until the main window's start-up load, then always one. The
// main window owns it in name; it lives here so that every window can look texts up.
qv::IniFile* LanguageFile();
// The current language name (shown in the Language menu and stored as Options\Language).
QString LanguageName();
void SetLanguageName(const QString& Name);

// The translation, with "#n#r" markers turned into line breaks.
QString GetLanguageText(const QString& Section, const QString& Key, const QString& Default);
// The damaged-file warning, for a settings, language or skin file that cannot be used (too large,
// unreadable); the English text stands when the language file itself is the damaged one.
void ShowDamagedFileMessage(const QString& Path);
// A text straight from the file, markers kept: what most window texts use.
QString ReadLanguageText(const QString& Section, const QString& Key, const QString& Default);
// While set, every lookup is reported (section, key, English default), file open or not: how a
// test learns every text the windows ask for. An empty function stops the reports.
using LanguageLookupRecorder = std::function<void(const QString& Section, const QString& Key, const QString& Default)>;
void SetLanguageLookupRecorder(LanguageLookupRecorder Recorder);
// "#n#r" -> CR LF; a marker that ends the text adds no line break.
QString ExpandLineBreaks(const QString& Text);
// "Name" -> "Name:", "Open" -> "Open..." (nothing added when already there).
QString AddColon(const QString& Text);
QString AddEllipsis(const QString& Text);

// Whether a stored language name can name a file of the Language folder: no path separators, no
// "..", nothing that reaches outside it.
bool IsSafeLanguageName(const QString& Name);
// The file of a language: the exact name first, then a file whose name differs only in case.
// Empty for an unsafe name.
QString LanguageFilePath(const QString& Name);
// The names of the Language folder's files, sorted ignoring case.
QStringList AvailableLanguages();

// The stored language name; empty when none is stored.
QString LoadLanguageName();
void SaveLanguageName(const QString& Name);

// The locale a language name stands for: its English or its own name ("German", "Deutsch"), a
// country in brackets after it ("Portuguese (Brazil)"); the C locale for a name no locale has.
QLocale LanguageLocale(const QString& Name);
// The folders Qt's own translations are looked for in: Qt's own folder, then the program folder's
// "translations" (for a machine without Qt's translations installed).
QStringList QtTranslationFolders();

// Makes the file the open language file and gives every open window its texts again. Qt's own
// texts (standard buttons and dialogs, context menus, key names) follow the file's language where
// Qt has a translation for it; elsewhere they stay English.
void LoadLanguageFile(const QString& Path);
// Back to no language file (the English texts): the state before the start-up load.
void CloseLanguageFile();
// Fills the Language menu (one checkable item per file), works out the current language and, with
// Apply, loads it. A saved language whose file is gone is reported once and replaced by English.
// A click on an item calls OnItemClick with the language name (ChangeLanguage when empty).
void BuildLanguageMenu(QMenu* Menu, bool Apply, std::function<void(const QString& Name)> OnItemClick = {});
// What a click on a language item does: stores the name, makes it current and loads its file.
void ChangeLanguage(const QString& Name);

// Gives menu items without an accelerator the first free character of their caption, level by
// level; LanguageMenu, when met as a sub-menu, is left as it is.
void AssignMenuAccelerators(const QList<QAction*>& Items, const QMenu* LanguageMenu = nullptr);

// The hint texts of a note ruler, read straight from section "Text Editor Ruler" (markers kept);
// each key is also its English text.
struct TRulerTexts {
    QString HintColumnMove = QStringLiteral("Resize table column");
    QString HintIndentFirst = QStringLiteral("First Indent");
    QString HintIndentLeft = QStringLiteral("Left Indent");
    QString HintIndentHanging = QStringLiteral("Hanging Indent");
    QString HintIndentRight = QStringLiteral("Right Indent");
    QString HintLevelDec = QStringLiteral("Decrease level");
    QString HintLevelInc = QStringLiteral("Increase level");
    QString HintMarginLeft = QStringLiteral("Left margin");
    QString HintMarginRight = QStringLiteral("Right margin");
    QString HintTabCenter = QStringLiteral("Center aligned tab");
    QString HintTabDecimal = QStringLiteral("Decimal aligned tab");
    QString HintTabLeft = QStringLiteral("Left aligned tab");
    QString HintTabRight = QStringLiteral("Right aligned tab");
    QString HintTabWordBar = QStringLiteral("Word Bar aligned tab");
};
TRulerTexts ReadRulerTexts();
// Gives a note ruler its hint in the current language; with no language file open nothing
// changes. Our tab ruler has one hint for the whole strip: a click there sets a left aligned tab.
void LocalizeRuler(qv::TabRuler* Ruler);
