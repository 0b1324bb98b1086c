// Without a usable terminal the program says why in one line on standard error and exits with 1,
// writing nothing else anywhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs the program in a session of its own, so that it has no controlling terminal.
TRun RunWithoutTerminal(const std::optional<std::string>& term) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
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
        ::execl(SKELWRIGHT_BINARY, SKELWRIGHT_BINARY, static_cast<char*>(nullptr));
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
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct TCase {
    const char* Name;
    std::optional<std::string> Term;
    const char* Says;
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.Name;
}

class NoTerminal : public ::testing::TestWithParam<TCase> {};

TEST_P(NoTerminal, OneLineOnStandardErrorAndExitCode1) {
    const TCase& c = GetParam();
    const TRun run = RunWithoutTerminal(c.Term);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Stdout, "");
    EXPECT_EQ(run.Stderr, std::string("skelwright: ") + c.Says + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoTerminal,
    ::testing::Values(TCase{"TermUnset", std::nullopt, "no terminal type: TERM is not set"},
                      TCase{"NoControllingTerminal", "xterm-256color",
                            "cannot open the terminal /dev/tty: No such device or address"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
