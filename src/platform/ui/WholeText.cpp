/*
 * Finds the line edits at or under a widget and lifts the bound of each one outside a spin box.
 */
#include "platform/ui/WholeText.h"

#include "platform/ui/SteadyCaret.h"

#include <QAbstractSpinBox>
#include <QLineEdit>

#include <limits>

namespace qv {

namespace {

void lift(QLineEdit* edit) {
    // Date fields match too: QDateTimeEdit derives from QAbstractSpinBox.
    if (qobject_cast<const QAbstractSpinBox*>(edit->parent()))
        return;
    edit->setMaxLength(std::numeric_limits<int>::max());
    keepCaretSteady(edit);
}

} // namespace

void holdWholeText(QWidget* widget) {
    if (!widget)
        return;
    // findChildren leaves out the widget itself.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        lift(edit);
    for (QLineEdit* edit : widget->findChildren<QLineEdit*>())
        lift(edit);
}

} // namespace qv
