// TButton: how it looks held down by the mouse, and when it is pressed.
#include "framework/button.h"

#include <gtest/gtest.h>

#include "framework/commands.h"
#include "framework/input_line.h"
#include "tests/framework/control_test_fixture.h"

namespace {

class Button : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        Add(std::make_unique<TInputLine>(TRect(2, 2, 14, 3), 8));
        Add(std::make_unique<TButton>(TRect(4, 5, 12, 7), "~Y~es", cmYes, bfNormal));
        dialog->SelectNext(true);  // the focus in the input line
    }
    // The button's two rows on the screen.
    static std::string Face(const THeadlessDriver& d) {
        return d.Text(At(4, 5).x, At(4, 5).y, 8) + "|" + d.Text(At(4, 6).x, At(4, 6).y, 8);
    }
};

TEST_F(Button, DrawnPressedOnlyWhileHeldOverItsFace) {
    const std::string up = "  Yes  \xDC| \xDF\xDF\xDF\xDF\xDF\xDF\xDF";
    const std::string down = "   Yes  |        ";
    const TPoint face = At(6, 5);
    Run({[&](THeadlessDriver& d) {
             EXPECT_EQ(Face(d), up);
             d.MouseDown(face.x, face.y);
         },
         [&](THeadlessDriver& d) {
             // The face one column to the right, the shadow gone, the button focused.
             EXPECT_EQ(Face(d), down);
             EXPECT_EQ(d.Cell(At(4, 5).x, At(4, 5).y).Attr, 0x70);
             EXPECT_EQ(d.Cell(At(5, 5).x, At(5, 5).y).Attr, 0x2F);
             EXPECT_EQ(d.Cell(At(11, 5).x, At(11, 5).y).Attr, 0x2F);
             d.MouseMove(face.x, face.y + 3);
         },
         [&](THeadlessDriver& d) {
             EXPECT_EQ(Face(d), up) << "the pointer left the face";
             d.MouseMove(face.x + 2, face.y);
         },
         [&](THeadlessDriver& d) {
             EXPECT_EQ(Face(d), down);
             d.MouseUp(face.x + 2, face.y);
         }});
}

TEST_F(Button, HotKeyWorksAsAltFromAnInputLineButNotAsALetterTypedThere) {
    Run({[](THeadlessDriver& d) {
        d.PushKey(KeyCodeForChar('y'));
        d.PushKey(kbAltY);
    }});
}

TEST_F(Button, DisabledButtonIgnoresItsHotKeyAndTheMouse) {
    auto* button = static_cast<TButton*>(dialog->Subviews().back().get());
    button->SetState(sfDisabled, true);
    Run({[](THeadlessDriver& d) {
        EXPECT_EQ(d.Cell(At(5, 5).x, At(5, 5).y).Attr, 0x78);
        d.PushKey(kbAltY);
        d.Click(At(6, 5).x, At(6, 5).y);
        d.PushKey(kbEsc);
    }});
}

}  // namespace
