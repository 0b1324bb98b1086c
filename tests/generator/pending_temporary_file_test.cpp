// A fatal signal in the middle of Begin Make: a handler that calls RemovePendingTemporaryFile
// leaves neither the hidden temporary file nor a changed NAME.PAS behind.
#include "generator/pending_temporary_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "generator/make_program_run.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

constexpr unsigned kYear = 2024;
constexpr int kHandled = 77;  // the exit code of the child's own handler
const std::string kOldText = "old text\r\n";

void RemoveAndEnd(int) {
    RemovePendingTemporaryFile();
    ::_exit(kHandled);
}

bool HasTemporary(const std::string& dir) {
    for (const std::string& name : ListDir(dir)) {
        if (name.rfind(".TVApp.PAS.", 0) == 0) return true;
    }
    return false;
}

bool Traced(pid_t pid) {
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("TracerPid:");
    return at != std::string::npos && std::stoi(status.substr(at + 10)) != 0;
}

// Waits for `done`, checking every few milliseconds, at most ten seconds.
template <class Condition>
bool WaitFor(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class PendingTemporaryFileTest : public ::testing::TestWithParam<int> {};

TEST_P(PendingTemporaryFileTest, SignalMidMakeRemovesTheTemporaryAndKeepsTheOldFile) {
    const int signal = GetParam();
    if (::access("/usr/bin/strace", X_OK) != 0) {
        GTEST_SKIP() << "strace is not installed: nothing here can hold the make in its sync";
    }
    TTempDir dir;
    ASSERT_TRUE(WriteFile(dir / "TVApp.PAS", kOldText));
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    TChild maker = StartChild([&] {
        ::close(go[1]);
        ::alarm(60);
        struct sigaction handler {};
        handler.sa_handler = RemoveAndEnd;
        sigemptyset(&handler.sa_mask);
        ::sigaction(signal, &handler, nullptr);
        char c = 0;
        if (::read(go[0], &c, 1) != 1) ChildFail("go");
        if (::chdir(dir.Path().c_str()) != 0) ChildFail("chdir");
        TProgramInfoRec rec;
        RunMakeProgram(rec, kYear);
    });
    ::close(go[0]);
    ASSERT_GT(maker.Pid, 0);

    // strace holds each fsync of the maker for three seconds: the signal comes while the text
    // is written or synced, before the rename.
    const std::string pid = std::to_string(maker.Pid);
    std::vector<std::string> words = {"strace", "-qq",
                                      "-o",     "/dev/null",
                                      "-e",     "trace=fsync",
                                      "-e",     "inject=fsync:delay_enter=3000000",
                                      "-p",     pid};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t tracer = -1;
    ASSERT_EQ(::posix_spawn(&tracer, "/usr/bin/strace", nullptr, nullptr, argv.data(), environ), 0);
    const bool traced = WaitFor([&] { return Traced(maker.Pid); });

    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    const bool pending = traced && WaitFor([&] { return HasTemporary(dir.Path()); });
    ::kill(maker.Pid, signal);
    const TChildResult result = WaitChild(maker);
    int status = 0;
    ::waitpid(tracer, &status, 0);

    ASSERT_TRUE(traced) << "strace did not attach";
    ASSERT_TRUE(pending) << "no temporary file showed";
    EXPECT_EQ(result.ExitCode, kHandled) << "signal " << result.Signal << ": " << result.Output;
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"TVApp.PAS"});
    EXPECT_EQ(ReadFile(dir / "TVApp.PAS"), kOldText);
}

INSTANTIATE_TEST_SUITE_P(Signals, PendingTemporaryFileTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(PendingTemporaryFile, NothingPendingRemovesNothing) {
    TTempDir dir;
    ASSERT_TRUE(WriteFile(dir / "TVApp.PAS", kOldText));
    const TChildResult result = RunInChild([&] {
        if (::chdir(dir.Path().c_str()) != 0) ChildFail("chdir");
        TProgramInfoRec rec;
        rec.ProgramName = "Other";
        RunMakeProgram(rec, kYear);
        RemovePendingTemporaryFile();  // after a whole make: the new file stays
    });
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"Other.PAS", "TVApp.PAS"}));
    EXPECT_EQ(ReadFile(dir / "TVApp.PAS"), kOldText);
}

}  // namespace
