// The export dialog, clicked and typed into as a user does, on a real calendar file.
#include "Controls.h"
#include "ExportFixture.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"

#include "app/OptionsControls.h"
#include "exchange/ExportFrm.h"
#include "platform/core/ProgramFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace exporttest;

namespace {

// Drives a shown export form through its own widgets, then checks the texts it sets, the requests
// the fixture's dialog recorder collects and the files left on disk. Each test starts with a new
// form over the fixture's calendar, chooses a format, types a path and clicks Export. The helpers
// look their controls up again on each call, so a test may delete the form and make another. Tests
// set the dates after the format, because coming back from the Drevant format resets the range.
class ExportDialogTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        // The last folder belongs to the class and outlives a form, so it is cleared before the
        // form is built. Otherwise a folder left by an earlier test would show up in the first
        // path instead of the program's Export folder.
        TExportFrm::setLastDataFolder({});
        form = new TExportFrm;
        form->show();
        // Clicks and keys need a window that is really on screen. When this fails, gtest skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, qv::test::kStateWaitMs));
    }
    void TearDown() override {
        // The form goes before the base class takes down the store it works on. After a finished
        // export the form may have deleted itself already; the pointer is then null and the delete
        // does nothing.
        delete form.data();
        ExportTest::TearDown();
    }

    // The formats count from 0: CSV, XML, the .qvd copy and the .dvt copy. Choosing the one
    // already shown sends no change signal, so the path and the dates stay as they are.
    void choose(int format) { formatCombo()->setCurrentIndex(format); }
    // The old text is deleted by a key of its own, because an empty path sends no further keys and
    // must still leave the field empty.
    void typePath(const QString& path) {
        QLineEdit* edit = fileEdit()->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, path);
    }
    void clickExport() { QTest::mouseClick(exportButton(), Qt::LeftButton); }

    // The dialog's controls, found by name as a user finds them by label.
    QComboBox* formatCombo() const { return qv::test::control<QComboBox>(form, "formatCombo"); }
    TButtonEdit* fileEdit() const { return qv::test::control<TButtonEdit>(form, "fileEdit"); }
    QDateTimeEdit* startDateEdit() const { return qv::test::control<QDateTimeEdit>(form, "startDateEdit"); }
    QDateTimeEdit* endDateEdit() const { return qv::test::control<QDateTimeEdit>(form, "endDateEdit"); }
    QPushButton* exportButton() const { return qv::test::control<QPushButton>(form, "exportButton"); }

    // Becomes null by itself when the form is destroyed, which lets a test ask whether the dialog
    // was released after its export.
    QPointer<TExportFrm> form;
};

TEST_F(ExportDialogTest, FormatsSetTheFileExtensionAndTheRange) {
    const QString folder = qv::programPath("Export/");
    EXPECT_EQ(formatCombo()->currentIndex(), 0);
    EXPECT_EQ(fileEdit()->text(), folder + "Calendar.csv");
    EXPECT_EQ(startDateEdit()->date(), QDate::currentDate());
    EXPECT_EQ(endDateEdit()->date(), QDate::currentDate());
    EXPECT_EQ(form->windowTitle(), "Export - Calendar");

    choose(1);
    EXPECT_EQ(fileEdit()->text(), folder + "Calendar.xml");
    EXPECT_TRUE(startDateEdit()->isEnabled());
    // A date other than today, so that finding today again further down proves a reset and not a
    // leftover.
    startDateEdit()->setDate(QDate(2026, 1, 5));
    choose(3);
    EXPECT_EQ(fileEdit()->text(), folder + "Calendar.dvt");
    // A date field holds some date even when disabled, so only its text can show that no range
    // applies.
    for (QDateTimeEdit* field : {startDateEdit(), endDateEdit()}) {
        EXPECT_FALSE(field->isEnabled());
        EXPECT_TRUE(field->text().trimmed().isEmpty());
    }
    // Back to a text format: the range comes again from the navigator (today without a main window).
    choose(0);
    EXPECT_TRUE(startDateEdit()->isEnabled());
    EXPECT_EQ(startDateEdit()->date(), QDate::currentDate());

    // The folder last used is where the next file goes.
    TExportFrm::setLastDataFolder("/somewhere/else/");
    // The new folder is looked for after a change of format, which builds the proposed path again.
    choose(2);
    EXPECT_EQ(fileEdit()->text(), "/somewhere/else/Calendar.qvd");
}

TEST_F(ExportDialogTest, TheSaveDialogsNameTakesTheFormatsExtension) {
    const QString dir = env->root();
    // Only the last extension is exchanged, so year.v1.txt becomes year.v1.csv, and a name without
    // one gets it added. Capitals count as a different spelling: year.CSV comes back as year.csv.
    const std::pair<QString, QString> names[] = {{dir + "/year.CSV", dir + "/year.csv"},
                                                 {dir + "/year", dir + "/year.csv"},
                                                 {dir + "/year.v1.txt", dir + "/year.v1.csv"},
                                                 {dir + "/year.csv", dir + "/year.csv"}};
    for (const auto& [answer, expected] : names) {
        dialogs->answerNext(qv::DialogAnswer::file(answer));
        QTest::mouseClick(fileEdit()->button(), Qt::LeftButton);
        EXPECT_EQ(fileEdit()->text(), expected);
    }
    const auto* request = dialogs->last(qv::DialogKind::SaveFile);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->request.filter, "Text files (*.csv)");
    // The save dialog opens on the path in the field at the time of the click. For the fourth
    // click that is the result of the third, year.v1.csv.
    EXPECT_EQ(request->request.directory.toStdString(), (dir + "/year.v1.csv").toStdString());
    EXPECT_EQ(TExportFrm::lastDataFolder(), dir + "/");

    // Cancelled: nothing changes.
    QTest::mouseClick(fileEdit()->button(), Qt::LeftButton);
    // No answer was queued for this click, so the path from the fourth answer has to stay.
    EXPECT_EQ(fileEdit()->text(), dir + "/year.csv");
}

TEST_F(ExportDialogTest, RefusalsLeaveTheDialogOpenAndTheFilesUntouched) {
    const QString database = db->FDatabaseFile;
    const QByteArray before = readBytes(database);
    QDir(env->root()).mkpath("links");
    // Both links lead to the open database under another name and extension. Comparing the paths
    // as text would miss them; the check has to follow the link.
    ASSERT_TRUE(QFile::link(database, env->root() + "/links/mine.dvt"));
    ASSERT_TRUE(QFile::link(database, env->root() + "/links/mine.csv"));
    struct Case {
        const char* name;
        int format;
        QString path;
        QString message; // empty: the save dialog opens instead
    };
    const QString itself = "Cannot export database to itself.";
    // The respelled path goes into Templates and out again, so it ends at the same calendar.qvd in
    // the program folder.
    const Case cases[] = {
        {"empty field", 0, "", ""},
        {"bare name", 0, "Calendar.csv", "Cannot find specified path."},
        {"missing folder", 0, env->root() + "/nowhere/Calendar.csv",
         "Cannot find specified path.\nThe folder " + env->root() + "/nowhere does not exist."},
        {"a file in the folder's place", 0, database + "/Calendar.csv",
         "Cannot find specified path.\n" + database + " is not a folder."},
        {"folder without a name", 0, env->root() + "/", ""},
        {"the open database letter for letter", 2, database, itself},
        {"the open database by another spelling", 2, env->programFolder() + "/./Templates/../calendar.qvd", itself},
        {"a link to the open database, Drevant", 3, env->root() + "/links/mine.dvt", itself},
        {"a link to the open database, CSV", 0, env->root() + "/links/mine.csv", itself},
        {"the template itself", 2, qv::programPath("Templates/bases.tdb"), "Cannot create a new database."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder keeps counting through all the cases, so each case compares with the counts
        // just before its own click.
        const int messagesBefore = dialogs->count(qv::DialogKind::MessageBox);
        const int savesBefore = dialogs->count(qv::DialogKind::SaveFile);
        choose(c.format);
        typePath(c.path);
        clickExport();
        if (c.message.isEmpty()) {
            EXPECT_EQ(dialogs->count(qv::DialogKind::SaveFile), savesBefore + 1);
            EXPECT_EQ(dialogs->count(qv::DialogKind::MessageBox), messagesBefore);
        } else {
            EXPECT_EQ(dialogs->count(qv::DialogKind::MessageBox), messagesBefore + 1);
            EXPECT_EQ(dialogs->lastMessageText(), c.message);
        }
        EXPECT_TRUE(form->isVisible());
    }
    EXPECT_EQ(readBytes(database), before);
    // Replacing a link with a new file would leave the database's bytes alone and still destroy
    // the link, so the links are checked as well.
    EXPECT_TRUE(QFileInfo(env->root() + "/links/mine.dvt").isSymLink());
    EXPECT_TRUE(QFileInfo(env->root() + "/links/mine.csv").isSymLink());

    // An end before the start, and a missing Drevant template.
    choose(0);
    typePath(env->root() + "/range.csv");
    // One day the wrong way round is the smallest reversed range.
    startDateEdit()->setDate(QDate(2026, 3, 10));
    endDateEdit()->setDate(QDate(2026, 3, 9));
    clickExport();
    EXPECT_EQ(dialogs->lastMessageText(), "The end date you entered occurs before the start date.");
    EXPECT_FALSE(QFile::exists(env->root() + "/range.csv"));
    // The template is removed last, after the cases that use the database formats.
    ASSERT_TRUE(QFile::remove(qv::programPath("Templates/dv_bases.tdb")));
    choose(3);
    typePath(env->root() + "/copy.dvt");
    clickExport();
    EXPECT_EQ(dialogs->lastMessageText(), "Cannot create a new database.");
    EXPECT_FALSE(QFile::exists(env->root() + "/copy.dvt"));
    EXPECT_TRUE(form->isVisible());
}

// A full disk: the user is told which file and why, the file there keeps its bytes, and nothing
// is said to have succeeded.
TEST_F(ExportDialogTest, AFullDiskKeepsTheOldFileAndSaysWhichAndWhy) {
    addSmallCalendar();
    qv::test::SmallDisk disk;
    QV_SKIP_WITHOUT(disk);
    const QByteArray old = "the user's own file\r\n";
    const QString files[] = {disk.filePath("year.csv"), disk.filePath("year.xml")};
    for (const QString& file : files) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(old), old.size());
    }
    // The user's files must be on the disk before it is filled, since afterwards there is no room
    // to write them.
    ASSERT_TRUE(disk.fill());
    // Hidden files are listed too, so a temporary file left by a failed export would change the
    // list.
    const QStringList onDisk = QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (int format : {0, 1}) {
        // The format number is also the index here: 0 is year.csv and 1 is year.xml.
        const QString& file = files[format];
        SCOPED_TRACE(file.toStdString());
        choose(format);
        startDateEdit()->setDate(QDate(2026, 1, 1));
        endDateEdit()->setDate(QDate(2026, 12, 31));
        typePath(file);
        const int messages = dialogs->count(qv::DialogKind::MessageBox);
        clickExport();
        EXPECT_EQ(dialogs->count(qv::DialogKind::MessageBox), messages + 1);
        EXPECT_EQ(dialogs->lastMessageText(), "Cannot write the file " + file + ".\nThe disk is full.");
        EXPECT_EQ(readBytes(file), old);
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), onDisk);
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(ExportDialogTest, ExportsAYearToCsvAndTheCalendarToADatabase) {
    addSmallCalendar();
    startDateEdit()->setDate(QDate(2026, 1, 1));
    endDateEdit()->setDate(QDate(2026, 12, 31));
    typePath(env->root() + "/year.csv");
    {
        // The CSV goes straight from the entries to the file: the scratch file is not needed, so
        // another holder of it is no obstacle.
        qv::db::Connection holder;
        holder.open(qv::programPath("Templates/export.tdb"), qv::db::OpenMode::Exclusive);
        clickExport();
    }
    EXPECT_EQ(dialogs->lastMessageText(), "Operation completed successfully.");
    // The dialog closes, and is released, after a finished export.
    QTest::qWait(0);
    EXPECT_TRUE(form.isNull() || !form->isVisible());
    // From Monday 2 March to Monday 28 December 2026 are 301 days, or 43 weeks, which makes 44
    // Mondays with both ends counted.
    const QString csv = QString::fromUtf8(readBytes(env->root() + "/year.csv"));
    // The weekly series from March on, a row a week to the year's end, and the three one-time entries.
    EXPECT_EQ(csv.count("\"Weekly\""), 44);
    EXPECT_TRUE(csv.contains("\"Dentist \"\"Dr. Who\"\"\""));
    EXPECT_TRUE(csv.contains("\"after the range\""));

    // A second export needs a new form, since the first one closes when it has finished.
    delete form.data();
    form = new TExportFrm;
    form->show();
    choose(2);
    typePath(env->root() + "/copy.qvd");
    clickExport();
    EXPECT_EQ(dialogs->lastMessageText(), "Operation completed successfully.");
    qv::db::Connection c;
    c.open(env->root() + "/copy.qvd", qv::db::OpenMode::Shared);
    qv::db::Query q(c, "SELECT count(*) FROM Calendar");
    ASSERT_TRUE(q.next());
    // The copy holds stored rows, not occurrences: the series counts once, and the dates in the
    // dialog leave none of the five entries out.
    EXPECT_EQ(q.intValue(0), 5);
}

} // namespace

namespace {

TEST_F(ExportDialogTest, TypedDatesAreTakenOnLeavingTheFieldAndOnEnter) {
    typePath("Calendar.csv"); // a bare name: Export refuses it and the dialog stays open
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, qv::test::kStateWaitMs));
    // The click moves the focus, so typing into one field also means leaving the other. Ctrl+A
    // makes the typed text replace the old one.
    auto type = [](QDateTimeEdit* field, const QString& text) {
        QTest::mouseClick(field->findChild<QLineEdit*>(), Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    };
    type(startDateEdit(), "01 Dec 2026");
    type(endDateEdit(), "December 24, 2026");
    // Checked only now because the click into the end field is what made the start field take its
    // text.
    EXPECT_EQ(startDateEdit()->date(), QDate(2026, 12, 1));
    QTest::keyClick(endDateEdit(), Qt::Key_Return);
    EXPECT_EQ(endDateEdit()->date(), QDate(2026, 12, 24));
    EXPECT_EQ(dialogs->lastMessageText(), "Cannot find specified path.") << "Enter is Export";
    // The lines below use the form again, so it must have survived the refused export.
    ASSERT_TRUE(form);
    type(startDateEdit(), "whenever");
    QTest::keyClick(startDateEdit(), Qt::Key_Tab);
    // Text that is no date is dropped on leaving the field, and the last good date comes back.
    EXPECT_EQ(startDateEdit()->date(), QDate(2026, 12, 1));
}

} // namespace
