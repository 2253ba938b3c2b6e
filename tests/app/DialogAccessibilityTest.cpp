// Every dialog and window of the program as a screen reader meets it: over the real accessibility bus (a private
// session bus, Qt's bridge always on), in English and German. The walk runs off the GUI thread,
// which meanwhile answers the bus.
#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "app/WinMain.h"
#include "Accessibility.h"
#include "Controls.h"
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "editor/NoteDialog.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RecurrenceFrm.h"
#include "editor/RecurrenceSelectionFrm.h"
#include "editor/RichTextActionsDM.h"
#include "mainwin/MainFrm.h"
#include "platform/richtext/RichTextEditor.h"
#include "platform/scheduler/SchedulerStorage.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/Skins.h"
#include "print/CalendarPrintFrm2.h"
#include "print/PrintPreviewFrm1.h"
#include "print/PrintSettings.h"
#include "print/ReportCommands.h"
#include "store/DatabasesDM.h"
#include "Controls.h"
#include "ProgramFixture.h"
#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"
#include "dialogs/DialogTable.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using qv::test::AccessibleNode;

// Runs f on a thread of its own while the GUI thread serves the bus.
template <typename F> auto offGuiThread(F f) -> decltype(f()) {
    decltype(f()) result{};
    std::atomic_bool done = false;
    std::thread worker([&] {
        result = f();
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done.load(); }, 180000);
    worker.join();
    return result;
}

QDBusConnection walkerBus() {
    static const QDBusConnection bus = qv::test::accessibilityBus(QStringLiteral("dialog-walker"));
    return bus;
}

// The window of this process with the given accessible name.
AccessibleNode ownWindow(const QString& name) {
    const AccessibleNode desktop = qv::test::accessibleDesktop(walkerBus());
    for (const AccessibleNode& app : desktop.children())
        if (app.name() == QCoreApplication::applicationName())
            for (const AccessibleNode& w : app.children())
                if (w.name() == name)
                    return w;
    return {};
}

AccessibleNode waitForOwnWindow(const QString& name) {
    return offGuiThread([&] {
        AccessibleNode found;
        qv::test::waitFor([&] { return !(found = ownWindow(name)).isNull(); }, qv::test::kStateWaitMs);
        return found;
    });
}

std::vector<QWidget*> dialogPages(QWidget* dialog) {
    std::vector<QWidget*> pages{dialog};
    for (QStackedWidget* stack : dialog->findChildren<QStackedWidget*>())
        for (int i = 0; i < stack->count(); ++i)
            pages.push_back(stack->widget(i));
    return pages;
}

// Item views and combo boxes answer for their items; the walk checks the view, not each row.
bool holdsItems(const QString& role) {
    static const QStringList roles = {"list", "table", "tree", "tree table", "combo box", "list box"};
    return roles.contains(role);
}

// Old generated names (cxCheckBox3) and the forms' own names (allDayBox): one word, never a caption.
const QRegularExpression& objectLike() {
    static const QRegularExpression re(
        QStringLiteral("^(cx|dx|rv|Label|Panel|Image|edt|lb|btn)[A-Z0-9]|"
                       "^[a-z][a-z0-9]*([A-Z][a-z0-9]*)*(Box|Edit|Radio|Button|Combo|Spin|Label|Pages|Page|Tab|"
                       "Group|List|Panel|Icon|Link|Divider|Band|Viewer)$"));
    return re;
}

struct Misheard {
    QString what;
    QRect where; // on the screen, to name the widget in the report
    uint id = 0; // the control's accessible interface in this process
    // Wrong only if the widget, asked on the GUI thread, holds the focus itself (not through a proxy)
    // and, for a box, is reached by Tab and not heard by the name set on it.
    enum Unless { Never, Delegated, NamedOrUntabbed } unless = Never;
    QString heard = {}; // the name on the bus
};

bool isButton(const QString& role) {
    static const QStringList roles = {"push button",      "toggle button", "button menu",
                                      "button drop down", "check box",     "radio button"};
    return roles.contains(role);
}

// Boxes whose name Qt may take from their current value: a reader needs the label tied to them.
bool namedByValue(const QString& role) {
    static const QStringList roles = {"combo box", "spin button", "date editor"};
    return roles.contains(role);
}

// Every name that is an object name or has nothing to say, and every control a user reaches that is
// heard without a name or, for a box, without its label.
void walk(const AccessibleNode& node, const QString& path, QList<Misheard>& wrong, int depth = 30) {
    static const QRegularExpression wordless(QStringLiteral("^[^\\p{L}\\p{N}]+$"));
    const QString role = node.role(), name = node.name();
    const QString here = path + QStringLiteral(" / ") + role + QStringLiteral(" \"") + name + QLatin1Char('"');
    const bool reached = node.hasState(AccessibleNode::Focusable) && node.hasState(AccessibleNode::Showing);
    // A box tied to its label may be heard by its value, and a value such as "%" is no caption.
    const bool labelled = namedByValue(role) && node.hasRelation(AccessibleNode::LabelledBy);
    if (objectLike().match(name).hasMatch())
        wrong.append({here + QStringLiteral(": an object name"), node.extents(), node.qtId()});
    else if (wordless.match(name.trimmed()).hasMatch() && !labelled)
        wrong.append({here + QStringLiteral(": no letter or digit"), node.extents(), node.qtId()});
    else if (name.trimmed().isEmpty() && reached)
        wrong.append(
            {here + QStringLiteral(": reached without a name"), node.extents(), node.qtId(), Misheard::Delegated});
    else if (reached && namedByValue(role) && !labelled)
        wrong.append({here + QStringLiteral(": no label tied to it"), node.extents(), node.qtId(),
                      Misheard::NamedOrUntabbed, name});
    // A button shown is a button a reader meets, taken by Tab or not (a toolbar's overflow button).
    else if (name.trimmed().isEmpty() && isButton(role) && node.hasState(AccessibleNode::Showing))
        wrong.append({here + QStringLiteral(": a button without a name"), node.extents(), node.qtId()});
    if (depth == 0)
        return;
    // The edit of an editable combo box is a stop of its own.
    if (role == QLatin1String("combo box"))
        for (const AccessibleNode& child : node.children())
            if (child.role() == QLatin1String("text") && child.name().trimmed().isEmpty())
                wrong.append(
                    {here + QStringLiteral(" / text \"\": an edit box without a name"), child.extents(), child.qtId()});
    if (holdsItems(role))
        return;
    for (const AccessibleNode& child : node.children())
        walk(child, here, wrong, depth - 1);
}

// The widget behind a node of this process's bridge.
QWidget* widgetOf(uint id) {
    QAccessibleInterface* iface = id ? QAccessible::accessibleInterface(id) : nullptr;
    return iface ? qobject_cast<QWidget*>(iface->object()) : nullptr;
}

// Lists with no label that Qt could tie to them, where adding one would change what the window shows;
// each is described by what it picks instead.
bool withoutLabelToTie(const QWidget* box) {
    // The recurrence rows read as sentences led by a radio button ("The [first] [Monday] of every...",
    // "Every [January] [1]").
    static const QStringList recurrence = {"monthlyOrdinalCombo", "monthlyWeekdayCombo", "yearlyMonthCombo",
                                           "yearlyOrdinalCombo",  "yearlyWeekdayCombo",  "yearlyWeekdayMonthCombo"};
    // The Options' field formats sit beside the check box that shows the field.
    static const QStringList options = {"startFormatCombo", "endFormatCombo"};
    // A tool bar shows no labels.
    static const QStringList toolBar = {"cxBarEditItemFont", "dxBarComboSize"};
    const QString name = box->objectName();
    return (qobject_cast<const TRecurrenceFrm*>(box->window()) && recurrence.contains(name)) ||
           (qobject_cast<const TOptionsFrm*>(box->window()) && options.contains(name)) ||
           (qobject_cast<const QToolBar*>(box->parentWidget()) && toolBar.contains(name));
}

// The walk's findings, each with the widget that answers for it.
QStringList walkWindow(const AccessibleNode& window, const QString& title) {
    const QList<Misheard> found = offGuiThread([&] {
        QList<Misheard> w;
        walk(window, title, w);
        return w;
    });
    QStringList out;
    for (const Misheard& m : found) {
        // A tab widget hands its focus to its tab bar, which the walk hears apart.
        const QWidget* own = widgetOf(m.id);
        if (own && m.unless != Misheard::Never && own->focusProxy())
            continue;
        // Qt on Linux names a combo box by its value whatever name it is given: only a name the bus
        // carries counts.
        if (own && m.unless == Misheard::NamedOrUntabbed &&
            ((!own->accessibleName().isEmpty() && own->accessibleName() == m.heard) ||
             !(own->focusPolicy() & Qt::TabFocus) || withoutLabelToTie(own)))
            continue;
        const QWidget* w = own;
        if (!w)
            w = QApplication::widgetAt(m.where.center());
        while (w && !w->isWindow() && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))))
            w = w->parentWidget();
        out << m.what + (w ? QStringLiteral(" (%1 %2)").arg(w->metaObject()->className(), w->objectName()) : QString());
    }
    return out;
}

// The name a reader hears for a window.
QString heardTitle(const QWidget* window) {
    return window->accessibleName().isEmpty() ? window->windowTitle() : window->accessibleName();
}

// A shown window as the bus has it; null if it is never exposed or never gets there.
AccessibleNode onBus(QWidget* window) {
    if (!QTest::qWaitForWindowExposed(window, qv::test::kStateWaitMs))
        return {};
    return waitForOwnWindow(heardTitle(window));
}

// What the walk finds wrong in a shown window; a window missing from the bus is itself a finding.
QStringList misheard(QWidget* window) {
    const AccessibleNode node = onBus(window);
    if (node.isNull())
        return {QStringLiteral("no window \"%1\" on the bus").arg(heardTitle(window))};
    return walkWindow(node, heardTitle(window));
}

class DialogAccessibility : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        env = std::make_unique<qv::test::TestEnvironment>(false);
        ASSERT_TRUE(qv::test::copyTree(QStringLiteral(QUORVEL_SHARE_DIR "/Language"),
                                       env->programFolder() + QStringLiteral("/Language")));
        ASSERT_TRUE(walkerBus().isConnected()) << "no accessibility bus";
        qv::installAccessibility(qApp); // as the program's application object does
    }
    void TearDown() override {
        CloseLanguageFile();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    bool german() const { return QLatin1String(GetParam()) == QLatin1String("German"); }
    void loadLanguage() {
        if (german())
            LoadLanguageFile(env->programFolder() + QStringLiteral("/Language/German.qvlg"));
    }
    std::unique_ptr<qv::test::TestEnvironment> env;
    qv::test::DialogRecorder recorder;
};

// The check itself: a button without text and a box named after its object are both caught.
TEST(DialogAccessibilityCheck, ANamelessButtonAndAnObjectNameAreCaught) {
    ASSERT_TRUE(walkerBus().isConnected()) << "no accessibility bus";
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Walk check"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* bare = new QPushButton(&dialog);
    auto* box = new QComboBox(&dialog);
    box->setAccessibleName(QStringLiteral("cxComboBox1"));
    auto* named = new QComboBox(&dialog);
    named->setAccessibleName(QStringLiteral("recurrenceCombo"));
    auto* fine = new QPushButton(QStringLiteral("&Close"), &dialog);
    for (QWidget* w : std::initializer_list<QWidget*>{bare, box, named, fine})
        layout->addWidget(w);
    dialog.show();
    const QStringList wrong = misheard(&dialog);
    ASSERT_EQ(wrong.size(), 3) << wrong.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(wrong.at(0).contains(QStringLiteral("push button \"\": reached without a name")));
    EXPECT_TRUE(wrong.at(1).contains(QStringLiteral("combo box \"cxComboBox1\": an object name")));
    EXPECT_TRUE(wrong.at(2).contains(QStringLiteral("combo box \"recurrenceCombo\": an object name")));
}

// A "..." button, a box named only by its value, and a focus stop with no name are caught, and so is
// a box named in code where the bus hears its value instead; a box tied to its label (its value "%"
// included), a box whose name the bus carries, a box Tab never reaches and a tab widget are not.
TEST(DialogAccessibilityCheck, WordlessNamesUnlabelledBoxesAndNamelessStopsAreCaught) {
    ASSERT_TRUE(walkerBus().isConnected()) << "no accessibility bus";
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Walk check 2"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* dots = new QPushButton(QStringLiteral("..."), &dialog);
    auto* font = new QComboBox(&dialog);
    font->addItem(QStringLiteral("Arial"));
    auto* sizeLabel = new QLabel(QStringLiteral("&Size:"), &dialog);
    auto* size = new QSpinBox(&dialog);
    sizeLabel->setBuddy(size);
    auto* unitLabel = new QLabel(QStringLiteral("&Unit:"), &dialog);
    auto* unit = new QComboBox(&dialog);
    unit->addItem(QStringLiteral("%"));
    unitLabel->setBuddy(unit);
    auto* namedSpin = new QSpinBox(&dialog);
    namedSpin->setAccessibleName(QStringLiteral("Copies"));
    auto* named = new QComboBox(&dialog);
    named->addItem(QStringLiteral("Tiled"));
    named->setAccessibleName(QStringLiteral("Position"));
    auto* clickOnly = new QComboBox(&dialog);
    clickOnly->addItem(QStringLiteral("Never tabbed"));
    clickOnly->setFocusPolicy(Qt::ClickFocus);
    auto* stop = new QWidget(&dialog);
    stop->setFocusPolicy(Qt::StrongFocus);
    stop->setMinimumSize(20, 20);
    auto* tabs = new QTabWidget(&dialog); // focus goes to its named tabs
    tabs->addTab(new QWidget, QStringLiteral("Page"));
    for (QWidget* w : std::initializer_list<QWidget*>{dots, font, sizeLabel, size, unitLabel, unit, namedSpin, named,
                                                      clickOnly, stop, tabs})
        layout->addWidget(w);
    dialog.show();
    const AccessibleNode window = onBus(&dialog);
    ASSERT_FALSE(window.isNull());
    const QStringList wrong = walkWindow(window, dialog.windowTitle());
    // Where Qt lets a combo box's own name through, that box is fine.
    const bool nameHeard = offGuiThread(
        [&] { return !window.findNamed(QStringLiteral("combo box"), QStringLiteral("Position")).isNull(); });
    ASSERT_EQ(wrong.size(), nameHeard ? 3 : 4) << wrong.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(wrong.at(0).contains(QStringLiteral("push button \"...\": no letter or digit")));
    EXPECT_TRUE(wrong.at(1).contains(QStringLiteral("combo box \"Arial\": no label tied to it")));
    if (!nameHeard) {
        EXPECT_TRUE(wrong.at(2).contains(QStringLiteral("combo box \"Tiled\": no label tied to it")));
    }
    EXPECT_TRUE(wrong.last().contains(QStringLiteral("\"\": reached without a name")));
}

// The edit inside an editable combo box and a toolbar's overflow button, both without a name, are
// caught; the program's naming mends both.
TEST(DialogAccessibilityCheck, NamelessComboEditsAndOverflowButtonsAreCaught) {
    ASSERT_TRUE(walkerBus().isConnected()) << "no accessibility bus";
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Walk check 3"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("&Font:"), &dialog);
    auto* font = new QComboBox(&dialog);
    font->setEditable(true);
    font->addItem(QStringLiteral("Sans"));
    label->setBuddy(font);
    auto* bar = new QToolBar(&dialog);
    for (int i = 0; i < 12; ++i)
        bar->addAction(QStringLiteral("Command %1").arg(i));
    bar->setMaximumWidth(160);
    for (QWidget* w : std::initializer_list<QWidget*>{label, font, bar})
        layout->addWidget(w);
    dialog.show();
    auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_TRUE(overflow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overflow->isVisible(); }, qv::test::kStateWaitMs));
    overflow->setAccessibleName(QString()); // as Qt leaves it
    const QStringList wrong = misheard(&dialog);
    ASSERT_EQ(wrong.size(), 2) << wrong.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(wrong.at(0).contains(QStringLiteral("text \"\": an edit box without a name")));
    EXPECT_TRUE(wrong.at(1).contains(QStringLiteral("button menu \"\": a button without a name")));

    qv::nameByBuddies(&dialog);
    qv::installAccessibility(qApp);
    dialog.hide();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return overflow->isVisible(); }, qv::test::kStateWaitMs));
    const QStringList mended = misheard(&dialog);
    EXPECT_TRUE(mended.isEmpty()) << mended.join(QLatin1Char('\n')).toStdString();
}

TEST_P(DialogAccessibility, EveryControlIsHeardByItsCaption) {
    loadLanguage();
    for (const qv::test::DialogRow& row : qv::test::dialogTable()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> dialog = row.open();
        ASSERT_TRUE(dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        loadLanguage();
        dialog->show();
        const QString title = heardTitle(dialog.get());
        const AccessibleNode window = onBus(dialog.get());
        ASSERT_FALSE(window.isNull()) << "no window \"" << title.toStdString() << "\" on the bus";
        QStringList wrong;
        for (QWidget* page : dialogPages(dialog.get())) {
            qv::test::revealPage(dialog.get(), page);
            wrong += walkWindow(window, title);
        }
        wrong.removeDuplicates();
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("\n  ")).toStdString();
        dialog->hide();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogAccessibility, ::testing::Values("English", "German"));

// The program's windows on a real calendar: the main window, the entry editor and the report window
// its Print Description opens, their menus and toolbars included.
class WindowAccessibility : public qv::test::ProgramFixture, public ::testing::WithParamInterface<const char*> {
protected:
    WindowAccessibility() : ProgramFixture({.commandModule = true, .palette = true, .entryEditors = true}) {}
    void prepareEnvironment() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(walkerBus().isConnected()) << "no accessibility bus";
        if (QLatin1String(GetParam()) == QLatin1String("German"))
            LoadLanguageFile(env->programFolder() + QStringLiteral("/Language/German.qvlg"));
        RegisterReportPart();
    }
    void SetUp() override {
        ProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        LoadPrintSettings(*module);
        ASSERT_TRUE(startMain().created());
    }
    void TearDown() override {
        if (qv::print::reportWindow()) {
            qv::print::reportWindow()->GetActiveEditor()->document()->setModified(false);
            delete qv::print::reportWindow();
        }
        ProgramFixture::TearDown();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

TEST_P(WindowAccessibility, TheMainWindowTheEntryEditorAndTheReportWindowSpeakTheirCaptions) {
    {
        SCOPED_TRACE("main window");
        const QStringList wrong = misheard(main.get());
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("\n  ")).toStdString();
    }
    {
        // As at a large scale on a small screen: the toolbars' overflow buttons come.
        SCOPED_TRACE("main window, too narrow for its toolbars");
        const QSize size = main->size();
        main->resize(main->minimumSizeHint().width(), size.height());
        const auto overflowShown = [&] {
            for (QToolButton* b : main->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
                if (b->isVisible())
                    return true;
            return false;
        };
        ASSERT_TRUE(QTest::qWaitFor(overflowShown, qv::test::kStateWaitMs)) << "no toolbar overflows";
        const QStringList wrong = misheard(main.get());
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("\n  ")).toStdString();
        main->resize(size);
    }
    main->action(QStringLiteral("dxBarButtonNew"))->trigger();
    ASSERT_FALSE(EntryEditorForms().FEditorForms().isEmpty());
    TAppointmentsFrm* editor = EntryEditorForms().FEditorForms().last();
    auto* tabs = qv::test::control<QTabWidget>(editor, "pages");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(qPrintable(QStringLiteral("entry editor, tab %1").arg(tabs->tabText(tab))));
        tabs->setCurrentIndex(tab);
        const QStringList wrong = misheard(editor);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("\n  ")).toStdString();
    }
    {
        SCOPED_TRACE("report window");
        QTextDocument note;
        QTextCursor(&note).insertText(QStringLiteral("A note to print"));
        TPrintPreviewFrm1* report = qv::print::ShowReportDocument(note);
        ASSERT_TRUE(report);
        const QStringList wrong = misheard(report);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("\n  ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowAccessibility, ::testing::Values("English", "German"));

// ---- Pages that follow their radio buttons ------------------------------------------------------------------

// Checks the radio button as a screen reader does, through its action on the bus.
void toggleOverBus(QWidget* dialog, const QString& caption) {
    const QString title = dialog->windowTitle();
    const AccessibleNode window = waitForOwnWindow(title);
    ASSERT_FALSE(window.isNull());
    const QString done = offGuiThread([&] {
        const AccessibleNode button = window.findNamed(QStringLiteral("radio button"), caption);
        if (button.isNull())
            return QStringLiteral("no radio button \"%1\"").arg(caption);
        return button.doAction(QStringLiteral("Toggle")) || button.doAction(QStringLiteral("Press"))
                   ? QString()
                   : QStringLiteral("no action of \"%1\" among %2").arg(caption, button.actionNames().join(','));
    });
    ASSERT_TRUE(done.isEmpty()) << done.toStdString();
}

class RecurrencePages : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(walkerBus().isConnected()) << "no accessibility bus";
        event = storage.createEvent();
        event->setStart(46357.375); // Thursday 30 December 2026, 9:00
        event->setFinish(46357.4166);
        event->setEventType(qv::EventType::Pattern);
        dialog = std::make_unique<TRecurrenceFrm>();
        dialog->SelectLayout(false);
        dialog->FEvent = event;
        dialog->LoadEventRecurrence(event);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), qv::test::kStateWaitMs));
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), qv::test::kStateWaitMs));
    }
    qv::SchedulerStorage storage;
    qv::SchedulerEvent* event = nullptr;
    std::unique_ptr<TRecurrenceFrm> dialog;
};

TEST_F(RecurrencePages, EachKindShowsItsPageWhenItsButtonIsCheckedByTheBusOrTheKeyboard) {
    QRadioButton* kinds[4];
    int i = 0;
    for (const char* name : {"dailyRadio", "weeklyRadio", "monthlyRadio", "yearlyRadio"})
        kinds[i++] = qv::test::control<QRadioButton>(dialog.get(), name);
    const auto* pages = qv::test::control<QStackedWidget>(dialog.get(), "patternPages");
    // Over the bus, from the last kind back to the first.
    for (int page : {3, 1, 2, 0}) {
        SCOPED_TRACE(page);
        toggleOverBus(dialog.get(), QString(kinds[page]->text()).remove(QLatin1Char('&')));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pages->currentIndex() == page; }, qv::test::kStateWaitMs));
        EXPECT_EQ(int(event->recurrenceInfo().recurrence), page); // stored as the mouse would store it
    }
    // The arrow keys move the check along the kinds, and the page with it.
    kinds[0]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return kinds[0]->hasFocus(); }, qv::test::kStateWaitMs));
    for (int page : {1, 2, 3}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_TRUE(kinds[page]->isChecked());
        EXPECT_EQ(pages->currentIndex(), page);
    }
}

TEST(PrintPages, TheRecordsListFollowsItsButtonCheckedByTheBusOrTheKeyboard) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TCalendarPrintFrm2 dialog;
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, qv::test::kStateWaitMs));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, qv::test::kStateWaitMs));
    auto* pages = qv::test::control<QStackedWidget>(&dialog, "modePages");
    auto* wallCalendar = qv::test::control<QRadioButton>(&dialog, "wallCalendarButton");
    auto* recordsList = qv::test::control<QRadioButton>(&dialog, "recordsListButton");
    auto* wallCalendarPage = qv::test::control<QWidget>(&dialog, "wallCalendarPage");
    auto* recordsListPage = qv::test::control<QWidget>(&dialog, "recordsListPage");
    ASSERT_EQ(pages->currentWidget(), wallCalendarPage);
    toggleOverBus(&dialog, QString(recordsList->text()).remove(QLatin1Char('&')));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pages->currentWidget() == recordsListPage; }, qv::test::kStateWaitMs));
    // And back with the keyboard: the two sit side by side.
    recordsList->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordsList->hasFocus(); }, qv::test::kStateWaitMs));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_TRUE(wallCalendar->isChecked());
    EXPECT_EQ(pages->currentWidget(), wallCalendarPage);
}

// The alignment and first-line buttons toggled as a screen reader toggles them: each group keeps at
// most one button down (alignment exactly one), and OK applies the one the reader left down.
TEST(ParagraphButtons, ToggledOverTheBusTheyStayExclusiveAndOkAppliesThem) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(walkerBus().isConnected()) << "no accessibility bus";
    qv::RichTextEditor editor;
    QTextCursor(editor.document()).insertText(QStringLiteral("A paragraph to align"));
    editor.selectAll();
    std::unique_ptr<QDialog> dialog(CreateNoteDialog(NoteDialogKind::Paragraph, &editor));
    ASSERT_TRUE(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->show();
    const AccessibleNode window = onBus(dialog.get());
    ASSERT_FALSE(window.isNull());
    const auto button = [&](const char* name) { return qv::test::control<QToolButton>(dialog.get(), name); };
    QToolButton* align[] = {button("alignLeftButton"), button("alignCenterButton"), button("alignRightButton"),
                            button("justifyButton")};
    QToolButton* indented = button("indentedButton");
    QToolButton* hanging = button("hangingButton");
    const auto down = [&] {
        QStringList out;
        for (QToolButton* b : {align[0], align[1], align[2], align[3], indented, hanging})
            if (b->isChecked())
                out << b->objectName();
        return out;
    };
    // The reader's toggle, by the button's heard name and its place on the screen (two "Left"s);
    // a button that stays down is heard as a check box.
    const auto toggle = [&](QToolButton* b) {
        const QString name = QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
        const QPoint centre = b->mapToGlobal(b->rect().center());
        const QString done = offGuiThread([&] {
            const AccessibleNode node = window.find([&](const AccessibleNode& n) {
                static const QStringList roles = {"check box", "toggle button", "push button"};
                return n.name() == name && n.extents().contains(centre) && roles.contains(n.role());
            });
            if (node.isNull())
                return QStringLiteral("no button \"%1\"").arg(name);
            return node.doAction(QStringLiteral("Toggle")) || node.doAction(QStringLiteral("Press"))
                       ? QString()
                       : QStringLiteral("no action of \"%1\" among %2").arg(name, node.actionNames().join(','));
        });
        EXPECT_TRUE(done.isEmpty()) << done.toStdString();
    };
    ASSERT_EQ(down(), QStringList{"alignLeftButton"});
    struct Step {
        QToolButton* toggled;
        QStringList down;
    };
    const Step steps[] = {
        {align[1], {"alignCenterButton"}},
        {align[3], {"justifyButton"}},
        {align[3], {"justifyButton"}}, // released, it goes down again: one is always down
        {align[2], {"alignRightButton"}},
        {indented, {"alignRightButton", "indentedButton"}},
        {hanging, {"alignRightButton", "hangingButton"}},
        {hanging, {"alignRightButton"}}, // the first-line pair may be all up
        {hanging, {"alignRightButton", "hangingButton"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(qPrintable(step.toggled->objectName()));
        toggle(step.toggled);
        EXPECT_TRUE(QTest::qWaitFor([&] { return down() == step.down; }, qv::test::kStateWaitMs))
            << qPrintable(down().join(','));
    }
    qv::test::control<QSpinBox>(dialog.get(), "firstLineSpin")->setValue(10);
    EXPECT_EQ(down(), (QStringList{"alignRightButton", "hangingButton"}));
    QTest::mouseClick(qv::test::control<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    const QTextBlockFormat applied = editor.document()->firstBlock().blockFormat();
    EXPECT_EQ(applied.alignment() & (Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify),
              Qt::AlignRight);
    EXPECT_LT(applied.textIndent(), 0) << "the hanging indent";
}

} // namespace
