// The Alt keys as a default xterm sends them inside tmux, where its "meta sends escape" request
// does not reach xterm: Alt and a letter as that letter with the eighth bit set, in UTF-8. The
// whole make and the end with them alone; a character that code page 437 has stays text in a
// focused field.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_steps.h"
#include "e2e/tmux_session.h"

namespace {

// What xterm sends for Alt and these letters in a UTF-8 locale.
const char* const kAltM = "\xc3\xad";  // í
const char* const kAltP = "\xc3\xb0";  // ð
const char* const kAltB = "\xc3\xa2";  // â
const char* const kAltX = "\xc3\xb8";  // ø

TEST(EightBitAlt, MakesTheFileAndEndsTheProgram) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux;
    const unsigned year = ThisYear();
    ASSERT_TRUE(StartSkelwright(tmux));
    ASSERT_TRUE(CloseAboutBox(tmux));
    tmux.Text(kAltM);
    ASSERT_TRUE(tmux.WaitFor("Begin Make")) << tmux.Screen();
    tmux.Keys({"Escape"});
    ASSERT_TRUE(WaitGone(tmux, "Begin Make"));
    tmux.Text(kAltP);
    ASSERT_TRUE(tmux.WaitFor("Program Information")) << tmux.Screen();
    // In the focused name field "â" is the character typed, not Begin Make.
    tmux.Keys({"C-y"});
    tmux.Text(std::string("Hi") + kAltB);
    ASSERT_TRUE(tmux.WaitFor(" Hi\xc3\xa2 ")) << tmux.Screen();
    tmux.Keys({"BSpace", "Enter"});
    ASSERT_TRUE(WaitGone(tmux, "Program Information"));
    tmux.Text(kAltB);
    ASSERT_TRUE(tmux.WaitFor("Operation Complete")) << tmux.Screen();
    ASSERT_TRUE(CloseNotice(tmux));
    tmux.Text(kAltX);
    EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Screen();
    EXPECT_TRUE(IsSourceFor(ReadFileBytes(tmux.Dir() / "Hi.PAS"),
                            {"Hi", "Program Description", "Authors Name"}, year));
    EXPECT_TRUE(TerminalGivenBack(tmux));
}

}  // namespace
