// A NAME.PAS that is written in place while another process holds a lock on it: the make waits
// a bounded time for the lock. When the lock goes meanwhile the make goes on and writes the whole
// text; when it is still held the make ends with the report, and the file keeps its old text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "generator/make_program_run.h"
#include "support/child_process.h"
#include "support/private_mounts.h"
#include "support/source_fixture.h"
#include "support/temp_dir.h"

namespace {

constexpr unsigned kYear = 2024;
const std::string kOldText = "old text\r\n";

std::string Report(int number, unsigned segment, unsigned offset) {
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", number, segment,
                  offset);
    return line;
}

// A second name for the file: the make writes it in place from the create on.
void HardLinked(const std::string& dir) {
    if (::link((dir + "/TVApp.PAS").c_str(), (dir + "/other.PAS").c_str()) != 0) {
        ChildFail("link");
    }
}

// A file that is a mount point: the rename is refused and the text is copied into the file at
// the end, under the lock.
void MountPoint(const std::string& dir) {
    if (!EnterPrivateMountNamespace().empty()) ChildFail("private mounts");
    if (!WriteFile(dir + "/other.PAS", kOldText) ||
        ::mount((dir + "/other.PAS").c_str(), (dir + "/TVApp.PAS").c_str(), nullptr, MS_BIND,
                nullptr) != 0) {
        ChildFail("bind mount");
    }
}

struct TLockCase {
    const char* Label;
    void (*Setup)(const std::string& dir);
    int HeldForMs;  // how long the lock is held after the make has started; -1: to the end
    std::string Output;
    int ExitCode;
    std::string Text;  // of the file afterwards
};

void PrintTo(const TLockCase& c, std::ostream* os) {
    *os << c.Label;
}

class LockedFileTest : public ::testing::TestWithParam<TLockCase> {};

TEST_P(LockedFileTest, WaitsABoundedTime) {
    const TLockCase& c = GetParam();
    if (c.Setup == MountPoint) {
        const TProcessResult probe = RunInChild([] {
            if (const std::string why = EnterPrivateMountNamespace(); !why.empty()) {
                ChildWrite(why);
            }
        });
        if (!probe.Output.empty()) GTEST_SKIP() << "no private mounts here: " << probe.Output;
    }
    TTempDir dir;
    ASSERT_TRUE(WriteFile(dir / "TVApp.PAS", kOldText));
    // The child sets the folder up, takes the lock in a grandchild of its own (inside the same
    // mounts), makes, and says what the files hold then.
    const TProcessResult result = RunInChild([&] {
        ::alarm(60);  // a make that waits for ever ends with SIGALRM
        c.Setup(dir.Path());
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) ChildFail("pipe");
        const pid_t holder = ::fork();
        if (holder == 0) {
            const int fd = ::open((dir / "TVApp.PAS").c_str(), O_RDONLY);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            if (::write(ready[1], "l", 1) != 1) ::_exit(1);
            char ch = 0;
            // Until the parent says so, or it ends.
            if (c.HeldForMs >= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.HeldForMs));
            } else {
                ::close(release[1]);
                if (::read(release[0], &ch, 1) < 0) ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(release[0]);
        char ch = 0;
        if (holder < 0 || ::read(ready[0], &ch, 1) != 1) ChildFail("lock holder");
        if (::chdir(dir.Path().c_str()) != 0) ChildFail("chdir");
        // The report ends the child through its exit hooks: the holder goes with it.
        TProgramInfoRec rec;
        RunMakeProgram(rec, kYear);
        ChildWrite(ReadFile(dir / "TVApp.PAS") == ReadFile(dir / "other.PAS") ? "same\n"
                                                                              : "differ\n");
        ChildWrite(ReadFile(dir / "TVApp.PAS"));
    });
    EXPECT_EQ(result.Signal, 0) << "the make did not end";
    EXPECT_EQ(result.ExitCode, c.ExitCode);
    EXPECT_EQ(result.Output, c.Output);
    // The file itself, seen from outside the child's mounts through its other name.
    EXPECT_EQ(ReadFile(dir / "other.PAS"), c.Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, LockedFileTest,
                         ::testing::Values(TLockCase{"HardLinkedLockHeld", HardLinked, -1,
                                                     Report(5, 1, 1), 5, kOldText},
                                           TLockCase{"HardLinkedLockReleased", HardLinked, 500,
                                                     "same\n" + FixtureText(), 0, FixtureText()},
                                           TLockCase{"MountPointLockHeld", MountPoint, -1,
                                                     Report(5, 4, 0xB5), 5, kOldText},
                                           TLockCase{"MountPointLockReleased", MountPoint, 500,
                                                     "same\n" + FixtureText(), 0, FixtureText()}),
                         [](const auto& test) { return std::string(test.param.Label); });

}  // namespace
