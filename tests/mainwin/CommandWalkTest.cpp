// Every command a user can reach in the main window (menus, toolbars, ribbon, quick access toolbar,
// application menu, popup and tray menus, in every style), on the main window the program builds from
// its real parts: each enabled one is triggered and must do something that shows, each disabled one
// must have its reason, and every window a command opens comes up centred over the main window, or on
// the screen while the main window is hidden.
#include "app/Services.h"
#include "app/Settings.h"
#include "app/CalendarState.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/WinMain.h"
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "editor/FindFrm.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RichTextActionsDM.h"
#include "exchange/ExchangePart.h"
#include "info/InfoPart.h"
#include "info/TipOfTheDayFrm.h"
#include "info/UpdateCheckerFrm.h"
#include "mainwin/CommandReport.h"
#include "mainwin/EntriesModel.h"
#include "mainwin/GridView.h"
#include "mainwin/MainFrm.h"
#include "platform/ui/DateNavigator.h"
#include "platform/ui/Ribbon.h"
#include "print/PrintPart.h"
#include "print/PrintPreviewFrm1.h"
#include "print/ReportCommands.h"
#include "store/DatabasesDM.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "HttpServer.h"
#include "ProgramFixture.h"
#include "SettingsModel.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

// Placements read as coordinates in a failure.
void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace {

// Takes the links the program hands to the desktop.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() {
        for (const char* scheme : {"https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedUrls() override {
        for (const char* scheme : {"https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// A language menu item has no name of its own: it goes by the language it loads.
QString commandKey(const QAction* a) {
    return a->objectName().isEmpty() ? QStringLiteral("language:") + a->data().toString() : a->objectName();
}

QPoint centredOn(const QRect& over, const QSize& size) {
    return {over.left() + (over.width() - size.width()) / 2, over.top() + (over.height() - size.height()) / 2};
}

class CommandWalk : public qv::test::ProgramFixture {
protected:
    // The parts as the program registers them (the desktop's aside: it would paint the wallpaper of
    // whoever runs the tests).
    void prepareEnvironment() override {
        RegisterStorePart();
        RegisterMainWindowPart();
        RegisterEditorParts();
        RegisterReportPart();
        RegisterExchangePart();
        RegisterInfoPart();
        RegisterPrintPart();
    }
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        dialogs->setDefault([this](const qv::DialogRequest& r) {
            if (r.dialog)
                placed.emplace_back(r.name, QRect(r.dialog->pos(), r.dialog->size()));
            return qv::DialogSeam::defaultAnswer(r);
        });
        startMain(false);
        // Today's entry, for the commands that act on a row.
        const double nine = qv::test::at(QDate::currentDate(), 9);
        qv::test::insertCalendarRow(databasesDM()->ADOConnection1,
                                    {{"Title", "Dentist"}, {"B_Date", nine}, {"End_Date", nine + 1.0 / 24}});
        databasesDM()->ReloadEntries();
        main->navigator()->selectRange(QDate::currentDate(), QDate::currentDate());
        QCoreApplication::processEvents();
        // The command module and the palette come after the main window, as in the program.
        module = std::make_unique<TRichTextActionsDM>();
        palette = std::make_unique<TPopupMenuControlsFrm>();
        qv::test::setApplied(qv::settings::Key::UpdateListUrl, server.url(QStringLiteral("/versions.xml")));
        main->setGeometry(300, 200, 1000, 700);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), qv::test::kStateWaitMs));
    }
    void TearDown() override {
        delete findForm();
        delete tipOfTheDayFrm();
        delete updateCheckerFrm();
        delete qv::print::reportWindow();
        ProgramFixture::TearDown();
        qv::app::setReport(nullptr);
    }

    int rows() const { return main->gridView()->model()->rowCount(); }
    void selectFirstRow() {
        main->gridView()->clearSelection();
        main->gridView()->selectRow(0);
        QCoreApplication::processEvents();
    }
    // What a command did is what came after this mark.
    void markSince() {
        dialogsSince = dialogs->entries().size();
        urlsSince = opened.urls.size();
        placed.clear();
    }
    bool ranSince(const QString& name) const {
        for (size_t i = dialogsSince; i < dialogs->entries().size(); ++i)
            if (dialogs->entries()[i].request.name == name)
                return true;
        return false;
    }
    bool openedSince(const QString& scheme, const QString& pathPart) const {
        for (qsizetype i = urlsSince; i < opened.urls.size(); ++i)
            if (opened.urls[i].scheme() == scheme && opened.urls[i].path().contains(pathPart))
                return true;
        return false;
    }
    // The windows commands leave open, by name, while shown.
    static QWidget* shownWindow(const QString& name) {
        QWidget* w = nullptr;
        if (name == QLatin1String("FindFrm"))
            w = findForm();
        else if (name == QLatin1String("TipOfTheDayFrm"))
            w = tipOfTheDayFrm();
        else if (name == QLatin1String("UpdateCheckerFrm"))
            w = updateCheckerFrm();
        return w && w->isVisible() ? w : nullptr;
    }
    // The windows an earlier command left open go, so that the next command has to open its own.
    void closeLeftOpen() {
        QList<QWidget*> open{findForm(), tipOfTheDayFrm(), updateCheckerFrm()};
        for (TAppointmentsFrm* f : EntryEditorForms().FEditorForms())
            open << f;
        for (QWidget* w : open)
            if (w)
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static bool visibleWindow(const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title)
                return true;
        return false;
    }

    qv::test::HttpServer server;
    OpenedUrls opened;
    std::vector<std::pair<QString, QRect>> placed;
    size_t dialogsSince = 0;
    qsizetype urlsSince = 0;
};

// Where a command's window comes up: over the main window (on the screen while it is hidden), always
// on the screen (the tray's Go to Date), or where Qt puts a dialog over its owner as it shows (the
// spell checker's own dialogs).
enum class Placed { OverMain, OnScreen, ByQt };

struct Walk {
    const char* key;
    // The dialog it runs or the window it leaves open, by name; it is placed as the row says.
    const char* opens = nullptr;
    // What else shows that it ran.
    std::function<bool()> done = {};
    Placed placed = Placed::OverMain;
    // What the command needs first (a selected row, a state to change from).
    std::function<void()> arrange = {};
};

TEST_F(CommandWalk, EveryEnabledCommandDoesItsWorkAndEveryDisabledOneHasItsReason) {
    server.serve("/versions.xml", "<VersionInfo><Title>Quorvel</Title><VersionText>v9.9</VersionText>"
                                  "<VersionNumber>9999</VersionNumber></VersionInfo>");
    const auto select = [this] { selectFirstRow(); };
    const auto checked = [this](const char* name) { return main->action(QLatin1String(name))->isChecked(); };
    const auto style = [this](TMainFrm::Style s) { return [this, s] { return main->style() == s; }; };
    const QDate past = QDate::currentDate().addMonths(-5);
    const int rowsBefore = rows();
    bool before = false;
    const std::vector<Walk> walk = {
        // File
        {"dxBarButtonFind", "FindFrm"},
        {"dxBarLargeButtonFind", "FindFrm"},
        {"dxBarButtonBackup", "BackupFrm"},
        {"dxBarButtonRestore", "RestoreFrm"},
        {"dxBarButtonImport", "ImportFrm"},
        {"dxBarButtonExport", "ExportFrm"},
        {"dxBarButtonPrint", "CalendarPrintFrm2"},
        {"dxBarLargeButtonPrint", "CalendarPrintFrm2"},
        // Records, on today's entry
        {"dxBarButtonNew", nullptr, [] { return visibleWindow(QStringLiteral("Untitled - Quorvel")); }},
        {"dxBarLargeButtonNew", nullptr, [] { return visibleWindow(QStringLiteral("Untitled - Quorvel")); }},
        {"dxBarButtonEdit", nullptr, [] { return visibleWindow(QStringLiteral("Dentist - Quorvel")); },
         Placed::OverMain, select},
        {"dxBarLargeButtonEdit", nullptr, [] { return visibleWindow(QStringLiteral("Dentist - Quorvel")); },
         Placed::OverMain, select},
        {"dxBarButtonRCopy", nullptr, [this] { return main->action("dxBarButtonRPaste")->isEnabled(); },
         Placed::OverMain, select},
        {"dxBarButtonRPaste", nullptr, [this, rowsBefore] { return rows() == rowsBefore + 1; }},
        {"dxBarButtonMarkCompleted", nullptr, [this] { return main->gridView()->model()->row(0).completion == 100; },
         Placed::OverMain, select},
        {"dxBarLargeButtonMarkCompleted", nullptr, [this] { return main->gridView()->model()->row(0).completion == 0; },
         Placed::OverMain, select},
        // Asked first, and the answer (Cancel) keeps the entry.
        {"dxBarButtonDelete", "DeleteConfirmationFrm", [this, rowsBefore] { return rows() == rowsBefore + 1; },
         Placed::OverMain,
         [this] {
             qv::settings::instance().setValue(qv::settings::Key::DeleteConfirmation, true);
             selectFirstRow();
         }},
        {"dxBarLargeButtonDelete", "DeleteConfirmationFrm", [this, rowsBefore] { return rows() == rowsBefore + 1; },
         Placed::OverMain, select},
        {"dxBarButtonRCut", nullptr, [this, rowsBefore] { return rows() == rowsBefore; }, Placed::OverMain, select},
        {"dxBarButtonShowCompleted", nullptr, [&] { return main->showCompleted() != before; }, Placed::OverMain,
         [&] { before = main->showCompleted(); }},
        // Go
        {"dxBarButtonGoToDate", "GoToDateFrm"},
        {"dxBarButtonGoToToday", nullptr, [this] { return main->navigator()->date() == QDate::currentDate(); },
         Placed::OverMain, [this, past] { main->navigator()->setDate(past); }},
        {"dxBarButtonDrevant", "ProgramFrm"},
        {"dxBarLargeButtonDrevant", "ProgramFrm"},
        {"dxBarButtonFerrolin", "ProgramFrm"},
        {"dxBarLargeButtonFerrolin", "ProgramFrm"},
        // Tools
        {"dxBarButtonOptions", "OptionsFrm"},
        {"dxBarLargeButtonOptions", "OptionsFrm"},
        {"dxBarButtonAutoSpell", nullptr, [&] { return checked("dxBarButtonAutoSpell") != before; }, Placed::OverMain,
         [&] { before = checked("dxBarButtonAutoSpell"); }},
        {"dxBarButtonAutoCorrect", nullptr, [&] { return checked("dxBarButtonAutoCorrect") != before; },
         Placed::OverMain, [&] { before = checked("dxBarButtonAutoCorrect"); }},
        {"dxBarButtonSpellingOptions", "TSpellingOptionsDialog", {}, Placed::ByQt},
        {"dxBarButtonAutoCorrectOptions", "TAutoCorrectOptionsDialog", {}, Placed::ByQt},
        {"dxBarButtonAddDictionary", "TAddDictionaryFrm"},
        {"dxBarLargeButtonAddDictionary", "TAddDictionaryFrm"},
        // Help
        {"dxBarButtonContents", nullptr, [this] { return openedSince("file", "/Help/"); }},
        {"dxBarLargeButtonContents", nullptr, [this] { return openedSince("file", "/Help/"); }},
        {"dxBarButtonHomepage", nullptr, [this] { return openedSince("https", ""); }},
        {"dxBarButtonTipOfTheDay", "TipOfTheDayFrm"},
        {"dxBarLargeButtonTipOfTheDay", "TipOfTheDayFrm"},
        {"dxBarButtonUpdates", "NewsletterFrm"},
        {"dxBarButtonCheckUpdates", "UpdateCheckerFrm", [this] { return server.requestCount() > 0; }},
        {"dxBarButtonAbout", "AboutFrm"},
        {"dxBarLargeButtonAbout", "AboutFrm"},
        // View
        {"dxBarButtonColorScheme", "ColorSchemeFrm"},
        {"dxBarLargeButtonColorScheme", "ColorSchemeFrm"},
        {"dxBarButtonRightAlign", nullptr, [this] { return main->navigationPanelAtRight(); }},
        {"dxBarButtonLeftAlign", nullptr, [this] { return !main->navigationPanelAtRight(); }},
        {"dxBarButtonFloatingPanel", nullptr, [this] { return main->navigationPanelAutoHide(); }},
        {"language:German", nullptr, [] { return LanguageName() == QLatin1String("German"); }},
        {"language:English", nullptr, [] { return LanguageName() == QLatin1String("English"); }},
        {"dxBarButtonVisible", nullptr, [this] { return !main->ribbonBar()->qatVisible(); }},
        {"dxBarButtonBelowRibbon", nullptr, [this] { return !main->ribbonBar()->qatAbove(); }, Placed::OverMain,
         [this] { main->action("dxBarButtonVisible")->trigger(); }},
        {"dxBarButtonAboveRibbon", nullptr, [this] { return main->ribbonBar()->qatAbove(); }},
        {"dxBarLargeButtonMinimizedRibbon", nullptr, [this] { return !main->ribbonBar()->showTabGroups(); },
         Placed::OverMain, [this] { main->action("dxBarButtonRibbon")->trigger(); }},
        {"dxBarButtonMixed", nullptr, style(TMainFrm::MixedStyle)},
        {"dxBarLargeButtonRibbon", nullptr, style(TMainFrm::RibbonStyle)},
        {"dxBarLargeButtonMixed", nullptr, style(TMainFrm::MixedStyle)},
        {"dxBarButtonRibbon", nullptr, style(TMainFrm::RibbonStyle)},
        {"dxBarLargeButtonStandard", nullptr, style(TMainFrm::StandardStyle)},
        {"dxBarButtonMixed", nullptr, style(TMainFrm::MixedStyle)},
        {"dxBarButtonStandard", nullptr, style(TMainFrm::StandardStyle)},
        // The tray menus
        {"dxBarButtonGoToTodayTray", nullptr,
         [] { return ShownYear == QDate::currentDate().year() && ShownMonth == QDate::currentDate().month(); },
         Placed::OverMain,
         [past] {
             ShownYear = past.year();
             ShownMonth = past.month();
         }},
        {"dxBarButtonGoToDateTray", "GoToDateFrm", {}, Placed::OnScreen},
        // No tray here: the window goes to the taskbar, and the user is told so once.
        {"dxBarButtonHide", nullptr, [this] { return main->isMinimized() || !main->isVisible(); }},
        {"dxBarButtonOpenCalendar", nullptr, [this] { return main->isVisible() && !main->isMinimized(); }},
        {"dxBarButtonExit", nullptr, [] { return ApplicationTerminated(); }},
    };
    // What holds a disabled command back.
    const std::map<QString, QString> disabledFor = {
        {"dxBarButtonEdit", "no row selected"},
        {"dxBarLargeButtonEdit", "no row selected"},
        {"dxBarButtonDelete", "no row selected"},
        {"dxBarLargeButtonDelete", "no row selected"},
        {"dxBarButtonRCut", "no row selected"},
        {"dxBarButtonRCopy", "no row selected"},
        {"dxBarButtonMarkCompleted", "no row selected"},
        {"dxBarLargeButtonMarkCompleted", "no row selected"},
        {"dxBarButtonRPaste", "nothing copied"},
        // Only the Ribbon style shows the ribbon's groups, to be minimized.
        {"dxBarLargeButtonMinimizedRibbon", "not the Ribbon style"},
    };

    // Every command reachable in any style, by key, with the places it is reached from.
    main->gridView()->clearSelection();
    QCoreApplication::processEvents();
    std::map<QString, QAction*> byKey;
    std::map<QString, QStringList> places;
    for (const char* style : {"dxBarButtonRibbon", "dxBarButtonMixed", "dxBarButtonStandard"}) {
        main->action(QLatin1String(style))->trigger();
        const QList<CommandPlace> reachable = reachableCommands(*main);
        ASSERT_GT(reachable.size(), 50);
        for (const CommandPlace& p : reachable) {
            const QString key = commandKey(p.action);
            byKey[key] = p.action;
            places[key] << QString::fromLatin1(style).mid(11) + QLatin1Char(':') + p.container;
            if (!p.action->isEnabled()) {
                EXPECT_TRUE(disabledFor.count(key)) << "disabled for no known reason: " << key.toStdString() << " in "
                                                    << style << " " << p.container.toStdString();
            }
        }
    }
    QSet<QString> walked;
    for (const Walk& w : walk)
        walked.insert(QString::fromLatin1(w.key));
    for (const auto& [key, a] : byKey)
        EXPECT_TRUE(walked.contains(key))
            << "a command nobody walks: " << key.toStdString() << " in " << places[key].join(' ').toStdString();
    // The reasons hold: a selected row enables what it held back (Copy then enables Paste, below).
    selectFirstRow();
    ASSERT_GT(rows(), 0);
    for (const auto& [key, reason] : disabledFor)
        if (reason == QLatin1String("no row selected")) {
            EXPECT_TRUE(byKey.at(key)->isEnabled()) << key.toStdString();
        }
    EXPECT_FALSE(byKey.at("dxBarButtonRPaste")->isEnabled());

    // Runs one command and checks what it did and where its window came up.
    const auto run = [&](const Walk& w, const QString& pass) {
        QAction* a = byKey.count(w.key) ? byKey.at(w.key) : nullptr;
        ASSERT_TRUE(a) << "not reachable: " << w.key;
        closeLeftOpen();
        if (w.arrange)
            w.arrange();
        markSince();
        ASSERT_TRUE(a->isEnabled()) << w.key << pass.toStdString();
        a->trigger();
        const QString opens = w.opens ? QString::fromLatin1(w.opens) : QString();
        // The second pass only looks at the windows: the rows and states have moved on.
        const bool whole = pass.isEmpty();
        EXPECT_TRUE(qv::test::waitFor(
            [&] {
                return (opens.isEmpty() || ranSince(opens) || shownWindow(opens)) && (!whole || !w.done || w.done());
            },
            10000))
            << "did nothing that shows: " << w.key << pass.toStdString();
        if (opens.isEmpty() || w.placed == Placed::ByQt)
            return;
        QRect at;
        if (QWidget* shown = shownWindow(opens))
            at = QRect(shown->pos(), shown->frameGeometry().size());
        for (const auto& [name, rect] : placed)
            if (name == opens)
                at = rect;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect over = w.placed == Placed::OverMain && main->isVisible() ? main->frameGeometry() : screen;
        EXPECT_EQ(at.topLeft(), centredOn(over, at.size())) << w.key << pass.toStdString();
    };
    for (const Walk& w : walk)
        if (QByteArray(w.key) != "dxBarButtonExit")
            run(w, QString());

    // While the program lives in the tray, the windows come up in the middle of the screen.
    main->hide();
    for (const Walk& w : walk)
        if (w.opens && w.placed == Placed::OverMain)
            run(w, QStringLiteral(" (main window hidden)"));

    // Exit last: it ends the program.
    run(walk.back(), QString());
}

} // namespace

#include "CommandWalkTest.moc"
