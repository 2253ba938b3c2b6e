/*
 * Gives every caller the same OptionsView.
 */
#include "app/OptionsView.h"

namespace qv::app {

OptionsView& optionsView() {
    // Built on the first call, destroyed at program exit.
    static OptionsView view;
    return view;
}

} // namespace qv::app
