#pragma once

#include <QString>

class QApplication;
class QComboBox;
class QWidget;

namespace qv {

// A caption as a screen reader should say it: without the mnemonic marks.
QString spokenCaption(const QString& caption);

// Qt names boxes after their buddy labels, but not item views, nor the inner edit of a composite
// box (its focus proxy, or an editable combo box's edit): these take their label's caption here.
// Call once the texts are set.
void nameByBuddies(QWidget* form);

// Names a combo box and, when it is editable, the edit inside it, which a reader reaches on its own.
void setBoxName(QComboBox* box, const QString& name);

// What Qt leaves unsaid or undone for assistive tools, mended for the whole program:
// - top-level windows made of a plain QWidget are heard as frames (dialogs for Qt::Dialog), not
//   as fillers;
// - a tool button of a checkable command that is toggled without a click (an accessibility
//   action) runs the command, and shows its check as the command has it;
// - a toolbar is heard by the name given to it, else by its title;
// - the buttons Qt makes (a toolbar's overflow button, a tab bar's scroll arrows) are named;
// - a minimized window keeps its name.
// Once per application; later calls do nothing.
void installAccessibility(QApplication* app);

// A widget its owner draws as a button but made as something else (a skinned pin): heard as a push
// button named by its accessible name, whose press action emits its clicked() signal as a click
// does. Call before it is first heard.
void hearAsButton(QWidget* widget);

// Names the buttons Qt made inside its controls again, in the language of the moment: the
// interface language changed.
void nameQtButtons();

} // namespace qv
