/*
 * Tests the search and replace histories and the search options, from the list operation itself to
 * the values that land in the registry. SaveSearchSettings takes no argument and writes what the
 * live TRichTextActionsDM holds; constructing a module reads the stored values back. The tests
 * therefore set the module's public fields, save, and then look either at the registry or at a
 * newly made module. The environment or fixture has to be in place before the module, whose
 * constructor already reads. The last test reaches the same save through OK in the options dialog.
 */
#include "app/OptionsFrm.h"
#include "app/Services.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RichTextActionsDM.h"
#include "editor/SearchSettings.h"
#include "platform/registry/Registry.h"

#include "OptionsDialogFixture.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kSearch = QStringLiteral("\\Software\\Velmora\\Quorvel\\Search");
const QString kSearchStrings = QStringLiteral("\\Software\\Velmora\\Quorvel\\Search\\SearchStrings");

// A key that does not exist gives an empty list, so the result alone cannot tell a missing key
// from one without values.
QStringList valueNames(const QString& key) {
    qv::Registry reg;
    if (!reg.keyExists(key) || !reg.openKeyReadOnly(key))
        return {};
    return reg.getValueNames();
}

TEST(SearchHistory, NewTextsGoFirstKnownOnesTradePlacesWithTheFirst) {
    struct Case {
        QStringList before;
        QString text;
        QStringList after;
        bool changed;
    };
    // Matching ignores case. A match further down is replaced by the new spelling: "C" swaps
    // positions 0 and 2 of a, b, c, d and gives C, b, a, d. A match that is already first leaves
    // the list alone, old spelling included, and the result is false.
    const Case cases[] = {
        {{}, "a", {"a"}, true},
        {{"a", "b", "c", "d"}, "e", {"e", "a", "b", "c", "d"}, true},
        // Found further down: trades places with the first, the ones between stay.
        {{"a", "b", "c", "d"}, "C", {"C", "b", "a", "d"}, true},
        {{"a", "b"}, "A", {"a", "b"}, false},
    };
    for (const Case& c : cases) {
        QStringList list = c.before;
        EXPECT_EQ(AddToHistory(list, c.text), c.changed) << c.text.toStdString();
        EXPECT_EQ(list, c.after) << c.text.toStdString();
    }
    // The history holds ten texts: with 0 to 9 stored, "new" goes in front and "9" drops off the
    // end, which leaves "8" last.
    QStringList full;
    for (int i = 0; i < 10; ++i)
        full << QString::number(i);
    EXPECT_TRUE(AddToHistory(full, "new"));
    EXPECT_EQ(full.size(), 10);
    EXPECT_EQ(full.first(), "new");
    EXPECT_EQ(full.last(), "8");
}

TEST(SearchSettings, DefaultsWithoutAKeyAndAShorterHistoryLeavesNoOldValues) {
    qv::test::TestEnvironment env(false);
    auto module = std::make_unique<TRichTextActionsDM>();
    EXPECT_FALSE(module->FMatchCase);
    EXPECT_FALSE(module->FWholeWords);
    EXPECT_TRUE(module->FSearchDescription);
    EXPECT_TRUE(module->FSearchHistory.isEmpty());

    // Ten texts come first so that the later save of three has String3 to String9 to remove. A
    // leftover would come back as a history text, because reading does not depend on the value
    // names.
    for (int i = 0; i < 10; ++i)
        module->FSearchHistory << QStringLiteral("text %1").arg(i);
    module->FReplaceHistory = {"r"};
    SaveSearchSettings();
    EXPECT_EQ(valueNames(kSearchStrings).size(), 10);
    module->FSearchHistory = {"x", "y", "z"};
    module->FMatchCase = true;
    SaveSearchSettings();
    EXPECT_EQ(valueNames(kSearchStrings), (QStringList{"String0", "String1", "String2"}));
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKeyReadOnly(kSearch));
        EXPECT_TRUE(reg.readBool("SearchDescription"));
        EXPECT_TRUE(reg.readBool("CaseSensitive"));
    }

    // A fresh start reads the values back; the last search text is never kept.
    module->FLastSearchText = "x";
    // Destroyed before the next one is made; the assignment alone would construct the new module
    // while the old one still lives.
    module.reset();
    module = std::make_unique<TRichTextActionsDM>();
    EXPECT_EQ(module->FSearchHistory, (QStringList{"x", "y", "z"}));
    EXPECT_EQ(module->FReplaceHistory, (QStringList{"r"}));
    EXPECT_TRUE(module->FMatchCase);
    EXPECT_TRUE(module->FLastSearchText.isEmpty());
}

TEST(SearchSettings, HistoryValuesAreReadInStoredOrderWhateverTheirNames) {
    qv::test::TestEnvironment env(false);
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKey(kSearchStrings, true));
        reg.writeString("String5", "first");
        reg.writeString("Other", "second");
        reg.writeInteger("Number", 3); // not a text: skipped
        ASSERT_TRUE(reg.openKey(kSearch, true));
        reg.writeString("SearchDescription", "0"); // wrong type: the default holds
    }
    TRichTextActionsDM module;
    EXPECT_EQ(module.FSearchHistory, (QStringList{"first", "second"}));
    // Read as a flag, the text "0" would give false, so true can only be the default.
    EXPECT_TRUE(module.FSearchDescription);
}

class SearchSettingsOptions : public qv::test::OptionsDialogFixture {};

TEST_F(SearchSettingsOptions, OptionsOkWritesTheSearchStateToo) {
    returningUser();
    {
        qv::Registry reg;
        reg.openKey(qv::test::kCalendar, true);
        reg.writeInteger("BackgroundMode", 0); // no picture for OK to look for
    }
    TOptionsFrm& options = *createForm();
    TRichTextActionsDM module;
    RegisterEditorParts();
    // Held in the module, never written by a search.
    module.FWholeWords = true;
    module.FSearchHistory = {"tax", "fee"};
    module.FReplaceHistory = {"levy"};

    options.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&options, qv::test::kStateWaitMs));
    QTest::mouseClick(control<QPushButton>("okButton"), Qt::LeftButton); // nothing changed: nothing written
    EXPECT_FALSE(qv::Registry().keyExists(kSearch));

    // The second round changes a setting that has nothing to do with searching, just to give OK
    // something to write; the search state must go along with it.
    options.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&options, qv::test::kStateWaitMs));
    control<QCheckBox>("confirmDeleteBox")->click();
    ASSERT_TRUE(control<QPushButton>("applyButton")->isEnabled());
    QTest::mouseClick(control<QPushButton>("okButton"), Qt::LeftButton);
    EXPECT_FALSE(options.isVisible());
    {
        qv::Registry reg;
        ASSERT_TRUE(reg.openKeyReadOnly(kSearch));
        EXPECT_TRUE(reg.readBool("WholeWords"));
        EXPECT_FALSE(reg.readBool("CaseSensitive"));
    }
    EXPECT_EQ(valueNames(kSearchStrings), (QStringList{"String0", "String1"}));
    qv::Registry reg;
    ASSERT_TRUE(reg.openKeyReadOnly(kSearchStrings));
    EXPECT_EQ(reg.readString("String1"), "fee");
    ASSERT_TRUE(reg.openKeyReadOnly(kSearch + "\\ReplaceStrings"));
    EXPECT_EQ(reg.readString("String0"), "levy");
    // Clears the application-wide editor pointer while the local module is still alive, so that
    // nothing refers to this test's objects afterwards.
    qv::app::setEditor(nullptr);
}

} // namespace
