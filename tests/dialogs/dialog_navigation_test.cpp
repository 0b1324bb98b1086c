// Moving around in the dialogs: Tab and Shift+Tab in the Program Information dialog, clicks on
// text that is not a control, and dragging a dialog by its top border.
#include <gtest/gtest.h>

#include "dialogs/program_info_dialog.h"
#include "framework/commands.h"
#include "tests/dialogs/dialog_test_fixture.h"
#include "tests/dialogs/program_info_screen.h"
#include "tests/dialogs/run_dialog.h"

namespace {

namespace pis = program_info_screen;

using DialogNavigation = DialogTest;

// Walks the whole focus ring once forward and once backward. Each step checks where the previous
// key led and then pushes the next one, so a wrong stop is reported with its index.
TEST_F(DialogNavigation, TabAndShiftTabCycleOkCancelNameDescriptionAuthor) {
    struct TStop {
        TKeyCode key;
        std::string focused;
        // Follows from the focus: 0x2B while an input line has it, 0x2F while OK itself has it,
        // 0x20 while Cancel has it.
        std::uint8_t okFace;  // the OK button: default unless Cancel has taken the part over
    };
    const std::vector<TStop> stops = {
        {kbTab, "description", 0x2B},
        {kbTab, "author", 0x2B},
        {kbTab, "OK", 0x2F},
        {kbTab, "Cancel", 0x20},
        {kbTab, "name", 0x2B},
        {kbShiftTab, "Cancel", 0x20},
        {kbShiftTab, "OK", 0x2F},
        {kbShiftTab, "author", 0x2B},
        {kbShiftTab, "description", 0x2B},
        {kbShiftTab, "name", 0x2B},
    };
    std::vector<Step> steps;
    steps.emplace_back([](TPilot& d) {
        EXPECT_TRUE(pis::Focuses(d, "name"));
        d.Type("Hi");  // an edited line is selected whole again when the focus comes back
        d.PushKey(kbTab);
    });
    for (std::size_t i = 0; i < stops.size(); ++i) {
        // `i` is captured by value because the steps run inside RunProgramInfo, after this loop
        // has ended; `stops` may go by reference since it outlives that call.
        steps.emplace_back([&, i](TPilot& d) {
            SCOPED_TRACE("stop " + std::to_string(i));
            EXPECT_TRUE(pis::Focuses(d, stops[i].focused));
            EXPECT_TRUE(d.ShowsColors(pis::kOkFace, 1, ColorRuns({stops[i].okFace})));
            if (stops[i].focused == "name") {
                EXPECT_TRUE(d.CursorAt(pis::kNameText));
                // "Hi" fills two cells, so two selected cells (2F) followed by one plain cell (1F)
                // show that the selection ends with the text.
                EXPECT_TRUE(d.ShowsColors(pis::kNameText.x, pis::kNameText.y, 3, "2F*2 1F*1"));
            }
            // The key of stop i + 1 is pushed here, while the Tab leading to stop 0 comes from the
            // opening step. The last stop sends Esc instead, which ends the run with cmCancel.
            if (i + 1 < stops.size()) {
                d.PushKey(stops[i + 1].key);
            } else {
                d.PushKey(kbEsc);
            }
        });
    }
    Script(std::move(steps));
    EXPECT_EQ(RunProgramInfo(ProgramInfoRec), cmCancel);
    EXPECT_TRUE(ScriptDone());
}

struct TTextClick {
    const char* label;
    TDialogKind dialog;
    TPoint where;  // on the screen
};

// GoogleTest finds this overload and prints a failing case by its label instead of its raw bytes.
void PrintTo(const TTextClick& c, std::ostream* os) {
    *os << c.label;
}

class ClickOnText : public DialogTest, public ::testing::WithParamInterface<TTextClick> {};

TEST_P(ClickOnText, ChangesNothing) {
    const TTextClick& c = GetParam();
    TScreenBuffer before;
    TPoint cursor;
    // The Tab has a step of its own, so that the frame kept in the next step already shows the
    // moved focus.
    Script({[](TPilot& d) { d.PushKey(kbTab); },  // the focus away from the first line
            [&](TPilot& d) {
                before = d.Frame();
                cursor = d.CursorPos();
                d.Click(c.where);
            },
            [&](TPilot& d) {
                EXPECT_TRUE(d.ShowsFrame(before)) << "the screen changed";
                EXPECT_EQ(d.CursorPos(), cursor) << d.Picture();
                d.PushKey(kbEsc);
            }});
    // Also tells that the click pressed no button: a press of OK would have returned cmOK before
    // the Esc.
    EXPECT_EQ(RunDialog(c.dialog), cmCancel);
    EXPECT_TRUE(ScriptDone());
}

// Some places lie at an edge: {23, 10} is the blank first column of an About row, and {30, 15} the
// last cell of the shadow under OK, which covers columns 24 to 30.
INSTANTIATE_TEST_SUITE_P(
    Captions, ClickOnText,
    ::testing::Values(TTextClick{"ProgramNameCaption", TDialogKind::ProgramInfo, {35, 5}},
                      TTextClick{"DescriptionCaption", TDialogKind::ProgramInfo, {30, 8}},
                      TTextClick{"AuthorsNameCaption", TDialogKind::ProgramInfo, {32, 11}},
                      TTextClick{"AboutProductRow", TDialogKind::About, {33, 8}},
                      TTextClick{"AboutRowFirstColumn", TDialogKind::About, {23, 10}},
                      TTextClick{"CompletionText", TDialogKind::Complete, {30, 9}},
                      TTextClick{"ButtonShadow", TDialogKind::ProgramInfo, {30, 15}}),
    [](const ::testing::TestParamInfo<TTextClick>& test) { return test.param.label; });

TEST_F(DialogNavigation, DraggingTheTopBorderMovesTheDialogAndItsControls) {
    std::vector<std::string> atStart;
    const TPoint by{5, 3};
    Script({[&](TPilot& d) {
                atStart = d.RowsAt(pis::kOrigin.x, pis::kOrigin.y, 44, 15);
                d.Press({40, 3});
                d.MoveTo({42, 4});
                // The button goes up at {45, 6}, so the whole move is {5, 3}, whatever point the
                // mouse passed on its way.
                d.MoveTo(TPoint{40, 3} + by);
                d.Release(TPoint{40, 3} + by);
            },
            [&](TPilot& d) {
                const TPoint moved = pis::kOrigin + by;
                EXPECT_TRUE(d.ShowsRows(moved.x, moved.y, atStart));
                EXPECT_TRUE(d.ShowsText(16, 3, "░")) << "the desktop shows where it was";
                EXPECT_TRUE(pis::Focuses(d, "name", by));
                EXPECT_TRUE(d.CursorAt(pis::kNameText + by));
                // The typed letter replaces the selected name and the click lands on OK's new
                // place, so the stored "Z" proves that both keys and mouse reach the moved
                // controls.
                d.Type("Z");
                d.Click(pis::kOkFace + by);
            }});
    EXPECT_EQ(RunProgramInfo(ProgramInfoRec), cmOK);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(ProgramInfoRec.ProgramName.Str(), "Z");
}

}  // namespace
