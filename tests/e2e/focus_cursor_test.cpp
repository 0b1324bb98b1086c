// build/skelwright in a real terminal: after each change of the focus the terminal's cursor
// (hidden, or the caret of an input line) stands on what has the focus, as tmux reports it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_session.h"
#include "support/wait_until.h"

namespace {

struct TFocusStep {
    const char* What;
    std::vector<std::string> Keys;  // tmux key names
    const char* Shows;              // on the screen once the keys have been handled
    int X, Y;                       // where the cursor is then
    bool Shown;                     // as the caret, else hidden
};

// The cursor's place and whether it shows, "x,y,flag", once it is `wanted` (at most 5 s).
std::string CursorOnceItIs(const TmuxSession& tmux, const std::string& wanted) {
    std::string now;
    WaitUntil(
        [&] {
            now = tmux.PaneFormat("#{cursor_x},#{cursor_y},#{cursor_flag}");
            return now == wanted;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(20));
    return now;
}

TEST(FocusCursorInATerminal, StandsOnTheFocusedItemAfterEachChange) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux;
    tmux.Start(SKELWRIGHT_BINARY);
    const std::vector<TFocusStep> steps = {
        {"the About box's OK", {}, "Copyright", 38, 18, false},
        {"File menu, About", {"Escape", "M-f"}, " About ", 3, 2, false},
        {"File menu, Exit", {"Down"}, " Exit ", 3, 3, false},
        {"Make Program menu", {"Right"}, " Program info ", 9, 2, false},
        {"Program Information, the name", {"Escape", "M-p"}, "Program Name", 33, 6, true},
        {"the OK button", {"Tab", "Tab", "Tab"}, "Program Name", 25, 14, false},
        {"the Cancel button", {"Tab"}, "Program Name", 43, 14, false},
        {"the completion notice", {"Escape", "M-b"}, "Operation Complete", 30, 11, false},
    };
    for (const TFocusStep& step : steps) {
        tmux.Keys(step.Keys);
        ASSERT_TRUE(tmux.WaitFor(step.Shows)) << step.What << "\n" << tmux.Screen();
        const std::string wanted =
            std::to_string(step.X) + "," + std::to_string(step.Y) + "," + (step.Shown ? "1" : "0");
        EXPECT_EQ(CursorOnceItIs(tmux, wanted), wanted) << step.What << "\n" << tmux.Screen();
    }
    // The status line's key while the mouse holds it.
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitUntil(
        [](const std::string& screen) { return screen.find("Operation") == std::string::npos; }));
    tmux.Mouse(0, 3, 24, true);
    EXPECT_EQ(CursorOnceItIs(tmux, "1,24,0"), "1,24,0") << tmux.Screen();
    tmux.Mouse(0, 60, 24, false);
    tmux.Keys({"M-x"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
