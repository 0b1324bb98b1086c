// The terminal after every way build/skelwright can end or be set aside: Alt-X, a failure
// report, the signals that end a terminal program, a crash signal, Ctrl-Z and fg, a SIGTSTP from
// outside and SIGCONT, and a storm of window resizes. Each time the terminal's modes are those
// from before the start, mouse reporting is off and the cursor shows. The program is ended with
// its Program Information dialog open, where it has the cursor on and mouse reporting on.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "e2e/run_steps.h"
#include "e2e/tmux_session.h"

namespace fs = std::filesystem;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

namespace {

struct TEnding {
    const char* Name;
    // Ends the run from the open dialog; failures are reported through gtest.
    std::function<void(TmuxSession&)> End;
    int ExitStatus;  // of the program, as the shell reports it
    const char* Stdout;
};

void Signal(TmuxSession& tmux, int sig) {
    const int pid = tmux.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
}

// The layout for a screen of `width` × `height`: menu bar on the top row, status line on the
// bottom row, nothing below.
AssertionResult LaidOutFor(TmuxSession& tmux, int width, int height) {
    std::vector<std::string> rows;
    const bool ok = tmux.WaitUntil([&](const std::string&) {
        rows = tmux.Rows();
        return rows.size() == static_cast<std::size_t>(height) &&
               rows.front() == "  File  Make Program" && rows.back() == " Alt-X" &&
               CellCount(rows[1]) == static_cast<std::size_t>(width);
    });
    if (ok) return AssertionSuccess();
    return AssertionFailure() << "not laid out for " << width << "x" << height << ":\n"
                              << tmux.Screen();
}

void CloseDialogAndQuit(TmuxSession& tmux) {
    tmux.Keys({"Escape"});
    ASSERT_TRUE(WaitGone(tmux, "Program Information"));
    tmux.Keys({"M-x"});
}

void SuspendAndResume(TmuxSession& tmux) {
    tmux.Keys({"C-z"});
    ASSERT_TRUE(tmux.WaitFor("Stopped")) << tmux.Screen();
    // Given back while stopped (the shell resets the line modes itself, so only these tell).
    EXPECT_EQ(tmux.Modes(), kPlainModes);
    EXPECT_EQ(tmux.Screen().find("Make Program"), std::string::npos) << tmux.Screen();
    tmux.Command("fg");
    // Taken again and painted whole: the dialog as it was, typing goes into it.
    ASSERT_TRUE(tmux.WaitFor("Program Information")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("  File  Make Program")) << tmux.Screen();
    tmux.Text("Back");
    ASSERT_TRUE(tmux.WaitFor("Back")) << tmux.Screen();
    EXPECT_EQ(tmux.PaneFormat("#{cursor_flag} #{mouse_sgr_flag} #{alternate_on} #{keypad_flag}"),
              "1 1 1 1");
    CloseDialogAndQuit(tmux);
}

// The state letter of a process ('T' when stopped), or 0.
char ProcessState(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() ? '\0' : line[paren + 2];
}

// A SIGTSTP from outside stops the program alone; the shell that waits for it keeps out of the
// terminal, so the line modes can be read while it is stopped.
void StopFromOutsideAndContinue(TmuxSession& tmux) {
    const int pid = tmux.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) { return ProcessState(pid) == 'T'; }));
    ASSERT_TRUE(tmux.WaitUntil([&](const std::string&) { return tmux.Modes() == kPlainModes; }))
        << tmux.Modes();
    EXPECT_EQ(tmux.SttyNow(), tmux.SttyBefore());
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(tmux.WaitFor("Program Information")) << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor("  File  Make Program")) << tmux.Screen();
    tmux.Text("Back");
    ASSERT_TRUE(tmux.WaitFor("Back")) << tmux.Screen();
    CloseDialogAndQuit(tmux);
}

void ResizeStorm(TmuxSession& tmux) {
    for (int i = 0; i < 6; ++i) {
        tmux.Resize(40, 12);
        tmux.Resize(80, 25);
    }
    ASSERT_TRUE(LaidOutFor(tmux, 80, 25));
    tmux.Resize(40, 12);
    ASSERT_TRUE(LaidOutFor(tmux, 40, 12));
    tmux.Resize(80, 25);
    ASSERT_TRUE(LaidOutFor(tmux, 80, 25));
    // The dialog kept its place and still answers; the program still does after it.
    const auto title = FindOnScreen(tmux, " Program Information ");
    ASSERT_TRUE(title.has_value()) << tmux.Screen();
    EXPECT_EQ(title->Y, 3);
    tmux.Keys({"Escape"});
    ASSERT_TRUE(WaitGone(tmux, "Program Information"));
    ASSERT_TRUE(OpenProgramInfo(tmux));
    CloseDialogAndQuit(tmux);
}

const TEnding kEndings[] = {
    {"AltX", CloseDialogAndQuit, 0, ""},
    {"FailureReport",
     [](TmuxSession& tmux) {
         // A name in a folder that does not exist: the create fails.
         tmux.Keys({"C-y"});
         tmux.Text("nodir/x");
         tmux.Keys({"Enter"});
         ASSERT_TRUE(WaitGone(tmux, "Program Information"));
         tmux.Keys({"M-b"});
     },
     3, "Runtime error 003 at 0001:0001.\r\n"},
    {"Sigterm", [](TmuxSession& tmux) { Signal(tmux, SIGTERM); }, 128 + SIGTERM, ""},
    {"Sighup", [](TmuxSession& tmux) { Signal(tmux, SIGHUP); }, 128 + SIGHUP, ""},
    {"Sigquit", [](TmuxSession& tmux) { Signal(tmux, SIGQUIT); }, 128 + SIGQUIT, ""},
    {"Sigsegv", [](TmuxSession& tmux) { Signal(tmux, SIGSEGV); }, 128 + SIGSEGV, ""},
    {"CtrlZThenFg", SuspendAndResume, 0, ""},
    {"SigtstpThenSigcont", StopFromOutsideAndContinue, 0, ""},
    {"ResizeStorm", ResizeStorm, 0, ""},
};

void PrintTo(const TEnding& ending, std::ostream* out) {
    *out << ending.Name;
}

class Ending : public ::testing::TestWithParam<TEnding> {};

TEST_P(Ending, GivesTheTerminalBack) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux;
    const fs::path work = tmux.Dir() / "work";
    fs::create_directory(work);
    ASSERT_TRUE(StartSkelwright(tmux, work.string()));
    ASSERT_TRUE(CloseAboutBox(tmux));
    ASSERT_TRUE(OpenProgramInfo(tmux));
    ASSERT_EQ(tmux.PaneFormat("#{cursor_flag} #{mouse_sgr_flag} #{alternate_on} #{keypad_flag}"),
              "1 1 1 1")
        << "the program has not taken the terminal";

    GetParam().End(tmux);
    ASSERT_EQ(tmux.WaitForExit(), GetParam().ExitStatus) << tmux.Screen();
    EXPECT_EQ(tmux.ProgramStdout(), GetParam().Stdout);
    EXPECT_TRUE(TerminalGivenBack(tmux));
    EXPECT_EQ(NamesIn(work), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ways, Ending, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<TEnding>& test) {
                             return test.param.Name;
                         });

}  // namespace
