// A failed make in a real terminal: the program's last picture stays in sight, and the failure
// report follows on the line below it, on terminals with and without a screen of their own for
// the program. The normal end gives the shell's screen back instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_steps.h"
#include "e2e/scratch_mount.h"
#include "e2e/tmux_session.h"

namespace fs = std::filesystem;

namespace {

// The pane's lines, its history first.
std::vector<std::string> LinesWithHistory(const TmuxSession& tmux) {
    std::istringstream in(tmux.Tmux({"capture-pane", "-p", "-t", "e2e", "-S", "-", "-E", "-"}));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct TTerminalKind {
    const char* Name;
    const char* Term;
};

void PrintTo(const TTerminalKind& c, std::ostream* os) {
    *os << c.Name;
}

class ReportScreen : public ::testing::TestWithParam<TTerminalKind> {};

TEST_P(ReportScreen, TheLastPictureStaysAboveTheReport) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession::Options options;
    options.term = GetParam().Term;
    TmuxSession tmux(options);
    // Standard output on the terminal, as a user starts it.
    ASSERT_TRUE(StartSkelwright(tmux, "", "sh -c 'exec \"$0\" > /dev/tty'"));
    ASSERT_TRUE(CloseAboutBox(tmux));
    ASSERT_TRUE(OpenProgramInfo(tmux));
    // A name in a folder that does not exist: the create fails.
    ASSERT_TRUE(NameThenBeginMake(tmux, "no/x"));
    ASSERT_EQ(tmux.WaitForExit(), 3) << tmux.Screen();
    EXPECT_TRUE(TerminalGivenBack(tmux));

    // The whole picture, menu bar to status line, then the report on the next line.
    const std::vector<std::string> lines = LinesWithHistory(tmux);
    std::size_t report = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "Runtime error 003 at 0001:0001.") report = i;
    }
    std::ostringstream all;
    for (const std::string& line : lines) all << line << "\n";
    ASSERT_LT(report, lines.size()) << all.str();
    ASSERT_GE(report, 25u) << all.str();
    EXPECT_EQ(lines[report - 1], " Alt-X") << all.str();
    EXPECT_EQ(lines[report - 25], "  File  Make Program") << all.str();
    EXPECT_NE(lines[report - 12].find("\xe2\x96\x91"), std::string::npos) << all.str();
}

// Esc at the critical-error prompt: the picture above the report has the status line on its
// bottom row again, not the prompt.
TEST(ReportScreenAfterCancel, ThePromptIsGoneFromTheLastPicture) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    std::string why;
    if (!EnterPrivateMounts(why))
        GTEST_SKIP() << "no tmpfs of our own can be mounted here: " << why;
    TmuxSession tmux;
    const fs::path work = tmux.Dir() / "work";
    TScratchMount disk(work, std::size_t{64} * 1024);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    ASSERT_TRUE(disk.SetReadOnly(true)) << disk.Error();
    ASSERT_TRUE(StartSkelwright(tmux, work.string(), "sh -c 'exec \"$0\" > /dev/tty'"));
    ASSERT_TRUE(CloseAboutBox(tmux));
    tmux.Keys({"M-b"});
    ASSERT_TRUE(ShowsPrompt(tmux, "File system is read-only"));
    tmux.Keys({"Escape"});
    ASSERT_EQ(tmux.WaitForExit(), 19) << tmux.Screen();
    EXPECT_TRUE(TerminalGivenBack(tmux));

    const std::vector<std::string> lines = LinesWithHistory(tmux);
    std::size_t report = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "Runtime error 019 at 0001:0001.") report = i;
    }
    std::ostringstream all;
    for (const std::string& line : lines) all << line << "\n";
    ASSERT_LT(report, lines.size()) << all.str();
    ASSERT_GE(report, 25u) << all.str();
    EXPECT_EQ(lines[report - 1], " Alt-X") << all.str();
    EXPECT_EQ(lines[report - 25], "  File  Make Program") << all.str();
}

INSTANTIATE_TEST_SUITE_P(Terminals, ReportScreen,
                         ::testing::Values(TTerminalKind{"Xterm", "xterm-256color"},
                                           TTerminalKind{"LinuxConsole", "linux"}),
                         [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
