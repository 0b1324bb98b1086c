// A fresh application on an 80x25 pilot screen for each dialog test, with the program's record
// back at its placeholders.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "framework/application.h"
#include "shared/program_info_rec.h"
#include "support/pilot.h"

inline void ResetProgramInfo() {
    ProgramInfoRec.ProgramName = kPlaceholderName;
    ProgramInfoRec.ProgramDescription = kPlaceholderDescription;
    ProgramInfoRec.AuthorsName = kPlaceholderAuthor;
}

class DialogTest : public ::testing::Test {
  protected:
    using Step = TPilot::TStep;

    void SetUp() override {
        ResetProgramInfo();
        TProgram::SetScreenDriver(&pilot);
        app.Init();
    }
    void TearDown() override {
        TProgram::SetScreenDriver(nullptr);
        ResetProgramInfo();
    }

    // Plays `steps` in turn while the dialog runs (see TPilot::Then).
    void Script(std::vector<Step> steps) { pilot.Then(std::move(steps)); }
    // Every step has run and every key pushed has been read: nothing closed the dialog early.
    bool ScriptDone() const { return pilot.Done(); }

    TPilot pilot{80, 25};
    TApplication app;
};
