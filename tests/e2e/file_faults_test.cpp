// Begin Make in a real terminal onto a FIFO that nobody reads yet: the not-ready prompt shows
// instead of a hang; once a reader is there, Enter sends it the text, and Esc ends the run with
// the report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_steps.h"
#include "e2e/tmux_session.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;

namespace {

const TFacts kPlaceholders{"Program", "Program Description", "Authors Name"};

// Reads `fd` (opened without waiting) until a writer has come and gone, at most 20 seconds.
std::string ReadUntilWriterCloses(int fd) {
    std::string text;
    bool writerCame = false;
    WaitUntil(
        [&] {
            for (;;) {
                char buffer[512];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0) return n == 0 && writerCame;  // the end, or nothing there yet
                writerCame = true;
                text.append(buffer, static_cast<std::size_t>(n));
            }
        },
        std::chrono::seconds(20), std::chrono::milliseconds(10));
    return text;
}

// The program started in a folder whose Program.PAS is a FIFO, and Begin Make on the
// placeholders: the prompt shows.
::testing::AssertionResult MakeOntoFifo(TmuxSession& tmux, const fs::path& fifo) {
    if (::mkfifo(fifo.c_str(), 0644) != 0) return ::testing::AssertionFailure() << "mkfifo";
    if (auto started = StartSkelwright(tmux); !started) return started;
    if (auto closed = CloseAboutBox(tmux); !closed) return closed;
    tmux.Keys({"M-b"});
    return ShowsPrompt(tmux, "Device is not ready");
}

TEST(FifoWithoutReader, EnterOnceAReaderIsThereSendsItTheText) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux;
    const fs::path fifo = tmux.Dir() / "Program.PAS";
    const unsigned year = ThisYear();
    ASSERT_TRUE(MakeOntoFifo(tmux, fifo));

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    tmux.Keys({"Enter"});
    const std::string text = ReadUntilWriterCloses(reader);
    ::close(reader);
    ASSERT_TRUE(tmux.WaitFor("Operation Complete")) << tmux.Screen();
    EXPECT_TRUE(IsSourceFor(text, kPlaceholders, year));
    ASSERT_TRUE(CloseNotice(tmux));
    ASSERT_EQ(QuitWithAltX(tmux), 0) << tmux.Screen();
    EXPECT_EQ(tmux.ProgramStdout(), "");
    EXPECT_TRUE(TerminalGivenBack(tmux));
}

TEST(FifoWithoutReader, EscEndsTheRunAsADeviceThatIsNotReady) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux;
    const fs::path fifo = tmux.Dir() / "Program.PAS";
    ASSERT_TRUE(MakeOntoFifo(tmux, fifo));
    tmux.Keys({"Escape"});
    ASSERT_EQ(tmux.WaitForExit(), 21) << tmux.Screen();
    EXPECT_EQ(tmux.ProgramStdout(), "Runtime error 021 at 0001:0001.\r\n");
    EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO stays as it was";
    EXPECT_TRUE(TerminalGivenBack(tmux));
}

// Begin Make onto a file written in place (it has a second name) while another process holds
// a lock on it: after a bounded wait the run ends with the report, the file as it was and the
// terminal given back, instead of a screen that hangs for ever.
TEST(LockedFile, BeginMakeEndsWithTheReportAfterABoundedWait) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux;
    const fs::path file = tmux.Dir() / "Program.PAS";
    ASSERT_TRUE(WriteFile(file.string(), "old text\r\n"));
    ASSERT_EQ(::link(file.c_str(), (tmux.Dir() / "other.PAS").c_str()), 0);
    const int lock = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    ASSERT_TRUE(StartSkelwright(tmux));
    ASSERT_TRUE(CloseAboutBox(tmux));
    tmux.Keys({"M-b"});
    const int exit = tmux.WaitForExit();
    ::close(lock);
    ASSERT_EQ(exit, 5) << tmux.Screen();
    EXPECT_EQ(tmux.ProgramStdout(), "Runtime error 005 at 0001:0001.\r\n");
    EXPECT_EQ(ReadFile(file.string()), "old text\r\n");
    EXPECT_TRUE(TerminalGivenBack(tmux));
}

}  // namespace
