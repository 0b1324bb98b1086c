// The terminal goes away under build/skelwright: the program runs on a pseudo-terminal of its own
// as a session leader, and the test closes the master side, as a terminal window that is closed
// does. Whether SIGHUP reaches it (its default action) or not (ignored from the start, as under
// nohup, so that only reading the dead terminal tells), the program ends of SIGHUP soon, without
// spinning on the dead terminal, and leaves no hidden temporary file; a make held in the middle
// when the terminal goes keeps the old file, unless the hang-up is ignored and the make finishes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/run_steps.h"
#include "support/syscall_hold.h"
#include "support/temp_dir.h"
#include "support/unnamed_files.h"

namespace fs = std::filesystem;

namespace {

const char* const kOldText = "old text, kept through the hang-up\r\n";
// A make before Program Information is used writes the placeholder's file.
const TFacts kPlaceholders{"Program", "Program Description", "Authors Name"};
const std::string kFileName = "Program.PAS";

// What the program is doing when its terminal goes.
enum class TDoing { AboutBox, HeldMake };

struct TGoneCase {
    const char* Name;
    TDoing Doing;
    bool HangupIgnored;
    bool MakeFinishes;  // for a held make: the new text replaces the old one
};

const TGoneCase kCases[] = {
    {"AboutBox", TDoing::AboutBox, false, false},
    {"AboutBoxHangupIgnored", TDoing::AboutBox, true, false},
    {"HeldMake", TDoing::HeldMake, false, false},
    {"HeldMakeHangupIgnored", TDoing::HeldMake, true, true},
};

void PrintTo(const TGoneCase& c, std::ostream* out) {
    *out << c.Name;
}

// A program stuck reading a dead terminal over and over would use about all of the wait; one
// that ends as it should uses a few milliseconds at the start and nothing after the hang-up.
constexpr double kMostCpuSeconds = 1.0;

class TerminalGone : public ::testing::TestWithParam<TGoneCase> {};

TEST_P(TerminalGone, EndsOfSighupAndLeavesNoTemporary) {
    const TGoneCase& c = GetParam();
    std::string why;
    if (c.Doing == TDoing::HeldMake && !TSyscallHold::Available(why)) GTEST_SKIP() << why;
    TTempDir work;
    WriteFileBytes(work / kFileName, kOldText);
    const unsigned year = ThisYear();

    TProcessOptions options = ProgramOnTerminal(work.Path());
    options.IgnoreHangup = c.HangupIgnored;
    TProcess program(options);
    ASSERT_TRUE(program.WaitForTerminal("A Turbo Vision Program Generator")) << program.Terminal();
    std::unique_ptr<TSyscallHold> hold;
    if (c.Doing == TDoing::HeldMake) {
        hold = std::make_unique<TSyscallHold>(program.Pid());
        ASSERT_TRUE(hold->Attached()) << "strace did not attach";
        program.Type("\r");  // the About box closed
        program.Type(
            "\x1b"
            "b");  // Alt-B: Begin Make
        ASSERT_TRUE(hold->Held()) << "the make was not held";
        ASSERT_TRUE(HoldsUnfinishedFile(program.Pid(), work.Path(), kFileName))
            << "no temporary file showed beside " << kFileName;
    }

    // The hang-up continues the held program (a session leader gets SIGCONT with SIGHUP).
    program.CloseTerminal();
    const TProcessEnd end = program.Wait(std::chrono::seconds(20));
    ASSERT_TRUE(end.Ended) << "still running after its terminal went, having used "
                           << end.CpuSeconds << " s of CPU";
    EXPECT_TRUE(WIFSIGNALED(end.Status) && WTERMSIG(end.Status) == SIGHUP)
        << "wait status " << end.Status;
    EXPECT_LT(end.CpuSeconds, kMostCpuSeconds);
    EXPECT_EQ(NamesIn(work.Path()), std::vector<std::string>{kFileName});
    if (c.MakeFinishes) {
        EXPECT_TRUE(IsSourceFor(ReadFileBytes(work / kFileName), kPlaceholders, year));
    } else {
        EXPECT_EQ(ReadFileBytes(work / kFileName), kOldText);
    }
}

INSTANTIATE_TEST_SUITE_P(While, TerminalGone, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TGoneCase>& test) {
                             return test.param.Name;
                         });

}  // namespace
