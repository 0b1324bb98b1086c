// Without a usable terminal the program says why in one line on standard error and exits with 1,
// writing nothing else anywhere; what it shows of TERM has its control bytes escaped.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

// Runs the program in a session of its own, so that it has no controlling terminal, or, with
// `terminal`, a fresh pseudo-terminal as its controlling terminal (its standard output and error
// stay the pipes the test reads; the terminal stays open until the program has ended, since its
// hang-up would end the program).
TProcessResult RunWithoutTerminal(const std::optional<std::string>& term,
                                  const std::vector<std::string>& args, bool terminal) {
    TProcessOptions options;
    options.Argv = {SKELWRIGHT_BINARY};
    options.Argv.insert(options.Argv.end(), args.begin(), args.end());
    options.Pty = terminal;
    options.OnlyControllingTerminal = true;
    options.NewSession = !terminal;
    options.NoCoreFile = false;
    options.Env = {{"TERM", term}};
    return RunProcess(options);
}

struct TCase {
    const char* Name;
    std::optional<std::string> Term;
    std::string Says;
    std::vector<std::string> Args = {};
    bool Terminal = false;  // a controlling terminal, of a type that cannot be used
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.Name;
}

class NoTerminal : public ::testing::TestWithParam<TCase> {};

TEST_P(NoTerminal, OneLineOnStandardErrorAndExitCode1) {
    const TCase& c = GetParam();
    const TProcessResult run = RunWithoutTerminal(c.Term, c.Args, c.Terminal);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.ErrorOutput, "skelwright: " + c.Says + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoTerminal,
    ::testing::Values(TCase{"TermUnset", std::nullopt, "no terminal type: TERM is not set"},
                      TCase{"NoControllingTerminal", "xterm-256color",
                            "cannot open the terminal /dev/tty: No such device or address"},
                      // "--" ends the options: with nothing after it, it asks for the screen.
                      TCase{"DoubleDashAloneAsksForTheScreen",
                            "xterm-256color",
                            "cannot open the terminal /dev/tty: No such device or address",
                            {"--"}},
                      TCase{"UnknownTermShownEscaped",
                            "\x1b]0;pwned\a\x1b[2J\\",
                            "unknown terminal type \"\\e]0;pwned\\a\\e[2J\\\\\" (not in terminfo)",
                            {},
                            true}),
    [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
