// How build/skelwright starts in a real terminal under poor conditions: few free file
// descriptors, an over-long TERM, the standard descriptors closed. Either it starts and works,
// or it names the real cause in one line and exits with 1, the terminal untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "e2e/run_steps.h"
#include "e2e/tmux_session.h"

namespace fs = std::filesystem;

namespace {

struct TStartCase {
    const char* Name;
    std::string Prefix;  // shell words that exec the program (see TmuxSession::Start)
    const char* Says;    // on the terminal, the one line; null when the program starts
};

std::string WithDescriptorLimit(int limit) {
    return "sh -c 'ulimit -n " + std::to_string(limit) + "; exec \"$0\"'";
}

void PrintTo(const TStartCase& c, std::ostream* out) {
    *out << c.Name;
}

class StartConditions : public ::testing::TestWithParam<TStartCase> {};

TEST_P(StartConditions, StartsOrNamesTheRealCause) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    const TStartCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (c.Says == nullptr && c.Prefix.find("ulimit") != std::string::npos) {
        GTEST_SKIP() << "the sanitizers' run time needs a descriptor of its own to check memory "
                        "and reports a false type error without it";
    }
#endif
    TmuxSession tmux;
    if (c.Says == nullptr) {
        ASSERT_TRUE(StartSkelwright(tmux, "", c.Prefix));
        ASSERT_TRUE(CloseAboutBox(tmux));
        EXPECT_EQ(QuitWithAltX(tmux), 0);
    } else {
        tmux.Start(SKELWRIGHT_BINARY, "", c.Prefix);
        ASSERT_EQ(tmux.WaitForExit(), 1) << tmux.Screen();
        ASSERT_TRUE(tmux.WaitFor(std::string("skelwright: ") + c.Says)) << tmux.Screen();
        EXPECT_EQ(tmux.Screen().find("unknown terminal type"), std::string::npos);
    }
    EXPECT_EQ(tmux.ProgramStdout(), "");
    EXPECT_TRUE(TerminalGivenBack(tmux));
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, StartConditions,
    ::testing::Values(
        TStartCase{"FourDescriptors", WithDescriptorLimit(4), "cannot create a pipe: Too many"},
        TStartCase{"FiveDescriptors", WithDescriptorLimit(5), "cannot create a pipe: Too many"},
        TStartCase{"SixDescriptors", WithDescriptorLimit(6),
                   "cannot read the terminal's description: Too many open files"},
        TStartCase{"SevenDescriptors", WithDescriptorLimit(7), nullptr},
        TStartCase{"TermTooLong", "env TERM=" + std::string(300, 'x'),
                   "the terminal type in TERM is too long"}),
    [](const auto& test) { return std::string(test.param.Name); });

// With standard input, output and error closed, they are opened on /dev/null before anything
// else, so that no file of the program's takes their numbers and the failure report cannot
// land in one.
TEST(StartConditions, ClosedStandardDescriptorsAreOpenedOnDevNull) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux;
    const fs::path work = tmux.Dir() / "work";
    fs::create_directory(work);
    ASSERT_TRUE(StartSkelwright(tmux, work.string(), "sh -c 'exec \"$0\" <&- >&- 2>&-'"));
    const int pid = tmux.ProgramPid();
    ASSERT_GT(pid, 0);
    for (const int fd : {0, 1, 2}) {
        std::error_code ec;
        const fs::path target =
            fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec);
        EXPECT_EQ(target, "/dev/null") << "descriptor " << fd << ": " << ec.message();
    }
    ASSERT_TRUE(CloseAboutBox(tmux));
    ASSERT_TRUE(OpenProgramInfo(tmux));
    // A name in a folder that does not exist: the create fails.
    ASSERT_TRUE(NameThenBeginMake(tmux, "no/x"));
    EXPECT_EQ(tmux.WaitForExit(), 3) << tmux.Screen();
    EXPECT_TRUE(TerminalGivenBack(tmux));
    EXPECT_EQ(NamesIn(work), std::vector<std::string>{});
}

}  // namespace
