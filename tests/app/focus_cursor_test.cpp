// Where the terminal's cursor is after each change of the focus: hidden on the first letter of
// the focused button, menu item or menu title, or of the status key the mouse holds; shown as
// the caret in an input line, a block while that line overwrites. Screen readers and
// magnifiers follow the cursor, visible or not.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "framework/commands.h"

namespace {

enum class TShown { Rests, Caret, Block };

struct TFocusCase {
    const char* Name;
    // From the start, with the About box open.
    std::vector<TEvent> Input;
    TPoint At;
    // The text from the cursor on: the focused item's label (for a caret, what follows it).
    const char* Text;
    TShown Shown;
    // What lets go of the mouse afterwards, if it is held.
    std::vector<TEvent> Release = {};
};

void PrintTo(const TFocusCase& c, std::ostream* os) {
    *os << c.Name;
}

std::vector<TEvent> Then(std::vector<TEvent> first, const std::vector<TEvent>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

const std::vector<TEvent> kAboutClosed = {Key(kbEsc)};
const std::vector<TEvent> kProgramInfo = {Key(kbEsc), Key(kbAltP)};

class FocusCursor : public AppTest, public ::testing::WithParamInterface<TFocusCase> {};

TEST_P(FocusCursor, RestsOnTheFocusedItem) {
    const TFocusCase& c = GetParam();
    pilot.Then([&](TPilot& s) { s.Send(c.Input); });
    pilot.Then([&](TPilot& s) {
        switch (c.Shown) {
            case TShown::Rests:
                EXPECT_TRUE(s.CursorRestsAt(c.At));
                break;
            case TShown::Caret:
                EXPECT_TRUE(s.CaretAt(c.At, false));
                break;
            case TShown::Block:
                EXPECT_TRUE(s.CaretAt(c.At, true));
                break;
        }
        EXPECT_TRUE(s.ShowsText(c.At, c.Text));
        s.Send(c.Release);
        s.Send({Key(kbEsc), Key(kbEsc), Key(kbEsc), Key(kbAltX)});
    });
    Start();
    app->Run();
    EXPECT_EQ(pilot.Taken(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, FocusCursor,
    ::testing::Values(
        // The About box's OK button, columns 35 to 44 of row 18 with its shadow.
        TFocusCase{"AboutBoxAtStartUp", {}, {38, 18}, "OK", TShown::Rests},
        TFocusCase{
            "FileMenuOpen", Then(kAboutClosed, {Key(kbAltF)}), {3, 2}, "About", TShown::Rests},
        TFocusCase{"FileMenuDown",
                   Then(kAboutClosed, {Key(kbAltF), Key(kbDown)}),
                   {3, 3},
                   "Exit",
                   TShown::Rests},
        TFocusCase{"FileMenuDownTwiceWrapsToAbout",
                   Then(kAboutClosed, {Key(kbAltF), Key(kbDown), Key(kbDown)}),
                   {3, 2},
                   "About",
                   TShown::Rests},
        TFocusCase{"FileMenuEnd",
                   Then(kAboutClosed, {Key(kbAltF), Key(kbEnd)}),
                   {3, 3},
                   "Exit",
                   TShown::Rests},
        TFocusCase{"MakeMenuOpen",
                   Then(kAboutClosed, {Key(kbAltM)}),
                   {9, 2},
                   "Program info",
                   TShown::Rests},
        TFocusCase{"MakeMenuUp",
                   Then(kAboutClosed, {Key(kbAltM), Key(kbUp)}),
                   {9, 3},
                   "Begin Make",
                   TShown::Rests},
        TFocusCase{"RightFromFileToMake",
                   Then(kAboutClosed, {Key(kbAltF), Key(kbRight)}),
                   {9, 2},
                   "Program info",
                   TShown::Rests},
        TFocusCase{"LeftFromMakeToFile",
                   Then(kAboutClosed, {Key(kbAltM), Key(kbLeft)}),
                   {3, 2},
                   "About",
                   TShown::Rests},
        TFocusCase{"MenuBarTitleWithoutItsMenu",
                   Then(kAboutClosed, {TEvent::Command(cmMenu)}),
                   {2, 0},
                   "File",
                   TShown::Rests},
        TFocusCase{"MenuBarNextTitle",
                   Then(kAboutClosed, {TEvent::Command(cmMenu), Key(kbRight)}),
                   {8, 0},
                   "Make Program",
                   TShown::Rests},
        TFocusCase{"MousePressOnTheMakeTitle",
                   Then(kAboutClosed, {Down(10, 0)}),
                   {9, 2},
                   "Program info",
                   TShown::Rests,
                   {Up(10, 0)}},
        TFocusCase{"MouseDraggedOntoBeginMake",
                   Then(kAboutClosed, {Down(10, 0), Move(10, 3)}),
                   {9, 3},
                   "Begin Make",
                   TShown::Rests,
                   {Up(40, 12)}},
        // Program Information: the three fields, then OK (columns 23 to 30 of row 14) and
        // Cancel (42 to 51).
        TFocusCase{"ProgramNameField", kProgramInfo, {33, 6}, "Program", TShown::Caret},
        TFocusCase{
            "InsOverwrites", Then(kProgramInfo, {Key(kbIns)}), {33, 6}, "Program", TShown::Block},
        TFocusCase{"InsTwiceInsertsAgain",
                   Then(kProgramInfo, {Key(kbIns), Key(kbIns)}),
                   {33, 6},
                   "Program",
                   TShown::Caret},
        TFocusCase{"OverwritingEndsInTheNextField",
                   Then(kProgramInfo, {Key(kbIns), Key(kbTab)}),
                   {24, 9},
                   "Program Description",
                   TShown::Caret},
        TFocusCase{"OkButton",
                   Then(kProgramInfo, {Key(kbTab), Key(kbTab), Key(kbTab)}),
                   {25, 14},
                   "OK",
                   TShown::Rests},
        TFocusCase{"OkButtonAfterOverwriting",
                   Then(kProgramInfo, {Key(kbIns), Key(kbTab), Key(kbTab), Key(kbTab)}),
                   {25, 14},
                   "OK",
                   TShown::Rests},
        TFocusCase{"CancelButton",
                   Then(kProgramInfo, {Key(kbTab), Key(kbTab), Key(kbTab), Key(kbTab)}),
                   {43, 14},
                   "Cancel",
                   TShown::Rests},
        TFocusCase{"ShiftTabBackToTheAuthor",
                   Then(kProgramInfo, {Key(kbTab), Key(kbTab), Key(kbTab), Key(kbTab),
                                       Key(kbShiftTab), Key(kbShiftTab)}),
                   {24, 12},
                   "Authors Name",
                   TShown::Caret},
        // Held down by the mouse the button's face moves one column right, its title too.
        TFocusCase{"CancelHeldDown",
                   Then(kProgramInfo, {Down(45, 14)}),
                   {44, 14},
                   "Cancel",
                   TShown::Rests,
                   {Up(70, 20)}},
        // The completion notice after Begin Make: its OK button.
        TFocusCase{
            "CompletionNotice", Then(kAboutClosed, {Key(kbAltB)}), {30, 11}, "OK", TShown::Rests},
        // The status line's key while the mouse holds it, over whatever has the focus.
        TFocusCase{"StatusKeyPressed",
                   Then(kAboutClosed, {Down(3, 24)}),
                   {1, 24},
                   "Alt-X",
                   TShown::Rests,
                   {Up(60, 24)}},
        TFocusCase{"StatusKeyPressedOverAnOpenMenu",
                   Then(kAboutClosed, {Key(kbAltF), Down(3, 24)}),
                   {1, 24},
                   "Alt-X",
                   TShown::Rests,
                   {Up(60, 24)}},
        TFocusCase{
            "StatusKeyLeftWhileHeldGivesTheCursorBack",
            Then(kProgramInfo, {Key(kbTab), Key(kbTab), Key(kbTab), Down(3, 24), Move(60, 24)}),
            {25, 14},
            "OK",
            TShown::Rests,
            {Up(60, 24)}}),
    [](const ::testing::TestParamInfo<TFocusCase>& test) { return std::string(test.param.Name); });

}  // namespace
