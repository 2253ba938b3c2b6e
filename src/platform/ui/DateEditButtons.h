#pragma once

#include <functional>

class QDateTimeEdit;

namespace qv {

// Puts "Now" and "Today" under the drop-down calendar of a date edit. Now takes the current date
// and, where the edit shows a time, the current time to the minute; Today takes today's date and
// keeps the time shown. Either closes the drop-down and then runs picked; a day clicked in the
// calendar runs it too, once the click is through.
void addNowTodayButtons(QDateTimeEdit* edit, std::function<void()> picked);

} // namespace qv
