// Without a usable terminal the program says why in one line on standard error and exits with 1,
// writing nothing else anywhere; what it shows of TERM has its control bytes escaped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct TRun {
    int ExitCode = -1;
    std::string Stdout, Stderr;
};

std::string ReadAll(int fd) {
    std::string out;
    char buf[4096];
    for (ssize_t n = 0; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    return out;
}

// Runs the program in a session of its own, so that it has no controlling terminal, or, with
// `terminal`, a fresh pseudo-terminal as its controlling terminal (its standard output and error
// stay the pipes the test reads).
TRun RunWithoutTerminal(const std::optional<std::string>& term,
                        const std::vector<std::string>& args, bool terminal) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    int master = -1;
    std::string slave;
    if (terminal) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return {};
        slave = ::ptsname(master);
    }
    // execv takes writable strings: copies of the arguments, made before the fork.
    std::vector<std::string> copies{SKELWRIGHT_BINARY};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        if (terminal && ::open(slave.c_str(), O_RDWR | O_CLOEXEC) < 0) ::_exit(126);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        if (term) {
            ::setenv("TERM", term->c_str(), 1);
        } else {
            ::unsetenv("TERM");
        }
        ::execv(SKELWRIGHT_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    TRun run;
    run.Stdout = ReadAll(out[0]);
    run.Stderr = ReadAll(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (master >= 0) ::close(master);  // only now: a hang-up would end the program
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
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
    const TRun run = RunWithoutTerminal(c.Term, c.Args, c.Terminal);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Stdout, "");
    EXPECT_EQ(run.Stderr, "skelwright: " + c.Says + "\n");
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
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
