// The critical-error prompt of build/skelwright in a real terminal: Enter retries the create,
// and a retry that fails again brings the prompt back, for whatever fault it met then; once the
// fault is gone, Enter finishes the make. (Esc, which ends the run with 019, is a row of the
// fault table.)
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_steps.h"
#include "e2e/scratch_mount.h"
#include "e2e/tmux_session.h"

namespace fs = std::filesystem;

namespace {

// Puts a socket at `path`: the program cannot open it for writing, a device that is not ready.
::testing::AssertionResult PutSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) {
        return ::testing::AssertionFailure() << "the path is too long for a socket: " << name;
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return ::testing::AssertionFailure() << "socket: " << std::strerror(errno);
    // The socket interface takes every kind of address as a sockaddr.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(fd);  // the socket's name stays on the file system
    if (bound != 0) return ::testing::AssertionFailure() << "bind: " << std::strerror(error);
    return ::testing::AssertionSuccess();
}

TEST(CriticalErrorPrompt, RetryRepeatsTheCreateUntilTheFaultIsGone) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    std::string why;
    if (!EnterPrivateMounts(why))
        GTEST_SKIP() << "no tmpfs of our own can be mounted here: " << why;
    TmuxSession tmux;
    const fs::path work = tmux.Dir() / "work";
    TScratchMount disk(work, std::size_t{64} * 1024);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    ASSERT_TRUE(disk.SetReadOnly(true)) << disk.Error();
    const TFacts facts{"Retried", "Made on the third try", "Patient User"};
    const unsigned year = ThisYear();

    ASSERT_TRUE(StartSkelwright(tmux, work.string()));
    ASSERT_TRUE(CloseAboutBox(tmux));
    ASSERT_TRUE(OpenProgramInfo(tmux));
    ASSERT_TRUE(TypeFacts(tmux, facts));
    tmux.Keys({"M-b"});
    ASSERT_TRUE(ShowsPrompt(tmux, "File system is read-only"));

    // Writable now, but a socket stands where the file goes: only a retry of the create can
    // meet it, and the prompt comes back with the new fault.
    ASSERT_TRUE(disk.SetReadOnly(false)) << disk.Error();
    ASSERT_TRUE(PutSocket(work / "Retried.PAS"));
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("Device is not ready")) << tmux.Screen();
    ASSERT_TRUE(ShowsPrompt(tmux, "Device is not ready"));

    // The socket gone and the file system read-only again: the next retry meets that.
    ASSERT_TRUE(fs::remove(work / "Retried.PAS"));
    ASSERT_TRUE(disk.SetReadOnly(true)) << disk.Error();
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("File system is read-only")) << tmux.Screen();
    ASSERT_TRUE(ShowsPrompt(tmux, "File system is read-only"));
    ASSERT_FALSE(fs::exists(tmux.Dir() / "rc")) << "ended with " << tmux.WaitForExit();

    ASSERT_TRUE(disk.SetReadOnly(false)) << disk.Error();
    tmux.Keys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("Operation Complete")) << tmux.Screen();
    EXPECT_EQ(tmux.Rows().back(), " Alt-X") << "the status line did not come back";
    ASSERT_TRUE(CloseNotice(tmux));
    ASSERT_EQ(QuitWithAltX(tmux), 0) << tmux.Screen();

    EXPECT_EQ(NamesIn(work), std::vector<std::string>{"Retried.PAS"});
    EXPECT_TRUE(IsSourceFor(ReadFileBytes(work / "Retried.PAS"), facts, year));
    EXPECT_EQ(tmux.ProgramStdout(), "");
    EXPECT_TRUE(TerminalGivenBack(tmux));
}

}  // namespace
