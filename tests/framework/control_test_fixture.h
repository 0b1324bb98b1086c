// A fresh application on a headless 80x25 screen and a dialog at desktop (10,2,50,12) (screen
// columns 10..49, rows 3..12) for tests of single controls, with a scripted run of that dialog.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "framework/application.h"
#include "framework/desk_top.h"
#include "framework/dialog.h"
#include "framework/headless_driver.h"

class ControlTest : public ::testing::Test {
  protected:
    using Step = std::function<void(THeadlessDriver&)>;

    void SetUp() override {
        TProgram::SetScreenDriver(&driver);
        app.Init();
    }
    void TearDown() override {
        driver.OnIdle = nullptr;
        TProgram::SetScreenDriver(nullptr);
    }

    // Screen position of a point given relative to the dialog.
    static TPoint At(int x, int y) { return TPoint{10 + x, 3 + y}; }

    template <class T>
    T* Add(std::unique_ptr<T> view) {
        return dialog->Insert(std::move(view));
    }

    // Runs the dialog; each step runs when the keys pushed so far are used up.
    std::uint16_t Run(std::vector<Step> steps) {
        std::deque<Step> queue(steps.begin(), steps.end());
        driver.OnIdle = [&queue](THeadlessDriver& d) {
            while (d.Pending() == 0 && !queue.empty()) {
                Step step = std::move(queue.front());
                queue.pop_front();
                step(d);
            }
        };
        const std::uint16_t command = Desktop->ExecView(dialog.get());
        EXPECT_TRUE(queue.empty() && driver.Pending() == 0) << "the dialog ended early";
        driver.OnIdle = nullptr;
        return command;
    }

    THeadlessDriver driver{80, 25};
    TApplication app;
    std::unique_ptr<TDialog> dialog = std::make_unique<TDialog>(TRect(10, 2, 50, 12), "Test");
};
