/*
 * Measures the ribbon tab on show and returns one readable line per layout fault, so an empty list
 * means that everything fits. The tab headers are checked first, then each visible button and
 * caption alone, then all of them in pairs. The ribbon has to be shown and laid out beforehand,
 * because sizes and visibility are read as they stand.
 */
#pragma once

#include "platform/ui/Ribbon.h"

#include <QLabel>
#include <QStringList>
#include <QTabBar>
#include <QToolButton>

namespace qv::test {

// What is wrong with the shown tab of a ribbon (in the ribbon or in its popup): a button smaller
// than its text needs, a caption cut, a control outside the visible page, two controls on top of
// each other, tab headers squeezed.
inline QStringList ribbonMisfits(const qv::Ribbon* ribbon) {
    QStringList found;
    auto name = [](const QWidget* w) {
        if (auto* b = qobject_cast<const QToolButton*>(w); b && !b->text().isEmpty())
            return QStringLiteral("button \"%1\"").arg(b->text());
        if (auto* l = qobject_cast<const QLabel*>(w))
            return QStringLiteral("caption \"%1\"").arg(l->text());
        return w->objectName();
    };
    if (ribbon->tabBar()->width() < ribbon->tabBar()->sizeHint().width())
        found << QStringLiteral("the tab headers are squeezed");
    // The page is reached through its first group, whose parent it is; without a group there is
    // nothing to measure and the check ends here.
    const QWidget* first = ribbon->group(ribbon->currentTab(), 0);
    if (!first)
        return found << QStringLiteral("the shown tab has no groups");
    const QWidget* page = first->parentWidget();
    if (!page->isVisible())
        return found << QStringLiteral("the shown tab's groups are not visible");
    QList<const QWidget*> controls;
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || (!qobject_cast<const QToolButton*>(w) && !qobject_cast<const QLabel*>(w)))
            continue;
        controls << w;
        if (auto* l = qobject_cast<const QLabel*>(w);
            l && l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width())
            found << name(w) + QStringLiteral(" is cut");
        if (qobject_cast<const QToolButton*>(w) &&
            (w->width() < w->sizeHint().width() || w->height() < w->sizeHint().height()))
            found << QStringLiteral("%1 is %2 wide, needs %3").arg(name(w)).arg(w->width()).arg(w->sizeHint().width());
        // Positions are mapped to the page because controls may sit in different groups, each with
        // its own origin.
        const QRect onPage(w->mapTo(page, QPoint(0, 0)), w->size());
        if (!page->rect().contains(onPage))
            found << name(w) + QStringLiteral(" reaches outside the ribbon");
    }
    // Starting at i + 1 compares each pair once. Neighbours that only touch are fine: a button
    // over x 0 to 19 and one from 20 share no pixel.
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j) {
            const QRect a(controls[i]->mapTo(page, QPoint(0, 0)), controls[i]->size());
            const QRect b(controls[j]->mapTo(page, QPoint(0, 0)), controls[j]->size());
            if (a.intersects(b))
                found << name(controls[i]) + QStringLiteral(" overlaps ") + name(controls[j]);
        }
    return found;
}

} // namespace qv::test
