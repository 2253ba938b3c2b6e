// Every text the program looks up must be in every shipped language file. The texts are learnt two
// ways: the real windows are opened with the lookups recorded (this finds keys built from tables),
// and the sources are read for lookups with a literal section and key (this finds the messages of
// paths no window takes on its own).
#include "app/ColorSchemeFrm.h"
#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RecurrenceFrm.h"
#include "editor/RecurrenceSelectionFrm.h"
#include "editor/RichTextActionsDM.h"
#include "info/AboutFrm.h"
#include "info/NewsletterFrm.h"
#include "info/ProgramFrm.h"
#include "info/TipOfTheDayFrm.h"
#include "mainwin/DeleteConfirmationFrm.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/GoToDateFrm.h"
#include "mainwin/MainFrm.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Skins.h"
#include "store/DatabasesDM.h"
#include "mainwin/PasswordFrm.h"
#include "ProgramFixture.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Key = QPair<QString, QString>; // section, key

// Keys whose text is the language's own data, not an interface text.
bool isLanguageData(const Key& k) {
    return k.first == QLatin1String("Info");
}

QSet<Key> keysInSources() {
    // After simplified(): QStringLiteral("Section"), QStringLiteral("Key") as the first two arguments.
    static const QRegularExpression lookup(
        QStringLiteral(R"re((?:GetLanguageText|ReadLanguageText)\((?:QStringLiteral|QLatin1String)\("([^"]+)"\), ?)re"
                       R"re((?:QStringLiteral|QLatin1String)\("([^"]+)"\))re"));
    QSet<Key> keys;
    QDirIterator it(QStringLiteral(QUORVEL_SOURCE_DIR), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll()).simplified();
        for (auto m = lookup.globalMatch(text); m.hasNext();) {
            const auto hit = m.next();
            keys.insert({hit.captured(1), hit.captured(2)});
        }
    }
    return keys;
}

class LanguageCoverage : public qv::test::ProgramFixture {
protected:
    LanguageCoverage() : ProgramFixture({.commandModule = true, .palette = true, .entryEditors = true}) {}
    void prepareEnvironment() override {
        QDir(env->programFolder() + QStringLiteral("/Language")).removeRecursively();
        ASSERT_TRUE(qv::test::copyTree(QStringLiteral(QUORVEL_SHARE_DIR "/Language"),
                                       env->programFolder() + QStringLiteral("/Language")));
        SetLanguageLookupRecorder([this](const QString& section, const QString& key, const QString&) {
            if (!key.isEmpty())
                looked.insert({section, key});
        });
    }
    void TearDown() override {
        SetLanguageLookupRecorder({});
        ProgramFixture::TearDown();
    }

    // Opens every window of the program with a language file loaded, so that each looks its texts up.
    void openEveryWindow() {
        const QString german = env->programFolder() + QStringLiteral("/Language/German.qvlg");
        ASSERT_TRUE(startMain().created());
        for (const char* style : {"dxBarButtonRibbon", "dxBarButtonMixed", "dxBarButtonStandard"})
            main->action(QLatin1String(style))->trigger();
        main->action(QStringLiteral("dxBarButtonNew"))->trigger();
        ASSERT_EQ(EntryEditorForms().FEditorForms().size(), 1);

        std::vector<std::unique_ptr<QWidget>> windows;
        windows.emplace_back(new TColorSchemeFrm);
        windows.emplace_back(new TGoToDateFrm);
        windows.emplace_back(new TPasswordFrm);
        auto* confirm = new TDeleteConfirmationFrm;
        confirm->FShowCheckBox = true;
        windows.emplace_back(confirm);
        windows.emplace_back(new TEntriesListFrm);
        windows.emplace_back(new TAboutFrm);
        windows.emplace_back(new TNewsletterFrm);
        auto* program = new TProgramFrm;
        program->FProgramName = QStringLiteral("Drevant");
        windows.emplace_back(program);
        windows.emplace_back(new TTipOfTheDayFrm);
        windows.emplace_back(new TRecurrenceFrm);
        for (bool deleteMode : {false, true}) {
            auto* recurrence = new TRecurrenceSelectionFrm;
            recurrence->FDeleteMode = deleteMode;
            windows.emplace_back(recurrence);
        }

        LoadLanguageFile(german);
        for (auto& w : windows) {
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), qv::test::kStateWaitMs)) << w->metaObject()->className();
            w->hide();
        }
        module->ApplyLanguage();
        options->ApplyLanguage();
        windows.clear();
        for (TAppointmentsFrm* f : EntryEditorForms().FEditorForms())
            delete f;
        main.reset();
    }

    QSet<Key> looked;
};

TEST_F(LanguageCoverage, EveryShippedLanguageHasEveryTextTheProgramLooksUp) {
    openEveryWindow();
    // The windows reached the places this test relies on: main window, ribbon, dialogs, editor.
    for (const Key& k : {Key{"Toolbars", "Mixed Style"}, Key{"Toolbars", "General"}, Key{"Buttons", "Cancel"},
                         Key{"Recurring Item", "Delete the series"}, Key{"Common", "Ready"},
                         Key{"Recurrence", "Weekly"}, Key{"Recurrence", "Ends after"}})
        EXPECT_TRUE(looked.contains(k)) << k.first.toStdString() << " / " << k.second.toStdString();
    const QSet<Key> scanned = keysInSources();
    EXPECT_GT(scanned.size(), 40);
    const QSet<Key> all = looked + scanned;

    const QDir languages(QStringLiteral(QUORVEL_SHARE_DIR "/Language"));
    const QStringList files = languages.entryList({QStringLiteral("*.qvlg")}, QDir::Files);
    ASSERT_TRUE(files.contains(QStringLiteral("German.qvlg")));
    for (const QString& file : files) {
        // English is the program's own text: its file carries only the language's data.
        if (file == QLatin1String("English.qvlg"))
            continue;
        const qv::IniFile ini(languages.filePath(file));
        QMap<QString, QStringList> missing;
        for (const Key& k : all)
            if (!isLanguageData(k) && !ini.valueExists(k.first, k.second))
                missing[k.first] << k.second;
        QString report;
        for (auto it = missing.cbegin(); it != missing.cend(); ++it) {
            QStringList keys = it.value();
            keys.sort();
            report += QStringLiteral("[%1]\n%2\n").arg(it.key(), keys.join(QLatin1Char('\n')));
        }
        EXPECT_TRUE(missing.isEmpty()) << file.toStdString() << " lacks:\n" << report.toStdString();
    }
}

// A German value equal to its English text is an untranslated line, unless the word is the same in
// both languages; a key given twice in a section leaves one of its two texts unused.
TEST_F(LanguageCoverage, GermanTranslatesEachTextOnce) {
    static const QSet<QString> sameInGerman = {
        QStringLiteral("OK"),        QStringLiteral("E-Mail"),      QStringLiteral("Web"),
        QStringLiteral("Desktop"),   QStringLiteral("Name"),        QStringLiteral("Status"),
        QStringLiteral("Text"),      QStringLiteral("Symbol"),      QStringLiteral("Normal"),
        QStringLiteral("Port"),      QStringLiteral("Proxy"),       QStringLiteral("Standard"),
        QStringLiteral("Hyperlink"), QStringLiteral("Information"), QStringLiteral("Format"),
        QStringLiteral("Details"),   QStringLiteral("Info"),
    };
    QFile f(QStringLiteral(QUORVEL_SHARE_DIR "/Language/German.qvlg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString section;
    QStringList same;
    QSet<Key> seen;
    QStringList twice;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            section = line.mid(1, line.size() - 2);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char(';')) || eq <= 0 || section == QLatin1String("Info"))
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (seen.contains({section, key}))
            twice << QStringLiteral("[%1] %2").arg(section, key);
        seen.insert({section, key});
        if (key == value && !sameInGerman.contains(key) && key.contains(QRegularExpression(QStringLiteral("[a-z]"))))
            same << QStringLiteral("[%1] %2").arg(section, key);
    }
    EXPECT_TRUE(same.isEmpty()) << same.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(twice.isEmpty()) << twice.join(QLatin1Char('\n')).toStdString();
}

} // namespace
