// The Find window on a real calendar.qvd, opened with the main window's Find command and driven as a
// user would: typing a text, ticking options, clicking Find, double-clicking a result.
#include "app/ColorSchemeFrm.h"
#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "app/PaintHelpers.h"
#include "app/Services.h"
#include "app/WinMain.h"
#include "editor/AddDictionaryFrm.h"
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "editor/EntrySearch.h"
#include "editor/FindFrm.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RecurrenceSelectionFrm.h"
#include "editor/RichTextActionsDM.h"
#include "editor/SpellCommands.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "platform/core/DateSerial.h"
#include "platform/registry/Registry.h"
#include "platform/ui/DateNavigator.h"
#include "platform/richtext/NoteStream.h"
#include "platform/ui/Skins.h"
#include "platform/winmsg/ModalDialog.h"
#include "platform/richtext/RichTextEditor.h"
#include "print/PrintPreviewFrm1.h"
#include "print/PrintPart.h"
#include "print/ReportCommands.h"
#include "mainwin/BackupFrm.h"
#include "mainwin/RestoreFrm.h"
#include "app/OptionsControls.h"
#include "store/DatabasesDM.h"
#include "store/EntryStorage.h"
#include "CalendarRows.h"
#include "Controls.h"
#include "ProgramFixture.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"
#include "DateSerials.h"
#include "LongTitles.h"

#include <QAction>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleOption>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

#include <memory>

namespace {

using qv::test::at;

// What a real double click sends: press, release, double click, release.
void doubleClick(QWidget* w, const QPoint& p) {
    QTest::mouseClick(w, Qt::LeftButton, {}, p);
    QTest::mouseDClick(w, Qt::LeftButton, {}, p);
}

// The text passes through a document, so the bytes are what the editor's own note writer produces.
// setPlainText starts a new paragraph at each "\n": note("quarterly\nreport") stores two
// paragraphs, which the paragraph tests below rely on.
QByteArray note(const QString& text) {
    QTextDocument doc;
    doc.setPlainText(text);
    return qv::rt::writeNoteStream(&doc);
}

// Fixture for the window tests. It starts the program with its main window shown, and its helpers
// write rows straight into the calendar, open Find through the main window's command and read the
// window's controls by name. The control helpers need an open Find window, so a test calls
// openFind() before search(), tick() or results().
class FindTest : public qv::test::ProgramFixture {
protected:
    FindTest() : ProgramFixture({.commandModule = true, .palette = true, .entryEditors = true}) {}
    // The base class comes first because the main window, the module and the database used here
    // are its work. Find and the report parts are registered before the main window starts. An
    // ASSERT that fails here keeps the test body from running.
    void SetUp() override {
        ProgramFixture::SetUp();
        RegisterFindWindow();
        RegisterReportPart();
        RegisterPrintPart();
        TMainFrm& m = startMain(false);
        ASSERT_TRUE(m.created());
        ConnectSpellingCommands(&m, module->FSpellChecker);
        m.setGeometry(200, 150, 900, 640);
        m.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m, qv::test::kStateWaitMs));
    }
    // Both windows go before the base class takes down the program beneath them. A test that
    // opened neither is fine, since deleting null does nothing. The two setters then clear what
    // the application holds, so the next test's SetUp registers afresh.
    void TearDown() override {
        delete findForm();
        delete qv::print::reportWindow();
        qv::app::setReport(nullptr);
        qv::app::setFindWindow(nullptr);
        ProgramFixture::TearDown();
    }

    // Writes to the Calendar table behind the program's back and returns the new row's ID. Tests
    // that need the main window's entries to match call ReloadEntries() afterwards.
    qint64 addRow(const QVariantMap& columns) { return qv::test::insertCalendarRow(db->ADOConnection1, columns); }
    // Without further columns the entry lies on 6 May 2024 from nine to ten. A column in more
    // replaces the default of the same name, so passing B_Date and End_Date moves the entry and
    // passing Description just adds a note.
    qint64 addEntry(const QString& title, const QVariantMap& more = {}) {
        QVariantMap row{{"Title", title}, {"B_Date", at(2024, 5, 6, 9)}, {"End_Date", at(2024, 5, 6, 10)}};
        for (auto it = more.begin(); it != more.end(); ++it)
            row.insert(it.key(), it.value());
        return addRow(row);
    }
    // Daily from 6 May 2024 at nine, ending after count occurrences (0: no end); the listed
    // occurrences are deleted.
    qint64 addSeries(const QString& title, int count, const QList<int>& deleted) {
        // The series row itself. With count 3 and deleted {0, 1} it gets Per_Type 1, Repeat_Count
        // 3 and HasException Y; with count 0 it gets Per_Type 0 and so has no end.
        const qint64 id = addEntry(title, {{"Repeat", "1"},
                                           {"Per_Type", count ? "1" : "0"},
                                           {"Repeat_Count", count},
                                           {"Count_Val", 1},
                                           {"HasException", deleted.isEmpty() ? "N" : "Y"}});
        // Each deleted occurrence is a row of Type 3 that points to the series by OwnerID. The
        // index counts from zero and is also the day offset: index 1 is 7 May, so of three
        // occurrences with 0 and 1 deleted the one on 8 May is left.
        for (int i : deleted)
            addRow({{"OwnerID", id},
                    {"Type", "3"},
                    {"Title", title},
                    {"Repeat", "1"},
                    {"RecurrenceIndex", i},
                    {"B_Date", at(2024, 5, 6 + i, 9)},
                    {"End_Date", at(2024, 5, 6 + i, 10)}});
        // The ID of the series row, which a test needs as OwnerID when it adds a changed
        // occurrence.
        return id;
    }

    // The Find window's controls, by name.
    static QCheckBox* box(const char* name) { return qv::test::control<QCheckBox>(findForm(), name); }
    static QPushButton* button(const char* name) { return qv::test::control<QPushButton>(findForm(), name); }
    static QLabel* label(const char* name) { return qv::test::control<QLabel>(findForm(), name); }
    static QComboBox* combo(const char* name) { return qv::test::control<QComboBox>(findForm(), name); }
    static QTreeWidget* tree(const char* name) { return qv::test::control<QTreeWidget>(findForm(), name); }
    static QProgressBar* progress(const char* name) { return qv::test::control<QProgressBar>(findForm(), name); }
    // Goes through the menu action, so the window is set up the way the command does it. The check
    // is an EXPECT because a function that returns a value cannot use ASSERT; callers assert on
    // the returned pointer instead.
    TFindFrm* openFind() {
        main->action(QStringLiteral("dxBarButtonFind"))->trigger();
        EXPECT_TRUE(findForm() && findForm()->isVisible());
        return findForm();
    }
    // Types the text and clicks Find; waits for the count.
    QStringList search(const QString& text) {
        TFindFrm* f = findForm();
        // Selecting the old text first lets the typed text replace it; otherwise a second search
        // would look for both texts run together.
        combo("searchCombo")->lineEdit()->selectAll();
        QTest::keyClicks(combo("searchCombo")->lineEdit(), text);
        QTest::mouseClick(button("findButton"), Qt::LeftButton);
        // The search goes on after the click returns, so the list is complete only once
        // Searching() turns false. On a timeout this fails the test but still returns the rows
        // found so far.
        EXPECT_TRUE(qv::test::waitFor([f] { return !f->Searching(); }, qv::test::kStateWaitMs));
        return results();
    }
    // Titles in the order of the rows, so comparing with a list checks the order of the results as
    // well as their number.
    QStringList results() const {
        QStringList out;
        for (int i = 0; i < tree("resultsList")->topLevelItemCount(); ++i)
            out << tree("resultsList")->topLevelItem(i)->text(0);
        return out;
    }
    // Clicks only when the state differs, because a click on a box that is already right would
    // turn it over. The click lands 4 pixels from the left edge, on the box's mark, as the widget
    // can be wider than its caption. A failed ASSERT here leaves this helper but not the test that
    // called it.
    void tick(QCheckBox* box, bool on) {
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        ASSERT_EQ(box->isChecked(), on);
    }
};

TEST(TextMatching, CaseAndWholeWords) {
    struct Case {
        const char* text;
        const char* needle;
        bool matchCase, wholeWords, found;
    };
    // The cases fix the rules at their edges: a comma ends a word, an underscore does too, so "x"
    // is a whole word in "x_y", and an empty needle is found nowhere.
    const Case cases[] = {
        {"Dentist at nine", "dentist", false, false, true},
        {"Dentist at nine", "dentist", true, false, false},
        {"Dentists", "Dentist", false, true, false},
        {"the Dentist, then", "dentist", false, true, true},
        // A whole word found later counts although an earlier hit is inside a word.
        {"Dentists and Dentist", "Dentist", true, true, true},
        {"x_y", "x", false, true, true},
        {"anything", "", false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextContains(c.text, c.needle, c.matchCase, c.wholeWords), c.found) << c.text << " / " << c.needle;
}

// The search matches with a prepared needle; it must find exactly what TextContains finds.
TEST(TextMatching, APreparedNeedleFindsWhatTextContainsFinds) {
    // 60 times 13 characters put 780 characters of filler before the capital umlaut, so the
    // needles from the tail are met only near the end of a long text.
    const QString longText = QStringLiteral("filler words ").repeated(60) + QString::fromUtf8("\xC3\x84rger am Ende");
    // One character outside the basic plane, which a QString holds as two code units. A word
    // boundary test that looks at single units could split it.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Pairs where a prepared search could part from a plain one: a needle longer than its text, an
    // empty text, capitals beyond ASCII, a sharp s against "SS", where the two spellings differ in
    // length, and digits that run on into a letter.
    const std::pair<QString, QString> cases[] = {
        {"Dentists and Dentist", "Dentist"},
        {"x_y", "x"},
        {"short", "much longer than the text"},
        {"", "a"},
        {QString::fromUtf8("\xCE\xA3\xCE\xA5\xCE\xA3\xCE\xA4\xCE\x97\xCE\x9C\xCE\x91"), // Greek capitals
         QString::fromUtf8("\xCF\x83\xCF\x85\xCF\x83\xCF\x84\xCE\xB7\xCE\xBC\xCE\xB1")},
        {QString::fromUtf8("Stra\xC3\x9F"
                           "e"),
         "STRASSE"},
        {QStringLiteral("smile ") + emoji + QStringLiteral(" here"), emoji},
        {QStringLiteral("room 12b"), QStringLiteral("12")},
        {longText, QString::fromUtf8("\xC3\xA4rger")},
        {longText, QStringLiteral("words")},
        {longText, QStringLiteral("Ende")},
    };
    // Each pair runs under all four settings of the two options, 44 comparisons for the 11 pairs.
    // This asks for agreement alone and does not say which answer is right.
    for (const auto& [text, needle] : cases)
        for (const bool matchCase : {false, true})
            for (const bool wholeWords : {false, true})
                EXPECT_EQ(TTextMatcher(needle, matchCase, wholeWords).In(text),
                          TextContains(text, needle, matchCase, wholeWords))
                    << text.left(40).toStdString() << " / " << needle.toStdString() << " " << matchCase << wholeWords;
    // These two fix the answers themselves, since the loop above would also pass if both functions
    // were wrong in the same way. "filler word" occurs just as the start of "filler words", so it
    // is no whole-word hit.
    EXPECT_TRUE(TTextMatcher(QString::fromUtf8("\xC3\xA4rger"), false, true).In(longText));
    EXPECT_FALSE(TTextMatcher(QStringLiteral("filler word"), false, true).In(longText));
}

TEST_F(FindTest, WhatIsFoundAndWhatIsNot) {
    addEntry("Dentist");
    // A Completion of 100 makes the entry a completed one, which is listed only while the window's
    // Show Completed box is ticked.
    addEntry("Call the dentist", {{"Completion", 100}});
    // The title does not contain the word, so this entry can be found through its note alone.
    addEntry("Appointment", {{"Description", note("bring the dentist's card")}});
    // Three series for three outcomes: both of two occurrences deleted, so nothing is left to
    // list; two of three deleted, so one remains; and a series without an end, which two deletions
    // cannot use up.
    addSeries("Dentist every day, all deleted", 2, {0, 1});
    addSeries("Dentist every day, one left", 3, {0, 1});
    const qint64 open = addSeries("Dentist forever", 0, {0, 1});
    // A changed occurrence is an entry of its own; a deleted one is never listed.
    addRow({{"OwnerID", open},
            {"Type", "4"},
            {"Title", "Dentist moved"},
            {"Repeat", "1"},
            {"RecurrenceIndex", 3},
            {"B_Date", at(2024, 5, 9, 11)},
            {"End_Date", at(2024, 5, 9, 12)}});
    db->ReloadEntries();
    // The command is a toggle that starts on. It is switched before Find opens because the check
    // below is that the new window takes over the main window's state.
    main->action(QStringLiteral("dxBarButtonShowCompleted"))->trigger(); // off
    ASSERT_FALSE(main->showCompleted());

    ASSERT_TRUE(openFind());
    EXPECT_FALSE(box("showCompletedBox")->isChecked()) << "follows the main window";
    tick(box("searchDescriptionBox"), false);
    // Four titles: the completed entry is hidden, the one matching in its note is passed over
    // while descriptions are off, and the fully deleted series has no occurrence to show.
    EXPECT_EQ(search("dentist"),
              (QStringList{"Dentist", "Dentist every day, one left", "Dentist forever", "Dentist moved"}));
    EXPECT_EQ(label("resultsLabel")->text(), "Found 4 record(s)");

    tick(box("searchDescriptionBox"), true);
    tick(box("showCompletedBox"), true);
    // The two ticked options bring in one entry each, and they appear among the others in the
    // order the rows were added.
    EXPECT_EQ(search("dentist"), (QStringList{"Dentist", "Call the dentist", "Appointment",
                                              "Dentist every day, one left", "Dentist forever", "Dentist moved"}));
    EXPECT_TRUE(main->showCompleted() == false) << "the window's box is never written back";

    tick(box("matchCaseBox"), true);
    tick(box("wholeWordsBox"), true);
    // Matching case drops "Call the dentist", and also "Appointment", whose note has the word in
    // lower case. The series titles have it capitalised and standing alone, so they stay.
    EXPECT_EQ(search("Dentist"),
              (QStringList{"Dentist", "Dentist every day, one left", "Dentist forever", "Dentist moved"}));
    EXPECT_TRUE(search("nothing like it").isEmpty());
    EXPECT_EQ(label("resultsLabel")->text(), "Found 0 record(s)");
    EXPECT_FALSE(button("printButton")->isEnabled());

    // The main window's Show Completed reaches the open window.
    main->action(QStringLiteral("dxBarButtonShowCompleted"))->trigger();
    EXPECT_TRUE(box("showCompletedBox")->isChecked());
}

TEST_F(FindTest, EnterInTheSearchFieldSearches) {
    addEntry("Dentist");
    db->ReloadEntries();
    TFindFrm* f = openFind();
    ASSERT_TRUE(f);
    // This test types by hand rather than through search(), because search() clicks the button and
    // here the Return key has to start the search.
    QLineEdit* field = combo("searchCombo")->lineEdit();
    field->setFocus();
    QTest::keyClicks(field, "dent");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(qv::test::waitFor([f] { return !f->Searching(); }, qv::test::kStateWaitMs));
    EXPECT_EQ(results(), QStringList{"Dentist"});
    EXPECT_EQ(label("resultsLabel")->text(), "Found 1 record(s)");
}

TEST_F(FindTest, ANoteThatCannotBeReadIsSkippedAndCounted) {
    // The length is given because the bytes contain a zero, at which a constructor taking just the
    // pointer would stop. It counts 6 letters, 2 escaped bytes and the 7 letters of "garbage", 15
    // in all.
    addEntry("Plain", {{"Description", QByteArray("QVNOTE\x01\x00garbage", 15)}});
    addEntry("Other", {{"Description", note("plain words")}});
    db->ReloadEntries();
    ASSERT_TRUE(openFind());
    tick(box("searchDescriptionBox"), true);
    // The unreadable note comes first, so finding "Other" shows that the search went on past it.
    EXPECT_EQ(search("words"), QStringList{"Other"});
    EXPECT_EQ(label("resultsLabel")->text(), "Found 1 record(s) 1 note(s) could not be read.");
}

// A note is searched paragraph by paragraph, the cells of its tables (nested ones too) included; a
// text never matches across two paragraphs.
TEST_F(FindTest, NotesAreSearchedByParagraphTablesIncluded) {
    QTextDocument tables;
    QTextCursor c(&tables);
    c.insertText(QStringLiteral("see below"));
    // Builds a 1 by 2 table whose second cell holds a 1 by 1 table, and puts the text into that
    // inner cell. The words are thus two tables deep, where a walk over the top-level paragraphs
    // alone would miss them.
    QTextTable* outer = c.insertTable(1, 2);
    QTextCursor cell = outer->cellAt(0, 1).firstCursorPosition();
    cell.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("the Quarterly report"));
    addEntry("Budget", {{"Description", qv::rt::writeNoteStream(&tables)}});
    addEntry("Split", {{"Description", note("quarterly\nreport")}});
    db->ReloadEntries();
    ASSERT_TRUE(openFind());
    tick(box("searchDescriptionBox"), true);
    // "Split" has the same two words but in neighbouring paragraphs, so the phrase matches in
    // "Budget" alone.
    EXPECT_EQ(search("quarterly report"), QStringList{"Budget"});
    tick(box("wholeWordsBox"), true);
    // Each note has "report" as a word of its own, while "repor" in the next check is a mere part
    // of it and finds nothing.
    EXPECT_EQ(search("report"), (QStringList{"Budget", "Split"}));
    EXPECT_TRUE(search("repor").isEmpty());
    tick(box("matchCaseBox"), true);
    // "Budget" spells the word with a capital, so with case matched the lower-case note is the one
    // that remains.
    EXPECT_EQ(search("quarterly"), QStringList{"Split"});
    EXPECT_EQ(label("resultsLabel")->text(), "Found 1 record(s)");
}

TEST_F(FindTest, ASearchCanBeStoppedAndTheWindowAnswersMeanwhile) {
    {
        // Notes of a common size, so that the search takes more than one slice however fast it is.
        const QString rest = QStringLiteral("\nwhat to bring along to the meeting").repeated(50);
        // One transaction around all 20,000 rows saves a commit for each insert, which would make
        // the setup very slow.
        qv::db::Transaction t(db->ADOConnection1);
        for (int i = 0; i < 20000; ++i)
            addEntry(QStringLiteral("Entry %1").arg(i),
                     {{"Description", note(QStringLiteral("note %1").arg(i) + rest)}});
        t.commit();
    }
    TFindFrm* f = openFind();
    tick(box("searchDescriptionBox"), true);
    // The typing and the click are done here because search() would wait for the end, and this
    // test has to act while the search is under way.
    QTest::keyClicks(combo("searchCombo")->lineEdit(), "note 39");
    QTest::mouseClick(button("findButton"), Qt::LeftButton);
    ASSERT_TRUE(f->Searching());
    EXPECT_EQ(label("resultsLabel")->text(), "Search...");
    // The Find button has become Stop.
    EXPECT_EQ(button("findButton")->text(), "Stop");
    // Waiting for progress above zero makes sure that the second click meets a search that has
    // already worked through some entries. The wait also lets the window handle its events.
    ASSERT_TRUE(qv::test::waitFor([] { return progress("searchProgress")->value() > 0; }));
    QTest::mouseClick(button("findButton"), Qt::LeftButton);
    // Checked without a wait: the click itself ends the search and turns the button back into
    // Find.
    EXPECT_FALSE(f->Searching());
    EXPECT_EQ(button("findButton")->text(), "Find");
    // Stopping leaves the rows found so far in the list, and the label counts them as after a full
    // search.
    EXPECT_TRUE(label("resultsLabel")->text().startsWith("Found "));
    EXPECT_LT(results().size(), 1111) << "stopped before the end";
}

TEST_F(FindTest, HistoryKeepsTenAndATextWithoutItsNumberStillCounts) {
    addEntry("Dentist");
    db->ReloadEntries();
    ASSERT_TRUE(openFind());
    // Eleven different texts, "text 0" to "text 10", are one more than the history holds, so "text
    // 0" drops out and the newest stands first.
    for (int i = 0; i < 11; ++i)
        search(QStringLiteral("text %1").arg(i));
    EXPECT_EQ(combo("searchCombo")->count(), 10);
    EXPECT_EQ(combo("searchCombo")->itemText(0), "text 10");
    EXPECT_EQ(module->FSearchHistory.size(), 10);
    {
        // The history is also written to the registry, one value for each text, with String0 for
        // the newest.
        qv::Registry reg;
        ASSERT_TRUE(reg.openKeyReadOnly("\\Software\\Velmora\\Quorvel\\Search\\SearchStrings"));
        EXPECT_EQ(reg.getValueNames().size(), 10);
        EXPECT_EQ(reg.readString("String0"), "text 10");
    }
    // A known text further down trades places with the first.
    search("text 5");
    EXPECT_EQ(combo("searchCombo")->itemText(0), "text 5");
    EXPECT_EQ(combo("searchCombo")->itemText(5), "text 10");

    // A language whose count text lost its "%s" still shows the number.
    const QString path = env->root() + QStringLiteral("/Lost.qvlg");
    QFile lang(path);
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    // The count text here has no place for a number, while the button's caption is an ordinary
    // translation. The caption is used as given, and for the count the English text appears
    // instead.
    lang.write("[Messages]\nApplication message6=Gefunden\n[Toolbars]\nFind=Suchen\n");
    lang.close();
    LoadLanguageFile(path);
    EXPECT_EQ(button("findButton")->text(), "Suchen") << "the open window takes the new language";
    EXPECT_EQ(search("Dentist"), QStringList{"Dentist"});
    EXPECT_EQ(label("resultsLabel")->text(), "Found 1 record(s)");
}

TEST_F(FindTest, ResultsOpenTheEditorOrSelectTheGridRow) {
    addEntry("Dentist");
    // A day later than the others but inside the range selected below, so the grid has a row for
    // it to select.
    addEntry("Dentist again", {{"B_Date", at(2024, 5, 7, 9)}, {"End_Date", at(2024, 5, 7, 10)}});
    const qint64 gone = addEntry("Dentist gone");
    db->ReloadEntries();
    main->navigator()->selectRange(QDate(2024, 5, 6), QDate(2024, 5, 8));
    ASSERT_TRUE(openFind());
    ASSERT_EQ(search("dentist").size(), 3);
    QTreeWidget* list = tree("resultsList");
    EXPECT_TRUE(list->hasFocus()) << "the list takes the focus after a search";

    // A reader hears a row's title and, on its right-hand icon, what the icon does: in the interface
    // language, also for the rows found before the language changed.
    const auto heardIcon = [&](int row) {
        QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(list)->tableInterface()->cellAt(row, 1);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    // The columns are named for what they hold, though their header is not drawn.
    const auto columnNames = [&] {
        QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(list)->tableInterface();
        return QStringList{table->columnDescription(0), table->columnDescription(1)};
    };
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(heardIcon(row), "Show in Records") << row;
    EXPECT_EQ(columnNames(), (QStringList{"Title", "Show in Records"}));
    // The language changes while the three rows are already in the list, so a name fixed when the
    // row was made would still be English here.
    LoadLanguageFile(env->programFolder() + QStringLiteral("/Language/German.qvlg"));
    EXPECT_EQ(heardIcon(2), QStringLiteral("In den Einträgen zeigen"));
    EXPECT_EQ(columnNames(), (QStringList{"Titel", "In den Einträgen zeigen"}));
    // Back to the built-in English texts, which the window title and the message checked below are
    // compared with.
    CloseLanguageFile();

    // A click on a row's right-hand icon selects it in the grid.
    const QRect second = list->visualItemRect(list->topLevelItem(1));
    // Eight pixels past the left edge of the second column, at the middle of the row, is on the
    // icon and clear of the title.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(list->header()->sectionViewportPosition(1) + 8, second.center().y()));
    const QModelIndexList selected = main->gridView()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(main->gridView()->model()->row(selected[0].row()).title, "Dentist again");
    // The icon only selects in the grid; it must not open the editor as a double click on the
    // title does.
    EXPECT_TRUE(EntryEditorForms().FEditorForms().isEmpty());

    // A double click on empty space does nothing; on a title it opens the editor.
    doubleClick(list->viewport(), QPoint(10, list->viewport()->height() - 3));
    EXPECT_TRUE(EntryEditorForms().FEditorForms().isEmpty());
    const QRect first = list->visualItemRect(list->topLevelItem(0));
    doubleClick(list->viewport(), QPoint(10, first.center().y()));
    ASSERT_EQ(EntryEditorForms().FEditorForms().size(), 1) << dialogs->lastMessageText().toStdString();
    EXPECT_EQ(EntryEditorForms().FEditorForms()[0]->windowTitle(), "Dentist - Quorvel");
    // Keys typed before the editor has the keyboard would go to it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(EntryEditorForms().FEditorForms()[0]));

    // A row deleted after the search: "Record not found." and nothing opens.
    qv::db::Query del(db->ADOConnection1, QStringLiteral("DELETE FROM Calendar WHERE ID = ?"));
    // Deleting in the database directly leaves the row in the result list, which then names an
    // entry that is gone.
    del.bindInt(1, gone);
    del.exec();
    list->setCurrentItem(list->topLevelItem(2));
    list->setFocus();
    // Return on the current row takes the same way as a double click. The editor counted below is
    // the one opened earlier for "Dentist".
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dialogs->lastMessageText(), "Record not found.");
    EXPECT_EQ(EntryEditorForms().FEditorForms().size(), 1);
}

// Find's results name entries by ID, which the restored calendar gives to other entries: the
// restore closes the window, and a Find afterwards lists what the restored calendar holds.
TEST_F(FindTest, ARestoreClosesTheResultsThatNameEntriesOfTheOldCalendar) {
    // The backup is taken between the two entries, so it holds "One" and the restore makes "Two"
    // disappear.
    addEntry("One");
    const QString backups = env->root() + "/backups";
    QDir().mkpath(backups);
    ASSERT_TRUE(db->CreateBackupFile(db->FDatabaseFile, backups));
    addEntry("Two");
    db->ReloadEntries();
    // A QPointer turns null when the window is deleted, so it can tell later that the restore
    // closed it; a plain pointer would be left dangling.
    QPointer<TFindFrm> find(openFind());
    ASSERT_EQ(search("o"), (QStringList{"One", "Two"}));

    auto* restore = new TRestoreFrm;
    restore->show();
    // The folder was made for this test and holds the one backup file, so the first name in it is
    // the right one.
    restore->findChild<TButtonEdit*>(QStringLiteral("pathEdit"))
        ->setValueByUser(backups + "/" + QDir(backups).entryList(QDir::Files).first());
    restore->cxButton1Click();
    delete restore;
    EXPECT_EQ(dialogs->lastMessageText(), "Operation completed successfully.");
    // Waited for rather than checked at once, because the window may be deleted only when the
    // event loop runs again.
    EXPECT_TRUE(qv::test::waitFor([&] { return find.isNull(); }));

    // The next entry takes Two's ID; a new search finds it, and nothing of the old calendar.
    addEntry("Three");
    db->ReloadEntries();
    ASSERT_TRUE(openFind());
    // "Two" would match "o" as well, so its absence shows that the old calendar is gone; "Three"
    // has no "o". The search for "e" then finds both entries there are.
    ASSERT_EQ(search("o"), QStringList{"One"});
    ASSERT_EQ(search("e"), (QStringList{"One", "Three"}));
    QTreeWidget* list = tree("resultsList");
    doubleClick(list->viewport(), QPoint(10, list->visualItemRect(list->topLevelItem(1)).center().y()));
    ASSERT_EQ(EntryEditorForms().FEditorForms().size(), 1);
    EXPECT_EQ(EntryEditorForms().FEditorForms()[0]->windowTitle(), "Three - Quorvel");
}

// The texts a style is asked to draw in item views.
// Keeps the option of each row's first item the list's style is asked to draw.
class DrawnItems : public QProxyStyle {
public:
    // Stores a copy of the option and then passes the call on, so the list looks as it does
    // without this class. The cast gives null for options of other kinds, and the second column is
    // left out.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            item && element == CE_ItemViewItem && item->index.column() == 0)
            items.insert(item->index.row(), *item);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Keyed by row; a later paint of the same row replaces the earlier option. It is mutable
    // because drawControl is const.
    mutable QHash<int, QStyleOptionViewItem> items;
};

// Results whose titles run to a million characters, in several scripts: each row draws its title's
// head cut with "..." to its text's room (never the whole title) exactly as the style draws that head,
// selected or not, while a screen reader still hears the whole title. A short title is drawn whole.
TEST_F(FindTest, AMillionCharacterTitleIsDrawnAsFarAsItsRowShowsIt) {
    TFindFrm* f = openFind();
    ASSERT_TRUE(f);
    QTreeWidget* list = tree("resultsList");
    DrawnItems drawn;
    list->setStyle(&drawn);
    // setStyle does not take ownership, and drawn lives on the stack. The guard is declared after
    // it and so runs first, which takes the style off the list before the style is destroyed, even
    // when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([list] { list->setStyle(nullptr); });
    std::vector<QString> titles = {QStringLiteral("Dentist")};
    // Texts of at least 20,000 characters, repeated 50 times, give titles of at least a million.
    for (const qv::test::LongTitle& t : qv::test::longTitles())
        if (t.text.size() >= 20000)
            titles.push_back(t.text.repeated(50));
    for (const QString& title : titles)
        f->AddResultItem(0, title, 1);
    // Makes the window taller by 20 pixels for each title, since a row outside the visible part
    // would not be painted and so not recorded.
    f->resize(f->width(), 200 + 20 * int(titles.size()));
    QCoreApplication::processEvents();
    // Forces a paint, which is what fills drawn.items; the picture itself is not needed.
    list->viewport()->grab();
    // Paints into an image of just the row's size. Moving the origin by the row's top left lets
    // both painters keep the row's own list coordinates, and the white ground makes the two images
    // comparable pixel by pixel.
    const auto draw = [&](const QRect& rect, const std::function<void(QPainter&)>& paint) {
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-rect.topLeft());
        paint(painter);
        return image;
    };
    // The space Qt's styles leave on each side of an item's text: the focus frame's margin plus
    // one pixel. With a frame margin of 2 that is 3 on each side, so a text area of 200 pixels
    // leaves 194 for the title.
    const int margin = drawn.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    for (int i = 0; i < int(titles.size()); ++i) {
        ASSERT_FALSE(list->visualItemRect(list->topLevelItem(i)).isEmpty()) << i;
        ASSERT_TRUE(drawn.items.contains(i)) << i;
        // Taken out as a copy, because the painting below goes through the same style and
        // overwrites the recorded option of this row.
        const QModelIndex index = drawn.items[i].index;
        for (const QStyle::State state :
             {QStyle::State(QStyle::State_None), QStyle::State_Selected | QStyle::State_HasFocus}) {
            QStyleOptionViewItem option = drawn.items[i];
            // Clears both bits before setting the wanted ones, so the recorded state cannot leak
            // into the comparison; other bits, such as enabled, stay as the list had them.
            option.state = (option.state & ~(QStyle::State_Selected | QStyle::State_HasFocus)) | state;
            // What the style draws of the title cut to its text's room, less the room's margins.
            QStyleOptionViewItem styled = option;
            // The text area is measured with a single blank, so the style does not have to lay out
            // a million characters to tell how wide it is.
            styled.text = QStringLiteral(" ");
            const int room = drawn.subElementRect(QStyle::SE_ItemViewItemText, &styled, list).width() - 2 * margin;
            styled.text = FitTextToWidth(titles[i], styled.font, room);
            // Without its three dots the cut text must be a true head of the title. The bounds
            // catch a cut to almost nothing and one that passes on far more than a row can show.
            if (i > 0) {
                ASSERT_TRUE(styled.text.endsWith(QStringLiteral("..."))) << i;
                EXPECT_TRUE(titles[i].startsWith(styled.text.chopped(3))) << i;
                EXPECT_GT(styled.text.size(), 10) << i;
                EXPECT_LT(styled.text.size(), 1000) << i;
            } else {
                ASSERT_EQ(styled.text, titles[i]);
            }
            // One image comes from the list's own delegate with the full title, the other from the
            // style with the cut text. Equal pixels mean the delegate changes nothing but the
            // length of the text.
            const QImage shown =
                draw(option.rect, [&](QPainter& p) { list->itemDelegate()->paint(&p, option, index); });
            const QImage expected =
                draw(option.rect, [&](QPainter& p) { drawn.drawControl(QStyle::CE_ItemViewItem, &styled, &p, list); });
            EXPECT_TRUE(shown == expected) << "row " << i << " state " << int(state);
        }
        QAccessibleInterface* cell = table->tableInterface()->cellAt(i, 0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->text(QAccessible::Name), titles[i]) << i;
    }
}

// A result of line breaks is one row of one line like any other, and a letter under 100,000 marks
// paints nothing outside its cell.
TEST_F(FindTest, ResultsOfLineBreaksOrATallClusterKeepToTheirRows) {
    TFindFrm* f = openFind();
    ASSERT_TRUE(f);
    QTreeWidget* list = tree("resultsList");
    // The third row starts as a plain "a" and gets its marks later, so the two pictures differ in
    // that title alone. The rows above and below it would show any paint that spills over.
    for (const QString& title : {QStringLiteral("Dentist"), QStringLiteral("Dentist\n").repeated(5000),
                                 QStringLiteral("a"), QStringLiteral("Dentist")})
        f->AddResultItem(0, title, 1);
    list->setCurrentItem(nullptr);
    QCoreApplication::processEvents();
    const int rowHeight = list->visualItemRect(list->topLevelItem(0)).height();
    EXPECT_EQ(list->visualItemRect(list->topLevelItem(1)).height(), rowHeight);
    const QImage before = list->viewport()->grab().toImage();
    // U+0301 is a combining accent, so all 100,000 of them stack on the one letter and form a
    // single cluster far taller than the row.
    list->topLevelItem(2)->setText(0, QStringLiteral("a") + QString(100000, QChar(0x0301)));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->visualItemRect(list->topLevelItem(2)).height(), rowHeight);
    const QImage after = list->viewport()->grab().toImage();
    ASSERT_EQ(before.size(), after.size());
    const QRect cell = list->visualRect(list->model()->index(2, 0));
    // Guards the check below: if the marks were not drawn at all, nothing would change outside the
    // cell either and that check would prove nothing.
    EXPECT_NE(before.copy(cell), after.copy(cell)) << "the marks are drawn in their cell";
    EXPECT_EQ(qv::test::pixelsChangedOutside(before, after, cell), 0) << "pixels painted outside the cell";
}

TEST_F(FindTest, PrintPutsTheResultsIntoTheReportWindowOnce) {
    addEntry("Dentist");
    addEntry("Dentist again");
    db->ReloadEntries();
    ASSERT_TRUE(openFind());
    EXPECT_FALSE(button("printButton")->isEnabled()) << "nothing to print yet";
    ASSERT_EQ(search("dentist").size(), 2);
    ASSERT_TRUE(button("printButton")->isEnabled());
    QTest::mouseClick(button("printButton"), Qt::LeftButton);
    ASSERT_TRUE(qv::print::reportWindow() && qv::print::reportWindow()->isVisible());
    QTextDocument* doc = qv::print::reportWindow()->GetActiveEditor()->document();
    EXPECT_TRUE(doc->toPlainText().startsWith("Search results:"));
    EXPECT_FALSE(doc->isModified());
    QTextTable* table = nullptr;
    // Takes the first table at the top level of the report. The cast gives null for any other
    // frame, so table stays null when there is none and the ASSERT catches it.
    for (QTextFrame* frame : doc->rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable*>(frame)))
            break;
    ASSERT_TRUE(table);
    // A heading row and one row for each of the two results; the titles stand in the second
    // column.
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().block().text(), "Title");
    EXPECT_EQ(table->cellAt(2, 1).firstCursorPosition().block().text(), "Dentist again");

    // A second Print while the report window is open: the notice, and the window comes back as it was.
    qv::print::reportWindow()->showMinimized();
    const QString before = doc->toPlainText();
    QTest::mouseClick(button("printButton"), Qt::LeftButton);
    EXPECT_EQ(dialogs->lastMessageText(), "Please close the print preview window.");
    EXPECT_FALSE(qv::print::reportWindow()->isMinimized());
    EXPECT_EQ(qv::print::reportWindow()->GetActiveEditor()->document()->toPlainText(), before);
}

TEST_F(FindTest, CommandsOpenTheirWindowsCentredOverTheMainWindowOrTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Half of the spare room goes on each side: a dialog 400 wide over a window 900 wide at left
    // 200 starts at 200 + 250 = 450.
    auto centredOn = [](const QRect& over, const QSize& s) {
        return QPoint(over.left() + (over.width() - s.width()) / 2, over.top() + (over.height() - s.height()) / 2);
    };
    // What each modal dialog's placement was when it came up.
    std::vector<std::pair<QString, QRect>> shown;
    // The position is read while the dialog is up, and the answer cancels it, so each modal
    // command returns and the next one can be triggered.
    dialogs->setDefault([&](const qv::DialogRequest& r) {
        if (r.dialog)
            shown.emplace_back(r.name, QRect(r.dialog->pos(), r.dialog->size()));
        return qv::DialogAnswer::cancel();
    });
    const char* commands[] = {"dxBarButtonFind",   "dxBarButtonOptions", "dxBarButtonColorScheme",
                              "dxBarButtonBackup", "dxBarButtonRestore", "dxBarButtonAddDictionary"};
    for (bool hidden : {false, true}) {
        if (hidden) {
            main->hide();
            // An open Find window would be reused on the second pass; deleting it has the command
            // create and place a new one with the main window hidden.
            delete findForm();
        }
        const QRect over = hidden ? screen : main->frameGeometry();
        shown.clear();
        for (const char* name : commands) {
            QAction* a = main->action(QString::fromLatin1(name));
            ASSERT_TRUE(a && a->isEnabled()) << name;
            a->trigger();
        }
        ASSERT_TRUE(findForm());
        EXPECT_EQ(findForm()->pos(), centredOn(over, findForm()->frameGeometry().size())) << "hidden " << hidden;
        // Find is not modal and does not reach the recorder, so five of the six commands leave an
        // entry. Its own position is checked separately above.
        ASSERT_EQ(shown.size(), std::size(commands) - 1);
        for (const auto& [name, rect] : shown)
            EXPECT_EQ(rect.topLeft(), centredOn(over, rect.size())) << name.toStdString() << " hidden " << hidden;
    }
    main->show();
    // Find again while the window is minimized: back, in front, centred again.
    findForm()->move(0, 0);
    findForm()->showMinimized();
    main->action(QStringLiteral("dxBarButtonFind"))->trigger();
    EXPECT_FALSE(findForm()->isMinimized());
    EXPECT_EQ(findForm()->pos(), centredOn(main->frameGeometry(), findForm()->frameGeometry().size()));
}

TEST_F(FindTest, OptionsNeverStartsPastTheScreenEdge) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QPoint where;
    dialogs->setDefault([&](const qv::DialogRequest& r) {
        if (r.dialog)
            where = r.dialog->pos();
        return qv::DialogAnswer::cancel();
    });
    // The window is 640 high and starts 120 above the screen's lower edge, so its middle lies
    // about 200 below the screen. Centring over it would push Options past the edge, and the
    // dialog is expected at the centre of the screen instead.
    main->move(screen.left() + 10, screen.bottom() - 120);
    QTest::qWait(0);
    main->action(QStringLiteral("dxBarButtonOptions"))->trigger();
    const QSize s = optionsFrm()->size();
    EXPECT_EQ(where, QPoint(screen.left() + (screen.width() - s.width()) / 2,
                            screen.top() + (screen.height() - s.height()) / 2));
}

TEST_F(FindTest, AddDictionaryLeavesTheModalFlagAsItFoundIt) {
    for (bool before : {false, true}) {
        // Both starting values are tried: a command that simply cleared the flag at the end would
        // pass with false but fail with true.
        ModalDialogActive = before;
        bool during = false;
        // The answer runs while the dialog is up, which is the moment when the flag has to be set
        // whatever it was before.
        dialogs->answerNext([&](const qv::DialogRequest&) {
            during = ModalDialogActive;
            return qv::DialogAnswer::cancel();
        });
        main->action(QStringLiteral("dxBarButtonAddDictionary"))->trigger();
        EXPECT_TRUE(during);
        EXPECT_EQ(ModalDialogActive, before);
    }
    // The flag is global and the last pass leaves it true, so it is reset for the tests that
    // follow.
    ModalDialogActive = false;
}

} // namespace
