#pragma once

#include "TestEnvironment.h"
#include "dialogs/DialogRecorder.h"

#include <gtest/gtest.h>

#include <memory>

class TDatabasesDM;
class TMainFrm;
class TOptionsFrm;
class TPopupMenuControlsFrm;
class TRichTextActionsDM;

namespace qv::test {

// The program's long-lived objects on a temporary program folder with a private registry, made in
// the program's order and released in reverse, and a recorder that answers every dialog. Whatever
// window or part a test installed on top is closed and removed again in TearDown.
class ProgramFixture : public ::testing::Test {
protected:
    struct Parts {
        bool commandModule = false; // the notes command module
        bool palette = false;       // the colour and table palette (with the command module)
        bool entryEditors = false;  // the entry editors and the recurrence question
    };
    ProgramFixture();
    explicit ProgramFixture(Parts parts);
    ~ProgramFixture() override;

    void SetUp() override;
    void TearDown() override;
    // Runs once the temporary program folder and registry exist, before any part of the program is made.
    virtual void prepareEnvironment() {}
    // The main window as the program starts it; shown, it is on the screen when this returns.
    TMainFrm& startMain(bool shown = true);

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<TOptionsFrm> options;
    std::unique_ptr<TDatabasesDM> db;
    std::unique_ptr<TRichTextActionsDM> module;
    std::unique_ptr<TPopupMenuControlsFrm> palette;
    std::unique_ptr<DialogRecorder> dialogs;
    std::unique_ptr<TMainFrm> main;

private:
    Parts m_parts;
};

} // namespace qv::test
