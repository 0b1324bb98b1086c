// TLabel: a line of fixed text without a control; with one, a caption that is lit while its
// control has the focus and that passes the focus on by a click or its hot key.
#include "framework/label.h"

#include <gtest/gtest.h>

#include "framework/button.h"
#include "framework/commands.h"
#include "framework/input_line.h"
#include "tests/framework/control_test_fixture.h"

namespace {

struct TRowCase {
    const char* label;
    std::string text;
    int width;
    std::string shown;
    std::string runs;  // its colours; empty: all 0x70
};

void PrintTo(const TRowCase& c, std::ostream* os) {
    *os << c.label;
}

class LabelWithoutControl : public ControlTest, public ::testing::WithParamInterface<TRowCase> {};

TEST_P(LabelWithoutControl, PaintsItsRowFromTheSecondColumn) {
    const TRowCase& c = GetParam();
    Add(std::make_unique<TLabel>(TRect(3, 2, 3 + c.width, 3), c.text, nullptr));
    Add(std::make_unique<TButton>(TRect(3, 5, 13, 7), "OK", cmOK, bfDefault));
    Run({[&](TPilot& d) {
             const TPoint p = At(3, 2);
             EXPECT_TRUE(d.ShowsText(p, Cp437Text(c.shown)));
             EXPECT_TRUE(d.ShowsColors(p, c.width,
                                       c.runs.empty() ? "70*" + std::to_string(c.width) : c.runs));
             // A click on it and its letter do nothing.
             d.Click(p + TPoint{2, 0});
             d.PushKey(GetAltCode('F'));
         },
         [&](TPilot& d) {
             EXPECT_TRUE(d.ShowsColors(At(4, 5), 1, "2F*1")) << "the focus stays on OK";
             d.PushKey(kbEsc);
         }});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelWithoutControl,
    ::testing::Values(TRowCase{"Fits", "Skelwright", 12, " Skelwright ", {}},
                      TRowCase{"CutAtWidthLessOne", "Skelwright", 6, " Skelw", {}},
                      TRowCase{"ExactlyWidthLessOne", "Version", 8, " Version", {}},
                      TRowCase{"NeverCentred", "\x03Hi", 6, " \x03Hi  ", {}},
                      TRowCase{"TildeLetterLit", "~F~ile", 6, " File ", "70*1 7E*1 70*4"}),
    [](const ::testing::TestParamInfo<TRowCase>& test) { return test.param.label; });

// A label "~N~ame" for the first of two input lines, and a button.
class LinkedLabel : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        name = Add(std::make_unique<TInputLine>(TRect(10, 2, 20, 3), 8));
        Add(std::make_unique<TLabel>(TRect(2, 2, 9, 3), "~N~ame", name));
        other = Add(std::make_unique<TInputLine>(TRect(10, 4, 20, 5), 8));
        Add(std::make_unique<TButton>(TRect(10, 6, 20, 8), "OK", cmOK, bfDefault));
        dialog->SelectNext(true);  // from the button to the second line
    }
    // Whether the label is drawn lit (or not), and where the cursor is.
    static ::testing::AssertionResult Lit(const TPilot& d, bool lit) {
        // "ame": the hot letter N keeps its own colour.
        return d.ShowsColors(At(4, 2), 3, lit ? "7F*3" : "70*3");
    }
    static bool CursorInName(const TPilot& d) {
        return d.CursorVisible() && d.CursorPos().y == At(0, 2).y;
    }
    TInputLine* name = nullptr;
    TInputLine* other = nullptr;
};

TEST_F(LinkedLabel, LitOnlyWhileItsControlHasTheFocus) {
    Run({[](TPilot& d) {
             EXPECT_TRUE(Lit(d, false));
             EXPECT_TRUE(d.ShowsColors(At(3, 2), 1, "7E*1")) << "the hot letter";
             d.PushKey(kbShiftTab);
         },
         [](TPilot& d) {
             EXPECT_TRUE(CursorInName(d));
             EXPECT_TRUE(Lit(d, true));
             EXPECT_TRUE(d.ShowsColors(At(3, 2), 1, "7E*1"));
             d.PushKey(kbTab);
         },
         [](TPilot& d) {
             EXPECT_TRUE(Lit(d, false));
             d.PushKey(kbEsc);
         }});
}

struct TFocusWay {
    const char* label;
    std::vector<TKeyCode> before;  // from the second line
    bool click;
    TKeyCode key;
    bool focusesName;
};

void PrintTo(const TFocusWay& c, std::ostream* os) {
    *os << c.label;
}

class LinkedLabelFocus : public LinkedLabel, public ::testing::WithParamInterface<TFocusWay> {};

TEST_P(LinkedLabelFocus, MovesTheFocusToItsControl) {
    const TFocusWay& c = GetParam();
    Run({[&](TPilot& d) {
             for (TKeyCode k : c.before) d.PushKey(k);
             if (c.click) {
                 d.Click(At(4, 2));
             } else {
                 d.PushKey(c.key);
             }
         },
         [&](TPilot& d) {
             EXPECT_EQ(CursorInName(d), c.focusesName);
             EXPECT_TRUE(Lit(d, c.focusesName));
             d.PushKey(kbEsc);
         }});
    // A plain letter that did not move the focus was typed into the second line.
    EXPECT_EQ(other->Data, c.focusesName ? "" : "n");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LinkedLabelFocus,
    ::testing::Values(TFocusWay{"Click", {}, true, kbNoKey, true},
                      TFocusWay{"AltLetterFromAnInputLine", {}, false, kbAltN, true},
                      TFocusWay{"LetterFromAButton", {kbTab}, false, KeyCodeForChar('n'), true},
                      TFocusWay{
                          "LetterInAnInputLineIsTyped", {}, false, KeyCodeForChar('n'), false}),
    [](const ::testing::TestParamInfo<TFocusWay>& test) { return test.param.label; });

}  // namespace
