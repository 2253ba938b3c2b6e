#pragma once

#include <QObject>

#include <gtest/gtest.h>

namespace qv::test {

// A control of a window found as a user finds it, by what it is named; a missing or differently
// typed control fails the test where it is asked for.
template <class W> W* control(const QObject* window, const char* name) {
    W* found = window ? window->findChild<W*>(QLatin1String(name)) : nullptr;
    if (!found)
        ADD_FAILURE() << "no control " << name;
    return found;
}

} // namespace qv::test
