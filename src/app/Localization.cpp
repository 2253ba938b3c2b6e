/*
 * Looks interface texts up in the open language file, with the caller's English default as
 * fallback, and handles choosing, loading and switching that file. BuildLanguageMenu or
 * ChangeLanguage settles the name and path; LoadLanguageFile then swaps Qt's translator, opens the
 * file and has the registered windows read their texts again. That order matters, because each
 * step relies on the one before. The open file, the translator, the current name and the recorder
 * are process-wide and have no lock, so use them from the GUI thread.
 */
#include "app/Localization.h"

#include "app/FormRegistry.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "app/SplashScreenFrm.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/ProgramFolder.h"
#include "platform/ini/IniFile.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<qv::IniFile> g_languageFile;
std::unique_ptr<QTranslator> g_qtTranslator;
QString g_languageName;
LanguageLookupRecorder g_recorder;

const QString kLineBreak = QStringLiteral("#n#r");
const QString kExtension = QStringLiteral(".qvlg");

QString languageFolder() {
    return qv::programPath(QStringLiteral("Language"));
}

// Characters that never become an accelerator.
bool isSkippedAcceleratorChar(QChar c) {
    static const QString skipped = QStringLiteral(".;,:()\"/\\<>!?[]\u2019-+*= ");
    return skipped.contains(c);
}

void hideSplash() {
    if (splashScreenFrm())
        splashScreenFrm()->hide();
}

bool sameName(const QString& a, const QString& b) {
    // An empty string matches nothing, so a locale without a native name in Qt cannot match an
    // empty language or country.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

void removeQtTranslation() {
    if (!g_qtTranslator)
        return;
    // The application holds only a plain pointer to the translator, so it is taken out before the
    // object is destroyed.
    QCoreApplication::removeTranslator(g_qtTranslator.get());
    g_qtTranslator.reset();
}

// Qt's own texts in the language of the file, where Qt has them: the widgets of Qt that
// re-text themselves on a change of language do so now, before the program's texts are set, so
// that none of them overwrites a text of ours afterwards.
void loadQtTranslation(const QString& languageName) {
    // Done even when no new translation is found: Qt then shows its built-in English instead of
    // the previous language.
    removeQtTranslation();
    const QLocale locale = LanguageLocale(languageName);
    if (locale.language() != QLocale::C) {
        auto translator = std::make_unique<QTranslator>();
        bool loaded = false;
        // The first catalog that loads ends both loops, so Qt's own folder wins over the
        // program's, and within a folder qtbase wins over qt. For German, load looks for names
        // such as qtbase_de.qm.
        for (const QString& folder : QtTranslationFolders()) {
            // qtbase holds every text of the parts the program uses; qt_ also names modules it does not.
            for (const char* catalog : {"qtbase", "qt"})
                if ((loaded = translator->load(locale, QLatin1String(catalog), QStringLiteral("_"), folder)))
                    break;
            if (loaded)
                break;
        }
        if (loaded) {
            QCoreApplication::installTranslator(translator.get());
            g_qtTranslator = std::move(translator);
        }
    }
    // Widgets get the language change as posted events. Left in the queue, they would arrive only
    // after applyLanguageToForms had run. The null receiver stands for all objects.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

} // namespace

qv::IniFile* LanguageFile() {
    return g_languageFile.get();
}
QString LanguageName() {
    return g_languageName;
}
void SetLanguageName(const QString& Name) {
    g_languageName = Name;
}

void SetLanguageLookupRecorder(LanguageLookupRecorder Recorder) {
    g_recorder = std::move(Recorder);
}

QString ReadLanguageText(const QString& Section, const QString& Key, const QString& Default) {
    if (g_recorder)
        g_recorder(Section, Key, Default);
    return g_languageFile ? g_languageFile->readString(Section, Key, Default) : Default;
}

QString GetLanguageText(const QString& Section, const QString& Key, const QString& Default) {
    const QString value = ReadLanguageText(Section, Key, Default);
    return value.contains(kLineBreak) ? ExpandLineBreaks(value) : value;
}

QString ExpandLineBreaks(const QString& Text) {
    QString text = Text;
    // Only one closing marker is dropped: "A#n#rB#n#r" becomes A, CR LF, B, while "A#n#r#n#r"
    // keeps one CR LF after A.
    if (text.endsWith(kLineBreak))
        text.chop(kLineBreak.size());
    return text.replace(kLineBreak, QStringLiteral("\r\n"));
}

QString AddColon(const QString& Text) {
    return Text.endsWith(QLatin1Char(':')) ? Text : Text + QLatin1Char(':');
}

QString AddEllipsis(const QString& Text) {
    return Text.endsWith(QStringLiteral("...")) ? Text : Text + QStringLiteral("...");
}

bool IsSafeLanguageName(const QString& Name) {
    // Two dots in a row are refused anywhere, so "A..B" fails as well; single dots inside a name,
    // as in "A.B", pass.
    if (Name.isEmpty() || Name == QStringLiteral(".") || Name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : Name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0) || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString LanguageFilePath(const QString& Name) {
    if (!IsSafeLanguageName(Name))
        return {};
    const QString exact = languageFolder() + QLatin1Char('/') + Name + kExtension;
    if (QFileInfo::exists(exact))
        return exact;
    // Names differing only in case name the same language, as they did where the files came from.
    const QDir dir(languageFolder());
    // QDir matches name filters without regard to case by default, so a file ending in ".QVLG" is
    // listed too.
    for (const QString& file : dir.entryList({QStringLiteral("*") + kExtension}, QDir::Files | QDir::Hidden)) {
        if (file.compare(Name + kExtension, Qt::CaseInsensitive) == 0)
            return dir.filePath(file);
    }
    // A missing file still gives a path, so a non-empty result does not prove that the file
    // exists; BuildLanguageMenu checks that itself.
    return exact;
}

QStringList AvailableLanguages() {
    const QDir dir(languageFolder());
    QStringList names;
    for (const QString& file :
         dir.entryList({QStringLiteral("*") + kExtension}, QDir::Files | QDir::Hidden | QDir::System)) {
        // The size check leaves out a file called just ".qvlg", which the Hidden flag lets through
        // and which would give an empty name. The ending is cut by length, so "German.QVLG" gives
        // "German".
        if (file.endsWith(kExtension, Qt::CaseInsensitive) && file.size() > kExtension.size())
            names.append(file.left(file.size() - kExtension.size()));
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QString LoadLanguageName() {
    return qv::settings::readValue(qv::settings::Key::Language).toString();
}

void SaveLanguageName(const QString& Name) {
    qv::settings::writeValue(qv::settings::Key::Language, Name);
}

void ShowDamagedFileMessage(const QString& Path) {
    qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message21"),
                                   QStringLiteral("The file %1 is damaged and cannot be used."))
                       .arg(QDir::toNativeSeparators(Path)),
                   MB_OK | MB_ICONWARNING);
}

QLocale LanguageLocale(const QString& Name) {
    static const QRegularExpression withCountry(QStringLiteral(R"(^(.*\S)\s*\((.+)\)$)"));
    QString language = Name.trimmed(), country;
    // "Portuguese (Brazil)" splits into "Portuguese" and "Brazil". A name without closing brackets
    // stays whole and country stays empty.
    if (const auto m = withCountry.match(language); m.hasMatch()) {
        language = m.captured(1);
        country = m.captured(2).trimmed();
    }
    for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
        const auto lang = QLocale::Language(l);
        const QLocale own(lang);
        // For a language it has no data for, QLocale falls back to another locale. Without the
        // first test, that locale's native name could match under the wrong language.
        if (own.language() != lang ||
            (!sameName(QLocale::languageToString(lang), language) && !sameName(own.nativeLanguageName(), language)))
            continue;
        if (country.isEmpty())
            return own;
        // For Brazil this goes through the Portuguese locales until the territory's English or
        // native name matches, which gives pt_BR.
        for (const QLocale& candidate : QLocale::matchingLocales(lang, QLocale::AnyScript, QLocale::AnyTerritory))
            if (sameName(QLocale::territoryToString(candidate.territory()), country) ||
                sameName(candidate.nativeTerritoryName(), country))
                return candidate;
        // The language is known but the country is not: the language's default locale is still
        // better than the C locale, which would leave Qt's texts in English.
        return own;
    }
    return QLocale::c();
}

QStringList QtTranslationFolders() {
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath), qv::programPath(QStringLiteral("translations"))};
}

// The language for Qt's texts comes from the file's name, not its contents. completeBaseName cuts
// only the last extension, so a language called "A.B" keeps its full name.
void LoadLanguageFile(const QString& Path) {
    // Before the windows take their texts again: see loadQtTranslation.
    loadQtTranslation(QFileInfo(Path).completeBaseName());
    // The old object is destroyed before the new one is built, so two never stand on the same path
    // when the current language is loaded again.
    g_languageFile.reset();
    g_languageFile = std::make_unique<qv::IniFile>(Path);
    // A refused file is reported, but loading goes on: the windows are still given their texts
    // again.
    if (g_languageFile->refused())
        ShowDamagedFileMessage(Path);
    // Why a file could not be written is told in the language too, by whichever layer wrote it.
    qv::setFileTextTranslator([](const QString& key, const QString& english) {
        // The lookup happens when a message is needed, so this function follows later language
        // switches and falls back to English after CloseLanguageFile.
        return GetLanguageText(QStringLiteral("Messages"), key, english);
    });
    // Must stay last, since the windows' callbacks look their texts up in the file opened above.
    qv::app::applyLanguageToForms();
}

// applyLanguageToForms is not called here, so the registered windows are not given their texts
// again; later lookups return their defaults.
void CloseLanguageFile() {
    removeQtTranslation();
    g_languageFile.reset();
    g_languageName.clear();
}

// Works in two parts that can be used apart: a null Menu skips the items and ticks, and without
// Apply no file is loaded, no warning is shown and the stored name stays as it is.
void BuildLanguageMenu(QMenu* Menu, bool Apply, std::function<void(const QString& Name)> OnItemClick) {
    if (Menu) {
        Menu->clear();
        // clear removes the actions but not their group, which is a child of the menu; without
        // this loop each rebuild would leave another group behind.
        for (QActionGroup* old :
             Menu->findChildren<QActionGroup*>(QStringLiteral("LanguageGroup"), Qt::FindDirectChildrenOnly))
            delete old;
        auto* group = new QActionGroup(Menu);
        group->setObjectName(QStringLiteral("LanguageGroup"));
        // Lets no item be ticked, as when the stored language has no file in the folder.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        for (const QString& name : AvailableLanguages()) {
            // A single ampersand would be taken as an accelerator mark, so it is doubled for
            // display. The plain name is kept in the item's data for the tick below and in the
            // lambda for the click.
            QAction* item = Menu->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
            item->setCheckable(true);
            item->setData(name);
            group->addAction(item);
            // Name and callback are captured by value because a click comes long after this call
            // has returned. Menu as the context ends the connection with the menu.
            QObject::connect(item, &QAction::triggered, Menu, [name, OnItemClick] {
                if (OnItemClick)
                    OnItemClick(name);
                else
                    ChangeLanguage(name);
            });
            qv::app::markCommandHandled(item);
        }
    }

    QString name = LoadLanguageName();
    if (name.isEmpty())
        name = QStringLiteral("English");
    QString path = LanguageFilePath(name);
    const bool found = !path.isEmpty() && QFileInfo::exists(path);
    // A missing English file is not reported, as the built-in texts are English anyway. In other
    // cases the name is replaced and saved, so the warning does not come back at the next start.
    if (!found && name != QStringLiteral("English") && Apply) {
        hideSplash();
        // No language file is open yet, so the text stays English. An unsafe name is shown as
        // the path it would have made, but never opened.
        const QString shown = path.isEmpty() ? languageFolder() + QLatin1Char('/') + name + kExtension : path;
        qv::messageBox(QStringLiteral("Cannot find the ") + QDir::toNativeSeparators(shown) + QStringLiteral(" file."),
                       MB_OK | MB_ICONWARNING);
        path = languageFolder() + QStringLiteral("/English") + kExtension;
        name = QStringLiteral("English");
        SaveLanguageName(name);
    }
    if (path.isEmpty())
        path = languageFolder() + QStringLiteral("/English") + kExtension;

    if (Menu) {
        for (QAction* item : Menu->actions())
            item->setChecked(item->data().toString() == name);
    }
    if (Apply) {
        // Set before loading, so that a window re-texted by LoadLanguageFile already gets the new
        // name from LanguageName.
        g_languageName = name;
        LoadLanguageFile(path);
    }
}

void ChangeLanguage(const QString& Name) {
    const QString path = LanguageFilePath(Name);
    if (path.isEmpty())
        return; // only names of the Language folder's files get here
    // The choice is stored before the file is opened, so it stays stored even if the file turns
    // out to be damaged.
    SaveLanguageName(Name);
    g_languageName = Name;
    LoadLanguageFile(path);
}

namespace {

// Each call has its own set of used characters, so a letter is kept unique among the accelerators
// given within one menu but may appear again in a sub-menu. "File", "Find", "Filter" become
// "&File", "F&ind", "Fi&lter".
void assignLevel(const QList<QAction*>& items, const QMenu* languageMenu) {
    QSet<QString> used;
    for (QAction* item : items) {
        if (!item || item->isSeparator())
            continue;
        const QString caption = item->text();
        if (!caption.contains(QLatin1Char('&'))) {
            for (qsizetype i = 0; i < caption.size(); ++i) {
                const QChar c = caption.at(i);
                // Case folding makes "F" and "f" one key, as an accelerator does not tell them
                // apart.
                const QString key = QString(c).toCaseFolded();
                if (isSkippedAcceleratorChar(c) || used.contains(key))
                    continue;
                used.insert(key);
                QString withAccelerator = caption;
                withAccelerator.insert(i, QLatin1Char('&'));
                item->setText(withAccelerator);
                // Stops at the first free character. If the loop finds none, the caption stays
                // without an accelerator.
                break;
            }
        }
        // The language menu's own item has been handled above like any other; only its entries are
        // left out.
        if (QMenu* sub = item->menu(); sub && sub != languageMenu)
            assignLevel(sub->actions(), languageMenu);
    }
}

} // namespace

void AssignMenuAccelerators(const QList<QAction*>& Items, const QMenu* LanguageMenu) {
    hideSplash();
    assignLevel(Items, LanguageMenu);
}

TRulerTexts ReadRulerTexts() {
    TRulerTexts t;
    // Each field's initial text serves as key and as default, so it must still be unchanged when
    // it is read here. A field added to TRulerTexts but not to this list would stay English.
    for (QString* text : {&t.HintColumnMove, &t.HintIndentFirst, &t.HintIndentLeft, &t.HintIndentHanging,
                          &t.HintIndentRight, &t.HintLevelDec, &t.HintLevelInc, &t.HintMarginLeft, &t.HintMarginRight,
                          &t.HintTabCenter, &t.HintTabDecimal, &t.HintTabLeft, &t.HintTabRight, &t.HintTabWordBar})
        *text = ReadLanguageText(QStringLiteral("Text Editor Ruler"), *text, *text);
    return t;
}

void LocalizeRuler(qv::TabRuler* Ruler) {
    if (!Ruler || !LanguageFile())
        return;
    Ruler->setToolTip(ReadRulerTexts().HintTabLeft);
}
