#pragma once

// The export dialog of the real program, driven from the keyboard as a user does.

#include "ProgramX11.h"

#include <gtest/gtest.h>

namespace qv::test {

// Exports with the format that downs steps below CSV in the list, then confirms the message.
inline void exportAs(const QString& main, int downs) {
    const QString dialog =
        qv::test::openFromFileMenu(main, "e", "Export - Calendar", QStringLiteral(QV_TEST_OUTPUT "/export-e2e.png"));
    ASSERT_FALSE(dialog.isEmpty()) << "the export dialog did not open";
    QStringList sequence;
    for (int i = 0; i < downs; ++i)
        sequence << "Down";
    sequence << "Return";
    keys(dialog, sequence);
    QString done;
    ASSERT_TRUE(qv::test::waitFor(
        [&] {
            for (const QString& w : windowsTitled("Quorvel"))
                if (w != main)
                    done = w;
            return !done.isEmpty();
        },
        20000))
        << "no message after the export";
    keys(done, {"Return"});
    ASSERT_TRUE(qv::test::waitFor([&] { return windowsTitled("Quorvel").size() == 1; }, qv::test::kStateWaitMs));
}

} // namespace qv::test
