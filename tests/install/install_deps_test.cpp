// scripts/install-deps waits while a process holds one of the package manager's locks, names
// that process, and gives up with an error after its time; a free or missing lock lets it go on.
// The locks are stand-ins in a temporary folder, taken by this test with fcntl as apt takes
// them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "install/shell_command.h"
#include "support/temp_dir.h"

namespace {

TCommandResult WaitForLocks(const std::string& locks) {
    return RunShell("SKELWRIGHT_APT_WAIT=0 SKELWRIGHT_APT_LOCKS=" + ShellQuote(locks) + " " +
                    ShellQuote(SKELWRIGHT_SOURCE_DIR "/scripts/install-deps") + " --wait 2>&1");
}

TEST(InstallDeps, WaitsForAHeldLockAndGoesOnOnceItIsFree) {
    const TTempDir dir;
    const std::string free_lock = dir / "lists-lock";
    const std::string held_lock = dir / "lock-frontend";
    ASSERT_TRUE(WriteFile(free_lock, ""));
    ASSERT_TRUE(WriteFile(held_lock, ""));
    const std::string locks = free_lock + " " + held_lock + " " + (dir / "missing-lock");

    const int fd = ::open(held_lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);

    const TCommandResult busy = WaitForLocks(locks);
    EXPECT_EQ(busy.ExitCode, 1);
    EXPECT_NE(
        busy.Output.find("Waiting for the package manager (process " + std::to_string(::getpid())),
        std::string::npos)
        << busy.Output;
    EXPECT_NE(
        busy.Output.find("error: the package manager is still busy after 0s (" + held_lock + ")"),
        std::string::npos)
        << busy.Output;

    ::close(fd);  // lets the lock go
    const TCommandResult free = WaitForLocks(locks);
    EXPECT_EQ(free.ExitCode, 0);
    EXPECT_EQ(free.Output, "");
}

}  // namespace
