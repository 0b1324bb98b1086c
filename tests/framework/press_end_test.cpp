// A mouse press always ends: at its release, and also when the release was lost (a new press, a
// move with no button held, a key after the program was stopped and resumed). The event that
// ends it that way is handled as usual, and nothing acts as if the button had been let go.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "framework/application.h"
#include "framework/button.h"
#include "framework/commands.h"
#include "framework/desktop.h"
#include "framework/dialog.h"
#include "framework/headless_driver.h"
#include "framework/input_line.h"

namespace {

// The dialog lies at desktop (10,2,50,12): its top border is screen row 3, from column 10. The
// input line (focused) covers screen columns 13..29 of row 5, the button columns 25..34 of row 11.
constexpr TPoint kBorder{30, 3};
constexpr TPoint kInput{15, 5};
constexpr TPoint kButton{27, 11};

struct PressCase {
    const char* Name;
    std::function<void(THeadlessDriver&)> Script;  // Esc is pushed after it
    std::uint16_t Command;                         // what ends the dialog's run
    TPoint Origin;                                 // where the dialog is then
    std::string Typed;                             // what the input line holds
};

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.Name;
}

class PressEnd : public ::testing::TestWithParam<PressCase> {
  protected:
    void SetUp() override {
        TProgram::SetScreenDriver(&driver);
        app.Init();
        dialog->Insert(std::make_unique<TButton>(TRect(15, 8, 25, 10), "~O~K", cmOK, bfNormal));
        input = dialog->Insert(std::make_unique<TInputLine>(TRect(3, 2, 20, 3), 10));
    }
    void TearDown() override { TProgram::SetScreenDriver(nullptr); }

    THeadlessDriver driver{80, 25};
    TApplication app;
    std::unique_ptr<TDialog> dialog = std::make_unique<TDialog>(TRect(10, 2, 50, 12), "Press");
    TInputLine* input = nullptr;
};

void MoveWithoutButton(THeadlessDriver& d, int x, int y) {
    d.Push(TEvent::MouseAt(evMouseMove, {x, y}, 0));
}

TEST_P(PressEnd, TheEventAfterAnUnfinishedPressIsHandled) {
    const PressCase& c = GetParam();
    c.Script(driver);
    driver.PushKey(kbEsc);
    EXPECT_EQ(Desktop->ExecView(dialog.get()), c.Command);
    EXPECT_EQ(dialog->Origin, c.Origin);
    EXPECT_EQ(input->Data, c.Typed);
    EXPECT_EQ(driver.Pending(), c.Command == cmCancel ? 0u : 1u) << "events were swallowed";
}

INSTANTIATE_TEST_SUITE_P(
    Presses, PressEnd,
    ::testing::Values(PressCase{"BorderDragEndedByItsRelease",
                                [](THeadlessDriver& d) {
                                    d.MouseDown(kBorder.x, kBorder.y);
                                    d.MouseMove(kBorder.x + 5, kBorder.y + 2);
                                    d.MouseUp(kBorder.x + 5, kBorder.y + 2);
                                    d.Type("a");
                                },
                                cmCancel, TPoint{15, 4}, "a"},
                      PressCase{"BorderDragEndedByAKey",
                                [](THeadlessDriver& d) {
                                    d.MouseDown(kBorder.x, kBorder.y);
                                    d.MouseMove(kBorder.x + 5, kBorder.y + 2);
                                    d.Type("x");
                                },
                                cmCancel, TPoint{15, 4}, "x"},
                      PressCase{"BorderDragEndedByEscapeAlone",
                                [](THeadlessDriver& d) { d.MouseDown(kBorder.x, kBorder.y); },
                                cmCancel, TPoint{10, 2}, ""},
                      PressCase{"BorderDragEndedByAMoveWithNoButtonHeld",
                                [](THeadlessDriver& d) {
                                    d.MouseDown(kBorder.x, kBorder.y);
                                    d.MouseMove(kBorder.x + 5, kBorder.y + 2);
                                    MoveWithoutButton(d, kBorder.x + 20, kBorder.y + 8);
                                    d.Type("y");
                                },
                                cmCancel, TPoint{15, 4}, "y"},
                      PressCase{"BorderDragEndedByANewPressThatActs",
                                [](THeadlessDriver& d) {
                                    d.MouseDown(kBorder.x, kBorder.y);
                                    d.MouseMove(kBorder.x + 5, kBorder.y + 2);
                                    d.Click(kButton.x + 5,
                                            kButton.y + 2);  // the button at its new place
                                },
                                cmOK, TPoint{15, 4}, ""},
                      PressCase{"ButtonPressEndedByAKeyDoesNotPressIt",
                                [](THeadlessDriver& d) { d.MouseDown(kButton.x, kButton.y); },
                                cmCancel, TPoint{10, 2}, ""},
                      PressCase{"CloseIconPressEndedByAKeyDoesNotClose",
                                [](THeadlessDriver& d) {
                                    d.MouseDown(13, 3);
                                    d.Type("c");
                                },
                                cmCancel, TPoint{10, 2}, "c"},
                      PressCase{"SelectionDragInTheInputLineEndedByAKey",
                                [](THeadlessDriver& d) {
                                    d.MouseDown(kInput.x, kInput.y);
                                    d.MouseMove(kInput.x + 3, kInput.y);
                                    d.Type("z");
                                },
                                cmCancel, TPoint{10, 2}, "z"}),
    [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
