// The import wizard driven as a user drives it: typing the path, clicking through the pages,
// mapping fields, importing into a real calendar.qvd.
#include "app/OptionsControls.h"
#include "app/SharedFunctions.h"
#include "Controls.h"
#include "DamagedPages.h"
#include "TestEnvironment.h"
#include "exchange/ImportFrm.h"
#include "exchange/ImportModels.h"
#include "exchange/ImportRun.h"
#include "platform/ui/MessageBox.h"
#include "store/DatabasesExp.h"
#include "mainwin/PasswordFrm.h"
#include "StoreFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <functional>
#include <string_view>

using storetest::folder;

namespace {

// Resident memory of this process in kB: now, or the peak since resetPeakMemory().
qint64 memoryKb(const char* field) {
    // Linux keeps these figures in /proc. Where the file cannot be opened or the field is absent,
    // the result is -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The field is passed with its colon and matched at the start of a line. From "VmRSS:   51200
    // kB" the prefix and the blanks are cut off, the rest is split at the space, and 51200 is
    // returned.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Writing 5 to clear_refs makes the kernel lower the recorded peak, VmHWM, to the present resident
// size. A false result means the peak still covers earlier work, and the caller then leaves out
// its memory check.
bool resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The wizard is driven through its real controls and message boxes are answered by the dialogs
// recorder of the base fixture. The store comes up first, then the database module, then the
// wizard; TearDown goes the opposite way.
class ImportWizardTest : public storetest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        module = std::make_unique<TDatabasesEx>();
        wizard = new TImportFrm;
        wizard->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard, qv::test::kStateWaitMs));
    }
    void TearDown() override {
        // Closing can already have destroyed the wizard. The QPointer is null then, and deleting
        // null does nothing.
        delete wizard.data();
        module.reset();
        StoreTest::TearDown();
    }

    // Writes the bytes unchanged, without translating line ends, and closes the file on return so
    // that the wizard finds it complete.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = env->root() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // The wizard's controls, found by name as a user finds them by label.
    QStackedWidget* steps() const { return qv::test::control<QStackedWidget>(wizard, "steps"); }
    QComboBox* formatCombo() const { return qv::test::control<QComboBox>(wizard, "formatCombo"); }
    TButtonEdit* fileEdit() const { return qv::test::control<TButtonEdit>(wizard, "fileEdit"); }
    QTableView* previewGrid() const { return qv::test::control<QTableView>(wizard, "previewGrid"); }
    QComboBox* separatorCombo() const { return qv::test::control<QComboBox>(wizard, "separatorCombo"); }
    QListWidget* sourceFieldsList() const { return qv::test::control<QListWidget>(wizard, "sourceFieldsList"); }
    QPushButton* mapButton() const { return qv::test::control<QPushButton>(wizard, "mapButton"); }
    QListWidget* destinationFieldsList() const {
        return qv::test::control<QListWidget>(wizard, "destinationFieldsList");
    }
    QListWidget* mappingList() const { return qv::test::control<QListWidget>(wizard, "mappingList"); }
    QPushButton* clearMappingButton() const { return qv::test::control<QPushButton>(wizard, "clearMappingButton"); }
    QTableView* resultsGrid() const { return qv::test::control<QTableView>(wizard, "resultsGrid"); }
    QProgressBar* progressBar() const { return qv::test::control<QProgressBar>(wizard, "progressBar"); }
    QPushButton* backButton() const { return qv::test::control<QPushButton>(wizard, "backButton"); }
    QPushButton* nextButton() const { return qv::test::control<QPushButton>(wizard, "nextButton"); }
    QPushButton* cancelButton() const { return qv::test::control<QPushButton>(wizard, "cancelButton"); }

    // Selecting what is there makes the typed path replace an earlier one, which matters to tests
    // that go through several files with one wizard. The keys arrive as events, so the edit's own
    // handlers run as they do for a user.
    void typePath(const QString& path) {
        QLineEdit* edit = fileEdit()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, path);
    }

    // Counts from 1, while the stacked widget counts from 0: file, preview, mapping and results
    // are the pages 1 to 4.
    int page() const { return steps()->currentIndex() + 1; }

    // A hidden or disabled button would swallow the click without a trace, so that is checked
    // first. The ASSERT leaves this helper and not the test, which is why tests check page() after
    // clicking.
    void click(QAbstractButton* button) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Selects a source and a destination by their texts and presses Map.
    void map(const QString& source, const QString& destination) {
        // The text must match exactly one item, or the click could land on the wrong field.
        // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to
        // the list around it.
        auto pick = [](QListWidget* list, const QString& text) {
            const auto found = list->findItems(text, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << text.toStdString();
            const QRect r = list->visualItemRect(found.first());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        };
        pick(sourceFieldsList(), source);
        pick(destinationFieldsList(), destination);
        // Mapping takes the source out of its list, so a field can be mapped once; removing the
        // mapping puts it back.
        click(mapButton());
    }

    QStringList texts(QListWidget* list) const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    QString cell(QTableView* grid, int row, int column) const {
        return grid->model()->index(row, column).data().toString();
    }

    // A new wizard in place of the one used.
    void restartWizard() {
        // The old wizard is destroyed before the next one is made, so the two never share the
        // module's connection or the screen. Tests need this after a run, because the results page
        // has no way back.
        delete wizard.data();
        wizard = new TImportFrm;
        wizard->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard, qv::test::kStateWaitMs));
    }

    // Imports a Drevant file as a user does: format, path, Import.
    void importDrevant(const QString& path) {
        // The format list holds text files at 0, the program's own databases at 1 and Drevant
        // files at 2. A database needs no preview or mapping, so a single press of the button runs
        // the import.
        formatCombo()->setCurrentIndex(2);
        typePath(path);
        click(nextButton());
    }

    // A Drevant file whose Calendar has the template's columns but no declared types or defaults,
    // so every value stays as written; the columns named in without are left out.
    QString looseDrevantFile(const QString& name, const QStringList& without = {}) {
        const QString path = env->root() + QLatin1Char('/') + name;
        QFile(path).open(QIODevice::WriteOnly);
        qv::db::Connection templ;
        // The column names are read from the template, so the loose table follows it when a column
        // is added there. ID is skipped because the CREATE TABLE below declares it itself.
        templ.open(folder("Templates/dv_bases.tdb"), qv::db::OpenMode::Shared);
        qv::db::Query names(templ, "PRAGMA table_info(Calendar)");
        QStringList columns;
        while (names.next()) {
            const QString column = names.textValue(names.columnIndex("name"));
            if (column != "ID" && !without.contains(column))
                columns << QLatin1Char('"') + column + QLatin1Char('"');
        }
        qv::db::Connection c;
        c.open(path, qv::db::OpenMode::Shared);
        // SQLite converts a value on insert by the declared type of its column. Under an INTEGER
        // column the text "12" would be stored as the number 12, and the import would not get to
        // see the wrong type that the tests put there.
        c.exec("CREATE TABLE Calendar (ID INTEGER PRIMARY KEY AUTOINCREMENT, " + columns.join(", ") + ")");
        return path;
    }

    std::unique_ptr<TDatabasesEx> module;
    // Does not own the wizard: TearDown and restartWizard delete it, and the pointer turns null by
    // itself if the wizard goes away on closing.
    QPointer<TImportFrm> wizard;
};

TEST_F(ImportWizardTest, ATextFileThroughAllFourPages) {
    // Three rows for the results page: one complete, one whose start "someday" is no date, and one
    // with a date alone and no end.
    const QString path = writeFile("in.csv", "Subject;Location;Begins;Ends;Notes\r\n"
                                             "Dentist;Room 5;2026-03-04 09:00;2026-03-04 10:00;bring card\r\n"
                                             "Lost;;someday;;\r\n"
                                             "Trip;;2026-03-05;;\r\n");
    EXPECT_EQ(nextButton()->text(), "Next  >>");
    EXPECT_FALSE(backButton()->isVisible());
    typePath(path);
    click(nextButton());
    ASSERT_EQ(page(), 2);
    EXPECT_TRUE(backButton()->isVisible());
    // Read with commas the file is one column; the semicolon splits it.
    EXPECT_EQ(previewGrid()->model()->columnCount(), 1);
    // Choosing the separator splits the file anew on the spot, without leaving the page.
    separatorCombo()->setCurrentIndex(1);
    ASSERT_EQ(previewGrid()->model()->columnCount(), 5);
    EXPECT_EQ(previewGrid()->model()->rowCount(), 3);
    EXPECT_EQ(cell(previewGrid(), 0, 1), "Room 5");
    EXPECT_FALSE(previewGrid()->model()->index(2, 4).data().isValid()); // reached by no field

    click(nextButton());
    ASSERT_EQ(page(), 3);
    EXPECT_EQ(nextButton()->text(), "Import");
    EXPECT_EQ(texts(destinationFieldsList()), (QStringList{"Title", "Start", "End", "Completion", "Description"}));
    EXPECT_FALSE(clearMappingButton()->isEnabled());

    // Nothing for Start or End: the warning, and the page stays.
    click(nextButton());
    // The import needs at least one of the two dates. Either is enough, as later tests show: one
    // maps End alone and another Start alone.
    EXPECT_EQ(page(), 3);
    EXPECT_TRUE(dialogs->lastMessageText().contains("\"Start\" and \"End\" fields are required"));

    // A destination can take several sources. They are listed in the order in which they were
    // mapped, and bold type marks a destination that has at least one.
    map("Subject", "Title");
    map("Location", "Title");
    EXPECT_EQ(texts(mappingList()), QStringList{"Title = Subject, Location"});
    EXPECT_TRUE(destinationFieldsList()->item(0)->font().bold());
    EXPECT_FALSE(destinationFieldsList()->item(1)->font().bold());
    // Location off again through the arrow's menu: it goes back to the end of the sources.
    mappingList()->setCurrentRow(0);
    // The menu is filled as it opens, so it has to be shown once before its actions can be read.
    // popup() returns at once, whereas exec() would block the test.
    wizard->ButtonFieldsMenu->popup(QPoint());
    wizard->ButtonFieldsMenu->hide();
    ASSERT_EQ(wizard->ButtonFieldsMenu->actions().size(), 2);
    // The menu has one action for each source mapped to the selected destination. Here 0 is
    // Subject and 1 is Location.
    wizard->ButtonFieldsMenu->actions().at(1)->trigger();
    EXPECT_EQ(texts(mappingList()), QStringList{"Title = Subject"});
    EXPECT_EQ(texts(sourceFieldsList()).last(), "Location");
    map("Begins", "Start");
    map("Ends", "End");
    map("Notes", "Description");
    EXPECT_EQ(wizard->destinationFields()[qv::exchange::DestStart], QStringList{"Begins"});

    click(nextButton());
    ASSERT_EQ(page(), 4);
    // Once the run has ended there is nothing to go back to or repeat, so just the Close button is
    // left.
    EXPECT_FALSE(nextButton()->isVisible());
    EXPECT_FALSE(backButton()->isVisible());
    EXPECT_EQ(cancelButton()->text(), "Close");
    ASSERT_EQ(resultsGrid()->model()->rowCount(), 3);
    EXPECT_EQ(cell(resultsGrid(), 0, 0), "Dentist");
    EXPECT_EQ(cell(resultsGrid(), 0, 1), "Done");
    EXPECT_EQ(cell(resultsGrid(), 1, 0), "Lost");
    EXPECT_EQ(cell(resultsGrid(), 1, 1), "Failed");
    EXPECT_EQ(cell(resultsGrid(), 2, 1), "Done");
    // The bar is set back to the start when the run is over.
    EXPECT_EQ(progressBar()->value(), 0);
    // A run with a failed row says so, never just "completed successfully".
    const auto* box = dialogs->last(qv::DialogKind::MessageBox);
    ASSERT_TRUE(box);
    // Dentist and Trip went in and Lost did not, which gives 2 and 1. The counts must agree with
    // the Done and Failed cells checked above.
    EXPECT_EQ(box->request.text, "Entries imported: 2. Rows that could not be imported: 1.");
    EXPECT_TRUE(box->request.flags & MB_ICONWARNING);
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(rowCount("Title = 'Dentist' AND Description IS NOT NULL"), 1);
    EXPECT_EQ(EntriesStorage().eventCount(), 2); // the entries were loaded again

    click(cancelButton());
    // Either outcome counts as closed, because the wizard may be destroyed by closing or merely
    // hidden.
    EXPECT_TRUE(wizard.isNull() || !wizard->isVisible());
}

TEST_F(ImportWizardTest, BackDropsTheMappingAndAnAllGoodRunSucceeds) {
    const QString path = writeFile("in.csv", "Title,When\nA,2026-03-04 09:00\nB,2026-03-05 09:00\n");
    typePath(path);
    click(nextButton());
    click(nextButton());
    // This mapping must not survive the step back. If it did, "When" would still be assigned to
    // Start and missing from the sources when it is mapped to End below.
    map("When", "Start");
    click(backButton());
    EXPECT_EQ(page(), 2);
    EXPECT_EQ(nextButton()->text(), "Next  >>");
    click(nextButton());
    EXPECT_TRUE(mappingList()->count() == 0);
    // The sources are back in the file's order, not in the order in which they were mapped or
    // released.
    EXPECT_EQ(texts(sourceFieldsList()), (QStringList{"Title", "When"}));
    // End alone satisfies the check for dates, and both rows are imported with it.
    map("When", "End");
    map("Title", "Title");
    click(nextButton());
    ASSERT_EQ(page(), 4);
    EXPECT_EQ(dialogs->lastMessageText(), "Operation completed successfully.");
    EXPECT_EQ(rowCount(), 2);
}

TEST_F(ImportWizardTest, AnErrorRollsTheWholeRunBack) {
    addRow({{"Title", "kept"}, {"B_Date", storetest::at(2026, 1, 1, 9)}});
    // Loads the one entry before the import, so the count at the end compares the storage with a
    // known state and not with an empty one.
    LoadEntries();
    // A real refusal of the database for the second row.
    db->ADOConnection1.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.Calendar WHEN NEW.Title = 'boom' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // "first" is already written when the database refuses "boom". Both the table and the results
    // grid have to take it back.
    typePath(writeFile("in.csv", "Title,When\nfirst,2026-03-04 09:00\nboom,2026-03-04 10:00\nthird,2026-03-04 "
                                 "11:00\n"));
    click(nextButton());
    click(nextButton());
    map("When", "Start");
    map("Title", "Title");
    click(nextButton());
    // An error still leads to the results page, where the message and the rows tell what happened.
    ASSERT_EQ(page(), 4);
    const auto* box = dialogs->last(qv::DialogKind::MessageBox);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->request.text, "The import was stopped by an error. No entries were imported.");
    EXPECT_TRUE(box->request.flags & MB_ICONWARNING);
    EXPECT_EQ(rowCount(), 1);
    // Nothing shows as imported, and the storage agrees with the file.
    for (int r = 0; r < resultsGrid()->model()->rowCount(); ++r)
        EXPECT_EQ(cell(resultsGrid(), r, 1), "Failed");
    EXPECT_EQ(EntriesStorage().eventCount(), 1);
    // After an error the user must still be able to close the wizard.
    EXPECT_TRUE(cancelButton()->isEnabled());
}

TEST_F(ImportWizardTest, ADrevantDatabaseWithAPasswordAsksForIt) {
    const QString path = env->root() + "/locked.dvt";
    {
        qv::db::Connection c;
        c.open(folder("Templates/dv_bases.tdb"), qv::db::OpenMode::Shared);
        QFile(path).open(QIODevice::WriteOnly);
        // The template is opened without a password and exported into a file attached with one, so
        // the copy is encrypted from its first page on.
        qv::db::Query attach(c, "ATTACH DATABASE ? AS enc KEY ?");
        attach.bindText(1, path);
        attach.bindText(2, "secret");
        attach.exec();
        qv::db::Query(c, "SELECT sqlcipher_export('enc')").exec();
        // Written straight into the attached database, and after the export, because the export is
        // what creates the Calendar table there.
        qv::db::Query add(c, "INSERT INTO enc.Calendar (Title, B_Date, End_Date) VALUES (?, ?, ?)");
        add.bindText(1, "from Drevant");
        add.bindDouble(2, storetest::at(2026, 3, 4, 9));
        add.bindDouble(3, storetest::at(2026, 3, 4, 10));
        add.exec();
        c.exec("DETACH DATABASE enc");
    }
    int prompts = 0;
    // Other dialogs are cancelled and not counted, so prompts tells how often the password was
    // asked for. The button's handler is called directly, and the answer is taken from the dialog
    // as the handler left it.
    dialogs->answerNext([&](const qv::DialogRequest& request) {
        auto* frm = qobject_cast<TPasswordFrm*>(request.dialog);
        if (!frm)
            return qv::DialogAnswer::cancel();
        ++prompts;
        frm->findChild<QLineEdit*>()->setText("secret");
        frm->cxButton1Click();
        return qv::DialogAnswer::fromDialog(frm);
    });
    formatCombo()->setCurrentIndex(2);
    typePath(path);
    click(nextButton());
    // Once is enough: a second prompt would mean that the right password was not accepted the
    // first time.
    EXPECT_EQ(prompts, 1);
    ASSERT_EQ(page(), 4);
    // A database takes one row in the grid, named after its file without the folder, however many
    // entries it holds.
    EXPECT_EQ(cell(resultsGrid(), 0, 0), "locked.dvt");
    EXPECT_EQ(rowCount("Title = 'from Drevant'"), 1);
}

TEST_F(ImportWizardTest, ADatabaseGoesStraightToTheResults) {
    const QString path = env->root() + "/other.qvd";
    ASSERT_TRUE(QFile::copy(folder("Templates/bases.tdb"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        qv::db::Connection c;
        c.open(path, qv::db::OpenMode::Shared);
        // A daily series would do as well as any other; what matters is HasException together with
        // the two rows that name this ID as their OwnerID, since they make three rows out of one
        // entry.
        const qint64 master = qv::test::insertCalendarRow(c, {{"Title", "series"},
                                                              {"B_Date", storetest::at(2026, 3, 2, 9)},
                                                              {"End_Date", storetest::at(2026, 3, 2, 10)},
                                                              {"Repeat", "11"},
                                                              {"HasException", "Y"}});
        for (int i : {1, 2})
            qv::test::insertCalendarRow(c, {{"Title", "changed"}, {"OwnerID", master}, {"RecurrenceIndex", i}});
    }
    formatCombo()->setCurrentIndex(1);
    // The caption changes with the format, before a path is given, because the next press already
    // imports.
    EXPECT_EQ(nextButton()->text(), "Import");
    typePath(path);
    click(nextButton());
    ASSERT_EQ(page(), 4);
    ASSERT_EQ(resultsGrid()->model()->rowCount(), 1);
    EXPECT_EQ(cell(resultsGrid(), 0, 0), "other.qvd");
    EXPECT_EQ(cell(resultsGrid(), 0, 1), "Done");
    EXPECT_EQ(dialogs->lastMessageText(), "Operation completed successfully.");
    // The series and its two changed occurrences, although the grid shows the file as a single
    // row.
    EXPECT_EQ(rowCount(), 3);
    // The connection to the foreign file is closed after the run, so the file is not held open
    // while the results are on view.
    EXPECT_FALSE(module->ADOConnectionDVT.isConnected());
}

TEST_F(ImportWizardTest, TheOpenCalendarIsRefusedByAnySpelling) {
    ASSERT_TRUE(QFile::link(folder("calendar.qvd"), env->root() + "/alias.qvd"));
    addRow({{"Title", "mine"}, {"B_Date", storetest::at(2026, 1, 1, 9)}});
    // A link and a path with ".." both lead to the open calendar, though neither equals its path
    // as text. Importing it would read from and write to the same table.
    for (const QString& path : {env->root() + "/alias.qvd", env->programFolder() + "/Templates/../calendar.qvd"}) {
        formatCombo()->setCurrentIndex(1);
        typePath(path);
        click(nextButton());
        // The refusal comes before the import starts, so the user is still at the choice of a file
        // and can type another path.
        EXPECT_EQ(page(), 1);
        EXPECT_EQ(dialogs->lastMessageText(), "Database is already opened by another user.");
    }
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(ImportWizardTest, AMissingFileOpensTheFileDialogInstead) {
    typePath(env->root() + "/nothing.csv");
    click(nextButton());
    EXPECT_EQ(page(), 1);
    const auto* open = dialogs->last(qv::DialogKind::OpenFile);
    ASSERT_TRUE(open);
    // The filter belongs to the chosen format, which is the text file for a new wizard.
    EXPECT_TRUE(open->request.filter.startsWith("Text files (*.CSV, *.TXT)"));
}

// Files no preview could hold whole: each is shown cut to the bound, the message names the bound
// and the file once, and the memory stays small.
TEST_F(ImportWizardTest, AHugeFileIsPreviewedWithinBoundsAndSaysWhatIsLeftOut) {
    using qv::exchange::CsvPreviewModel;
    // Three times the bound on a line's length, so the cut falls in the middle of this field.
    const QByteArray longField(3'000'000, 'x');
    QByteArray manyRows = "T\n";
    // Two rows beyond the bound, so the file is just past it and must be reported as cut.
    for (int i = 0; i < CsvPreviewModel::kMaxPreviewRows + 2; ++i)
        manyRows += "x\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        int columns, rows;
        QString message;
    };
    const QString longLines = QStringLiteral(
        "The file has lines longer than 1000000 characters; only their first 1000000 characters are shown.");
    // The cases exceed the bounds on fields, line length and rows. The first one exceeds two at
    // once: its header has ten million fields and twenty million characters, so its message
    // carries both sentences.
    const Case cases[] = {
        // Twenty million characters: the header is too long as well.
        {"ten million columns", QByteArray("c,").repeated(10'000'000) + "\n1,2\n", 1000, 1,
         "The file has more than 1000 fields in a line; only the first 1000 are shown.\n" + longLines},
        {"a very long line", "Title,Notes\na," + longField + "\nb,c\n", 2, 2, longLines},
        {"more rows than shown", manyRows, 1, CsvPreviewModel::kMaxPreviewRows,
         "The file has more than 1000000 rows; only the first 1000000 are shown."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("big.csv"), c.bytes);
        // The wizard is kept from case to case. The first one begins on the file page, the later
        // ones on the preview of the case before.
        if (page() != 1)
            click(backButton());
        ASSERT_EQ(page(), 1);
        typePath(path);
        // The peak is reset right before the preview is built. Otherwise it would still include
        // the memory used for making the test's own files, and the difference to idle would say
        // nothing about the preview.
        const bool measured = resetPeakMemory();
        const qint64 idle = memoryKb("VmRSS:");
        const int before = dialogs->count();
        click(nextButton());
        ASSERT_EQ(page(), 2);
        // One box even where two bounds are exceeded, and no second one when the preview is built
        // or drawn.
        EXPECT_EQ(dialogs->count(), before + 1);
        EXPECT_EQ(dialogs->lastMessageText(), c.message + " (" + path + ")");
        EXPECT_EQ(previewGrid()->model()->columnCount(), c.columns);
        EXPECT_EQ(previewGrid()->model()->rowCount(), c.rows);
        // Scrolled to the end, the view reads the last rows shown.
        previewGrid()->scrollToBottom();
        QCoreApplication::processEvents();
        EXPECT_TRUE(previewGrid()->model()->index(c.rows - 1, 0).data().isValid());
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's shadow and quarantine say nothing about our own memory
        if (measured) {
            // Both figures are in kB, so the peak may rise by less than 100 MB over the starting
            // point. The check is skipped where the peak could not be reset.
            EXPECT_LT(memoryKb("VmHWM:") - idle, 100 * 1024);
        }
#else
        (void)measured;
        (void)idle;
#endif
    }
    // The long line's cell holds the head of its field, the line after it is whole.
    ASSERT_EQ(previewGrid()->model()->rowCount(), 1'000'000); // the last case is on view
    const QString path = writeFile(QStringLiteral("long.csv"), "Title,Notes\na," + longField + "\nb,c\n");
    click(backButton());
    typePath(path);
    click(nextButton());
    // The bound applies to the line and not to the field. "a," takes the first 2 of the 1000000
    // characters, which leaves 999998 for the cell.
    EXPECT_EQ(cell(previewGrid(), 0, 1).size(), CsvPreviewModel::kMaxPreviewLineLength - 2); // after "a,"
    // The rest of an overlong line is passed over up to its end, so the next row starts where it
    // should.
    EXPECT_EQ(cell(previewGrid(), 1, 1), "c");
    // Its hint is one line of it, never the whole field.
    QToolTip::hideText();
    // A hint still fading from before would satisfy the check for visibility below, so the test
    // waits until it is gone.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, qv::test::kStateWaitMs));
    const QPoint over = previewGrid()->visualRect(previewGrid()->model()->index(0, 1)).center();
    // The help event is sent by hand, as no pointer rests on the cell. It needs the position
    // twice: in the viewport to find the cell, and on the screen to place the hint.
    QHelpEvent help(QEvent::ToolTip, over, previewGrid()->viewport()->mapToGlobal(over));
    QApplication::sendEvent(previewGrid()->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().endsWith(QStringLiteral("xxx...")));
    EXPECT_LT(QToolTip::text().size(), 1000);
    QToolTip::hideText();
    // The mapping offers the columns shown; the import still reads every row.
    click(nextButton());
    ASSERT_EQ(page(), 3);
    EXPECT_EQ(texts(sourceFieldsList()), (QStringList{"Title", "Notes"}));
}

// Values of the wrong type in a Drevant file: each is converted to its column's type, or its row is
// not written and counted as failed; nothing is stored as it came.
TEST_F(ImportWizardTest, WrongTypedValuesAreConvertedOrFailTheirRow) {
    using storetest::at;
    // One value put into one column of an otherwise sound row, and what must be found after the
    // import: the storage type and the value, or no row at all.
    struct Case {
        const char* name;
        const char* column;
        QVariant value;
        const char* type; // the stored type; nullptr when the row fails
        QVariant stored;
    };
    // The pairs mark the borders of each rule. " 3 " and 2.0 are whole numbers in another form and
    // become integers, while "two" and 2.5 lose their row; weekday 7 passes and 8 fails; an empty
    // Modified becomes NULL, but a word in its place fails.
    const Case cases[] = {
        {"date as text", "B_Date", "2026-03-01 10:00", "real", at(2026, 3, 1, 10)},
        {"date as a word", "B_Date", "tomorrow", nullptr, {}},
        {"modified as a word", "Modified", "yesterday", nullptr, {}},
        {"modified empty", "Modified", "", "null", {}},
        {"date after the year 9999", "End_Date", 1.0e7, nullptr, {}},
        {"the no-date mark", "Per_Date", -700000.0, "real", -700000.0},
        {"date as bytes", "End_Date", QByteArray("\x01\x02", 2), nullptr, {}},
        {"count as a word", "Repeat_Count", "two", nullptr, {}},
        {"count as digits", "Repeat_Count", " 3 ", "integer", 3},
        {"count with a fraction", "Count_Val", 2.5, nullptr, {}},
        {"count as a whole real", "Count_Val", 2.0, "integer", 2},
        {"count as bytes", "Alarm_Action", QByteArray("1"), nullptr, {}},
        {"count beyond 32 bits", "Remind_Before", Q_INT64_C(5000000000), nullptr, {}},
        {"null count", "Alarm_Action", QVariant(), "integer", 0},
        {"weekday 7", "DOW", 7, "integer", 7},
        {"weekday 8", "DOW", 8, nullptr, {}},
        {"week 6", "W_NUM", 6, nullptr, {}},
        {"week -1", "W_NUM", -1, nullptr, {}},
        {"day 32", "Day_M", 32, nullptr, {}},
        {"month 13", "Month_Y", 13, nullptr, {}},
        {"month 12", "Month_Y", "12", "integer", 12},
        {"days as a number", "Week_Days", 1111100, "text", "1111100"},
        {"title as UTF-8 bytes", "Title", QString("Zürich").toUtf8(), "text", "Zürich"},
        {"type as broken bytes", "Type", QByteArray("\xff\xfe", 2), nullptr, {}},
    };
    const QString path = looseDrevantFile("typed.dvt");
    // Counted while the rows are written, so the expected message follows the table when a case is
    // added.
    int good = 0, bad = 0;
    {
        qv::db::Connection c;
        c.open(path, qv::db::OpenMode::Shared);
        for (const Case& k : cases) {
            // Sound_File names the case: every other column may be under test.
            QVariantMap row{
                {"OwnerID", 0},  {"Title", k.name},     {"B_Date", at(2026, 3, 2, 9)}, {"End_Date", at(2026, 3, 2, 10)},
                {"Repeat", "0"}, {"HasException", "N"}, {"Sound_File", k.name}};
            // insert() replaces the value already in the map, so a case for B_Date or Title
            // overrides the sound default given above.
            row.insert(k.column, k.value);
            qv::test::insertCalendarRow(c, row);
            ++(k.type ? good : bad);
        }
        // A series refused for its weekday takes its changed occurrences with it; a sound series
        // keeps its sound exception and loses the other.
        auto series = [&](const QString& name, int dow, const QVariant& secondModified) {
            // The weekday is what varies in the master: 2 is within the range and 9 is beyond it.
            // The rest is a monthly rule that is valid for both.
            const qint64 master = qv::test::insertCalendarRow(c, {{"OwnerID", 0},
                                                                  {"Title", name},
                                                                  {"B_Date", at(2026, 3, 2, 9)},
                                                                  {"End_Date", at(2026, 3, 2, 10)},
                                                                  {"Repeat", "32"},
                                                                  {"W_NUM", 1},
                                                                  {"DOW", dow},
                                                                  {"Count_Val", 1},
                                                                  {"HasException", "Y"},
                                                                  {"Sound_File", name}});
            // The first exception has a valid Modified in both series; the second takes the value
            // passed in, which can be a date or a word.
            for (const QVariant& modified : {QVariant(at(2026, 2, 1)), secondModified})
                qv::test::insertCalendarRow(c, {{"OwnerID", master},
                                                {"Type", "4"},
                                                {"Title", name + " moved"},
                                                {"B_Date", at(2026, 4, 6, 11)},
                                                {"End_Date", at(2026, 4, 6, 12)},
                                                {"RecurrenceIndex", 1},
                                                {"Modified", modified},
                                                {"Sound_File", name}});
        };
        series("weekday 9 series", 9, at(2026, 2, 1));
        series("sound series", 2, "yesterday");
        // The series on weekday 9 loses its master and both exceptions, which makes 3 bad rows.
        // The sound one keeps its master and one exception, 2 good, and loses the one modified
        // "yesterday", 1 bad.
        good += 2;
        bad += 4;
    }

    importDrevant(path);
    ASSERT_EQ(page(), 4);
    EXPECT_EQ(cell(resultsGrid(), 0, 0), "typed.dvt");
    // The file counts as done although rows of it failed; how many is told by the message alone.
    EXPECT_EQ(cell(resultsGrid(), 0, 1), "Done");
    // Of the 24 cases 10 keep their row and 14 lose it. With the two series that makes 12 imported
    // and 18 not.
    EXPECT_EQ(dialogs->lastMessageText().toStdString(),
              QString("Entries imported: %1. Rows that could not be imported: %2.").arg(good).arg(bad).toStdString());
    EXPECT_EQ(rowCount(), good);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A column name cannot be bound as a parameter, so it is put into the statement from the
        // fixed table above, while the name of the case is bound. typeof() shows how SQLite stored
        // the value, which a converting read would hide.
        qv::db::Query q(db->ADOConnection1,
                        QString("SELECT typeof(\"%1\"), \"%1\" FROM Calendar WHERE Sound_File = ?").arg(k.column));
        q.bindText(1, k.name);
        if (!k.type) {
            EXPECT_FALSE(q.next());
            continue;
        }
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.textValue(0), k.type);
        // Dates are compared with a tolerance of under a millisecond. Other values are compared as
        // text, where a NULL and the empty QVariant of its case both give an empty string.
        if (k.stored.typeId() == QMetaType::Double)
            EXPECT_NEAR(q.doubleValue(1), k.stored.toDouble(), 1e-8);
        else
            EXPECT_EQ(q.value(1).toString(), k.stored.toString());
    }
    EXPECT_EQ(rowCount("Sound_File = 'weekday 9 series'"), 0);
    EXPECT_EQ(rowCount("Sound_File = 'sound series' AND OwnerID = 0"), 1);
    // One exception is left out of two, and it is linked to a master: an OwnerID above 0 marks a
    // row that belongs to a series.
    EXPECT_EQ(rowCount("Sound_File = 'sound series' AND OwnerID > 0"), 1);
    // Every date is a date serial: nothing the calendar would read as a number it is not.
    EXPECT_EQ(rowCount("typeof(B_Date) NOT IN ('real', 'null') OR typeof(Modified) NOT IN ('real', 'null')"), 0);
}

// An unreadable file gives a marker and not an empty array, because one of the files compared
// below really is empty.
static QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// UTF-16 code units as they stand, with their byte-order mark: nothing pairs the surrogates.
static void writeUtf16(const QString& path, std::u16string_view units, bool bigEndian) {
    // The mark tells the reader the byte order: FE FF puts the high byte first, FF FE the low one.
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const char16_t u : units) {
        // 0xD800 splits into D8 and 00, written as D8 00 or 00 D8. Going through a text encoder
        // would replace a lone surrogate, and the damaged input would be gone before the test
        // began.
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The program's empty Drevant file copied to path, for its user to fill.
static void emptyDrevantFile(const QString& path) {
    ASSERT_TRUE(QFile::copy(folder("Templates/dv_bases.tdb"), path));
    // The copy inherits the template's permissions, so write access is granted here before rows
    // are added.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A database import that cannot begin says why, and leaves the calendar and its source as they were.
TEST_F(ImportWizardTest, ARefusedImportNamesTheReason) {
    addRow({{"Title", "kept"}, {"B_Date", storetest::at(2026, 1, 1, 9)}});
    const QString none = "\n\nNo entries were imported.";
    // make() builds the file at the path it is given; the message is what the user must read, with
    // the path filled in. The flag chooses the route: text files are refused on the first page,
    // databases on the last.
    struct Case {
        const char* file;
        std::function<void(const QString&)> make;
        QString message;   // %1 is the file
        bool text = false; // a text file, refused before its preview
    };
    const Case cases[] = {
        {"empty.dvt", [](const QString& path) { QFile(path).open(QIODevice::WriteOnly); },
         "The file %1 is empty." + none},
        {"tables.dvt",
         [](const QString& path) {
             QFile(path).open(QIODevice::WriteOnly);
             qv::db::Connection c;
             c.open(path, qv::db::OpenMode::Shared);
             c.exec("CREATE TABLE Notes (Text TEXT)");
         },
         "The file %1 holds no calendar: it has no Calendar table." + none},
        {"columns.dvt",
         [this](const QString&) {
             // The path is not needed here, because the helper forms the same one from the root
             // and this name. Two columns are left out to see that the message lists them all.
             looseDrevantFile("columns.dvt", {"W_NUM", "DOW"});
         },
         "The Calendar table of the file %1 lacks the columns W_NUM, DOW." + none},
        {"damaged.dvt",
         [](const QString& path) {
             emptyDrevantFile(path);
             {
                 qv::db::Connection c;
                 c.open(path, qv::db::OpenMode::Shared);
                 // One transaction for the 3000 rows: with a commit for each, writing this file
                 // would take far longer than the test itself.
                 qv::db::Transaction t(c);
                 qv::db::Query add(c, "INSERT INTO Calendar (Title, B_Date) VALUES (?, 46000)");
                 for (int i = 0; i < 3000; ++i) {
                     add.reset();
                     // Long titles spread the table over many pages, so that the places
                     // overwritten below hold rows or index entries and lie well behind the first
                     // page.
                     add.bindText(1, QString(200, QLatin1Char('a' + i % 26)));
                     add.exec();
                 }
                 t.commit();
             }
             // Pages of the table's rows and indexes overwritten; the schema on the first page is whole.
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const qint64 size = f.size();
             // The file is hit at a third, at half and at two thirds. Each place is rounded down
             // to the start of a 4096-byte block: 300000 / 4096 is 73, and 73 * 4096 gives 299008,
             // so whole blocks are replaced.
             for (const qint64 at : {size / 3, size / 2, 2 * size / 3}) {
                 f.seek(at / 4096 * 4096);
                 f.write(QByteArray(4096, '\xA5'));
             }
         },
         "Quorvel cannot read the file %1.\n\nThe file is damaged." + none},
        // A damaged link of a long note, which SQLite calls a full disk: the file is only read.
        {"linked.dvt",
         [](const QString& path) {
             emptyDrevantFile(path);
             {
                 qv::db::Connection c;
                 c.open(path, qv::db::OpenMode::Shared);
                 qv::db::Query add(c, "INSERT INTO Calendar (Title, B_Date, Description) VALUES ('long', 46000, ?)");
                 // The note is too long for one page, so SQLite chains further pages to hold it.
                 // One link of that chain is damaged below, once the connection has been closed
                 // and the file is complete.
                 add.bindBlob(1, qv::test::noteOverPages("the marker"));
                 add.exec();
             }
             ASSERT_TRUE(qv::test::damageLinkHolding(path, "the marker"));
         },
         "Quorvel cannot read the file %1.\n\nThe file is damaged." + none},
        // UTF-16 with a byte too many at its end: the file was cut or mangled.
        {"damaged.csv",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The byte-order mark is put in front by hand, since the encoder adds none unless
             // told to. The trailing "A" is one byte where UTF-16 needs two, so the last unit
             // stays incomplete.
             f.write(QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE)(u"Title\r\na\r\n") + "A");
         },
         "Quorvel cannot read the file %1.\n\nThe file is damaged." + none, true},
        // UTF-16 with a surrogate out of its pair: a lone high one, a lone low one, a high one last.
        {"lonehigh.csv",
         [](const QString& path) {
             // The literal is divided after \xD800 because "b" is also a hexadecimal digit:
             // written in one piece, the escape would run on and read as \xD800b.
             writeUtf16(path,
                        u"Title\r\na\xD800"
                        u"b\r\n",
                        false);
         },
         "Quorvel cannot read the file %1.\n\nThe file is damaged." + none, true},
        {"lonelow.csv",
         [](const QString& path) {
             // The lone low surrogate is written with the high byte first, so this case covers the
             // other byte order as well. The literal is divided for the same reason as above.
             writeUtf16(path,
                        u"Title\r\na\xDC00"
                        u"b\r\n",
                        true);
         },
         "Quorvel cannot read the file %1.\n\nThe file is damaged." + none, true},
        {"highlast.csv", [](const QString& path) { writeUtf16(path, u"Title\r\na\r\nb\xD83D", false); },
         "Quorvel cannot read the file %1.\n\nThe file is damaged." + none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        restartWizard();
        const QString path = env->root() + QLatin1Char('/') + c.file;
        c.make(path);
        // Taken after make() has closed the file and before the wizard opens it, so a difference
        // later can come only from the import.
        const QByteArray before = fileBytes(path);
        if (c.text) {
            typePath(path);
            click(nextButton());
            EXPECT_EQ(page(), 1) << "back to the choice of a file";
            EXPECT_EQ(dialogs->lastMessageText().toStdString(), c.message.arg(path).toStdString());
            // The run refuses it as well, should the file change after its preview.
            try {
                // Calls the run directly, without the wizard's check in between. The mapping is
                // empty, so the refusal must come from reading the file and not from its fields.
                qv::exchange::importTextFile(db->ADOConnection1, path, QLatin1Char(','), {}, "Untitled", {}, QLocale());
                ADD_FAILURE() << "imported";
            } catch (const qv::exchange::ImportRefused& e) {
                EXPECT_EQ(e.reason(), qv::exchange::ImportRefused::Reason::Damaged);
            }
            EXPECT_EQ(rowCount(), 1);
            EXPECT_EQ(fileBytes(path), before);
            continue;
        }
        importDrevant(path);
        EXPECT_EQ(fileBytes(path), before) << "the source is never changed";
        // Unlike a text file, a database that is refused does reach the results page, with its one
        // row marked as failed.
        ASSERT_EQ(page(), 4);
        const auto* box = dialogs->last(qv::DialogKind::MessageBox);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->request.text.toStdString(), c.message.arg(path).toStdString());
        EXPECT_TRUE(box->request.flags & MB_ICONWARNING);
        EXPECT_EQ(cell(resultsGrid(), 0, 1), "Failed");
        EXPECT_EQ(cancelButton()->text(), "Close");
        // The row "kept" from the start of the test is still the only one, after this case and
        // those before it.
        EXPECT_EQ(rowCount(), 1);
    }
}

// Cancel, Escape or the window's close during a long import: it stops between rows, the calendar is
// as it was before, and the wizard says so and stays open with its Close button.
TEST_F(ImportWizardTest, CancelOrEscapeStopsARunningImportAndKeepsTheCalendar) {
    addRow({{"Title", "kept"}, {"B_Date", storetest::at(2026, 1, 1, 9)}, {"End_Date", storetest::at(2026, 1, 1, 10)}});
    LoadEntries();
    // Enough rows for the run to be still under way when the stop arrives. With a handful, the
    // import could be finished before the first report is acted on.
    constexpr int kRows = 50000;
    QByteArray csv = "Title,When\n";
    for (int i = 0; i < kRows; ++i)
        csv += "Row " + QByteArray::number(i) + ",2026-03-04 09:00\n";
    const QString text = writeFile("many.csv", csv);
    const QString database = env->root() + "/many.dvt";
    ASSERT_TRUE(QFile::copy(folder("Templates/dv_bases.tdb"), database));
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    {
        qv::db::Connection c;
        c.open(database, qv::db::OpenMode::Shared);
        // The rows are committed together, which keeps preparing 50000 of them quick.
        qv::db::Transaction t(c);
        qv::db::Query add(c, "INSERT INTO Calendar (Title, B_Date, End_Date) VALUES (?, ?, ?)");
        for (int i = 0; i < kRows; ++i) {
            add.reset();
            add.bindText(1, QString("Row %1").arg(i));
            add.bindDouble(2, storetest::at(2026, 3, 4, 9));
            add.bindDouble(3, storetest::at(2026, 3, 4, 10));
            add.exec();
        }
        t.commit();
    }

    enum class Stop { CancelButton, Escape, CloseWindow };
    struct Case {
        const char* name;
        bool database;
        Stop stop;
    };
    for (const Case& c : {Case{"a text file stopped by Cancel", false, Stop::CancelButton},
                          Case{"a Drevant file stopped by Escape", true, Stop::Escape},
                          Case{"a text file stopped by closing the window", false, Stop::CloseWindow}}) {
        SCOPED_TRACE(c.name);
        restartWizard();
        // Collects each change of the running state. Exactly one true followed by one false must
        // come out, so neither a missed end nor a second start goes unnoticed.
        QList<bool> states;
        QObject::connect(wizard, &TImportFrm::runningChanged, wizard, [&](bool running) { states << running; });
        // Once rows have been written, the user stops the run.
        int stoppedAt = 0;
        // The stop is asked for from within the import itself: the bar moves while rows are
        // written, and this slot then acts as the user would at that moment.
        QObject::connect(progressBar(), &QProgressBar::valueChanged, wizard, [&](int value) {
            // Acts once and during a run only. The bar also changes when it is reset, and those
            // changes must not press a button that may already say Close.
            if (stoppedAt || !wizard->isRunning() || value < 1)
                return;
            // Set before the click, because handling the click can let the bar report again and
            // lead back into this slot.
            stoppedAt = value;
            EXPECT_EQ(cancelButton()->text(), "Cancel");
            switch (c.stop) {
            case Stop::CancelButton:
                click(cancelButton());
                break;
            case Stop::Escape:
                QTest::keyClick(wizard, Qt::Key_Escape);
                break;
            case Stop::CloseWindow:
                // As the window manager's close button asks.
                EXPECT_FALSE(wizard->close());
                break;
            }
        });
        if (c.database) {
            importDrevant(database);
        } else {
            typePath(text);
            click(nextButton());
            click(nextButton());
            map("When", "Start");
            map("Title", "Title");
            // The click returns after the run has ended, so the checks below see the final state
            // without waiting.
            click(nextButton());
        }
        ASSERT_EQ(page(), 4);
        EXPECT_GT(stoppedAt, 0);
        // The run ended at a value below the number of rows, so it was really interrupted and had
        // not just completed.
        EXPECT_LT(stoppedAt, kRows);
        EXPECT_EQ(states, (QList<bool>{true, false}));
        const auto* box = dialogs->last(qv::DialogKind::MessageBox);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->request.text.toStdString(), "The import was cancelled. No entries were imported.");
        EXPECT_EQ(rowCount(), 1);
        EXPECT_EQ(rowCount("Title = 'kept'"), 1);
        // The storage was loaded with one entry before the loop and must agree with the file again
        // after each stop.
        EXPECT_EQ(EntriesStorage().eventCount(), 1);
        EXPECT_FALSE(db->ADOConnection1.inTransaction());
        for (int r = 0; r < resultsGrid()->model()->rowCount(); ++r)
            EXPECT_EQ(cell(resultsGrid(), r, 1), "Failed");
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(cancelButton()->text(), "Close");
        // The same button that cancelled the run now closes the wizard, since nothing is running
        // any more.
        click(cancelButton());
        EXPECT_TRUE(wizard.isNull() || !wizard->isVisible());
    }
}

// Every page takes F1 (the wizard's help) and Escape (the wizard closes) as the first does, whichever
// of its controls has the focus.
TEST_F(ImportWizardTest, EveryPageTakesF1AndEscapeWhereverTheFocusIs) {
    // The test's program folder gets the help files, so that the wizard finds the topic it is to
    // open.
    ASSERT_TRUE(
        qv::test::copyTree(qv::test::TestEnvironment::stagedProgramFolder() + "/Help", env->programFolder() + "/Help"));
    const QString path = writeFile("in.csv", "Title,When\nA,2026-03-04 09:00\n");
    QList<QUrl> help;
    // Stands in for the browser: the address is recorded, and true reports it as opened.
    qv::app::setUrlOpener([&help](const QUrl& url) {
        help << url;
        return true;
    });
    // The opener refers to the local list help, so it must not outlive the test. The guard also
    // runs when an ASSERT leaves the test early.
    const auto restoreOpener = qScopeGuard([] { qv::app::setUrlOpener({}); });
    const QUrl wizardHelp = QUrl::fromLocalFile(HelpTopicFile(18));
    for (int wanted = 1; wanted <= 4; ++wanted) {
        // Brings a new wizard to the wanted page. Leaving page 3 needs a date field, so Start is
        // mapped first; for page 4 this means that the one-row file is really imported each time.
        const auto reach = [&] {
            restartWizard();
            typePath(path);
            for (int p = 1; p < wanted; ++p) {
                if (p == 3)
                    map("When", "Start");
                click(nextButton());
            }
        };
        reach();
        ASSERT_EQ(page(), wanted);
        // The controls a user can reach, by their place among the wizard's children, which a new
        // wizard repeats.
        QList<int> reachable;
        // Positions are remembered and not pointers, because Escape closes the wizard and each
        // control is tried on a new one.
        const QList<QWidget*> children = wizard->findChildren<QWidget*>();
        for (int i = 0; i < children.size(); ++i)
            if (children[i]->isVisible() && children[i]->isEnabled() && (children[i]->focusPolicy() & Qt::TabFocus))
                reachable << i;
        // With an empty list the loop below would check nothing and still pass.
        ASSERT_FALSE(reachable.isEmpty());
        for (const int i : reachable) {
            QWidget* control = wizard->findChildren<QWidget*>().at(i);
            SCOPED_TRACE(testing::Message() << "page " << wanted << ", " << control->metaObject()->className() << " "
                                            << control->objectName().toStdString());
            control->setFocus();
            // A control that does not take the focus would leave the keys to be tried on the wrong
            // one, so the test stops here.
            ASSERT_EQ(QApplication::focusWidget(), control);
            help.clear();
            QTest::keyClick(control, Qt::Key_F1);
            // Exactly one address: the key must not be handled both by the control and by the
            // wizard around it.
            EXPECT_EQ(help, QList<QUrl>{wizardHelp});
            QTest::keyClick(control, Qt::Key_Escape);
            EXPECT_TRUE(wizard.isNull() || !wizard->isVisible());
            // Escape has closed this wizard, so the next control needs a new one on the same page.
            reach();
        }
    }
}

} // namespace
