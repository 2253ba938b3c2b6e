// The note commands as one table: every command the module makes has its row, and every row is a
// command the user reaches in the entry editor or the report window.
#include "ReportFixture.h"

#include "editor/AppointmentsFrm.h"
#include "editor/NoteBars.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <functional>

namespace {

// The names of the commands a window offers in its menus, toolbars and buttons (a menu entry of its
// own carries its command's name).
QSet<QString> placedCommands(const QWidget* window) {
    QSet<QString> names;
    QSet<const QMenu*> seen;
    std::function<void(const QList<QAction*>&)> add = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->isSeparator())
                continue;
            if (auto* w = qobject_cast<QWidgetAction*>(a)) {
                if (auto* b = qobject_cast<QToolButton*>(w->defaultWidget()); b && b->defaultAction())
                    add({b->defaultAction()});
                continue;
            }
            if (!a->objectName().isEmpty())
                names << a->objectName();
            if (const QMenu* m = a->menu(); m && !seen.contains(m)) {
                seen << m;
                add(m->actions());
            }
        }
    };
    for (const QMenu* m : window->findChildren<QMenu*>())
        add(m->actions());
    for (const QToolBar* b : window->findChildren<QToolBar*>())
        add(b->actions());
    for (const QToolButton* b : window->findChildren<QToolButton*>()) {
        if (b->defaultAction())
            add({b->defaultAction()});
        if (b->menu())
            add(b->menu()->actions());
    }
    return names;
}

std::string listed(QSet<QString> names) {
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ReportFixture, EveryNoteCommandHasOneRowAndEveryRowAPlace) {
    QSet<QString> made;
    for (const QAction* a : module->Actions())
        made << a->objectName();
    const QStringList rowList = TRichTextActionsDM::CommandNames();
    const QSet<QString> rows(rowList.begin(), rowList.end());
    EXPECT_EQ(rowList.size(), rows.size()) << "one row per command";
    EXPECT_EQ(listed(made - rows), "") << "commands without a row";
    EXPECT_EQ(listed(rows - made), "") << "rows without a command";
    for (const QString& name : rows)
        EXPECT_TRUE(module->CommandWorks(name)) << qPrintable(name);

    TAppointmentsFrm editor;
    ASSERT_TRUE(editor.findChild<TNoteBars*>());
    editor.findChild<TNoteBars*>()->EnsureBars();
    TPrintPreviewFrm1* report = showReport({QStringLiteral("a report")});
    ASSERT_TRUE(report);

    QSet<QString> placed;
    for (const QString& name : placedCommands(&editor) + placedCommands(report))
        if (module->Action(name))
            placed << name;
    // The hypertext command serves typed addresses and has no button; the colour split buttons of the
    // bars apply their colours themselves.
    const QSet<QString> unplaced = {QStringLiteral("rvActionInsertHyperlink2"), QStringLiteral("rvActionFontColor1"),
                                    QStringLiteral("rvActionHighlight1"), QStringLiteral("rvActionCellColor1")};
    EXPECT_EQ(listed(placed - rows), "") << "placed commands without a row";
    EXPECT_EQ(listed(rows - unplaced - placed), "") << "rows the user cannot reach";
    EXPECT_EQ(listed(placed & unplaced), "");
}

} // namespace
