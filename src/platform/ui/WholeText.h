#pragma once

class QWidget;

namespace qv {

// Qt's line edits keep at most 32,767 characters unless told otherwise: a longer stored value is cut
// when it is shown (a surrogate pair or a cluster may be split) and saved back cut, and typing past
// the bound is refused without a word. This lifts the bound from widget, when it is a line edit, and
// from every line edit inside it (an editable combo box's, a button edit's). Spin boxes and date
// fields keep theirs: they hold no stored text. A line edit so lifted also keeps its caret steady on a
// long value (keepCaretSteady). Call once the form's widgets are made.
void holdWholeText(QWidget* widget);

} // namespace qv
