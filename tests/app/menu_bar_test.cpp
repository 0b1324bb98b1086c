// The menu bar and the status line of the running application: where the open menus are drawn
// and in which colours, and what each key and mouse action on them leads to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "screen_state.h"

namespace {

// Takes a string, not a char, because "░" is several bytes long in UTF-8 and std::string's
// count-and-char constructor cannot build a run of it. A count of zero or less gives an empty
// string.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// ---- Geometry and colours of the open menus ----

struct TOpenCase {
    const char* Name;
    std::vector<TEvent> Input;
    // Rows 0 to 5, columns 0 to 25: text and colours.
    std::vector<std::string> Text;
    // One string per row: runs of a hex attribute and a cell count, left to right. The counts of a
    // row add up to 26, so "70*11 71*15" is eleven cells of 70 followed by fifteen of 71.
    std::vector<std::string> Colors;
};

// The shadow changes colours only, so the shade character is still expected in the cells beneath
// it.
const std::vector<std::string> kFileText = {
    "  File  Make Program      ",    " ┌───────┐ " + Repeat("░", 15),
    " │ About │ " + Repeat("░", 15), " │ Exit  │ " + Repeat("░", 15),
    " └───────┘ " + Repeat("░", 15), Repeat("░", 26),
};
// Row 0 lights the whole title, columns 1 to 6, with its letter in 24; row 2 does the same for the
// current item inside the frame. The shadow (08) lies two columns right of and one row below the
// box, which spans columns 0 to 10: columns 11 and 12 on rows 2 to 4, then columns 2 to 12 on row
// 5.
const std::vector<std::string> kFileColors = {
    "70*1 20*1 24*1 20*4 70*1 74*1 70*17",
    "70*11 71*15",
    "70*2 20*1 24*1 20*5 70*2 08*2 71*13",
    "70*4 74*1 70*6 08*2 71*13",
    "70*11 08*2 71*13",
    "71*2 08*11 71*13",
};
const std::vector<std::string> kMakeText = {
    "  File  Make Program      ",
    Repeat("░", 6) + " ┌──────────────┐ " + Repeat("░", 2),
    Repeat("░", 6) + " │ Program info │ " + Repeat("░", 2),
    Repeat("░", 6) + " │ Begin Make   │ " + Repeat("░", 2),
    Repeat("░", 6) + " └──────────────┘ " + Repeat("░", 2),
    Repeat("░", 26),
};
// The box spans columns 6 to 23, so its shadow ends at column 25, the last one compared. A wider
// box would need more columns in the tables and in the test's fixed 26.
const std::vector<std::string> kMakeColors = {
    "70*2 74*1 70*4 20*1 24*1 20*12 70*5", "71*6 70*18 71*2", "71*6 70*2 20*1 24*1 20*12 70*2 08*2",
    "71*6 70*3 74*1 70*14 08*2",           "71*6 70*18 08*2", "71*8 08*18",
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const TOpenCase& c, std::ostream* os) {
    *os << c.Name;
}

class OpenMenu : public AppTest, public ::testing::WithParamInterface<TOpenCase> {};

TEST_P(OpenMenu, BoxUnderItsTitleWithFrameSelectionAndShadow) {
    const TOpenCase& c = GetParam();
    pilot.Then([&](TPilot& s) { s.Send(c.Input); });
    // A step of its own, so that the input has been handled and the menu drawn before the screen
    // is read.
    pilot.Then([&](TPilot& s) {
        EXPECT_TRUE(s.ShowsRows(0, 0, c.Text));
        // Indexes the table directly, so each case must supply six colour rows.
        for (int y = 0; y < 6; ++y) EXPECT_TRUE(s.ShowsColors(0, y, 26, c.Colors[y]));
        // The rest of the bar stays blank, and the status line shows its one key as always.
        EXPECT_TRUE(s.ShowsText(26, 0, std::string(54, ' ')));
        EXPECT_TRUE(s.ShowsText(0, 24, " Alt-X  "));
        EXPECT_TRUE(s.ShowsColors(0, 24, 8, "70*1 74*5 70*2"));
        // Esc closes the menu; Alt-X then ends the run.
        s.PushKey(kbEsc);
        s.PushKey(kbAltX);
    });
    StartAndRun();
    // An expectation inside a step that was never reached cannot fail, so the count proves that
    // the checks ran.
    EXPECT_EQ(pilot.Taken(), 2);
}

// A title held down and a title clicked must give the same picture as the Alt key, so the cases
// share the tables. The names become part of the test names and must be unique, without spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Menus, OpenMenu,
    ::testing::Values(TOpenCase{"AltF", {Key(kbAltF)}, kFileText, kFileColors},
                      TOpenCase{"AltM", {Key(kbAltM)}, kMakeText, kMakeColors},
                      TOpenCase{"PressOnFileHeld", {Down(3, 0)}, kFileText, kFileColors},
                      TOpenCase{"ClickOnMake", {Down(12, 0), Up(12, 0)}, kMakeText, kMakeColors}),
    [](const auto& test) { return std::string(test.param.Name); });

// ---- What each input leads to ----

struct TInputCase {
    const char* Name;
    std::vector<TEvent> Input;
    std::string Expected;  // ScreenState afterwards, or "quit" when the program has ended
};

void PrintTo(const TInputCase& c, std::ostream* os) {
    *os << c.Name;
}

class MenuInput : public AppTest, public ::testing::WithParamInterface<TInputCase> {};

TEST_P(MenuInput, LeadsTo) {
    const TInputCase& c = GetParam();
    // Stays "quit" when the input itself ends the program, because the second step, which
    // overwrites it, is then never reached. That is why this test does not check the number of
    // steps taken.
    std::string state = "quit";
    pilot.Then([&](TPilot& s) { s.Send(c.Input); });
    pilot.Then([&](TPilot& s) {
        state = ScreenState(s);
        // Whatever the input left open is closed first, so that Alt-X can end the run from the
        // main screen.
        s.PushKey(kbEsc);
        s.PushKey(kbAltX);
    });
    StartAndRun();
    EXPECT_EQ(state, c.Expected);
    // The menu is closed once the program has quit.
    EXPECT_EQ(app->Subviews().size(), 3u);
    // Nothing here makes a program.
    EXPECT_TRUE(dir.Names().empty());
}

// Each menu has two items, so a second Down from About wraps back to it. Moving to the other menu
// and back starts at its first item, and a key that fits nothing leaves the open menu as it was.
const TInputCase kKeyCases[] = {
    {"AltF", {Key(kbAltF)}, "File:About"},
    {"AltM", {Key(kbAltM)}, "Make:Program info"},
    {"AltF_Down", {Key(kbAltF), Key(kbDown)}, "File:Exit"},
    {"AltF_Down_Down_Wraps", {Key(kbAltF), Key(kbDown), Key(kbDown)}, "File:About"},
    {"AltF_Up_Wraps", {Key(kbAltF), Key(kbUp)}, "File:Exit"},
    {"AltM_End", {Key(kbAltM), Key(kbEnd)}, "Make:Begin Make"},
    {"AltM_End_Home", {Key(kbAltM), Key(kbEnd), Key(kbHome)}, "Make:Program info"},
    {"AltF_Right", {Key(kbAltF), Key(kbRight)}, "Make:Program info"},
    {"AltF_Left_Wraps", {Key(kbAltF), Key(kbLeft)}, "Make:Program info"},
    {"AltM_Right_Wraps", {Key(kbAltM), Key(kbRight)}, "File:About"},
    {"AltM_Down_Left_OpensAtDefault", {Key(kbAltM), Key(kbDown), Key(kbLeft)}, "File:About"},
    {"AltF_AltM_Switches", {Key(kbAltF), Key(kbAltM)}, "Make:Program info"},
    {"AltF_Esc_ClosesAll", {Key(kbAltF), Key(kbEsc)}, "main"},
    {"AltM_Down_Esc_ClosesAll", {Key(kbAltM), Key(kbDown), Key(kbEsc)}, "main"},
    {"AltF_Tab_Ignored", {Key(kbAltF), Key(kbTab)}, "File:About"},
    {"AltF_LetterOfNoItem_Ignored", {Key(kbAltF), Typed('q')}, "File:About"},
    {"AltF_Enter_About", {Key(kbAltF), Key(kbEnter)}, "dialog:About"},
    {"AltF_LowerA", {Key(kbAltF), Typed('a')}, "dialog:About"},
    {"AltF_UpperA", {Key(kbAltF), Typed('A')}, "dialog:About"},
    {"AltF_Down_Enter_Exits", {Key(kbAltF), Key(kbDown), Key(kbEnter)}, "quit"},
    {"AltF_LowerX_Exits", {Key(kbAltF), Typed('x')}, "quit"},
    {"AltF_UpperX_Exits", {Key(kbAltF), Typed('X')}, "quit"},
    {"AltM_LowerP", {Key(kbAltM), Typed('p')}, "dialog:Program Information"},
    {"AltM_UpperP", {Key(kbAltM), Typed('P')}, "dialog:Program Information"},
    {"AltM_Enter", {Key(kbAltM), Key(kbEnter)}, "dialog:Program Information"},
    {"AltF_AltP_ItemKeyInOpenMenu", {Key(kbAltF), Key(kbAltP)}, "dialog:Program Information"},
    {"AltF_AltX_Quits", {Key(kbAltF), Key(kbAltX)}, "quit"},
    {"AltM_Down_AltX_Quits", {Key(kbAltM), Key(kbDown), Key(kbAltX)}, "quit"},
    {"AltA_Direct", {Key(kbAltA)}, "dialog:About"},
    {"AltP_Direct", {Key(kbAltP)}, "dialog:Program Information"},
    {"F10_Inert", {Key(kbF10)}, "main"},
    {"PlainTitleLetters_Inert", {Typed('f'), Typed('m'), Typed('a')}, "main"},
    {"AltX_Quits", {Key(kbAltX)}, "quit"},
};

INSTANTIATE_TEST_SUITE_P(Keys, MenuInput, ::testing::ValuesIn(kKeyCases),
                         [](const auto& test) { return std::string(test.param.Name); });

// Positions are screen column and row. The File title covers columns 1 to 6 of row 0, with About
// on row 2 and Exit on row 3; the Make title starts at column 7. So (1,2) hits the File box's left
// frame, (50,0) the blank bar and (40,12) the desktop.
const TInputCase kMouseCases[] = {
    {"PressOnFile_DragToExit", {Down(3, 0), Move(4, 2), Move(4, 3)}, "File:Exit"},
    {"PressOnFile_DragToAbout_Release", {Down(3, 0), Move(4, 2), Up(4, 2)}, "dialog:About"},
    {"PressOnFile_DragToMakeTitle", {Down(3, 0), Move(12, 0)}, "Make:Program info"},
    {"PressOnFile_DragIntoMakeMenu_Release",
     {Down(3, 0), Move(12, 0), Move(12, 2), Up(12, 2)},
     "dialog:Program Information"},
    {"PressOnFile_ReleaseOnDesktop_Closes", {Down(3, 0), Move(40, 12), Up(40, 12)}, "main"},
    {"ClickOnFile_StaysOpen", {Down(3, 0), Up(3, 0)}, "File:About"},
    {"ClickOnFile_ClickExit", {Down(3, 0), Up(3, 0), Down(5, 3), Up(5, 3)}, "quit"},
    {"ClickOnFile_ClickMakeTitle",
     {Down(3, 0), Up(3, 0), Down(12, 0), Up(12, 0)},
     "Make:Program info"},
    {"ClickOnFile_ClickDesktop_Closes", {Down(3, 0), Up(3, 0), Down(40, 12), Up(40, 12)}, "main"},
    {"ClickOnFile_ClickBlankBar_Closes", {Down(3, 0), Up(3, 0), Down(50, 0), Up(50, 0)}, "main"},
    {"ClickOnFile_ClickBoxFrame_StaysOpen",
     {Down(3, 0), Up(3, 0), Down(1, 2), Up(1, 2)},
     "File:About"},
    {"ClickOnFile_PressExit_DragOut_Release",
     {Down(3, 0), Up(3, 0), Down(5, 3), Move(40, 12), Up(40, 12)},
     "main"},
    {"ClickOnBlankBar_Inert", {Down(50, 0), Up(50, 0)}, "main"},
    {"ClickOnAltX_Quits", {Down(3, 24), Up(3, 24)}, "quit"},
    {"PressOnAltX_ReleaseElsewhere_Inert", {Down(3, 24), Move(20, 24), Up(20, 24)}, "main"},
    {"ClickOnBlankStatusLine_Inert", {Down(20, 24), Up(20, 24)}, "main"},
    {"ClickOnAltX_WithMenuOpen_Quits", {Key(kbAltF), Down(3, 24), Up(3, 24)}, "quit"},
};

INSTANTIATE_TEST_SUITE_P(Mouse, MenuInput, ::testing::ValuesIn(kMouseCases),
                         [](const auto& test) { return std::string(test.param.Name); });

// ---- The status key while it is held ----

using StatusKey = AppTest;

// The mouse button stays down across the first three steps, and each step checks the drawing that
// the previous step's mouse action caused. Pressed, columns 0 to 6 turn from 70 and 74 to 20 and
// 24, while column 7 stays 70.
TEST_F(StatusKey, IsDrawnPressedOnlyWhileTheMouseHoldsIt) {
    pilot.Then([](TPilot& s) { s.MouseDown(3, 24); });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(s.ShowsColors(0, 24, 8, "20*1 24*5 20*1 70*1"));
        s.MouseMove(20, 24);
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(s.ShowsColors(0, 24, 8, "70*1 74*5 70*2"));
        s.MouseMove(2, 24);
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(s.ShowsColors(0, 24, 8, "20*1 24*5 20*1 70*1"));
        // Releasing on the key is what quits, so no Alt-X is needed to end this run.
        s.MouseUp(2, 24);
    });
    StartAndRun();
    EXPECT_EQ(pilot.Taken(), 4);
}

}  // namespace
