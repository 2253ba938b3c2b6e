#pragma once

#include <QString>

class QWidget;

namespace qv {

// A caption as a screen reader should say it: without the mnemonic marks.
QString spokenCaption(const QString& caption);

// Qt names boxes after their buddy labels, but not item views, nor the inner edit of a composite
// box (its focus proxy): these take their label's caption here. Call once the texts are set.
void nameByBuddies(QWidget* form);

} // namespace qv
