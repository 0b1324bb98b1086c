// A fresh application on an 80x25 pilot screen and a dialog at desktop (10,2,50,12) (screen
// columns 10..49, rows 3..12) for tests of single controls, with a scripted run of that dialog.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/application.h"
#include "framework/desktop.h"
#include "framework/dialog.h"
#include "support/pilot.h"

class ControlTest : public ::testing::Test {
  protected:
    using Step = TPilot::TStep;

    void SetUp() override {
        TProgram::SetScreenDriver(&pilot);
        app.Init();
    }
    void TearDown() override { TProgram::SetScreenDriver(nullptr); }

    // Screen position of a point given relative to the dialog.
    static TPoint At(int x, int y) { return TPoint{10 + x, 3 + y}; }

    template <class T>
    T* Add(std::unique_ptr<T> view) {
        return dialog->Insert(std::move(view));
    }

    // Runs the dialog through `steps` (see TPilot::Then); it must not end before the last one.
    std::uint16_t Run(std::vector<Step> steps) {
        pilot.Then(std::move(steps));
        const std::uint16_t command = Desktop->ExecView(dialog.get());
        EXPECT_TRUE(pilot.Done()) << "the dialog ended early";
        return command;
    }

    TPilot pilot{80, 25};
    TApplication app;
    std::unique_ptr<TDialog> dialog = std::make_unique<TDialog>(TRect(10, 2, 50, 12), "Test");
};
