// A signal that ends build/skelwright in the middle of Begin Make, in a real terminal: the make
// is held in its sync (its temporary file written beside an existing NAME.PAS, not yet put
// in its place) and the program is ended by SIGTERM, SIGHUP or SIGQUIT, or its terminal window is
// closed. Each time the temporary file is gone, the old NAME.PAS is unchanged byte for byte and
// the program died of the signal; where the terminal outlives it, the terminal is as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/run_steps.h"
#include "e2e/tmux_session.h"
#include "support/syscall_hold.h"
#include "support/unnamed_files.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;

namespace {

const char* const kOldText = "old text, kept through the signal\r\n";
const TFacts kFacts{"Held", "Held in its sync", "Test Author"};
const std::string kFileName = kFacts.Name + ".PAS";

struct TInterruption {
    const char* Name;
    // Ends the held make; 0 leaves it alone, and it finishes.
    std::function<void(TmuxSession&, int pid, TSyscallHold&)> End;
    int Signal;  // what the program dies of; 0: it is not ended
    bool TerminalStays;
};

void Send(int sig, int pid) {
    ASSERT_EQ(::kill(pid, sig), 0) << std::strerror(errno);
}

// The last pane of the window and with it the window closed, as a terminal window is closed;
// the shell passes the hang-up on to the program.
void CloseWindow(TmuxSession& tmux, int, TSyscallHold& hold) {
    tmux.Tmux({"kill-pane", "-t", "e2e"});
    ASSERT_TRUE(hold.Pending(SIGHUP)) << "no SIGHUP came";
}

// The make finishes once the hold lets it go: the notice, then Alt-X (untraced, so that the
// sanitizer build's leak check at the end can run).
void LetItFinish(TmuxSession& tmux, int, TSyscallHold& hold) {
    ASSERT_TRUE(hold.Release());
    ASSERT_TRUE(tmux.WaitFor("Operation Complete", std::chrono::seconds(20))) << tmux.Screen();
    hold.Detach();
    ASSERT_TRUE(CloseNotice(tmux));
    tmux.Keys({"M-x"});
}

const TInterruption kInterruptions[] = {
    {"Sigterm", [](TmuxSession&, int pid, TSyscallHold&) { Send(SIGTERM, pid); }, SIGTERM, true},
    {"Sighup", [](TmuxSession&, int pid, TSyscallHold&) { Send(SIGHUP, pid); }, SIGHUP, true},
    {"Sigquit", [](TmuxSession&, int pid, TSyscallHold&) { Send(SIGQUIT, pid); }, SIGQUIT, true},
    {"WindowClosed", CloseWindow, SIGHUP, false},
    // Without a signal the same held make replaces the file: the hold itself changes nothing.
    {"NoSignal", LetItFinish, 0, true},
};

void PrintTo(const TInterruption& c, std::ostream* out) {
    *out << c.Name;
}

class SignalDuringMake : public ::testing::TestWithParam<TInterruption> {};

TEST_P(SignalDuringMake, LeavesTheOldFileAndNoTemporary) {
    const TInterruption& c = GetParam();
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    std::string why;
    if (!TSyscallHold::Available(why)) GTEST_SKIP() << why;

    TmuxSession tmux;
    const fs::path work = tmux.Dir() / "work";
    fs::create_directory(work);
    WriteFileBytes(work / kFileName, kOldText);
    const unsigned year = ThisYear();
    ASSERT_TRUE(StartSkelwright(tmux, work.string()));
    ASSERT_TRUE(CloseAboutBox(tmux));
    ASSERT_TRUE(OpenProgramInfo(tmux));
    ASSERT_TRUE(TypeFacts(tmux, kFacts));
    const int pid = tmux.ProgramPid();
    ASSERT_GT(pid, 0);

    TSyscallHold hold(pid);
    ASSERT_TRUE(hold.Attached()) << "strace did not attach";
    tmux.Keys({"M-b"});
    ASSERT_TRUE(hold.Held()) << "the make was not held:\n" << tmux.Screen();
    ASSERT_TRUE(HoldsUnfinishedFile(pid, work.string(), kFileName))
        << "no temporary file showed beside " << kFileName << ":\n"
        << tmux.Screen();
    ASSERT_EQ(ReadFileBytes(work / kFileName), kOldText) << "the file was replaced too early";

    c.End(tmux, pid, hold);
    if (c.Signal != 0) {
        // The signal waits for the held program; it takes it as soon as it goes on.
        hold.Release();
        EXPECT_EQ(hold.Ending(),
                  std::string("+++ killed by SIG") + sigabbrev_np(c.Signal) + " +++");
        EXPECT_EQ(ReadFileBytes(work / kFileName), kOldText);
    } else {
        EXPECT_TRUE(IsSourceFor(ReadFileBytes(work / kFileName), kFacts, year));
    }
    EXPECT_EQ(NamesIn(work), std::vector<std::string>{kFileName});
    if (c.TerminalStays) {
        EXPECT_EQ(tmux.WaitForExit(), c.Signal == 0 ? 0 : 128 + c.Signal) << tmux.Screen();
        EXPECT_EQ(tmux.ProgramStdout(), "");
        EXPECT_TRUE(TerminalGivenBack(tmux));
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, SignalDuringMake, ::testing::ValuesIn(kInterruptions),
                         [](const ::testing::TestParamInfo<TInterruption>& test) {
                             return test.param.Name;
                         });

}  // namespace
