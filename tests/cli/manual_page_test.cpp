// The manual page as a reader sees it: rendered by each formatter the machine has, every command
// of its EXAMPLES section, pasted into a shell as it reads there, runs and makes its file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// The command's standard output and error together.
TProcessResult RunShellWithErrors(const std::string& command) {
    return RunShell(command, {TOutputTo::TKind::Stdout, ""});
}

const std::string kPage = std::string(SKELWRIGHT_SOURCE_DIR) + "/doc/skelwright.1";

struct TRenderer {
    const char* Title;
    const char* Program;  // what must be installed
    std::string Command;  // prints the page as plain text
};

void PrintTo(const TRenderer& r, std::ostream* os) {
    *os << r.Title;
}

// The lines of the rendered EXAMPLES section that are commands: those that begin, after the
// indentation, with the program's name.
std::vector<std::string> ExampleCommands(const std::string& page) {
    std::vector<std::string> commands;
    bool inExamples = false;
    for (std::size_t start = 0, end = 0; start < page.size(); start = end + 1) {
        end = page.find('\n', start);
        if (end == std::string::npos) end = page.size();
        const std::string line = page.substr(start, end - start);
        if (!line.empty() && line[0] != ' ') {  // a section heading
            inExamples = line == "EXAMPLES";
            continue;
        }
        const std::size_t text = line.find_first_not_of(' ');
        if (!inExamples || text == std::string::npos) continue;
        if (line.compare(text, 11, "skelwright ") == 0) commands.push_back(line.substr(text));
    }
    return commands;
}

class ManualPage : public ::testing::TestWithParam<TRenderer> {};

TEST_P(ManualPage, EveryExampleRunsAsItReads) {
    const TRenderer& r = GetParam();
    if (RunShellWithErrors(std::string("command -v ") + r.Program).ExitCode != 0) {
        GTEST_SKIP() << r.Program << " is not installed, so the page cannot be rendered with it";
    }
    const TProcessResult rendered = RunShellWithErrors(r.Command + " " + ShellQuote(kPage));
    ASSERT_EQ(rendered.ExitCode, 0) << rendered.Output;
    const std::vector<std::string> commands = ExampleCommands(rendered.Output);
    ASSERT_FALSE(commands.empty()) << "no example found in:\n" << rendered.Output;
    const std::string bin = std::filesystem::path(SKELWRIGHT_BINARY).parent_path().string();
    for (const std::string& command : commands) {
        const TTempDir dir;
        const TProcessResult run =
            RunShellWithErrors("cd " + ShellQuote(dir.Path()) +
                               " && export PATH=" + ShellQuote(bin) + ":\"$PATH\" && " + command);
        EXPECT_EQ(run.ExitCode, 0) << command << "\n" << run.Output;
        const std::vector<std::string> names = dir.Names();
        EXPECT_EQ(names.size(), 1u) << command;
        if (names.size() == 1 && run.Output != "") {
            EXPECT_EQ(run.Output, "skelwright: wrote " + names[0] + "\n") << command;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Renderers, ManualPage,
    ::testing::Values(TRenderer{"Groff", "groff", "groff -man -Tutf8 -P-cbou"},
                      TRenderer{"Man", "man", "MANWIDTH=80 MANPAGER=cat PAGER=cat man -l"}),
    [](const ::testing::TestParamInfo<TRenderer>& test) { return test.param.Title; });

}  // namespace
