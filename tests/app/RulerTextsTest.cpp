/*
 * Checks where the ruler's hints come from with and without a language file. The fixture writes a
 * file to a temporary folder and loads it; ReadRulerTexts() then gives the texts, and
 * LocalizeRuler() puts them on the ruler. The loaded language is shared by the whole process, so
 * TearDown closes it before the next test.
 */
#include "app/Localization.h"
#include "platform/richtext/RichTextEditor.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RulerTextsTest : public ::testing::Test {
protected:
    void TearDown() override { CloseLanguageFile(); }
    // A failed ASSERT leaves only this function; the test that called it goes on.
    void openLanguage(const QByteArray& text) {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Test.qvlg"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        LoadLanguageFile(path);
    }
    QTemporaryDir dir;
    qv::RichTextEditor editor;
    // Declared after the editor it points to, and so destroyed before it.
    qv::TabRuler ruler{&editor};
};

TEST_F(RulerTextsTest, WithoutALanguageFileTheRulerKeepsItsHint) {
    ruler.setToolTip(QStringLiteral("unchanged"));
    LocalizeRuler(&ruler);
    EXPECT_EQ(ruler.toolTip(), QStringLiteral("unchanged"));
    // The English text is available even now; LocalizeRuler just does not apply it.
    EXPECT_EQ(ReadRulerTexts().HintTabLeft, QStringLiteral("Left aligned tab"));
    LocalizeRuler(nullptr);
}

TEST_F(RulerTextsTest, TextsComeStraightFromTheFileUnderTheirEnglishKeys) {
    openLanguage("[Text Editor Ruler]\r\n"
                 "Left aligned tab=Linksbündiger Tabulator\r\n"
                 "Resize table column=Spalte#n#rändern\r\n"
                 "Decimal aligned tab=Dezimaltabulator\r\n"
                 "Word Bar aligned tab=Tabulator mit Leiste\r\n"
                 "[Other]\r\n"
                 "Right aligned tab=not this section\r\n");
    const TRulerTexts t = ReadRulerTexts();
    EXPECT_EQ(t.HintTabLeft, QString::fromUtf8("Linksbündiger Tabulator"));
    EXPECT_EQ(t.HintColumnMove, QString::fromUtf8("Spalte#n#rändern")) << "markers are kept";
    EXPECT_EQ(t.HintTabDecimal, QStringLiteral("Dezimaltabulator"));
    // Its key stands under [Other], so the English text remains.
    EXPECT_EQ(t.HintTabRight, QStringLiteral("Right aligned tab"));
    EXPECT_EQ(t.HintIndentHanging, QStringLiteral("Hanging Indent"));
    EXPECT_EQ(t.HintLevelDec, QStringLiteral("Decrease level"));
    EXPECT_EQ(t.HintTabWordBar, QStringLiteral("Tabulator mit Leiste"));

    LocalizeRuler(&ruler);
    EXPECT_EQ(ruler.toolTip(), QString::fromUtf8("Linksbündiger Tabulator"));
}

} // namespace
