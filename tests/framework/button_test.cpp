// TButton: how it looks held down by the mouse, and when it is pressed.
#include "framework/button.h"

#include <gtest/gtest.h>

#include "framework/commands.h"
#include "framework/input_line.h"
#include "tests/framework/control_test_fixture.h"

namespace {

// Each test runs a dialog with an input line and a Yes button. The button is added last and covers
// columns 4 to 11 and rows 5 and 6, its shadow included.
class Button : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        line = Add(std::make_unique<TInputLine>(TRect(2, 2, 14, 3), 8));
        Add(std::make_unique<TButton>(TRect(4, 5, 12, 7), "~Y~es", cmYes, bfNormal));
        dialog->SelectNext(true);  // the focus in the input line
    }
    // The button's two rows on the screen.
    static const std::vector<std::string>& Raised() {
        static const std::vector<std::string> rows = {"  Yes  ▄", " ▀▀▀▀▀▀▀"};
        return rows;
    }
    static const std::vector<std::string>& Held() {
        static const std::vector<std::string> rows = {"   Yes  ", "        "};
        return rows;
    }
    TInputLine* line = nullptr;
};

TEST_F(Button, DrawnPressedOnlyWhileHeldOverItsFace) {
    const TPoint face = At(6, 5);
    const TPoint corner = At(4, 5);
    // Each function in the list is one step: its checks see what the events of the step before did
    // to the screen.
    const std::uint16_t command =
        Run({[&](TPilot& d) {
                 EXPECT_TRUE(d.ShowsRows(corner.x, corner.y, Raised()));
                 d.Press(face);
             },
             [&](TPilot& d) {
                 // The face one column to the right, the shadow gone, the button focused.
                 EXPECT_TRUE(d.ShowsRows(corner.x, corner.y, Held()));
                 // Eight cells from the left edge: one left free by the shift, two blanks, the Y
                 // in its own colour 2E, then "es" and two blanks.
                 EXPECT_TRUE(d.ShowsColors(corner, 8, "70*1 2F*2 2E*1 2F*4"));
                 // Row 8 lies below the button, whose last row is 6; the mouse button stays down.
                 d.MoveTo(face + TPoint{0, 3});
             },
             [&](TPilot& d) {
                 EXPECT_TRUE(d.ShowsRows(corner.x, corner.y, Raised()))
                     << "the pointer left the face";
                 // Back on the face without a new press: the hold must have outlasted the time
                 // outside it.
                 d.MoveTo(face + TPoint{2, 0});
             },
             [&](TPilot& d) {
                 EXPECT_TRUE(d.ShowsRows(corner.x, corner.y, Held()));
                 d.Release(face + TPoint{2, 0});
             }});
    EXPECT_EQ(command, cmYes) << "released over its face, the button is pressed";
}

TEST_F(Button, HotKeyWorksAsAltFromAnInputLineButNotAsALetterTypedThere) {
    const std::uint16_t command = Run({[](TPilot& d) { d.Type("y"); },
                                       [](TPilot& d) {
                                           // Typed into the line; the dialog still runs.
                                           EXPECT_TRUE(d.ShowsText(At(2, 2), " y          "));
                                           // The text starts one column into the line, so after
                                           // the y at column 3 the cursor stands at 4.
                                           EXPECT_TRUE(d.CursorAt(At(4, 2)));
                                           d.PushKey(kbAltY);
                                       }});
    EXPECT_EQ(command, cmYes);
    // Alt-Y pressed the button and added no second letter to the line.
    EXPECT_EQ(line->Data, "y");
}

TEST_F(Button, DisabledButtonIgnoresItsHotKeyAndTheMouse) {
    auto* button = dynamic_cast<TButton*>(dialog->Subviews().back().get());
    ASSERT_NE(button, nullptr);
    button->SetState(sfDisabled, true);
    // The three inputs go out in one step: had the hot key or the click pressed the button, the
    // command would be cmYes.
    const std::uint16_t command = Run({[](TPilot& d) {
        EXPECT_TRUE(d.ShowsColors(At(5, 5), 1, "78*1"));
        d.PushKey(kbAltY);
        d.Click(At(6, 5));
        d.PushKey(kbEsc);
    }});
    EXPECT_EQ(command, cmCancel) << "only Esc ended the dialog";
}

}  // namespace
