#pragma once

#include "app/Settings.h"

#include <QVariant>

namespace qv::test {

// Each test starts as a new run: every value of the program's settings model at its first-run default.
inline void resetSettingsModel() {
    for (const qv::settings::Row& r : qv::settings::table())
        qv::settings::instance().setValue(r.key, r.firstRun);
}

// A value applied as the Options dialog or the desktop applies it: in the model, not yet written.
inline void setApplied(qv::settings::Key key, const QVariant& value) {
    qv::settings::instance().setValue(key, value);
}

} // namespace qv::test
