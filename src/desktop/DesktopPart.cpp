#include "desktop/DesktopPart.h"

#include "app/Services.h"
#include "desktop/DesktopCalendar.h"

#include <memory>

namespace {
std::unique_ptr<TDesktopCalendar> g_calendar;
}

void RegisterDesktopPart() {
    if (!g_calendar)
        g_calendar = std::make_unique<TDesktopCalendar>();
    qv::app::setDesktop(g_calendar.get());
}
