// A user who chose German and started the program again meets every window in German from its first
// show: no caption, label, button, tab, group, list or tree item still says its English text, and a
// screen reader hears none either. A text counts as English when the language file translates it,
// or when the same control shows it unchanged in the window made without a language file.
#include "app/Localization.h"
#include "app/OptionsFrm.h"
#include "editor/AppointmentsFrm.h"
#include "editor/EntryEditors.h"
#include "mainwin/EntriesListFrm.h"
#include "mainwin/GridEditing.h"
#include "mainwin/MainFrm.h"
#include "store/DatabasesDM.h"
#include "platform/ui/PlatformTexts.h"
#include "CalendarRows.h"
#include "DateSerials.h"
#include "ProgramFixture.h"
#include "TestEnvironment.h"
#include "dialogs/DialogTable.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QStyleOptionMenuItem>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using qv::test::DialogRow;

// A text as it would be compared: without its accelerator mark, its closing colon and its spaces.
QString bare(QString text) {
    text.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

// The German language file as its lines give it: English text (the key) to German text, by section.
struct LanguageTable {
    QSet<QString> english; // every English text the file translates to something else
    QSet<QString> german;  // every German text: an English text among them reads the same in both
};

LanguageTable readGermanTable(const QString& path) {
    LanguageTable table;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QString section;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char(';')) || eq <= 0 || section == QLatin1String("Info"))
            continue;
        const QString key = bare(line.left(eq));
        const QString value = bare(line.mid(eq + 1));
        table.german.insert(value);
        if (key != value)
            table.english.insert(key);
    }
    return table;
}

// The program's and its maker's names and their addresses read the same in every language.
bool isName(const QString& text) {
    return text.contains(QLatin1String("Quorvel")) || text.contains(QLatin1String("Velmora")) ||
           text.contains(QLatin1String("://")) || text.contains(QLatin1Char('@'));
}

// What a user reads on a window: every visible caption, label, button, group title, tab, list and
// tree item, named by where it shows.
QList<QPair<QString, QString>> shownTexts(QWidget* window) {
    QList<QPair<QString, QString>> texts;
    const auto add = [&texts](const QObject* where, const QString& what, const QString& text) {
        const QString name = where->objectName().isEmpty() ? QString::fromLatin1(where->metaObject()->className())
                                                           : where->objectName();
        texts.append({name + QLatin1Char(' ') + what, text});
    };
    add(window, QStringLiteral("title"), window->windowTitle());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            add(w, QStringLiteral("text"), label->text());
        else if (auto* tool = qobject_cast<QToolButton*>(w);
                 tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            continue; // its text is never drawn
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(w, QStringLiteral("text"), button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            add(w, QStringLiteral("title"), group->title());
        else if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable())
            for (int i = 0; i < combo->count(); ++i)
                add(w, QStringLiteral("item"), combo->itemText(i));
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                add(w, QStringLiteral("tab"), tabs->tabText(i));
        if (auto* tree = qobject_cast<QTreeWidget*>(w))
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                add(w, QStringLiteral("item"), (*it)->text(0));
    }
    return texts;
}

// What a screen reader hears in a window: the name and description of every accessible object shown
// (a description is mostly the control's hint), named by the
// nearest object name and the roles on the way to it. A name that only repeats a box's value is
// data, and so are the items of lists and tables (their column headers are not); the texts shown
// cover the items.
void addHeardNames(QAccessibleInterface* node, const QString& where, QList<QPair<QString, QString>>& texts,
                   int depth = 40) {
    static const QList<QAccessible::Role> items = {QAccessible::Cell, QAccessible::ListItem, QAccessible::TreeItem,
                                                   QAccessible::Row, QAccessible::RowHeader};
    if (!node || !node->isValid() || node->state().invisible || items.contains(node->role()))
        return;
    const QString name = node->text(QAccessible::Name);
    if (!name.trimmed().isEmpty() && name != node->text(QAccessible::Value))
        texts.append({where + QStringLiteral(" name"), name});
    if (const QString description = node->text(QAccessible::Description); !description.trimmed().isEmpty())
        texts.append({where + QStringLiteral(" description"), description});
    if (depth == 0)
        return;
    // A long list's rows are data: the header before them is enough.
    const int count = std::min(node->childCount(), 200);
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child)
            continue;
        const QObject* object = child->object();
        const QString childWhere = object && !object->objectName().isEmpty()
                                       ? object->objectName()
                                       : where + QStringLiteral("/%1:%2").arg(int(child->role())).arg(i);
        addHeardNames(child, childWhere, texts, depth - 1);
    }
}

QList<QPair<QString, QString>> heardNames(QWidget* window) {
    QList<QPair<QString, QString>> texts;
    addHeardNames(QAccessible::queryAccessibleInterface(window),
                  window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                 : window->objectName(),
                  texts);
    return texts;
}

// Every text shown or heard.
QList<QPair<QString, QString>> windowTexts(QWidget* window) {
    return shownTexts(window) + heardNames(window);
}

// The program's parts made as a start makes them, after the start opened the language the user chose
// in the last run.
std::vector<QWidget*> pagesOf(QWidget* dialog) {
    std::vector<QWidget*> pages{dialog};
    for (QStackedWidget* stack : dialog->findChildren<QStackedWidget*>())
        for (int i = 0; i < stack->count(); ++i)
            pages.push_back(stack->widget(i));
    for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            pages.push_back(tabs->widget(i));
    return pages;
}

class DialogLanguage : public qv::test::ProgramFixture {
protected:
    DialogLanguage() : ProgramFixture({.commandModule = true, .palette = true, .entryEditors = true}) {}
    void prepareEnvironment() override {
        QDir(env->programFolder() + QStringLiteral("/Language")).removeRecursively();
        ASSERT_TRUE(qv::test::copyTree(QStringLiteral(QUORVEL_SHARE_DIR "/Language"),
                                       env->programFolder() + QStringLiteral("/Language")));
        // The last run: the user picks German from the Language menu.
        ChangeLanguage(QStringLiteral("German"));
        ASSERT_EQ(LoadLanguageName(), QStringLiteral("German"));
        // The restart: nothing is open, and the start opens the stored language before any window.
        CloseLanguageFile();
        BuildLanguageMenu(nullptr, true, {});
        ASSERT_NE(LanguageFile(), nullptr);
    }
};

TEST_F(DialogLanguage, EveryDialogIsGermanFromItsFirstShowAfterARestart) {
    startMain();
    // The dialogs below are made now, the Options dialog included: one at a time, as the program has it.
    options.reset();
    const LanguageTable table = readGermanTable(env->programFolder() + QStringLiteral("/Language/German.qvlg"));
    ASSERT_GT(table.english.size(), 500);
    ASSERT_TRUE(table.english.contains(QStringLiteral("Cancel"))); // the check can see a button

    const QString german = env->programFolder() + QStringLiteral("/Language/German.qvlg");
    for (const DialogRow& row : qv::test::dialogTable()) {
        SCOPED_TRACE(row.name);
        // What the dialog says in English, for the texts the language file does not name.
        CloseLanguageFile();
        qv::resetPlatformTexts();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QSet<QPair<QString, QString>> inEnglish;
        {
            std::unique_ptr<QWidget> dialog = row.open();
            ASSERT_TRUE(dialog);
            dialog->setAttribute(Qt::WA_DeleteOnClose, false);
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), qv::test::kStateWaitMs));
            for (QWidget* page : pagesOf(dialog.get())) {
                qv::test::revealPage(dialog.get(), page);
                for (const auto& t : windowTexts(dialog.get()))
                    inEnglish.insert(t);
            }
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        LoadLanguageFile(german);

        std::unique_ptr<QWidget> dialog = row.open();
        ASSERT_TRUE(dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), qv::test::kStateWaitMs));
        QStringList english;
        for (QWidget* page : pagesOf(dialog.get())) {
            qv::test::revealPage(dialog.get(), page);
            for (const auto& [where, text] : windowTexts(dialog.get())) {
                const QString b = bare(text);
                const bool named = table.english.contains(b);
                // A list's items are often data (fonts, skins, scripts); the rest unchanged from the
                // English window is a text the language file does not reach.
                const bool unchanged = !where.endsWith(QLatin1String(" item")) && inEnglish.contains({where, text}) &&
                                       b.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))) && !isName(b);
                if ((named || unchanged) && !table.german.contains(b)) {
                    const QString found = where + QStringLiteral(": \"") + text + QLatin1Char('"');
                    if (!english.contains(found))
                        english << found;
                }
            }
        }
        EXPECT_TRUE(english.isEmpty()) << "still English:\n  " << english.join(QStringLiteral("\n  ")).toStdString();
        dialog->hide();
    }
}

// The main window, the day list and the entry editor with its note toolbars heard in German: no name
// or description a screen reader meets there is an English text the language file translates (the
// toolbars and their overflow buttons, the grids, the close button). A change of language renames
// them all, also the ones Qt made.
TEST_F(DialogLanguage, TheMainWindowAndTheDayListAreHeardInTheChosenLanguage) {
    TMainFrm& m = startMain();
    const LanguageTable table = readGermanTable(env->programFolder() + QStringLiteral("/Language/German.qvlg"));
    // As narrow as it goes: the toolbars' overflow buttons come.
    m.resize(m.minimumSizeHint().width(), m.height());
    QToolButton* overflow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QToolButton* b : m.findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
                if (b->isVisible())
                    overflow = b;
            return overflow != nullptr;
        },
        qv::test::kStateWaitMs))
        << "no toolbar overflows";
    // A day with an entry: its list opens as a double click on the desktop opens it.
    const QDate day(2026, 3, 10);
    qv::test::insertCalendarRow(
        db->ADOConnection1,
        {{"Title", "Dentist"}, {"B_Date", qv::test::at(day, 9)}, {"End_Date", qv::test::at(day, 10)}});
    db->ReloadEntries();
    m.ShowDayEntriesList(day, QRect(100, 120, 80, 60));
    TEntriesListFrm* list = entriesListFrm();
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list, qv::test::kStateWaitMs));
    m.action(QStringLiteral("dxBarButtonNew"))->trigger();
    ASSERT_FALSE(EntryEditorForms().FEditorForms().isEmpty());
    TAppointmentsFrm* editor = EntryEditorForms().FEditorForms().last();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, qv::test::kStateWaitMs));
    auto* lineSpacing = editor->findChild<QToolButton*>(QStringLiteral("dxBarButtonLineSpacing"));
    ASSERT_TRUE(lineSpacing);
    const auto stillEnglish = [&] {
        QStringList english;
        for (QWidget* window : {static_cast<QWidget*>(&m), static_cast<QWidget*>(list), static_cast<QWidget*>(editor)})
            for (const auto& [where, text] : heardNames(window))
                if (table.english.contains(bare(text)) && !table.german.contains(bare(text)))
                    english << where + QStringLiteral(": \"") + text + QLatin1Char('"');
        english.removeDuplicates();
        return english;
    };
    const QStringList atStart = stillEnglish();
    EXPECT_TRUE(atStart.isEmpty()) << "still English:\n  " << atStart.join(QStringLiteral("\n  ")).toStdString();

    const auto heard = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    const auto described = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
    };
    auto* dayBar = list->findChild<QToolBar*>();
    ASSERT_TRUE(dayBar);
    QWidget* dayNew = dayBar->widgetForAction(list->findChild<QAction*>(QStringLiteral("dxBarButtonNew")));
    ASSERT_TRUE(dayNew);
    EXPECT_EQ(described(lineSpacing), QStringLiteral("Zeilenabstand"));
    EXPECT_EQ(described(dayNew), QStringLiteral("Neu"));
    auto* records = m.findChild<QToolBar*>(QStringLiteral("dxBarManagerMainBarRecords"));
    ASSERT_TRUE(records);
    EXPECT_EQ(heard(records), QStringLiteral("Einträge"));
    ChangeLanguage(QStringLiteral("English"));
    EXPECT_EQ(heard(overflow), QStringLiteral("More Buttons"));
    EXPECT_EQ(heard(records), QStringLiteral("Records"));
    EXPECT_EQ(heard(list->findChild<QWidget*>(QStringLiteral("closeButton"))), QStringLiteral("Close"));
    EXPECT_EQ(described(lineSpacing), QStringLiteral("Line Spacing"));
    EXPECT_EQ(described(dayNew), QStringLiteral("New"));
    ChangeLanguage(QStringLiteral("German"));
    EXPECT_EQ(described(lineSpacing), QStringLiteral("Zeilenabstand"));
    EXPECT_EQ(described(dayNew), QStringLiteral("Neu"));
    EXPECT_EQ(heard(overflow), QStringLiteral("Weitere Schaltflächen"));
    const QStringList afterChange = stillEnglish();
    EXPECT_TRUE(afterChange.isEmpty()) << "still English after the change:\n  "
                                       << afterChange.join(QStringLiteral("\n  ")).toStdString();
    list->close();
    editor->close();
}

// The new-item row's editors are heard by their columns' captions, in the language of the moment.
TEST_F(DialogLanguage, TheNewItemRowsEditorsAreHeardByTheirColumns) {
    TMainFrm& m = startMain();
    auto* row = m.findChild<TNewItemRow*>();
    ASSERT_TRUE(row);
    const auto names = [row] {
        return QStringList{row->titleEdit()->accessibleName(), row->startEdit()->accessibleName(),
                           row->endEdit()->accessibleName()}
            .join(QLatin1Char('|'))
            .toStdString();
    };
    EXPECT_EQ(names(), "Titel|Beginn|Ende");
    ChangeLanguage(QStringLiteral("English"));
    EXPECT_EQ(names(), "Title|Start|End");
}

// What a menu paints for each item: its caption, a tab and its key as the interface language names it.
class PaintedMenuItems : public QProxyStyle {
public:
    mutable QStringList texts;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option); item && element == CE_MenuItem)
            texts << item->text;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// A change of language while the program runs names the keys in its menus anew.
TEST_F(DialogLanguage, AChangeOfLanguageNamesTheKeysInTheMenusAnew) {
    TMainFrm& m = startMain();
    QMenu* menu = nullptr;
    for (QMenu* candidate : m.findChildren<QMenu*>())
        for (QAction* a : candidate->actions())
            if (a->objectName() == QLatin1String("dxBarButtonOptions") && !a->shortcut().isEmpty())
                menu = candidate;
    ASSERT_TRUE(menu) << "no menu holds Options with its key";
    PaintedMenuItems painted;
    menu->setStyle(&painted);
    const auto optionsKey = [&] {
        painted.texts.clear();
        menu->grab();
        for (const QString& text : painted.texts)
            if (text.section(QLatin1Char('\t'), 1).endsWith(QLatin1String("+O")))
                return text.section(QLatin1Char('\t'), 1);
        return QString();
    };
    struct Step {
        const char* language; // the change, none at first
        const char* key;
    };
    for (const Step& step : {Step{nullptr, "Strg+O"}, Step{"English", "Ctrl+O"}, Step{"German", "Strg+O"}}) {
        if (step.language)
            ChangeLanguage(QLatin1String(step.language));
        EXPECT_EQ(optionsKey(), QLatin1String(step.key)) << (step.language ? step.language : "at the start");
    }
    menu->setStyle(nullptr);
}

} // namespace
