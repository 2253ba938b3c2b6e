// The entry editor window on a real calendar.qvd, opened from the main window and driven as a user
// would: typing, ticking, switching tabs, OK, Apply, Cancel, Esc.
#include "app/ColorScheme.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "app/SharedFunctions.h"
#include "app/OptionsFrm.h"
#include "app/OptionsControls.h"
#include "app/WinMain.h"
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "editor/NoteBars.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RecurrenceFrm.h"
#include "editor/RecurrenceSelectionFrm.h"
#include "editor/RichTextActionsDM.h"
#include "editor/SpellChecker.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "mainwin/RestoreFrm.h"
#include "platform/core/DateSerial.h"
#include "platform/richtext/NoteStream.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/spell/SpellEngine.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Skins.h"
#include "store/DatabasesDM.h"
#include "store/EntryStorage.h"
#include "CalendarRows.h"
#include "Controls.h"
#include "IdleCaret.h"
#include "ProgramFixture.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "ZoneScope.h"
#include "dialogs/DialogRecorder.h"
#include "DateSerials.h"

#include <QAccessible>
#include <QAction>
#include <QBuffer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QFontComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

using qv::test::at;

// The entry editor's controls, found by name as a user finds them by their captions.
QTabWidget* pages(QWidget* f) {
    return qv::test::control<QTabWidget>(f, "pages");
}
QLineEdit* subjectEdit(QWidget* f) {
    return qv::test::control<QLineEdit>(f, "subjectEdit");
}
QDateTimeEdit* startEdit(QWidget* f) {
    return qv::test::control<QDateTimeEdit>(f, "startEdit");
}
QDateTimeEdit* endEdit(QWidget* f) {
    return qv::test::control<QDateTimeEdit>(f, "endEdit");
}
QCheckBox* allDayBox(QWidget* f) {
    return qv::test::control<QCheckBox>(f, "allDayBox");
}
QComboBox* recurrenceCombo(QWidget* f) {
    return qv::test::control<QComboBox>(f, "recurrenceCombo");
}
QPushButton* customizeButton(QWidget* f) {
    return qv::test::control<QPushButton>(f, "customizeButton");
}
qv::RichTextEditor* generalNote(QWidget* f) {
    return qv::test::control<qv::RichTextEditor>(f, "generalNoteEdit");
}
qv::RichTextEditor* descriptionNote(QWidget* f) {
    return qv::test::control<qv::RichTextEditor>(f, "descriptionNoteEdit");
}
QPushButton* okButton(QWidget* f) {
    return qv::test::control<QPushButton>(f, "okButton");
}
QPushButton* cancelButton(QWidget* f) {
    return qv::test::control<QPushButton>(f, "cancelButton");
}
QPushButton* applyButton(QWidget* f) {
    return qv::test::control<QPushButton>(f, "applyButton");
}

// A small picture in BMP, a format notes keep only as JPEG.
QByteArray redBitmap() {
    QImage bmp(40, 30, QImage::Format_RGB32);
    bmp.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return bmp.save(&buffer, "BMP") ? bytes : QByteArray();
}

class EntryEditorTest : public qv::test::ProgramFixture {
protected:
    EntryEditorTest() : ProgramFixture({.commandModule = true, .palette = true, .entryEditors = true}) {}
    void SetUp() override {
        // Dates are typed as a British user types them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        ProgramFixture::SetUp();
        ASSERT_TRUE(startMain().created());
    }
    void TearDown() override {
        ProgramFixture::TearDown();
        QLocale::setDefault(QLocale::c());
    }

    qint64 addRow(const QVariantMap& columns) { return qv::test::insertCalendarRow(db->ADOConnection1, columns); }
    qint64 addEntry(const QString& title, double start, double end, bool allDay = false) {
        return addRow({{"Title", title}, {"B_Date", start}, {"End_Date", end}, {"All_Day", allDay ? "Y" : "N"}});
    }
    // Weekly on Mondays from Monday 6 May 2024, 09:00-10:00.
    qint64 addWeeklySeries(const QString& title) {
        return addRow({{"Title", title},
                       {"B_Date", at(2024, 5, 6, 9)},
                       {"End_Date", at(2024, 5, 6, 10)},
                       {"Repeat", "2"},
                       {"Per_Type", "0"},
                       {"Count_Val", 1},
                       {"Week_Days", "0100000"}});
    }
    // An entry on 5 March 2025, 08:00-09:00, stored with this note, opened from the grid.
    TAppointmentsFrm* openStoredNote(const QString& title, const QByteArray& note, qint64* id = nullptr) {
        const qint64 added = addRow(
            {{"Title", title}, {"B_Date", at(2025, 3, 5, 8)}, {"End_Date", at(2025, 3, 5, 9)}, {"Description", note}});
        if (id)
            *id = added;
        show(QDate(2025, 3, 5), QDate(2025, 3, 5));
        select(title);
        return openSelected();
    }
    QVariantMap row(qint64 id) { return qv::test::readCalendarRow(db->ADOConnection1, id); }
    QStringList storedTitles() {
        QStringList out;
        qv::db::Query q(db->ADOConnection1, QStringLiteral("SELECT Title FROM Calendar ORDER BY Title"));
        while (q.next())
            out << q.textValue(0);
        return out;
    }
    // The texts of the message boxes shown since the count was first.
    QStringList messagesSince(int first) const {
        QStringList out;
        int seen = 0;
        for (const auto& e : dialogs->entries())
            if (e.request.kind == qv::DialogKind::MessageBox && seen++ >= first)
                out << e.request.text;
        return out;
    }
    QList<QVariantMap> rows(const QString& where = QStringLiteral("1")) {
        qv::db::Query q(db->ADOConnection1, QStringLiteral("SELECT ID FROM Calendar WHERE ") + where);
        QList<QVariantMap> out;
        while (q.next())
            out << row(q.intValue(0));
        return out;
    }
    void show(const QDate& from, const QDate& to) {
        db->ReloadEntries();
        main->navigator()->selectRange(from, to);
        QCoreApplication::processEvents();
    }
    TEntriesModel* model() const { return main->gridView()->model(); }
    QStringList titles() const {
        QStringList out;
        for (int r = 0; r < model()->rowCount(); ++r)
            out << model()->row(r).title;
        return out;
    }
    void select(const QString& title, int nth = 0) {
        main->gridView()->clearSelection();
        int seen = 0;
        for (int r = 0; r < model()->rowCount(); ++r)
            if (model()->row(r).title == title && seen++ == nth) {
                main->gridView()->selectionModel()->select(model()->index(r, 0), QItemSelectionModel::ClearAndSelect |
                                                                                     QItemSelectionModel::Rows);
                return;
            }
        ADD_FAILURE() << "no row " << qPrintable(title);
    }
    QList<TAppointmentsFrm*> editors() const { return EntryEditorForms().FEditorForms(); }
    TAppointmentsFrm* editor() {
        const QList<TAppointmentsFrm*> all = editors();
        EXPECT_FALSE(all.isEmpty());
        if (all.isEmpty())
            return nullptr;
        TAppointmentsFrm* f = all.last();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f, qv::test::kStateWaitMs));
        QApplication::setActiveWindow(f);
        return f;
    }
    TAppointmentsFrm* openNew(const QDate& day) {
        main->navigator()->setDate(day);
        main->action("dxBarButtonNew")->trigger();
        return editor();
    }
    TAppointmentsFrm* openSelected() {
        main->action("dxBarButtonEdit")->trigger();
        return editor();
    }
    // Answers the occurrence-or-series question.
    void choose(bool occurrence) {
        dialogs->answerNext([occurrence](const qv::DialogRequest& r) {
            auto* dlg = qobject_cast<TRecurrenceSelectionFrm*>(r.dialog);
            EXPECT_TRUE(dlg);
            qv::test::control<QRadioButton>(dlg, occurrence ? "occurrenceRadio" : "seriesRadio")->setChecked(true);
            qv::test::control<QPushButton>(dlg, "okButton")->click();
            return qv::DialogAnswer::fromDialog(dlg);
        });
    }
    // Types a date (and time) over a field's text as the field shows it, and leaves it.
    static void typeDate(QDateTimeEdit* edit, const QDateTime& value) {
        typeText(edit, QLocale().toString(value, edit->displayFormat()));
    }
    static void typeText(QDateTimeEdit* edit, const QString& text) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    static void typeSubject(TAppointmentsFrm* f, const QString& text) {
        subjectEdit(f)->setFocus();
        subjectEdit(f)->selectAll();
        QTest::keyClicks(subjectEdit(f), text);
    }
};

TEST_F(EntryEditorTest, ANewEntryIsOneAllDayDayAndAllDayTogglesTheTimes) {
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "Untitled - Quorvel");
    EXPECT_TRUE(allDayBox(f)->isChecked());
    EXPECT_FALSE(applyButton(f)->isEnabled());
    EXPECT_EQ(recurrenceCombo(f)->currentIndex(), 0);
    EXPECT_EQ(startEdit(f)->dateTime(), QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
    EXPECT_EQ(endEdit(f)->dateTime(), QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
    EXPECT_FALSE(startEdit(f)->displayFormat().contains(QLatin1Char('m')));

    QTest::mouseClick(allDayBox(f), Qt::LeftButton, {}, QPoint(4, allDayBox(f)->height() / 2));
    EXPECT_FALSE(allDayBox(f)->isChecked());
    EXPECT_EQ(startEdit(f)->dateTime(), QDateTime(QDate(2025, 3, 5), QTime(12, 0)));
    EXPECT_EQ(endEdit(f)->dateTime(), QDateTime(QDate(2025, 3, 5), QTime(12, 30)));
    EXPECT_TRUE(applyButton(f)->isEnabled());

    // Moving Start moves End with it; moving End moves only End.
    typeDate(startEdit(f), QDateTime(QDate(2025, 3, 5), QTime(14, 0)));
    EXPECT_EQ(endEdit(f)->dateTime(), QDateTime(QDate(2025, 3, 5), QTime(14, 30)));
    typeDate(endEdit(f), QDateTime(QDate(2025, 3, 6), QTime(9, 0)));
    EXPECT_EQ(startEdit(f)->dateTime(), QDateTime(QDate(2025, 3, 5), QTime(14, 0)));
    // Both at 00:00 makes it all-day again.
    typeDate(startEdit(f), QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
    typeDate(endEdit(f), QDateTime(QDate(2025, 3, 7), QTime(0, 0)));
    EXPECT_TRUE(allDayBox(f)->isChecked());

    typeSubject(f, "Dentist");
    EXPECT_EQ(f->windowTitle(), "Dentist - Quorvel");
}

// Opens the field's drop-down calendar by its arrow and clicks one of its buttons.
void clickDropDownButton(QDateTimeEdit* edit, const char* name) {
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 6, edit->height() / 2));
    QCalendarWidget* calendar = edit->calendarWidget();
    ASSERT_TRUE(qv::test::waitFor([&] { return calendar->isVisible(); }));
    auto* button = calendar->window()->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(calendar->window()->isVisible());
}

TEST_F(EntryEditorTest, NowAndTodayUnderTheDateFieldsFollowTheFieldRules) {
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
    ASSERT_TRUE(f);
    const QDate today = QDate::currentDate();
    // All day shows dates only: Now is today at 00:00 and the entry stays all-day.
    clickDropDownButton(startEdit(f), "NowButton");
    EXPECT_EQ(startEdit(f)->dateTime(), QDateTime(today, QTime(0, 0)));
    EXPECT_EQ(endEdit(f)->dateTime(), QDateTime(today, QTime(0, 0)));
    EXPECT_TRUE(allDayBox(f)->isChecked());
    EXPECT_TRUE(applyButton(f)->isEnabled());

    // Today keeps the time; Start moves End by the same span.
    allDayBox(f)->setChecked(false);
    typeDate(startEdit(f), QDateTime(QDate(2025, 3, 5), QTime(14, 0)));
    clickDropDownButton(startEdit(f), "TodayButton");
    EXPECT_EQ(startEdit(f)->dateTime(), QDateTime(today, QTime(14, 0)));
    EXPECT_EQ(endEdit(f)->dateTime(), QDateTime(today, QTime(14, 30)));

    // Now on End takes the time to the minute and leaves Start.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    clickDropDownButton(endEdit(f), "NowButton");
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime end = endEdit(f)->dateTime();
    EXPECT_EQ(end.time().second(), 0);
    EXPECT_GE(end, before);
    EXPECT_LE(end, after);
    EXPECT_EQ(startEdit(f)->dateTime(), QDateTime(today, QTime(14, 0)));

    // The button texts follow the interface language.
    qv::setPlatformText(qv::TextOwner::DateEditor, "Now", "Jetzt");
    QTest::mouseClick(startEdit(f), Qt::LeftButton, {}, QPoint(startEdit(f)->width() - 6, 5));
    QCalendarWidget* calendar = startEdit(f)->calendarWidget();
    ASSERT_TRUE(qv::test::waitFor([&] { return calendar->isVisible(); }));
    EXPECT_EQ(calendar->window()->findChild<QPushButton*>("NowButton")->text(), "Jetzt");
    calendar->window()->hide();
    qv::resetPlatformTexts();
}

TEST_F(EntryEditorTest, TheNoteToolbarsComeBackAsTheUserLeftThem) {
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
    ASSERT_TRUE(f);
    pages(f)->setCurrentIndex(1);
    // The toolbar area's right-click menu hides the Format bar.
    std::unique_ptr<QMenu> menu(qv::test::control<QMainWindow>(f, "dxBarDockControl1")->createPopupMenu());
    ASSERT_TRUE(menu);
    QAction* format = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Format")
            format = a;
    ASSERT_TRUE(format);
    format->trigger();
    menu.reset();
    auto* formatBar = f->findChild<QToolBar*>("dxBarManagerRTFFormatBar");
    ASSERT_TRUE(formatBar);
    EXPECT_TRUE(formatBar->isHidden());
    auto cancel = [](TAppointmentsFrm* editor) {
        QPointer<TAppointmentsFrm> alive(editor);
        QTest::mouseClick(cancelButton(editor), Qt::LeftButton);
        return qv::test::waitFor([&] { return alive.isNull(); });
    };
    ASSERT_TRUE(cancel(f));
    // An editor closed without its Description tab ever shown keeps them as they were.
    TAppointmentsFrm* unseen = openNew(QDate(2025, 3, 7));
    ASSERT_TRUE(unseen);
    ASSERT_TRUE(cancel(unseen));

    TAppointmentsFrm* again = openNew(QDate(2025, 3, 6));
    ASSERT_TRUE(again);
    pages(again)->setCurrentIndex(1);
    ASSERT_TRUE(again->findChild<QToolBar*>("dxBarManagerRTFFormatBar"));
    EXPECT_TRUE(again->findChild<QToolBar*>("dxBarManagerRTFFormatBar")->isHidden());
    EXPECT_TRUE(again->findChild<QToolBar*>("dxBarManagerRTFStandardBar")->isVisible());
}

// A stored layout comes back on the note bars' dock; a "Standard" bar that comes back empty brings
// every bar back.
TEST(NoteToolbarsTest, AStoredLayoutComesBackAndAnEmptiedStandardBarBringsEveryBarBack) {
    auto makeDock = [](QMainWindow& w, bool withItems) {
        auto* standard = w.addToolBar(QStringLiteral("Standard"));
        standard->setObjectName(QStringLiteral("dxBarManagerRTFStandardBar"));
        if (withItems)
            standard->addAction(QStringLiteral("Save"));
        auto* format = w.addToolBar(QStringLiteral("Format"));
        format->setObjectName(QStringLiteral("dxBarManagerRTFFormatBar"));
        format->addAction(QStringLiteral("Bold"));
    };
    QByteArray layout;
    {
        QMainWindow dock;
        makeDock(dock, true);
        dock.findChild<QToolBar*>(QStringLiteral("dxBarManagerRTFFormatBar"))->hide();
        layout = dock.saveState();
    }
    struct Case {
        bool standardHasItems;
        bool formatShown;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        QMainWindow dock;
        makeDock(dock, c.standardHasItems);
        RestoreNoteToolbars(&dock, layout);
        EXPECT_EQ(!dock.findChild<QToolBar*>(QStringLiteral("dxBarManagerRTFFormatBar"))->isHidden(), c.formatShown)
            << c.standardHasItems;
    }
}

// Every editor shows the content colour around its pages, and the editors opened one after another
// share one palette, so the style's cached pictures of their controls are drawn once; a new colour
// scheme reaches the open editor at once.
TEST_F(EntryEditorTest, EditorsShareTheContentColourAndFollowTheScheme) {
    const TColor before = colorPalette().ContentColor;
    auto cancel = [](TAppointmentsFrm* editor) {
        QPointer<TAppointmentsFrm> alive(editor);
        QTest::mouseClick(cancelButton(editor), Qt::LeftButton);
        return qv::test::waitFor([&] { return alive.isNull(); });
    };
    // The margin between the pages and the window's bottom-left corner.
    auto margin = [](TAppointmentsFrm* editor) { return editor->grab().toImage().pixelColor(2, editor->height() - 2); };
    TAppointmentsFrm* first = openNew(QDate(2025, 3, 5));
    ASSERT_TRUE(first);
    EXPECT_EQ(margin(first), paletteColor(before));
    const qint64 key = qv::test::control<QLineEdit>(first, "subjectEdit")->palette().cacheKey();
    ASSERT_TRUE(cancel(first));

    TAppointmentsFrm* second = openNew(QDate(2025, 3, 6));
    ASSERT_TRUE(second);
    for (const char* name : {"subjectEdit", "startEdit", "recurrenceCombo", "okButton", "generalNoteEdit"})
        EXPECT_EQ(qv::test::control<QWidget>(second, name)->palette().cacheKey(), key) << name;

    colorPalette().ContentColor = qv::rgbColor(0x20, 0x60, 0xA0);
    ApplyColorSchemeToForms();
    EXPECT_EQ(margin(second), paletteColor(colorPalette().ContentColor));
    EXPECT_EQ(pages(second)->palette().color(QPalette::Window), paletteColor(colorPalette().ContentColor));
    colorPalette().ContentColor = before;
    ApplyColorSchemeToForms();
    EXPECT_EQ(margin(second), paletteColor(before));
}

// Icon-only buttons keep the bars short; the caption still reaches the mouse user as a tooltip and
// the screen reader as the button's name.
TEST_F(EntryEditorTest, EveryNoteToolbarButtonShowsAnIconAndSpeaksItsCaption) {
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
    ASSERT_TRUE(f);
    pages(f)->setCurrentIndex(1);
    const QRegularExpression objectName(QStringLiteral("^(cx|dx|rv|Label|Panel|Image|edt|lb|btn)[A-Z0-9]"));
    int buttons = 0;
    for (const char* name : {"dxBarManagerRTFStandardBar", "dxBarManagerRTFFormatBar"}) {
        auto* bar = f->findChild<QToolBar*>(QString::fromLatin1(name));
        ASSERT_TRUE(bar) << name;
        ASSERT_TRUE(qv::test::waitFor([bar] { return bar->isVisible(); })) << name;
        for (QToolButton* b : bar->findChildren<QToolButton*>()) {
            if (!b->isVisible() || b->objectName() == QLatin1String("qt_toolbar_ext_button"))
                continue;
            ++buttons;
            QAccessibleInterface* speaks = QAccessible::queryAccessibleInterface(b);
            ASSERT_TRUE(speaks);
            const QString spoken = speaks->text(QAccessible::Name);
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 \"%2\"").arg(b->objectName(), spoken)));
            EXPECT_FALSE(spoken.isEmpty());
            EXPECT_FALSE(objectName.match(spoken).hasMatch());
            EXPECT_EQ(b->toolTip(), spoken);
            EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
            // Drawn: some pixel of the icon is not transparent.
            const QImage drawn = b->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
            bool inked = false;
            for (int y = 0; y < drawn.height() && !inked; ++y)
                for (int x = 0; x < drawn.width() && !inked; ++x)
                    inked = qAlpha(drawn.pixel(x, y)) > 0;
            EXPECT_TRUE(inked);
        }
    }
    EXPECT_GE(buttons, 30);
}

TEST_F(EntryEditorTest, OkOnAnUntouchedNewEntryInsertsAnUntitledRowAndShowsIt) {
    show(QDate(2025, 3, 5), QDate(2025, 3, 5));
    // A double click on an empty day of the desktop calendar opens a new entry on that day.
    main->ShowDayEntriesList(QDate(2025, 3, 5), QRect(100, 120, 80, 60));
    TAppointmentsFrm* f = editor();
    ASSERT_TRUE(f);
    EXPECT_EQ(startEdit(f)->date(), QDate(2025, 3, 5));
    QPointer<TAppointmentsFrm> alive(f);
    QTest::mouseClick(okButton(f), Qt::LeftButton);
    EXPECT_TRUE(qv::test::waitFor([&] { return alive.isNull(); }));
    const QList<QVariantMap> all = rows();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0]["Title"].toString(), "Untitled");
    EXPECT_EQ(all[0]["All_Day"].toString(), "Y");
    EXPECT_DOUBLE_EQ(all[0]["B_Date"].toDouble(), at(2025, 3, 5));
    EXPECT_DOUBLE_EQ(all[0]["End_Date"].toDouble(), at(2025, 3, 6));
    EXPECT_TRUE(all[0]["Description"].isNull());
    EXPECT_EQ(titles(), QStringList{"Untitled"});
    EXPECT_TRUE(editors().isEmpty());
}

// Whole dates typed over Start and End keep their day; a text that names no date is refused with
// the message, also when OK is clicked straight from it, and the field keeps its value.
TEST_F(EntryEditorTest, TypedDatesKeepTheirDayAndAnUnreadableOneStopsTheSave) {
    show(QDate(2026, 12, 24), QDate(2026, 12, 28));
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
    ASSERT_TRUE(f);
    allDayBox(f)->setChecked(false);
    typeText(startEdit(f), "24 Dec 2026");
    EXPECT_EQ(startEdit(f)->dateTime(), QDateTime(QDate(2026, 12, 24), QTime(12, 0)));
    EXPECT_EQ(endEdit(f)->dateTime(), QDateTime(QDate(2026, 12, 24), QTime(12, 30)));
    typeText(endEdit(f), "28 Dec 2026 14:00");
    EXPECT_EQ(endEdit(f)->dateTime(), QDateTime(QDate(2026, 12, 28), QTime(14, 0)));
    typeText(startEdit(f), "soon");
    EXPECT_TRUE(qv::test::waitFor([&] { return dialogs->lastMessageText() == "Invalid Date"; }));
    EXPECT_EQ(startEdit(f)->dateTime(), QDateTime(QDate(2026, 12, 24), QTime(12, 0)));
    EXPECT_EQ(startEdit(f)->text(), "24/12/2026 12:00");
    const int told = dialogs->count();

    // OK straight from an unreadable date saves nothing; the next OK saves what the fields show.
    startEdit(f)->setFocus();
    QTest::keyClick(startEdit(f), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(startEdit(f), "31/02/2026");
    QTest::mouseClick(okButton(f), Qt::LeftButton);
    EXPECT_TRUE(qv::test::waitFor([&] { return dialogs->count() == told + 1; }));
    EXPECT_EQ(dialogs->lastMessageText(), "Invalid Date");
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(rows().isEmpty());
    QPointer<TAppointmentsFrm> alive(f);
    QTest::mouseClick(okButton(f), Qt::LeftButton);
    EXPECT_TRUE(qv::test::waitFor([&] { return alive.isNull(); }));
    const QList<QVariantMap> all = rows();
    ASSERT_EQ(all.size(), 1);
    EXPECT_DOUBLE_EQ(all[0]["B_Date"].toDouble(), at(2026, 12, 24, 12));
    EXPECT_DOUBLE_EQ(all[0]["End_Date"].toDouble(), at(2026, 12, 28, 14));
    EXPECT_EQ(dialogs->count(), told + 1);
}

// Entries at 02:30 on the night the clocks go from 02:00 to 03:00: the editor shows 03:00, the first
// time that exists, and OK after an edit of the subject keeps the stored time, for a one-time entry and
// for an occurrence of a nightly series that gets its own row.
TEST_F(EntryEditorTest, AnEntryInAnHourTheClocksSkipKeepsItsTimeOnOk) {
    const qv::test::ZoneScope zone("Europe/Berlin");
    const QDate night(2026, 3, 29);
    const double start = qv::toDateSerial(night, QTime(2, 30)), end = qv::toDateSerial(night, QTime(3, 30));
    const qint64 single = addEntry("once", start, end);
    const qint64 series = addRow({{"Title", "nightly"},
                                  {"B_Date", start - 2},
                                  {"End_Date", end - 2},
                                  {"Repeat", "11"},
                                  {"Per_Type", "0"},
                                  {"Count_Val", 1}});
    show(night, night);
    ASSERT_EQ(model()->rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(model()->data(model()->index(r, TEntriesModel::Begin)).toDateTime(), QDateTime(night, QTime(3, 0)));

    struct Case {
        const char* title;
        bool occurrence;
    };
    for (const Case& c : {Case{"once", false}, Case{"nightly", true}}) {
        SCOPED_TRACE(c.title);
        show(night, night);
        select(c.title);
        if (c.occurrence)
            choose(true);
        TAppointmentsFrm* f = openSelected();
        ASSERT_TRUE(f);
        EXPECT_EQ(startEdit(f)->text(), "29/03/2026 03:00");
        EXPECT_EQ(endEdit(f)->text(), "29/03/2026 03:30");
        typeSubject(f, QStringLiteral("%1 moved").arg(c.title));
        QPointer<TAppointmentsFrm> alive(f);
        QTest::mouseClick(okButton(f), Qt::LeftButton);
        EXPECT_TRUE(qv::test::waitFor([&] { return alive.isNull(); }));
    }
    EXPECT_DOUBLE_EQ(row(single)["B_Date"].toDouble(), start);
    EXPECT_DOUBLE_EQ(row(single)["End_Date"].toDouble(), end);
    const QList<QVariantMap> own = rows(QStringLiteral("OwnerID = %1").arg(series));
    ASSERT_EQ(own.size(), 1);
    EXPECT_DOUBLE_EQ(own[0]["B_Date"].toDouble(), start);
    EXPECT_DOUBLE_EQ(own[0]["End_Date"].toDouble(), end);
    show(night, night);
    EXPECT_EQ(titles().size(), 2);
    EXPECT_TRUE(titles().contains("nightly moved"));
}

TEST_F(EntryEditorTest, ApplyTwiceUpdatesTheOneRowItInserted) {
    show(QDate(2025, 3, 5), QDate(2025, 3, 7));
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
    typeSubject(f, "Trip");
    typeDate(endEdit(f), QDateTime(QDate(2025, 3, 7), QTime(0, 0)));
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    EXPECT_FALSE(applyButton(f)->isEnabled());
    EXPECT_FALSE(f->FIsNewRecord);
    ASSERT_EQ(rows().size(), 1);
    const qint64 id = rows()[0]["ID"].toLongLong();
    EXPECT_EQ(f->FEntryID, QString::number(id));
    // All-day from 5 to 7 March ends at 8 March 00:00.
    EXPECT_DOUBLE_EQ(row(id)["End_Date"].toDouble(), at(2025, 3, 8));

    typeSubject(f, "Trip to the sea");
    // Ctrl+S is Apply.
    QTest::keyClick(subjectEdit(f), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(f->isVisible());
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(row(id)["Title"].toString(), "Trip to the sea");
    EXPECT_EQ(titles(), QStringList{"Trip to the sea"});
    // Nothing modified: Ctrl+S does nothing, OK closes without writing.
    const QVariant modified = row(id)["Modified"];
    QTest::keyClick(subjectEdit(f), Qt::Key_S, Qt::ControlModifier);
    QPointer<TAppointmentsFrm> alive(f);
    QTest::mouseClick(okButton(f), Qt::LeftButton);
    EXPECT_TRUE(qv::test::waitFor([&] { return alive.isNull(); }));
    EXPECT_EQ(row(id)["Modified"], modified);
}

TEST_F(EntryEditorTest, OneEditorPerEntryAndTheSeriesNeverStandsForItsFirstOccurrence) {
    addEntry("single", at(2024, 5, 6, 8), at(2024, 5, 6, 9));
    addWeeklySeries("weekly");
    show(QDate(2024, 5, 6), QDate(2024, 5, 13));

    select("single");
    TAppointmentsFrm* single = openSelected();
    single->showMinimized();
    select("single");
    main->action("dxBarButtonEdit")->trigger();
    EXPECT_EQ(editors().size(), 1);
    EXPECT_FALSE(single->isMinimized());

    // The series' editor has index 0; the first occurrence (index 0) still gets its own window.
    select("weekly", 0);
    choose(false);
    TAppointmentsFrm* series = openSelected();
    EXPECT_TRUE(series->FSeriesID.isEmpty());
    EXPECT_FALSE(startEdit(series)->isEnabled());
    EXPECT_FALSE(allDayBox(series)->isEnabled());
    EXPECT_EQ(recurrenceCombo(series)->currentIndex(), 2);
    select("weekly", 0);
    choose(true);
    main->action("dxBarButtonEdit")->trigger();
    ASSERT_EQ(editors().size(), 3);
    TAppointmentsFrm* first = editors().last();
    EXPECT_EQ(first->FRecurrenceIndex, 0);
    EXPECT_EQ(first->FSeriesID, series->FEntryID);
    EXPECT_TRUE(startEdit(first)->isEnabled());
    EXPECT_FALSE(recurrenceCombo(first)->isEnabled());
    EXPECT_FALSE(customizeButton(first)->isEnabled());

    // The same choices again raise those windows; another occurrence opens another.
    for (bool occurrence : {false, true}) {
        select("weekly", 0);
        choose(occurrence);
        main->action("dxBarButtonEdit")->trigger();
        EXPECT_EQ(editors().size(), 3);
    }
    select("weekly", 1);
    choose(true);
    main->action("dxBarButtonEdit")->trigger();
    EXPECT_EQ(editors().size(), 4);
    EXPECT_EQ(editors().last()->FRecurrenceIndex, 1);

    // Cancel in the question opens nothing.
    select("weekly", 1);
    dialogs->answerNext(QDialog::Rejected);
    main->action("dxBarButtonEdit")->trigger();
    EXPECT_EQ(editors().size(), 4);
}

TEST_F(EntryEditorTest, AnOccurrenceGetsItsOwnRowOnceAndLaterSavesUpdateIt) {
    const qint64 series = addWeeklySeries("weekly");
    show(QDate(2024, 5, 13), QDate(2024, 5, 13));
    select("weekly");
    choose(true);
    TAppointmentsFrm* f = openSelected();
    EXPECT_TRUE(f->FIsNewRecord);
    EXPECT_EQ(f->FRecurrenceIndex, 1);
    typeSubject(f, "moved");
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    const QList<QVariantMap> own = rows(QStringLiteral("OwnerID = %1").arg(series));
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own[0]["Type"].toString(), "4");
    EXPECT_EQ(own[0]["RecurrenceIndex"].toInt(), 1);
    EXPECT_EQ(own[0]["Title"].toString(), "moved");
    EXPECT_EQ(row(series)["HasException"].toString(), "Y");
    EXPECT_EQ(f->FEntryID, own[0]["ID"].toString());

    typeDate(startEdit(f), QDateTime(QDate(2024, 5, 13), QTime(11, 0)));
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    const QList<QVariantMap> again = rows(QStringLiteral("OwnerID = %1").arg(series));
    ASSERT_EQ(again.size(), 1);
    EXPECT_DOUBLE_EQ(again[0]["B_Date"].toDouble(), at(2024, 5, 13, 11));
    EXPECT_EQ(titles(), QStringList{"moved"});
    EXPECT_EQ(row(series)["Title"].toString(), "weekly");
}

TEST_F(EntryEditorTest, TheNoteFollowsTheTabsAndPicturesOtherThanJpegGifPngAreStoredAsJpeg) {
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
    generalNote(f)->setFocus();
    QTest::keyClicks(generalNote(f), "first words");
    EXPECT_TRUE(applyButton(f)->isEnabled());
    pages(f)->setCurrentIndex(1);
    EXPECT_EQ(descriptionNote(f)->toPlainText(), "first words");
    descriptionNote(f)->moveCursor(QTextCursor::End);
    descriptionNote(f)->setFocus();
    QTest::keyClicks(descriptionNote(f), " and more");
    const QByteArray bytes = redBitmap();
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(module->InsertPictureData(descriptionNote(f), bytes));
    pages(f)->setCurrentIndex(0);
    EXPECT_TRUE(generalNote(f)->toPlainText().startsWith("first words and more"));

    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    ASSERT_EQ(rows().size(), 1);
    const QByteArray stored = rows()[0]["Description"].toByteArray();
    QTextDocument doc;
    ASSERT_TRUE(qv::rt::readNoteStream(&doc, stored));
    EXPECT_TRUE(doc.toPlainText().startsWith("first words and more"));
    const qv::rt::PictureStore* pictures = qv::rt::PictureStore::find(&doc);
    ASSERT_TRUE(pictures);
    ASSERT_EQ(pictures->ids().size(), 1);
    EXPECT_EQ(pictures->get(pictures->ids()[0])->format, "jpeg");

    // A cleared note stores nothing.
    generalNote(f)->selectAll();
    QTest::keyClick(generalNote(f), Qt::Key_Delete);
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    EXPECT_TRUE(rows()[0]["Description"].isNull());
}

TEST_F(EntryEditorTest, AStoredNoteShowsOnBothTabsAndEditsFollowThem) {
    QTextDocument doc;
    doc.setPlainText("stored words");
    qint64 id = 0;
    TAppointmentsFrm* f = openStoredNote("noted", qv::rt::writeNoteStream(&doc), &id);
    EXPECT_EQ(generalNote(f)->toPlainText(), "stored words");
    EXPECT_FALSE(applyButton(f)->isEnabled());
    pages(f)->setCurrentIndex(1);
    EXPECT_EQ(descriptionNote(f)->toPlainText(), "stored words");
    EXPECT_FALSE(applyButton(f)->isEnabled());
    descriptionNote(f)->moveCursor(QTextCursor::End);
    descriptionNote(f)->setFocus();
    QTest::keyClicks(descriptionNote(f), " and more");
    pages(f)->setCurrentIndex(0);
    EXPECT_EQ(generalNote(f)->toPlainText(), "stored words and more");
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    QTextDocument stored;
    ASSERT_TRUE(qv::rt::readNoteStream(&stored, row(id)["Description"].toByteArray()));
    EXPECT_EQ(stored.toPlainText(), "stored words and more");
}

// The Description tab reads the note as the General tab holds it: after an edit that was saved (the
// tab shown before or not), and after one that failed to save and was undone.
TEST_F(EntryEditorTest, TheUnshownDescriptionTabFollowsSavesOfTheGeneralTab) {
    QTextDocument doc;
    doc.setPlainText("stored words");
    const QByteArray note = qv::rt::writeNoteStream(&doc);
    struct Visit {
        const char* what;
        bool fails;
        bool shownBefore; // the Description tab was shown before the edit
        const char* shown;
    };
    for (const Visit& k : {Visit{"saved", false, false, "stored words and more"},
                           Visit{"failed and undone", true, false, "stored words"},
                           Visit{"saved, shown before", false, true, "stored words and more"}}) {
        SCOPED_TRACE(k.what);
        qint64 id = 0;
        TAppointmentsFrm* f = openStoredNote(k.what, note, &id);
        ASSERT_TRUE(f);
        if (k.shownBefore) {
            pages(f)->setCurrentIndex(1);
            pages(f)->setCurrentIndex(0);
        }
        generalNote(f)->moveCursor(QTextCursor::End);
        generalNote(f)->setFocus();
        QTest::keyClicks(generalNote(f), " and more");
        if (k.fails)
            db->ADOConnection1.exec(QStringLiteral("DELETE FROM Calendar WHERE ID = %1").arg(id));
        QTest::mouseClick(applyButton(f), Qt::LeftButton);
        if (k.fails) {
            EXPECT_EQ(dialogs->lastMessageText(), "This record has been deleted by another user.");
            while (generalNote(f)->document()->isModified() && generalNote(f)->document()->isUndoAvailable())
                generalNote(f)->undo();
            ASSERT_EQ(generalNote(f)->toPlainText(), "stored words");
        }
        pages(f)->setCurrentIndex(1);
        EXPECT_EQ(descriptionNote(f)->toPlainText(), k.shown);
    }
}

// OK after typing in a live-spelled note stores it and closes the window without laying either note
// out again: the spelling marks go with a paint, and the other tab's editor is not filled for a
// window that closes.
TEST_F(EntryEditorTest, OkLaysNeitherNoteOutAgain) {
    QTextDocument doc;
    doc.setPlainText("stored wrods");
    qint64 id = 0;
    TAppointmentsFrm* f = openStoredNote("noted", qv::rt::writeNoteStream(&doc), &id);
    ASSERT_TRUE(f);
    generalNote(f)->moveCursor(QTextCursor::End);
    generalNote(f)->setFocus();
    QTest::keyClicks(generalNote(f), " and moar");
    ASSERT_TRUE(qv::test::waitFor([&] { return generalNote(f)->spellingMarks().size() == 2; }));
    QSignalSpy laidOut(generalNote(f)->document()->documentLayout(), &QAbstractTextDocumentLayout::update);
    QSignalSpy otherChanged(descriptionNote(f)->document(), &QTextDocument::contentsChange);
    QPointer<TAppointmentsFrm> alive(f);
    QTest::mouseClick(okButton(f), Qt::LeftButton);
    ASSERT_TRUE(qv::test::waitFor([&] { return alive.isNull(); }));
    EXPECT_EQ(laidOut.count(), 0);
    EXPECT_EQ(otherChanged.count(), 0);
    QTextDocument stored;
    ASSERT_TRUE(qv::rt::readNoteStream(&stored, row(id)["Description"].toByteArray()));
    EXPECT_EQ(stored.toPlainText(), "stored wrods and moar");
}

// The Description tab shows the note the General tab read, a paragraph too long to read twice and a
// picture: its first showing copies the General tab's document, its pictures' bytes shared, without
// reading the stored note into its editor, and the note opens at its start there.
TEST_F(EntryEditorTest, TheDescriptionTabTakesTheNoteTheGeneralTabRead) {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QString(30000, QLatin1Char('k')));
    const QString picture = qv::rt::PictureStore::of(&doc)->add(redBitmap());
    ASSERT_FALSE(picture.isEmpty());
    QTextImageFormat image;
    image.setName(picture);
    c.insertImage(image);
    TAppointmentsFrm* f = openStoredNote("long", qv::rt::writeNoteStream(&doc));
    ASSERT_TRUE(f);
    QSignalSpy generalChanged(generalNote(f)->document(), &QTextDocument::contentsChange);
    QSignalSpy descriptionRead(descriptionNote(f)->document(), &QTextDocument::contentsChange);
    pages(f)->setCurrentIndex(1);
    EXPECT_EQ(descriptionNote(f)->toPlainText(), generalNote(f)->toPlainText());
    EXPECT_EQ(generalChanged.count(), 0);
    EXPECT_EQ(descriptionRead.count(), 0);
    const auto bytes = [](QWidget* e, const QString& id) {
        return qv::rt::PictureStore::find(static_cast<qv::RichTextEditor*>(e)->document())->get(id)->data;
    };
    EXPECT_TRUE(bytes(descriptionNote(f), picture).isSharedWith(bytes(generalNote(f), picture)));
    EXPECT_EQ(descriptionNote(f)->textCursor().position(), 0);
    EXPECT_EQ(descriptionNote(f)->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(applyButton(f)->isEnabled());
    // Typed there, it is in the General tab too.
    descriptionNote(f)->setFocus();
    QTest::keyClicks(descriptionNote(f), "x");
    pages(f)->setCurrentIndex(0);
    EXPECT_TRUE(generalNote(f)->toPlainText().startsWith("xk"));
    EXPECT_TRUE(applyButton(f)->isEnabled());
    // Each copy replaces the document the editor showed: none stays behind.
    QTest::keyClicks(generalNote(f), "y");
    pages(f)->setCurrentIndex(1);
    EXPECT_TRUE(descriptionNote(f)->toPlainText().startsWith("yxk"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* e : {static_cast<QWidget*>(generalNote(f)), static_cast<QWidget*>(descriptionNote(f))})
        EXPECT_EQ(e->findChildren<QTextDocument*>(Qt::FindDirectChildrenOnly).size(), 1);
}

// A caret blinking in a subject of a million letters would measure them all on every blink: the
// window stays still instead and the blink's timer stops, while a short subject's caret blinks on.
TEST_F(EntryEditorTest, AnIdleEditorWithALongSubjectRepaintsNothing) {
    struct Case {
        const char* what;
        int letters;
        bool blinks;
    };
    for (const Case& c : {Case{"short", 20, true}, Case{"long", 1000000, false}}) {
        SCOPED_TRACE(c.what);
        TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
        ASSERT_TRUE(f);
        QLineEdit* subject = subjectEdit(f);
        subject->setText(QString(c.letters, QLatin1Char('s')));
        subject->setFocus();
        // The window's activation repaints the field too; on a busy machine it may come late.
        ASSERT_TRUE(qv::test::waitFor([&] { return subject->hasFocus() && f->isActiveWindow(); }));
        const qv::test::IdleCaret idle = qv::test::watchIdleCaret(subject);
        EXPECT_EQ(idle.paints > 0, c.blinks) << idle.paints << " paints";
        EXPECT_EQ(idle.ticks > 0, c.blinks) << idle.ticks << " ticks of the caret's timer";
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        delete f;
    }
}

// A save that leaves the note alone stores it as it was read; one after an edit stores the edit, also
// when the edit was made on the other tab and later saves change only the subject.
TEST_F(EntryEditorTest, AnUneditedNoteIsStoredAsReadAndEditsAreNeverLostToIt) {
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("stored words"));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCursor(&doc).insertText(QStringLiteral("bold "), bold);
    const QByteArray note = qv::rt::writeNoteStream(&doc);
    qint64 id = 0;
    TAppointmentsFrm* f = openStoredNote("noted", note, &id);
    ASSERT_TRUE(f);
    const auto storedText = [&] {
        QTextDocument stored;
        return qv::rt::readNoteStream(&stored, row(id)["Description"].toByteArray()) ? stored.toPlainText()
                                                                                     : QStringLiteral("unreadable");
    };

    typeSubject(f, "renamed");
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    EXPECT_EQ(row(id)["Title"].toString(), "renamed");
    EXPECT_EQ(row(id)["Description"].toByteArray(), note);

    pages(f)->setCurrentIndex(1);
    descriptionNote(f)->moveCursor(QTextCursor::End);
    descriptionNote(f)->setFocus();
    QTest::keyClicks(descriptionNote(f), " and more");
    pages(f)->setCurrentIndex(0); // the tabs take the edit over and both read as unmodified
    typeSubject(f, "edited");
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    EXPECT_EQ(storedText(), "bold stored words and more");

    typeSubject(f, "again");
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    EXPECT_EQ(row(id)["Title"].toString(), "again");
    EXPECT_EQ(storedText(), "bold stored words and more");

    // An undo back to the note as saved is stored as such.
    generalNote(f)->setFocus();
    generalNote(f)->moveCursor(QTextCursor::End);
    QTest::keyClicks(generalNote(f), "!");
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    EXPECT_EQ(storedText(), "bold stored words and more!");
    generalNote(f)->undo();
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    EXPECT_EQ(storedText(), "bold stored words and more");
}

// A picture kept as neither JPEG, GIF nor PNG is turned into a JPEG by any save, even one that
// changes only the subject.
TEST_F(EntryEditorTest, AStoredBitmapPictureBecomesAJpegOnASubjectOnlySave) {
    const QByteArray bytes = redBitmap();
    ASSERT_FALSE(bytes.isEmpty());
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("a picture: "));
    qv::rt::insertPicture(c, bytes);
    qint64 id = 0;
    TAppointmentsFrm* f = openStoredNote("pictured", qv::rt::writeNoteStream(&doc), &id);
    ASSERT_TRUE(f);
    typeSubject(f, "renamed");
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    QTextDocument stored;
    ASSERT_TRUE(qv::rt::readNoteStream(&stored, row(id)["Description"].toByteArray()));
    const qv::rt::PictureStore* pictures = qv::rt::PictureStore::find(&stored);
    ASSERT_TRUE(pictures);
    ASSERT_EQ(pictures->ids().size(), 1);
    EXPECT_EQ(pictures->get(pictures->ids()[0])->format, "jpeg");
}

// The Format bar is filled when the Description tab first shows; its boxes then show the font
// where the note starts, and its colour buttons carry the last colours used.
TEST_F(EntryEditorTest, TheFormatBarShowsTheFontWhereTheNoteStarts) {
    QTextDocument doc;
    QTextCharFormat serif;
    serif.setFontFamilies({QStringLiteral("DejaVu Serif")});
    serif.setFontPointSize(14);
    QTextCursor(&doc).insertText(QStringLiteral("serif words"), serif);
    module->FLastFontColor = qv::rgbColor(200, 10, 10);
    TAppointmentsFrm* f = openStoredNote("serif", qv::rt::writeNoteStream(&doc));
    ASSERT_TRUE(f);
    QTabBar* tabs = pages(f)->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(pages(f)->currentIndex(), 1);
    auto* font = f->findChild<QFontComboBox*>(QStringLiteral("cxBarEditItemFont"));
    auto* size = f->findChild<QComboBox*>(QStringLiteral("dxBarComboSize"));
    ASSERT_TRUE(font && size);
    EXPECT_EQ(font->currentText(), "DejaVu Serif");
    EXPECT_EQ(size->currentText(), "14");
    auto* fontColor = f->findChild<QToolButton*>(QStringLiteral("dxBarButtonFontColor"));
    ASSERT_TRUE(fontColor);
    EXPECT_EQ(fontColor->property("Tag").toInt(), int(qv::rgbColor(200, 10, 10)));
    EXPECT_TRUE(qv::test::waitFor([&] { return font->isVisible(); }));
    EXPECT_FALSE(applyButton(f)->isEnabled());
}

TEST_F(EntryEditorTest, ADamagedNoteIsReportedAndKeptUntilANewNoteIsSaved) {
    QTextDocument doc;
    doc.setPlainText(QString("a note that was written once ").repeated(20));
    const QByteArray damaged = qv::rt::writeNoteStream(&doc).left(60);
    qint64 id = 0;
    TAppointmentsFrm* f = openStoredNote("damaged", damaged, &id);
    ASSERT_EQ(dialogs->count(qv::DialogKind::MessageBox), 1);
    EXPECT_TRUE(dialogs->lastMessageText().startsWith("The note of this entry is damaged"));
    EXPECT_TRUE(generalNote(f)->toPlainText().isEmpty());
    EXPECT_FALSE(applyButton(f)->isEnabled());

    // Saving other fields keeps the stored bytes.
    typeSubject(f, "renamed");
    pages(f)->setCurrentIndex(1);
    pages(f)->setCurrentIndex(0);
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    EXPECT_EQ(row(id)["Title"].toString(), "renamed");
    EXPECT_EQ(row(id)["Description"].toByteArray(), damaged);

    // A note the user writes replaces it; from then on the editor saves as usual.
    generalNote(f)->setFocus();
    QTest::keyClicks(generalNote(f), "new words");
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    QTextDocument stored;
    ASSERT_TRUE(qv::rt::readNoteStream(&stored, row(id)["Description"].toByteArray()));
    EXPECT_EQ(stored.toPlainText(), "new words");
    generalNote(f)->selectAll();
    QTest::keyClick(generalNote(f), Qt::Key_Delete);
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    EXPECT_TRUE(row(id)["Description"].isNull());
    EXPECT_EQ(dialogs->count(qv::DialogKind::MessageBox), 1);
}

TEST_F(EntryEditorTest, EscAsksOnlyWhenModifiedAndCancelKeepsTheText) {
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
    typeSubject(f, "keep me");
    dialogs->answerNext(IDCANCEL);
    QTest::keyClick(subjectEdit(f), Qt::Key_Escape);
    ASSERT_EQ(dialogs->count(qv::DialogKind::MessageBox), 1);
    EXPECT_EQ(dialogs->lastMessageText(), "The record was modified. Save changes?");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(subjectEdit(f)->text(), "keep me");

    // No closes without writing.
    QPointer<TAppointmentsFrm> alive(f);
    dialogs->answerNext(IDNO);
    QTest::keyClick(subjectEdit(f), Qt::Key_Escape);
    EXPECT_TRUE(qv::test::waitFor([&] { return alive.isNull(); }));
    EXPECT_TRUE(rows().isEmpty());

    // An editor of an existing entry that nobody touched closes without a question.
    addEntry("quiet", at(2025, 3, 5, 8), at(2025, 3, 5, 9));
    show(QDate(2025, 3, 5), QDate(2025, 3, 5));
    select("quiet");
    QPointer<TAppointmentsFrm> quiet(openSelected());
    QTest::keyClick(subjectEdit(quiet), Qt::Key_Escape);
    EXPECT_TRUE(qv::test::waitFor([&] { return quiet.isNull(); }));
    EXPECT_EQ(dialogs->count(qv::DialogKind::MessageBox), 2);
}

// A close from the window manager while the editor asks "Save changes?" waits for the answer:
// Cancel keeps the window with what was typed, No and Yes end it as they always do.
TEST_F(EntryEditorTest, ACloseDuringTheSaveQuestionWaitsForItsAnswer) {
    for (const int answer : {IDCANCEL, IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        QPointer<TAppointmentsFrm> f = openNew(QDate(2025, 3, 5));
        const QString typed = QStringLiteral("typed %1").arg(answer);
        typeSubject(f, typed);
        dialogs->answerNext([&](const qv::DialogRequest&) {
            qv::test::closeFromWindowManager(f);
            EXPECT_TRUE(qv::test::onScreen(f)) << "gone while the question is up";
            return qv::DialogAnswer::code(answer);
        });
        QTest::keyClick(subjectEdit(f), Qt::Key_Escape);
        EXPECT_EQ(dialogs->lastMessageText(), "The record was modified. Save changes?");
        if (answer == IDCANCEL) {
            ASSERT_FALSE(f.isNull());
            EXPECT_TRUE(qv::test::onScreen(f));
            EXPECT_EQ(subjectEdit(f)->text(), typed);
            // It can be closed again as usual.
            dialogs->answerNext(IDNO);
            QTest::keyClick(subjectEdit(f), Qt::Key_Escape);
        }
        EXPECT_TRUE(qv::test::waitFor([&] { return f.isNull(); }));
    }
    EXPECT_EQ(dialogs->count(qv::DialogKind::MessageBox), 4);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0]["Title"].toString(), QStringLiteral("typed %1").arg(IDYES));
}

// A title longer than a line edit keeps by default, or ending in a cluster that a cut would split,
// goes back to the file whole: through the editor's OK, at the end of the session with the editor
// open, and through the grid's in-place editor, where more can be typed.
TEST_F(EntryEditorTest, ATitleOfAnyLengthIsStoredWhole) {
    // Three people joined into one cluster of eight code units.
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString titles[] = {QString(1000000, QLatin1Char('x')), QString(32766, QLatin1Char('y')) + family};
    enum class Way { Ok, SessionEnd, Grid };
    RegisterStorePart(); // the grid's edits reach the store as in the program
    const auto noStore = qScopeGuard([] { qv::app::setStore(nullptr); });
    for (const Way way : {Way::Ok, Way::SessionEnd, Way::Grid})
        for (const QString& title : titles) {
            SCOPED_TRACE(int(way));
            SCOPED_TRACE(title.size());
            db->ADOConnection1.exec(QStringLiteral("DELETE FROM Calendar"));
            const qint64 id = addEntry(title, at(2025, 3, 5, 8), at(2025, 3, 5, 9));
            show(QDate(2025, 3, 5), QDate(2025, 3, 5));
            if (way == Way::Grid) {
                QTableView* grid = main->gridView();
                grid->setFocus();
                grid->setCurrentIndex(model()->index(0, TEntriesModel::Title));
                QTest::keyClick(grid, Qt::Key_F2);
                QLineEdit* line = qv::test::shownLineEditor(grid, QStringLiteral("Title"));
                ASSERT_TRUE(line);
                EXPECT_EQ(line->text().size(), title.size());
                QTest::keyClick(line, Qt::Key_End);
                QTest::keyClicks(line, " z");
                QTest::keyClick(line, Qt::Key_Return);
                EXPECT_TRUE(qv::test::waitFor([&] { return row(id)["Title"].toString().size() == title.size() + 2; }));
                EXPECT_TRUE(row(id)["Title"].toString() == title + " z");
                continue;
            }
            select(title);
            QPointer<TAppointmentsFrm> f = openSelected();
            ASSERT_TRUE(f);
            EXPECT_EQ(subjectEdit(f)->text().size(), title.size());
            // The caption shows only what a title bar can, ending on a whole cluster.
            EXPECT_LT(f->windowTitle().size(), 2000);
            EXPECT_TRUE(f->windowTitle().endsWith(QStringLiteral("... - Quorvel")));
            QTest::mouseClick(qv::test::control<QCheckBox>(f, "completedBox"), Qt::LeftButton);
            if (way == Way::Ok)
                QTest::mouseClick(okButton(f), Qt::LeftButton);
            else
                EXPECT_TRUE(qv::app::entryEditors()->CloseAllEditors(true));
            EXPECT_TRUE(qv::test::waitFor([&] { return f.isNull(); }));
            EXPECT_EQ(row(id)["Completion"].toInt(), 100);
            EXPECT_TRUE(row(id)["Title"].toString() == title) << row(id)["Title"].toString().size();
        }
}

// What the user does in a window that has come up.
enum class InWindow { Escape, CloseButton, CtrlS, F1 };

// The user answers the window asked for on screen: once it is up, does as told, and closes with its
// close button whatever is still up after that (stayedUp then says so).
qv::DialogAnswer answerOnScreen(const qv::DialogRequest& request, InWindow act, QString* title, bool* stayedUp) {
    QTimer poll;
    bool acted = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible())
            return;
        if (acted) {
            poll.stop();
            *stayedUp = true;
            window->close();
            return;
        }
        acted = true;
        *title = window->windowTitle();
        QApplication::setActiveWindow(window);
        QWidget* focus = QApplication::focusWidget();
        QWidget* typedIn = focus && window->isAncestorOf(focus) ? focus : window;
        switch (act) {
        case InWindow::Escape:
            QTest::keyClick(typedIn, Qt::Key_Escape);
            break;
        case InWindow::CloseButton:
            window->close();
            break;
        case InWindow::CtrlS:
            QTest::keyClick(typedIn, Qt::Key_S, Qt::ControlModifier);
            break;
        case InWindow::F1:
            QTest::keyClick(typedIn, Qt::Key_F1);
            break;
        }
    });
    poll.start(10);
    return request.showOnScreen();
}

// A key pressed in a window the editor opened, or its close button, acts in that window alone: the
// editor behind it neither closes nor asks, saves nothing and opens no help of its own.
TEST_F(EntryEditorTest, KeysInAWindowTheEditorOpensActThereAlone) {
    QList<QUrl> help;
    qv::app::setUrlOpener([&help](const QUrl& url) {
        help << url;
        return true;
    });
    const auto restoreOpener = qScopeGuard([] { qv::app::setUrlOpener({}); });
    const QUrl editorHelp = QUrl::fromLocalFile(HelpTopicFile(3));
    const auto typed = [](QKeyCombination keys) {
        return [keys](TAppointmentsFrm* f) { QTest::keyClick(generalNote(f), keys.key(), keys.keyboardModifiers()); };
    };
    const auto command = [this](const char* name) {
        return [this, name](TAppointmentsFrm*) { module->Action(QString::fromLatin1(name))->trigger(); };
    };
    struct Window {
        const char* name;
        const char* note;
        std::function<void(TAppointmentsFrm*)> open;
    };
    const Window windows[] = {
        {"the spelling message", "A fine note", typed(Qt::Key_F7)},
        {"the Spelling dialog", "A note wiht a mistake", typed(Qt::Key_F7)},
        {"Select Font", "Words", typed(Qt::CTRL | Qt::ALT | Qt::Key_T)},
        {"the Picture file dialog", "Words", typed(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
        {"the Text from File file dialog", "Words", typed(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
        {"Symbol", "Words", command("rvActionSymbol1")},
        {"Paragraph", "Words", command("rvActionParagraph1")},
        {"Hyperlink", "Words", typed(Qt::CTRL | Qt::SHIFT | Qt::Key_H)},
        {"the save question", "Words", [](TAppointmentsFrm* f) { QTest::keyClick(generalNote(f), Qt::Key_Escape); }},
    };
    const std::pair<InWindow, const char*> acts[] = {{InWindow::Escape, "Escape"},
                                                     {InWindow::CloseButton, "the close button"},
                                                     {InWindow::CtrlS, "Ctrl+S"},
                                                     {InWindow::F1, "F1"}};
    for (const Window& w : windows) {
        for (const auto& [act, actName] : acts) {
            SCOPED_TRACE(std::string(actName) + " in " + w.name);
            QPointer<TAppointmentsFrm> f = openNew(QDate(2025, 3, 5));
            ASSERT_TRUE(f);
            // The spelling check waits for its dictionary, which loads once a note editor is there.
            ASSERT_TRUE(qv::test::waitFor([this] {
                qv::SpellEngine& engine = module->FSpellChecker->Engine();
                return !engine.isLoading() && engine.hasUsableDictionary();
            }));
            typeSubject(f, "kept");
            generalNote(f)->setFocus();
            QTest::keyClicks(generalNote(f), w.note);
            const int asked = dialogs->count();
            help.clear();
            QString title;
            bool stayedUp = false;
            dialogs->answerNext(
                [&, act = act](const qv::DialogRequest& r) { return answerOnScreen(r, act, &title, &stayedUp); });
            w.open(f);

            // The one window came and went, and nothing more was asked.
            EXPECT_EQ(dialogs->count(), asked + 1);
            EXPECT_FALSE(title.isEmpty());
            EXPECT_EQ(stayedUp, act == InWindow::CtrlS || act == InWindow::F1);
            ASSERT_FALSE(f.isNull());
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(subjectEdit(f)->text(), "kept");
            EXPECT_EQ(generalNote(f)->toPlainText(), w.note);
            EXPECT_TRUE(applyButton(f)->isEnabled());
            EXPECT_TRUE(rows().isEmpty());
            EXPECT_FALSE(help.contains(editorHelp));
            if (std::strcmp(w.name, "the save question") == 0) {
                EXPECT_EQ(dialogs->entries().back().answer.result, IDCANCEL);
            }

            QTest::mouseClick(cancelButton(f), Qt::LeftButton);
            EXPECT_TRUE(qv::test::waitFor([&] { return f.isNull(); }));
        }
    }
}

TEST_F(EntryEditorTest, ASaveThatFailsKeepsTheWindowOpenAndModified) {
    const qint64 id = addEntry("gone", at(2025, 3, 5, 8), at(2025, 3, 5, 9));
    show(QDate(2025, 3, 5), QDate(2025, 3, 5));
    select("gone");
    TAppointmentsFrm* f = openSelected();
    typeSubject(f, "renamed");
    db->ADOConnection1.exec(QStringLiteral("DELETE FROM Calendar WHERE ID = %1").arg(id));
    QTest::mouseClick(okButton(f), Qt::LeftButton);
    EXPECT_EQ(dialogs->lastMessageText(), "This record has been deleted by another user.");
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(applyButton(f)->isEnabled());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(EntriesStorage().event(0)->caption(), "gone");

    // End before Start is refused before anything is written.
    allDayBox(f)->setChecked(false);
    typeDate(endEdit(f), QDateTime(QDate(2025, 3, 4), QTime(9, 0)));
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    EXPECT_EQ(dialogs->lastMessageText(), "The end date you entered occurs before the start date.");
    EXPECT_TRUE(applyButton(f)->isEnabled());
}

TEST_F(EntryEditorTest, OkOnAFullDiskSaysSoKeepsTheWordsAndStoresThemOnceThereIsRoom) {
    qv::test::SmallDisk disk({}, 2 << 20);
    QV_SKIP_WITHOUT(disk);
    const QString onDisk = disk.path() + "/calendar.qvd";
    ASSERT_TRUE(QFile::copy(db->FDatabaseFile, onDisk));
    db->OpenDatabase(onDisk);
    ASSERT_TRUE(db->ADOConnection1.isConnected());
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
    typeSubject(f, "kept");
    generalNote(f)->setFocus();
    QTest::keyClicks(generalNote(f), "words typed before the disk filled");
    ASSERT_TRUE(disk.fill());

    QTest::mouseClick(okButton(f), Qt::LeftButton);
    EXPECT_EQ(dialogs->lastMessageText(),
              "Cannot save the entry in the calendar file " + onDisk +
                  ".\n\nThe disk is full.\n\nThe change has not been saved. Free some space on the disk, then try "
                  "again.");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(subjectEdit(f)->text(), "kept");
    EXPECT_EQ(generalNote(f)->toPlainText(), "words typed before the disk filled");
    EXPECT_TRUE(rows().isEmpty());

    disk.release();
    QTest::mouseClick(okButton(f), Qt::LeftButton);
    const QList<QVariantMap> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()["Title"].toString(), "kept");
    EXPECT_TRUE(editors().isEmpty());
}

TEST_F(EntryEditorTest, DeletingAnEntryClosesItsEditorsWithoutAQuestion) {
    addWeeklySeries("weekly");
    qv::settings::instance().setValue(qv::settings::Key::DeleteConfirmation, false); // no delete confirmation
    show(QDate(2024, 5, 6), QDate(2024, 5, 13));
    select("weekly", 0);
    choose(false);
    QPointer<TAppointmentsFrm> series(openSelected());
    select("weekly", 1);
    choose(true);
    QPointer<TAppointmentsFrm> occurrence(openSelected());
    typeSubject(occurrence, "unsaved");
    // Deleting the first occurrence leaves the series' editor (index 0) open.
    select("weekly", 0);
    choose(true);
    main->action("dxBarButtonDelete")->trigger();
    EXPECT_FALSE(series.isNull());
    EXPECT_FALSE(occurrence.isNull());
    // Deleting the series takes both, unsaved or not.
    select("weekly", 0);
    choose(false);
    main->action("dxBarButtonDelete")->trigger();
    EXPECT_TRUE(qv::test::waitFor([&] { return series.isNull() && occurrence.isNull(); }));
    EXPECT_EQ(dialogs->count(qv::DialogKind::MessageBox), 0);
}

TEST_F(EntryEditorTest, TheGeneralNoteRunsToolbarShortcutsButKeepsItsClipboardKeys) {
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
    generalNote(f)->setFocus();
    QTest::keyClicks(generalNote(f), "bold");
    generalNote(f)->selectAll();
    QTest::keyClick(generalNote(f), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(generalNote(f)->textCursor().charFormat().fontWeight(), QFont::Bold);
    QTest::keyClick(generalNote(f), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "bold");
}

TEST_F(EntryEditorTest, ARightClickInTheGeneralNoteOpensTheNoteMenu) {
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
    ASSERT_TRUE(f);
    QWidget* viewport = generalNote(f)->viewport();
    const QPoint at(10, 10);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), "dxBarPopupMenuRVF");
    QStringList names;
    for (QAction* a : menu->actions())
        names << a->objectName();
    EXPECT_TRUE(names.contains("rvActionCopy1") && names.contains("rvActionPaste1")) << qPrintable(names.join(' '));
    menu->close();
}

TEST_F(EntryEditorTest, WeeklyPresetsTheStartsWeekdayAndCancelPutsOneTimeBack) {
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 6)); // a Thursday
    auto expectWeeklyOnThursday = [](const qv::DialogRequest& r) {
        auto* dlg = qobject_cast<TRecurrenceFrm*>(r.dialog);
        EXPECT_TRUE(dlg && dlg->FEvent);
        if (dlg && dlg->FEvent) {
            const qv::RecurrenceInfo& info = std::as_const(*dlg->FEvent).recurrenceInfo();
            EXPECT_EQ(info.recurrence, qv::RecurrenceKind::Weekly);
            EXPECT_EQ(info.occurDays, 1u << 4);
            EXPECT_EQ(info.count, -1);
        }
    };
    dialogs->answerNext([&](const qv::DialogRequest& r) {
        expectWeeklyOnThursday(r);
        return qv::DialogAnswer::cancel();
    });
    recurrenceCombo(f)->setCurrentIndex(2);
    EXPECT_EQ(dialogs->count(), 1);
    EXPECT_EQ(recurrenceCombo(f)->currentIndex(), 0);

    dialogs->answerNext([&](const qv::DialogRequest& r) {
        expectWeeklyOnThursday(r);
        return qv::DialogAnswer::accept();
    });
    recurrenceCombo(f)->setCurrentIndex(2);
    EXPECT_EQ(recurrenceCombo(f)->currentIndex(), 2);
    EXPECT_TRUE(applyButton(f)->isEnabled());
    QTest::mouseClick(applyButton(f), Qt::LeftButton);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0]["Repeat"].toString(), "2");
    EXPECT_EQ(rows()[0]["Week_Days"].toString(), "0000100");
}

// File > Restore replaces the calendar under the open editors, and the restored file numbers new
// rows from its own counter: an editor left open would write into whichever entry takes its ID.
// The editors close first, as on File > Exit (a changed one asks; Cancel keeps the calendar), and
// what is saved afterwards lands in its own row.
TEST_F(EntryEditorTest, ARestoreClosesTheEditorsFirstAndLaterSavesLandInTheirOwnRows) {
    struct Case {
        const char* name;
        bool changed;
        int answer;        // to "Save changes?"
        QStringList after; // the stored titles once Gamma is added
    };
    const Case cases[] = {
        {"unchanged", false, 0, {"Alpha", "Gamma"}},
        {"changed, Yes", true, IDYES, {"Alpha", "Gamma"}},
        {"changed, No", true, IDNO, {"Alpha", "Gamma"}},
        {"changed, Cancel", true, IDCANCEL, {"Alpha", "Beta edited", "Gamma"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->ADOConnection1.exec("DELETE FROM Calendar");
        db->ADOConnection1.exec("DELETE FROM sqlite_sequence");
        const QString backups = env->root() + QStringLiteral("/backups%1").arg(round++);
        QDir().mkpath(backups);
        addEntry("Alpha", at(2025, 3, 5, 8), at(2025, 3, 5, 9));
        ASSERT_TRUE(db->CreateBackupFile(db->FDatabaseFile, backups));
        const qint64 beta = addEntry("Beta", at(2025, 3, 5, 10), at(2025, 3, 5, 11));
        show(QDate(2025, 3, 5), QDate(2025, 3, 5));
        select("Beta");
        QPointer<TAppointmentsFrm> f(openSelected());
        if (c.changed) {
            typeSubject(f, "Beta edited");
            dialogs->answerNext(c.answer);
        }
        const int before = dialogs->count(qv::DialogKind::MessageBox);

        auto* restore = new TRestoreFrm;
        restore->show();
        restore->findChild<TButtonEdit*>(QStringLiteral("pathEdit"))
            ->setValueByUser(backups + "/" + QDir(backups).entryList(QDir::Files).first());
        restore->cxButton1Click();
        const bool restored = c.answer != IDCANCEL;
        // Cancel goes back to the editor: the dialog steps aside.
        EXPECT_FALSE(restore->isVisible());
        delete restore;

        const QStringList shown = messagesSince(before);
        EXPECT_EQ(shown.contains("The record was modified. Save changes?"), c.changed);
        EXPECT_EQ(shown.contains("Operation completed successfully."), restored);
        if (restored) {
            EXPECT_TRUE(qv::test::waitFor([&] { return f.isNull() || !f->isVisible(); }));
            EXPECT_TRUE(editors().isEmpty());
            EXPECT_EQ(storedTitles(), QStringList{"Alpha"});
        } else {
            ASSERT_FALSE(f.isNull());
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(storedTitles(), (QStringList{"Alpha", "Beta"}));
        }

        // A new entry takes the ID the restored file gives out next, which was Beta's.
        TAppointmentsFrm* gamma = openNew(QDate(2025, 3, 6));
        typeSubject(gamma, "Gamma");
        QTest::mouseClick(okButton(gamma), Qt::LeftButton);
        if (restored) {
            EXPECT_EQ(rows("Title = 'Gamma'").value(0)["ID"].toLongLong(), beta);
        }
        if (!f.isNull())
            QTest::mouseClick(okButton(f), Qt::LeftButton);
        EXPECT_EQ(storedTitles(), c.after);
        EXPECT_TRUE(editors().isEmpty());
    }
}

// A save that finds its entry gone from the calendar says so, instead of doing nothing; asked on
// File > Exit, Yes then lets the program end, since nothing can ever take those changes.
TEST_F(EntryEditorTest, ASaveWhoseEntryIsGoneSaysSoAndExitStillEnds) {
    const qint64 id = addEntry("gone", at(2025, 3, 5, 8), at(2025, 3, 5, 9));
    show(QDate(2025, 3, 5), QDate(2025, 3, 5));
    select("gone");
    QPointer<TAppointmentsFrm> f(openSelected());
    typeSubject(f, "renamed");
    db->ADOConnection1.exec(QStringLiteral("DELETE FROM Calendar WHERE ID = %1").arg(id));
    db->ReloadEntries();

    QTest::mouseClick(okButton(f), Qt::LeftButton);
    EXPECT_EQ(dialogs->lastMessageText(), "This record has been deleted by another user.");
    ASSERT_FALSE(f.isNull());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(subjectEdit(f)->text(), "renamed");

    // What File > Exit asks before the program ends.
    dialogs->answerNext(IDYES);
    ASSERT_TRUE(qv::app::entryEditors());
    EXPECT_TRUE(qv::app::entryEditors()->CloseAllEditors(false));
    const QStringList shown = messagesSince(0);
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.mid(shown.size() - 2),
              (QStringList{"The record was modified. Save changes?", "This record has been deleted by another user."}));
    EXPECT_TRUE(qv::test::waitFor([&] { return f.isNull() || !f->isVisible(); }));
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(EntryEditorTest, ExitNeverDropsAnUnsavedEditorSilently) {
    TAppointmentsFrm* f = openNew(QDate(2025, 3, 5));
    typeSubject(f, "unsaved");
    TAppointmentsFrm* quiet = openNew(QDate(2025, 3, 6));
    QPointer<TAppointmentsFrm> other(quiet);
    // Cancel in the question keeps the program and both editors.
    dialogs->answerNext(IDCANCEL);
    main->action("dxBarButtonExit")->trigger();
    EXPECT_EQ(dialogs->count(qv::DialogKind::MessageBox), 1);
    EXPECT_EQ(dialogs->lastMessageText(), "The record was modified. Save changes?");
    EXPECT_FALSE(ApplicationTerminated());
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(other.isNull());
    EXPECT_TRUE(rows().isEmpty());

    // The end of the session does not wait: what the editors hold is saved without a question.
    QPointer<TAppointmentsFrm> first(f);
    ASSERT_TRUE(qv::app::entryEditors());
    EXPECT_TRUE(qv::app::entryEditors()->CloseAllEditors(true));
    EXPECT_EQ(dialogs->count(qv::DialogKind::MessageBox), 1);
    EXPECT_TRUE(qv::test::waitFor([&] { return first.isNull() && other.isNull(); }));
    // The untouched new entry held nothing to save.
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0]["Title"].toString(), "unsaved");
}

} // namespace

namespace {

QByteArray jpegOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG"));
    return bytes;
}

// How many pixels of img are within 40 of colour in every channel.
int pixelsLike(const QImage& img, QColor colour) {
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            n += std::abs(qRed(p) - colour.red()) < 40 && std::abs(qGreen(p) - colour.green()) < 40 &&
                 std::abs(qBlue(p) - colour.blue()) < 40;
        }
    return n;
}

// The one picture of a stored note.
std::optional<qv::rt::Picture> storedPicture(const QByteArray& description) {
    QTextDocument doc;
    if (!qv::rt::readNoteStream(&doc, description))
        return std::nullopt;
    const qv::rt::PictureStore* store = qv::rt::PictureStore::find(&doc);
    if (!store || store->ids().size() != 1)
        return std::nullopt;
    return *store->get(store->ids().first());
}

} // namespace

// A picture larger than the note is decoded only at the size the note draws it: after the paste and
// when the entry opens again.
TEST_F(EntryEditorTest, APastedPictureIsDecodedAtTheSizeDrawn) {
    QImage big(3000, 2000, QImage::Format_RGB32);
    big.fill(QColor(200, 40, 40));
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(big.save(&buf, "PNG"));
    }
    const qint64 id = addEntry(QStringLiteral("wide"), at(2025, 3, 5, 8), at(2025, 3, 5, 9));
    auto expectDrawnSize = [](qv::RichTextEditor* note) {
        note->viewport()->repaint();
        const QList<int> pos = qv::rt::picturePositions(note->document());
        ASSERT_EQ(pos.size(), 1);
        QTextCursor c(note->document());
        c.setPosition(pos.first() + 1);
        const qv::rt::PictureInfo info = qv::rt::pictureInfo(c.charFormat());
        const QSize shown = info.displaySize * note->devicePixelRatio();
        ASSERT_LT(shown.width(), 3000);
        const QList<QSize> decoded = qv::rt::PictureStore::find(note->document())->decodedSizes(info.id);
        ASSERT_FALSE(decoded.isEmpty());
        for (const QSize& s : decoded)
            EXPECT_TRUE(std::abs(s.width() - shown.width()) <= 1 && std::abs(s.height() - shown.height()) <= 1)
                << s.width() << "x" << s.height() << " shown at " << shown.width() << "x" << shown.height();
    };

    show(QDate(2025, 3, 5), QDate(2025, 3, 5));
    select(QStringLiteral("wide"));
    TAppointmentsFrm* f = openSelected();
    ASSERT_TRUE(f);
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(mime);
    generalNote(f)->setFocus();
    QTest::keyClick(generalNote(f), Qt::Key_V, Qt::ControlModifier);
    expectDrawnSize(generalNote(f));
    QPointer<TAppointmentsFrm> closing(f);
    QTest::mouseClick(okButton(f), Qt::LeftButton);
    ASSERT_TRUE(qv::test::waitFor([&] { return closing.isNull() || !closing->isVisible(); }));
    ASSERT_TRUE(storedPicture(row(id)["Description"].toByteArray()));

    show(QDate(2025, 3, 5), QDate(2025, 3, 5));
    select(QStringLiteral("wide"));
    TAppointmentsFrm* again = openSelected();
    ASSERT_TRUE(again);
    expectDrawnSize(generalNote(again));
}

// A photo pasted into a note is stored as the bytes it came with, whichever way it comes, and is
// drawn when the entry opens again; only bare pixels are encoded, once, as JPEG.
TEST_F(EntryEditorTest, PastedPicturesAreStoredAsTheirBytesAndShownAfterReopening) {
    QTemporaryDir dir;
    const QColor blue(30, 90, 200), grey(60, 60, 60);
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(blue);
    const QByteArray photoJpeg = jpegOf(photo);
    const QString photoFile = dir.filePath(QStringLiteral("photo.jpg"));
    {
        QFile f(photoFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(photoJpeg);
    }
    // 64 megapixels: 256 MB as full pixels, Qt's whole allocation limit.
    QByteArray bigJpeg;
    {
        QImage big(8000, 8000, QImage::Format_Grayscale8);
        for (int y = 0; y < big.height(); ++y)
            std::memset(big.scanLine(y), grey.red() + (y / 1000) * 2, big.width());
        bigJpeg = jpegOf(big);
    }

    struct Case {
        const char* source;
        std::function<void(QMimeData*)> fill;
        QByteArray file; // empty: pixels without bytes
        QColor colour;
    };
    const Case cases[] = {
        {"image/jpeg", [&](QMimeData* m) { m->setData(QStringLiteral("image/jpeg"), photoJpeg); }, photoJpeg, blue},
        {"image/jpeg of 8000x8000", [&](QMimeData* m) { m->setData(QStringLiteral("image/jpeg"), bigJpeg); }, bigJpeg,
         grey},
        {"a file URL", [&](QMimeData* m) { m->setUrls({QUrl::fromLocalFile(photoFile)}); }, photoJpeg, blue},
        {"HTML",
         [&](QMimeData* m) {
             m->setHtml(QStringLiteral("<p><img src=\"%1\"></p>").arg(QUrl::fromLocalFile(photoFile).toString()));
         },
         photoJpeg, blue},
        {"pixels only", [&](QMimeData* m) { m->setImageData(photo); }, {}, blue},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        const QString title = QStringLiteral("pasted %1").arg(++n);
        const qint64 id = addEntry(title, at(2025, 3, 5, 8), at(2025, 3, 5, 9));
        show(QDate(2025, 3, 5), QDate(2025, 3, 5));
        select(title);
        TAppointmentsFrm* f = openSelected();
        ASSERT_TRUE(f);
        auto* mime = new QMimeData;
        k.fill(mime);
        QGuiApplication::clipboard()->setMimeData(mime);
        generalNote(f)->setFocus();
        QTest::keyClick(generalNote(f), Qt::Key_V, Qt::ControlModifier);
        QPointer<TAppointmentsFrm> closing(f);
        QTest::mouseClick(okButton(f), Qt::LeftButton);
        ASSERT_TRUE(qv::test::waitFor([&] { return closing.isNull() || !closing->isVisible(); }));

        const std::optional<qv::rt::Picture> stored = storedPicture(row(id)["Description"].toByteArray());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->format, "jpeg");
        if (!k.file.isEmpty()) {
            EXPECT_LE(std::abs(stored->data.size() - k.file.size()), k.file.size() / 10);
            EXPECT_EQ(stored->data, k.file);
        }

        // Opened again, the note shows the picture, and a save leaves its bytes as they are.
        show(QDate(2025, 3, 5), QDate(2025, 3, 5));
        select(title);
        TAppointmentsFrm* again = openSelected();
        ASSERT_TRUE(again);
        generalNote(again)->viewport()->repaint();
        EXPECT_GT(pixelsLike(generalNote(again)->viewport()->grab().toImage(), k.colour), 10000);
        typeSubject(again, title + QStringLiteral(" again"));
        closing = again;
        QTest::mouseClick(okButton(again), Qt::LeftButton);
        ASSERT_TRUE(qv::test::waitFor([&] { return closing.isNull() || !closing->isVisible(); }));
        EXPECT_EQ(row(id)["Title"].toString(), title + QStringLiteral(" again"));
        const std::optional<qv::rt::Picture> resaved = storedPicture(row(id)["Description"].toByteArray());
        ASSERT_TRUE(resaved);
        EXPECT_EQ(resaved->data, stored->data);
    }
}
