#pragma once

#include "app/OptionsFrm.h"
#include "SettingsModel.h"

#include <memory>

namespace qv::test {

// The Options dialog as a run that did not read its options at the start builds it: the settings
// model back at its first-run defaults, then the dialog, which reads the options from the test's
// registry file (writing the first-run defaults where there are none). Releasing it puts back every
// global it took (the program's one dialog, the preview, the shown week).
inline std::unique_ptr<TOptionsFrm> newOptionsDialog() {
    resetSettingsModel();
    return std::make_unique<TOptionsFrm>();
}

} // namespace qv::test
