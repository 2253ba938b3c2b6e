#pragma once

class QLineEdit;

namespace qv {

// Qt's line edit draws its whole text on every paint, and while it has the focus its caret blinks
// twice a second: on a long value each blink measures and draws every character. Past this many
// characters the caret stays lit and its timer stops, so that a long value costs no more idle than a
// short one.
inline constexpr int kSteadyCaretLength = 10000;

// Keeps the caret of edit lit, its blink timer stopped, while it holds more than kSteadyCaretLength
// characters. Calling it again on the same edit does nothing.
void keepCaretSteady(QLineEdit* edit);

} // namespace qv
