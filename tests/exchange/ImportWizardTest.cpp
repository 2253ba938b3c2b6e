// The import wizard driven as a user drives it: typing the path, clicking through the pages,
// mapping fields, importing into a real calendar.qvd.
#include "app/OptionsControls.h"
#include "Controls.h"
#include "TestEnvironment.h"
#include "exchange/ImportFrm.h"
#include "exchange/ImportModels.h"
#include "platform/ui/MessageBox.h"
#include "store/DatabasesExp.h"
#include "mainwin/PasswordFrm.h"
#include "StoreFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using storetest::folder;

namespace {

// Resident memory of this process in kB: now, or the peak since resetPeakMemory().
qint64 memoryKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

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
        delete wizard.data();
        module.reset();
        StoreTest::TearDown();
    }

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

    void typePath(const QString& path) {
        QLineEdit* edit = fileEdit()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, path);
    }

    int page() const { return steps()->currentIndex() + 1; }

    void click(QAbstractButton* button) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Selects a source and a destination by their texts and presses Map.
    void map(const QString& source, const QString& destination) {
        auto pick = [](QListWidget* list, const QString& text) {
            const auto found = list->findItems(text, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << text.toStdString();
            const QRect r = list->visualItemRect(found.first());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        };
        pick(sourceFieldsList(), source);
        pick(destinationFieldsList(), destination);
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

    std::unique_ptr<TDatabasesEx> module;
    QPointer<TImportFrm> wizard;
};

TEST_F(ImportWizardTest, ATextFileThroughAllFourPages) {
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
    EXPECT_EQ(page(), 3);
    EXPECT_TRUE(dialogs->lastMessageText().contains("\"Start\" and \"End\" fields are required"));

    map("Subject", "Title");
    map("Location", "Title");
    EXPECT_EQ(texts(mappingList()), QStringList{"Title = Subject, Location"});
    EXPECT_TRUE(destinationFieldsList()->item(0)->font().bold());
    EXPECT_FALSE(destinationFieldsList()->item(1)->font().bold());
    // Location off again through the arrow's menu: it goes back to the end of the sources.
    mappingList()->setCurrentRow(0);
    wizard->ButtonFieldsMenu->popup(QPoint());
    wizard->ButtonFieldsMenu->hide();
    ASSERT_EQ(wizard->ButtonFieldsMenu->actions().size(), 2);
    wizard->ButtonFieldsMenu->actions().at(1)->trigger();
    EXPECT_EQ(texts(mappingList()), QStringList{"Title = Subject"});
    EXPECT_EQ(texts(sourceFieldsList()).last(), "Location");
    map("Begins", "Start");
    map("Ends", "End");
    map("Notes", "Description");
    EXPECT_EQ(wizard->destinationFields()[qv::exchange::DestStart], QStringList{"Begins"});

    click(nextButton());
    ASSERT_EQ(page(), 4);
    EXPECT_FALSE(nextButton()->isVisible());
    EXPECT_FALSE(backButton()->isVisible());
    EXPECT_EQ(cancelButton()->text(), "Close");
    ASSERT_EQ(resultsGrid()->model()->rowCount(), 3);
    EXPECT_EQ(cell(resultsGrid(), 0, 0), "Dentist");
    EXPECT_EQ(cell(resultsGrid(), 0, 1), "Done");
    EXPECT_EQ(cell(resultsGrid(), 1, 0), "Lost");
    EXPECT_EQ(cell(resultsGrid(), 1, 1), "Failed");
    EXPECT_EQ(cell(resultsGrid(), 2, 1), "Done");
    EXPECT_EQ(progressBar()->value(), 0);
    // A run with a failed row says so, never just "completed successfully".
    const auto* box = dialogs->last(qv::DialogKind::MessageBox);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->request.text, "Entries imported: 2. Rows that could not be imported: 1.");
    EXPECT_TRUE(box->request.flags & MB_ICONWARNING);
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(rowCount("Title = 'Dentist' AND Description IS NOT NULL"), 1);
    EXPECT_EQ(EntriesStorage().eventCount(), 2); // the entries were loaded again

    click(cancelButton());
    EXPECT_TRUE(wizard.isNull() || !wizard->isVisible());
}

TEST_F(ImportWizardTest, BackDropsTheMappingAndAnAllGoodRunSucceeds) {
    const QString path = writeFile("in.csv", "Title,When\nA,2026-03-04 09:00\nB,2026-03-05 09:00\n");
    typePath(path);
    click(nextButton());
    click(nextButton());
    map("When", "Start");
    click(backButton());
    EXPECT_EQ(page(), 2);
    EXPECT_EQ(nextButton()->text(), "Next  >>");
    click(nextButton());
    EXPECT_TRUE(mappingList()->count() == 0);
    EXPECT_EQ(texts(sourceFieldsList()), (QStringList{"Title", "When"}));
    map("When", "End");
    map("Title", "Title");
    click(nextButton());
    ASSERT_EQ(page(), 4);
    EXPECT_EQ(dialogs->lastMessageText(), "Operation completed successfully.");
    EXPECT_EQ(rowCount(), 2);
}

TEST_F(ImportWizardTest, AnErrorRollsTheWholeRunBack) {
    addRow({{"Title", "kept"}, {"B_Date", storetest::at(2026, 1, 1, 9)}});
    LoadEntries();
    // A real refusal of the database for the second row.
    db->ADOConnection1.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.Calendar WHEN NEW.Title = 'boom' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    typePath(writeFile("in.csv", "Title,When\nfirst,2026-03-04 09:00\nboom,2026-03-04 10:00\nthird,2026-03-04 "
                                 "11:00\n"));
    click(nextButton());
    click(nextButton());
    map("When", "Start");
    map("Title", "Title");
    click(nextButton());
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
    EXPECT_TRUE(cancelButton()->isEnabled());
}

TEST_F(ImportWizardTest, ADrevantDatabaseWithAPasswordAsksForIt) {
    const QString path = env->root() + "/locked.dvt";
    {
        qv::db::Connection c;
        c.open(folder("Templates/dv_bases.tdb"), qv::db::OpenMode::Shared);
        QFile(path).open(QIODevice::WriteOnly);
        qv::db::Query attach(c, "ATTACH DATABASE ? AS enc KEY ?");
        attach.bindText(1, path);
        attach.bindText(2, "secret");
        attach.exec();
        qv::db::Query(c, "SELECT sqlcipher_export('enc')").exec();
        qv::db::Query add(c, "INSERT INTO enc.Calendar (Title, B_Date, End_Date) VALUES (?, ?, ?)");
        add.bindText(1, "from Drevant");
        add.bindDouble(2, storetest::at(2026, 3, 4, 9));
        add.bindDouble(3, storetest::at(2026, 3, 4, 10));
        add.exec();
        c.exec("DETACH DATABASE enc");
    }
    int prompts = 0;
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
    EXPECT_EQ(prompts, 1);
    ASSERT_EQ(page(), 4);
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
        const qint64 master = qv::test::insertCalendarRow(c, {{"Title", "series"},
                                                              {"B_Date", storetest::at(2026, 3, 2, 9)},
                                                              {"End_Date", storetest::at(2026, 3, 2, 10)},
                                                              {"Repeat", "11"},
                                                              {"HasException", "Y"}});
        for (int i : {1, 2})
            qv::test::insertCalendarRow(c, {{"Title", "changed"}, {"OwnerID", master}, {"RecurrenceIndex", i}});
    }
    formatCombo()->setCurrentIndex(1);
    EXPECT_EQ(nextButton()->text(), "Import");
    typePath(path);
    click(nextButton());
    ASSERT_EQ(page(), 4);
    ASSERT_EQ(resultsGrid()->model()->rowCount(), 1);
    EXPECT_EQ(cell(resultsGrid(), 0, 0), "other.qvd");
    EXPECT_EQ(cell(resultsGrid(), 0, 1), "Done");
    EXPECT_EQ(dialogs->lastMessageText(), "Operation completed successfully.");
    EXPECT_EQ(rowCount(), 3);
    EXPECT_FALSE(module->ADOConnectionDVT.isConnected());
}

TEST_F(ImportWizardTest, TheOpenCalendarIsRefusedByAnySpelling) {
    ASSERT_TRUE(QFile::link(folder("calendar.qvd"), env->root() + "/alias.qvd"));
    addRow({{"Title", "mine"}, {"B_Date", storetest::at(2026, 1, 1, 9)}});
    for (const QString& path : {env->root() + "/alias.qvd", env->programFolder() + "/Templates/../calendar.qvd"}) {
        formatCombo()->setCurrentIndex(1);
        typePath(path);
        click(nextButton());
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
    EXPECT_TRUE(open->request.filter.startsWith("Text files (*.CSV, *.TXT)"));
}

// Files no preview could hold whole: each is shown cut to the bound, the message names the bound
// and the file once, and the memory stays small.
TEST_F(ImportWizardTest, AHugeFileIsPreviewedWithinBoundsAndSaysWhatIsLeftOut) {
    using qv::exchange::CsvPreviewModel;
    const QByteArray longField(3'000'000, 'x');
    QByteArray manyRows = "T\n";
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
        if (page() != 1)
            click(backButton());
        ASSERT_EQ(page(), 1);
        typePath(path);
        const bool measured = resetPeakMemory();
        const qint64 idle = memoryKb("VmRSS:");
        const int before = dialogs->count();
        click(nextButton());
        ASSERT_EQ(page(), 2);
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
    EXPECT_EQ(cell(previewGrid(), 0, 1).size(), CsvPreviewModel::kMaxPreviewLineLength - 2); // after "a,"
    EXPECT_EQ(cell(previewGrid(), 1, 1), "c");
    // The mapping offers the columns shown; the import still reads every row.
    click(nextButton());
    ASSERT_EQ(page(), 3);
    EXPECT_EQ(texts(sourceFieldsList()), (QStringList{"Title", "Notes"}));
}

} // namespace
