// Begin Make onto a FIFO whose reader is missing or goes away: the user keeps control (the
// not-ready prompt, a report) instead of the program hanging or being killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "fifo_reader.h"
#include "generator/critical_error_hook.h"
#include "generator/make_program_run.h"
#include "support/child_process.h"
#include "support/source_fixture.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

constexpr unsigned kYear = 2024;
const char* const kNotReadyReport = "Runtime error 021 at 0001:0001.\r\n";

std::string g_fifo;
int g_readerFd = -1;

bool PromptCancels(int code) {
    ChildWrite("prompt " + std::to_string(code) + "\n");
    return false;
}

// The user starts a reader and retries.
bool PromptStartsReader(int code) {
    ChildWrite("prompt " + std::to_string(code) + "\n");
    g_readerFd = ::open(g_fifo.c_str(), O_RDONLY | O_NONBLOCK);
    return g_readerFd >= 0;
}

struct TNoReaderCase {
    const char* Label;
    TCriticalErrorHandler Prompt;
    std::string Output;  // the maker's standard output, and then what the reader got
    int ExitCode;
};

void PrintTo(const TNoReaderCase& c, std::ostream* os) {
    *os << c.Label;
}

class FifoWithoutReaderTest : public ::testing::TestWithParam<TNoReaderCase> {};

TEST_P(FifoWithoutReaderTest, AsksAsForADeviceThatIsNotReady) {
    const TNoReaderCase& c = GetParam();
    TTempDir dir;
    g_fifo = dir / "TVApp.PAS";
    ASSERT_EQ(::mkfifo(g_fifo.c_str(), 0644), 0);
    const TProcessResult result = RunInChild([&] {
        ::alarm(20);  // a make that waits for a reader ends here instead of hanging the suite
        if (::chdir(dir.Path().c_str()) != 0) ChildFail("chdir");
        SetCriticalErrorHandler(c.Prompt);
        TProgramInfoRec rec;
        RunMakeProgram(rec, kYear);
        // The text waits in the FIFO for the reader that the prompt started.
        std::string text;
        char buffer[512];
        for (ssize_t n = 0;
             g_readerFd >= 0 && (n = ::read(g_readerFd, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ChildWrite(text);
    });
    EXPECT_EQ(result.Signal, 0) << "the make waited for a reader";
    EXPECT_EQ(result.Output, c.Output);
    EXPECT_EQ(result.ExitCode, c.ExitCode);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"TVApp.PAS"});
}

INSTANTIATE_TEST_SUITE_P(Prompts, FifoWithoutReaderTest,
                         ::testing::Values(TNoReaderCase{"NoPrompt", nullptr, kNotReadyReport, 21},
                                           TNoReaderCase{
                                               "Cancelled", PromptCancels,
                                               std::string("prompt 2\n") + kNotReadyReport, 21},
                                           TNoReaderCase{"RetriedWithAReader", PromptStartsReader,
                                                         "prompt 2\n" + FixtureText(), 0}),
                         [](const auto& test) { return std::string(test.param.Label); });

// Whether process `pid` is blocked in write().
bool InWrite(pid_t pid) {
    const std::string line = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
    return line.rfind(std::to_string(SYS_write) + " ", 0) == 0;
}

TEST(FifoMake, ReaderThatGoesAwayIsADiskWriteErrorNotAKill) {
    TTempDir dir;
    const std::string fifo = dir / "TVApp.PAS";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A reader that reads nothing, and a FIFO already full: the make's first write waits.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    for (char c = 'f'; ::write(filler, &c, 1) == 1;) {
    }
    ::close(filler);

    TProcess maker = StartChild([&] {
        ::close(reader);  // the reader is the test's alone
        ::alarm(20);
        if (::chdir(dir.Path().c_str()) != 0) ChildFail("chdir");
        TProgramInfoRec rec;
        RunMakeProgram(rec, kYear);
    });
    ASSERT_GT(maker.Pid(), 0);
    const bool waiting = WaitUntil([&] { return InWrite(maker.Pid()); }, std::chrono::seconds(10),
                                   std::chrono::milliseconds(2));
    ::close(reader);  // the reader goes away
    const TProcessResult result = WaitChild(maker);
    ASSERT_TRUE(waiting) << "the make never came to its first write";
    EXPECT_EQ(result.Signal, 0) << "killed by signal " << result.Signal;
    EXPECT_EQ(result.Output, "Runtime error 101 at 0002:000B.\r\n");
    EXPECT_EQ(result.ExitCode, 101);
}

}  // namespace
