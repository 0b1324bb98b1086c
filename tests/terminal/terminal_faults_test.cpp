// The terminal failing under the driver, through system calls made to fail: a terminal that
// refuses raw input is not taken at all, and a wait for input that fails ends the program with a
// report (the terminal given back first) instead of waiting again forever.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "framework/terminal/terminal_driver.h"
#include "shared/run_error.h"
#include "support/process.h"
#include "terminal/system_call_fault.h"

namespace {

// The child's exit code when the kernel refused the filter.
constexpr int kNoFilter = 42;

TTerminalOptions Xterm() {
    return {40, 5, {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}};
}

TScreenBuffer HelloFrame(TPoint size) {
    TScreenBuffer frame(size.x, size.y);
    for (int i = 0; i < 5; ++i) frame.At(3 + i, 1) = {static_cast<std::uint8_t>("Hello"[i]), 0x1F};
    return frame;
}

TEST(TerminalFaults, RefusedRawInputTakesNothing) {
    TProcess child(Xterm(), [] {
        if (!FailSystemCalls({SYS_ioctl}, EIO, TCSETS)) return kNoFilter;
        std::string error;
        auto driver = TTerminalDriver::Open(error);
        std::printf("%s\n", driver ? "taken" : error.c_str());
        return driver ? 0 : 3;
    });
    const int status = child.Wait(std::chrono::seconds(10)).Status;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "the kernel refuses seccomp filters";
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(child.Stdout(), "cannot set the terminal's modes: Input/output error\n");
    EXPECT_EQ(child.Terminal(), "");
    EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()));
}

struct WaitFaultCase {
    const char* Name;
    int Error;
    int ExitCode;
    const char* Stdout;    // the failure report, where there is one
    const char* Terminal;  // at the end of what the terminal got (standard error is there)
};

void PrintTo(const WaitFaultCase& c, std::ostream* out) {
    *out << c.Name;
}

class TerminalWaitFault : public ::testing::TestWithParam<WaitFaultCase> {};

TEST_P(TerminalWaitFault, EndsWithAReport) {
    const WaitFaultCase& c = GetParam();
    const int error = c.Error;
    TProcess child(Xterm(), [error] {
        InstallHeapErrorHandler();
        AddExitHook(TTerminalDriver::ReleaseForReport);
        std::string why;
        auto driver = TTerminalDriver::Open(why);
        if (!driver) return 3;
        driver->Flush(HelloFrame(driver->Size()), {});
#ifdef SYS_poll
        if (!FailSystemCalls({SYS_poll, SYS_ppoll}, error)) return kNoFilter;
#else
        if (!FailSystemCalls({SYS_ppoll}, error)) return kNoFilter;
#endif
        driver->GetEvent();
        std::printf("an event\n");
        return 0;
    });
    // Before, the wait was tried again at once, for ever.
    const int status = child.Wait(std::chrono::seconds(10)).Status;
    ASSERT_NE(status, -1) << "still waiting";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "the kernel refuses seccomp filters";
    EXPECT_EQ(WEXITSTATUS(status), c.ExitCode);
    EXPECT_EQ(child.Stdout(), c.Stdout);
    const std::string& all = child.Terminal();
    const std::string end = c.Terminal;
    ASSERT_GE(all.size(), end.size());
    EXPECT_EQ(all.substr(all.size() - end.size()), end) << testing::PrintToString(all);
    // The picture stays: drawn again on the normal screen after leaving the program's own.
    const std::size_t left = all.find("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(all.find("Hello", left), std::string::npos) << testing::PrintToString(all);
    EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, TerminalWaitFault,
    ::testing::Values(WaitFaultCase{"Invalid", EINVAL, 1, "",
                                    ": cannot wait for the terminal's input: Invalid argument\r\n"},
                      WaitFaultCase{"BadAddress", EFAULT, 1, "",
                                    ": cannot wait for the terminal's input: Bad address\r\n"},
                      // Out of memory in the kernel: the program's report for an exhausted heap.
                      WaitFaultCase{"OutOfMemory", ENOMEM, 203,
                                    "Runtime error 203 at 00CB:0000.\r\n", "\r\n"}),
    [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
