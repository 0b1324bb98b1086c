// Begin Make where the file system says no: the exact report, the exit code, and that an
// existing file stays as it was with no temporary file left behind.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "generator/critical_error_hook.h"
#include "generator/make_program_run.h"
#include "support/child_process.h"
#include "support/nobody.h"
#include "support/private_mounts.h"
#include "support/source_fixture.h"
#include "support/temp_dir.h"
#include "support/unnamed_files.h"

namespace {

constexpr unsigned kYear = 2024;
const std::string kOldText = "old text\r\n";

std::string Report(int number, unsigned segment, unsigned offset) {
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", number, segment,
                  offset);
    return line;
}

// The report for the write statement that carries byte `offset` of the text.
std::string WriteReport(int number, std::size_t offset) {
    return Report(number, 0x0002, static_cast<unsigned>(2 + FixtureStatementOfByte(offset)));
}

// --- Setups, run in the make's folder (inside the private mount when there is one) ---------

void NoSetup(const std::string&) {}

void OldFile(const std::string& dir) {
    if (!WriteFile(dir + "/TVApp.PAS", kOldText)) ChildFail("old file");
}

void ReadOnlyOldFile(const std::string& dir) {
    OldFile(dir);
    // The folder itself would take a new file: only the file's own bits say no.
    if (::chmod((dir + "/TVApp.PAS").c_str(), 0444) != 0 || ::chmod(dir.c_str(), 0777) != 0) {
        ChildFail("chmod");
    }
}

// A link to a file that does not exist yet: the make creates that file.
void LinkToMissingFile(const std::string& dir) {
    if (::symlink("made.PAS", (dir + "/TVApp.PAS").c_str()) != 0) ChildFail("symlink");
}

void FolderOfThatName(const std::string& dir) {
    if (::mkdir((dir + "/TVApp.PAS").c_str(), 0755) != 0) ChildFail("mkdir");
}

// A socket cannot be opened as a file: the host says ENXIO, which reads as "not ready".
void SocketOfThatName(const std::string& dir) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir + "/TVApp.PAS";
    if (fd < 0 || path.size() >= sizeof address.sun_path) ChildFail("socket");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The socket interface takes every kind of address as a sockaddr.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ChildFail("bind");
    }
}

void PlainFileAsFolder(const std::string& dir) {
    if (!WriteFile(dir + "/afile", "x")) ChildFail("afile");
}

// Ends the case early as skipped, with the reason.
[[noreturn]] void SkipCase(const std::string& why);

// Fills the 8 KiB file system: 8192 bytes of old file and filler together.
void FullDisk(const std::string& dir) {
    if (!WriteFile(dir + "/fill", std::string(8192, 'f'))) ChildFail("fill");
}
// The old file takes one of the two pages; it is longer than the new text.
void FullDiskWithLargerOldFile(const std::string& dir) {
    if (!WriteFile(dir + "/TVApp.PAS", std::string(4096, 'o')) ||
        !WriteFile(dir + "/fill", std::string(4096, 'f'))) {
        ChildFail("fill");
    }
}
// The same page, but the old file is shorter than the new text.
void FullDiskWithSmallerOldFile(const std::string& dir) {
    if (!WriteFile(dir + "/TVApp.PAS", kOldText) ||
        !WriteFile(dir + "/fill", std::string(4096, 'f'))) {
        ChildFail("fill");
    }
}

// Takes every free inode of the file system (in a tmpfs of three: its root and two files).
void NoFreeInode(const std::string& dir) {
    for (int i = 0;; ++i) {
        const std::string name = dir + "/fill" + std::to_string(i);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == ENOSPC) return;
            ChildFail("fill");
        }
        ::close(fd);
    }
}
void NoFreeInodeWithOldFile(const std::string& dir) {
    OldFile(dir);
    NoFreeInode(dir);
}

// The inode quota of nobody, the maker, used up by the old file and one more (the tmpfs
// allows nobody two inodes).
void InodeQuotaWithOldFile(const std::string& dir) {
    OldFile(dir);
    if (!WriteFile(dir + "/fill", "f") || ::chown((dir + "/TVApp.PAS").c_str(), kNobody, 0) != 0 ||
        ::chown((dir + "/fill").c_str(), kNobody, 0) != 0 || ::chmod(dir.c_str(), 0777) != 0) {
        ChildFail("quota setup");
    }
}

// TVApp.PAS is a mount point: another file is mounted onto it, so no rename replaces it.
void OldFileThatIsAMountPoint(const std::string& dir) {
    OldFile(dir);
    if (!WriteFile(dir + "/source.PAS", kOldText) ||
        ::mount((dir + "/source.PAS").c_str(), (dir + "/TVApp.PAS").c_str(), nullptr, MS_BIND,
                nullptr) != 0) {
        ChildFail("bind mount");
    }
}

// The folder takes new entries but lets none go (chattr +a).
void AppendOnlyFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) ChildFail("folder flags");
    flags |= FS_APPEND_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
        SkipCase(std::string("the folder cannot be made append-only (needs root outside a user "
                             "namespace, and a tmpfs that takes it): ") +
                 std::strerror(errno));
    }
    ::close(fd);
}
void AppendOnlyFolderWithOldFile(const std::string& dir) {
    OldFile(dir);
    AppendOnlyFolder(dir);
}

// --- Limits, set in the child that makes --------------------------------------------------

void NoLimit() {}

void AsNobody() {
    if (::geteuid() != 0) return;  // a plain user is refused by the bits already
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ChildFail("setuid nobody");
    }
}

// Leaves `count` file descriptors free.
void FreeHandles(int count) {
    const rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ChildFail("RLIMIT_NOFILE");
    std::vector<int> taken;
    for (int fd = 0; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) taken.push_back(fd);
    for (int i = 0; i < count; ++i) {
        ::close(taken.back());
        taken.pop_back();
    }
}
void NoFreeHandle() {
    FreeHandles(0);
}
// The old file and the temporary file open: no descriptor left for the close's second one.
void TwoFreeHandles() {
    FreeHandles(2);
}
void ThreeFreeHandles() {
    FreeHandles(3);
}

void NoUnnamedFiles() {
    if (const std::string why = RefuseUnnamedFiles(); !why.empty()) ChildFail(why);
}

void FileSizeLimit(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ChildFail("RLIMIT_FSIZE");
}
void SizeLimitInSecondBuffer() {
    FileSizeLimit(200);
}
void SizeLimitInLastBuffer() {
    FileSizeLimit(3813 - 50);
}

bool PromptCancels(int code) {
    ChildWrite("prompt " + std::to_string(code) + "\n");
    return false;
}
void CancellingPrompt() {
    SetCriticalErrorHandler(PromptCancels);
}

std::string g_mount_point;
bool PromptMountsWritable(int code) {
    ChildWrite("prompt " + std::to_string(code) + "\n");
    return ::mount(nullptr, g_mount_point.c_str(), nullptr, MS_REMOUNT, "size=64k") == 0;
}
void RetryingPrompt() {
    SetCriticalErrorHandler(PromptMountsWritable);
}

// --- A private tmpfs ----------------------------------------------------------------------

enum class TMount { None, Small, ReadOnly, Roomy, ThreeInodes, InodeQuota };

// The tmpfs options of each kind of mount.
const char* MountOptions(TMount mount) {
    switch (mount) {
        case TMount::Roomy:
            return "size=1m";
        case TMount::ThreeInodes:
            return "size=64k,nr_inodes=3";
        case TMount::InodeQuota:
            return "size=64k,usrquota,usrquota_inode_hardlimit=2";
        default:
            return "size=8k";
    }
}

// Enters a mount namespace of our own (as root, or as root of a new user namespace) and puts a
// tmpfs on `dir`. Returns an empty text, or why it cannot be done here.
std::string MountPrivateTmpfs(const std::string& dir, const char* options) {
    if (std::string why = EnterPrivateMountNamespace(); !why.empty()) return why;
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0) {
        return std::string("mount tmpfs: ") + std::strerror(errno);
    }
    return {};
}

// --- The table ----------------------------------------------------------------------------

struct TFailureCase {
    const char* Label;
    std::string Name;                   // as typed into the record
    void (*Setup)(const std::string&);  // in the folder, before the make
    TMount Mount;
    void (*Limit)();  // in the making child
    std::string Output;
    int ExitCode;
    std::vector<std::string> Files;  // what the folder holds afterwards
    std::string TVAppPas;            // the content of TVApp.PAS afterwards ("" = none)
};

// What one run left behind, as seen from inside its mount.
struct TOutcome {
    std::string Skip;
    TProcessResult Make;
    std::vector<std::string> Files;
    std::string TVAppPas;
};

std::string Field(const std::string& text) {
    return std::to_string(text.size()) + ":" + text;
}

// Reads the fields that Field wrote, in order.
std::vector<std::string> Fields(const std::string& wire) {
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < wire.size();) {
        const std::size_t colon = wire.find(':', at);
        if (colon == std::string::npos) break;
        const std::size_t size = std::stoul(wire.substr(at, colon - at));
        fields.push_back(wire.substr(colon + 1, size));
        at = colon + 1 + size;
    }
    return fields;
}

void SkipCase(const std::string& why) {
    ChildWrite(Field("skip") + Field(why));
    ::_exit(0);
}

// The case runs in a child that owns the mount (if any) and looks at the folder after the
// make, which runs in a grandchild; the child sends back what it saw.
TOutcome RunCase(const TFailureCase& c, const std::string& dir) {
    const TProcessResult outer = RunInChild([&] {
        if (c.Mount != TMount::None) {
            const std::string why = MountPrivateTmpfs(dir, MountOptions(c.Mount));
            if (!why.empty()) {
                ChildWrite(Field("skip") + Field(why));
                return;
            }
        }
        c.Setup(dir);
        if (c.Mount == TMount::ReadOnly &&
            ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            ChildFail("remount read-only");
        }
        g_mount_point = dir;
        const TProcessResult make = RunInChild([&] {
            if (::chdir(dir.c_str()) != 0) ChildFail("chdir");
            c.Limit();
            TProgramInfoRec rec;
            rec.ProgramName = c.Name;
            RunMakeProgram(rec, kYear);
        });
        std::string files;
        for (const std::string& name : ListDir(dir)) files += name + "\n";
        ChildWrite(Field("ran") + Field(make.Output) + Field(std::to_string(make.ExitCode)) +
                   Field(std::to_string(make.Signal)) + Field(files) +
                   Field(ReadFile(dir + "/TVApp.PAS")));
    });
    TOutcome outcome;
    const std::vector<std::string> fields = Fields(outer.Output);
    if (outer.ExitCode != 0 || fields.empty()) {
        outcome.Skip = "child failed (exit " + std::to_string(outer.ExitCode) + ", signal " +
                       std::to_string(outer.Signal) +
                       "): " + outer.Output;  // reported as a failure below
        return outcome;
    }
    if (fields[0] == "skip") {
        outcome.Skip = fields.at(1);
        return outcome;
    }
    outcome.Make.Output = fields.at(1);
    outcome.Make.ExitCode = std::stoi(fields.at(2));
    outcome.Make.Signal = std::stoi(fields.at(3));
    for (std::size_t at = 0, end = 0; (end = fields.at(4).find('\n', at)) != std::string::npos;
         at = end + 1) {
        outcome.Files.push_back(fields[4].substr(at, end - at));
    }
    outcome.TVAppPas = fields.at(5);
    return outcome;
}

void PrintTo(const TFailureCase& c, std::ostream* os) {
    *os << c.Label;
}

class MakeFailureTest : public ::testing::TestWithParam<TFailureCase> {};

TEST_P(MakeFailureTest, ReportsAndLeavesTheFolderAsItWas) {
    const TFailureCase& c = GetParam();
    TTempDir dir;
    const TOutcome outcome = RunCase(c, dir.Path());
    ASSERT_EQ(outcome.Skip.rfind("child failed", 0), std::string::npos) << outcome.Skip;
    if (!outcome.Skip.empty()) {
        GTEST_SKIP() << "needs a private tmpfs (root, or unprivileged user namespaces) with "
                     << MountOptions(c.Mount)
                     << ", and what the case sets up there: " << outcome.Skip;
    }
    EXPECT_EQ(outcome.Make.Output, c.Output);
    EXPECT_EQ(outcome.Make.ExitCode, c.ExitCode);
    EXPECT_EQ(outcome.Make.Signal, 0);
    EXPECT_EQ(outcome.Files, c.Files) << "a temporary file left, or a file lost";
    EXPECT_EQ(outcome.TVAppPas, c.TVAppPas);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MakeFailureTest,
    ::testing::Values(
        TFailureCase{
            "MissingFolder", "nodir/x", NoSetup, TMount::None, NoLimit, Report(3, 1, 1), 3, {}, ""},
        TFailureCase{"PlainFileAsFolder",
                     "afile/x",
                     PlainFileAsFolder,
                     TMount::None,
                     NoLimit,
                     Report(3, 1, 1),
                     3,
                     {"afile"},
                     ""},
        TFailureCase{"FolderOfThatName",
                     "TVApp",
                     FolderOfThatName,
                     TMount::None,
                     NoLimit,
                     Report(5, 1, 1),
                     5,
                     {"TVApp.PAS/"},
                     ""},
        TFailureCase{"NulInName",
                     std::string("a\0b", 3),
                     NoSetup,
                     TMount::None,
                     NoLimit,
                     Report(5, 1, 1),
                     5,
                     {},
                     ""},
        TFailureCase{"SocketOfThatName",
                     "TVApp",
                     SocketOfThatName,
                     TMount::None,
                     NoLimit,
                     Report(21, 1, 1),
                     21,
                     {"TVApp.PAS"},
                     ""},
        TFailureCase{"ReadOnlyFile",
                     "TVApp",
                     ReadOnlyOldFile,
                     TMount::None,
                     AsNobody,
                     Report(5, 1, 1),
                     5,
                     {"TVApp.PAS"},
                     kOldText},
        // A file that nobody may write is read-only for root too, who may write anything.
        TFailureCase{"ReadOnlyFileForAnyUser",
                     "TVApp",
                     ReadOnlyOldFile,
                     TMount::None,
                     NoLimit,
                     Report(5, 1, 1),
                     5,
                     {"TVApp.PAS"},
                     kOldText},
        TFailureCase{"NoFreeHandle",
                     "TVApp",
                     NoSetup,
                     TMount::None,
                     NoFreeHandle,
                     Report(4, 1, 1),
                     4,
                     {},
                     ""},
        TFailureCase{"NoFreeHandleOldFile",
                     "TVApp",
                     OldFile,
                     TMount::None,
                     NoFreeHandle,
                     Report(4, 1, 1),
                     4,
                     {"TVApp.PAS"},
                     kOldText},
        TFailureCase{"FileTooLargeMidText",
                     "TVApp",
                     OldFile,
                     TMount::None,
                     SizeLimitInSecondBuffer,
                     WriteReport(101, 255),
                     101,
                     {"TVApp.PAS"},
                     kOldText},
        TFailureCase{"FileTooLargeThroughLinkToMissingFile",
                     "TVApp",
                     LinkToMissingFile,
                     TMount::None,
                     SizeLimitInSecondBuffer,
                     WriteReport(101, 255),
                     101,
                     {"TVApp.PAS"},
                     ""},
        TFailureCase{"FileTooLargeAtClose",
                     "TVApp",
                     NoSetup,
                     TMount::None,
                     SizeLimitInLastBuffer,
                     Report(101, 3, 0xB4),
                     101,
                     {},
                     ""},
        TFailureCase{"DiskFull",
                     "TVApp",
                     FullDisk,
                     TMount::Small,
                     NoLimit,
                     WriteReport(101, 127),
                     101,
                     {"fill"},
                     ""},
        // The text fits into the old file's blocks: it is written there.
        TFailureCase{"DiskFullLargerOldFile",
                     "TVApp",
                     FullDiskWithLargerOldFile,
                     TMount::Small,
                     NoLimit,
                     "",
                     0,
                     {"TVApp.PAS", "fill"},
                     FixtureText()},
        TFailureCase{"DiskFullSmallerOldFile",
                     "TVApp",
                     FullDiskWithSmallerOldFile,
                     TMount::Small,
                     NoLimit,
                     WriteReport(101, 127),
                     101,
                     {"TVApp.PAS", "fill"},
                     kOldText},
        // No room for one more folder entry: a new file is refused, an old one written in place.
        TFailureCase{"NoFreeInode",
                     "TVApp",
                     NoFreeInode,
                     TMount::ThreeInodes,
                     NoLimit,
                     Report(5, 1, 1),
                     5,
                     {"fill0", "fill1"},
                     ""},
        TFailureCase{"NoFreeInodeOldFile",
                     "TVApp",
                     NoFreeInodeWithOldFile,
                     TMount::ThreeInodes,
                     NoLimit,
                     "",
                     0,
                     {"TVApp.PAS", "fill0"},
                     FixtureText()},
        TFailureCase{"InodeQuotaOldFile",
                     "TVApp",
                     InodeQuotaWithOldFile,
                     TMount::InodeQuota,
                     AsNobody,
                     "",
                     0,
                     {"TVApp.PAS", "fill"},
                     FixtureText()},
        // The close goes through a second descriptor of the temporary file (kept open for a
        // repeat, and to name the unnamed file); without one free the close says so.
        TFailureCase{"MountPointTwoFreeHandles",
                     "TVApp",
                     OldFileThatIsAMountPoint,
                     TMount::Roomy,
                     TwoFreeHandles,
                     Report(4, 3, 0xB4),
                     4,
                     {"TVApp.PAS", "source.PAS"},
                     kOldText},
        TFailureCase{"MountPointThreeFreeHandles",
                     "TVApp",
                     OldFileThatIsAMountPoint,
                     TMount::Roomy,
                     ThreeFreeHandles,
                     "",
                     0,
                     {"TVApp.PAS", "source.PAS"},
                     FixtureText()},
        // A folder that removes no entry gets no temporary file that could stay there.
        TFailureCase{"AppendOnlyFolderNewFile",
                     "TVApp",
                     AppendOnlyFolder,
                     TMount::Roomy,
                     NoLimit,
                     "",
                     0,
                     {"TVApp.PAS"},
                     FixtureText()},
        TFailureCase{"AppendOnlyFolderOldFile",
                     "TVApp",
                     AppendOnlyFolderWithOldFile,
                     TMount::Roomy,
                     NoLimit,
                     "",
                     0,
                     {"TVApp.PAS"},
                     FixtureText()},
        TFailureCase{"AppendOnlyFolderNewFileTooLarge",
                     "TVApp",
                     AppendOnlyFolder,
                     TMount::Roomy,
                     SizeLimitInSecondBuffer,
                     WriteReport(101, 255),
                     101,
                     {},
                     ""},
        // Written in place: what reached the file before the failure stays, as for any
        // file written in place.
        TFailureCase{"AppendOnlyFolderOldFileTooLarge",
                     "TVApp",
                     AppendOnlyFolderWithOldFile,
                     TMount::Roomy,
                     SizeLimitInSecondBuffer,
                     WriteReport(101, 255),
                     101,
                     {"TVApp.PAS"},
                     FixtureText().substr(0, 200)},
        // Where only a named temporary file could be made, none is: it could not go again.
        TFailureCase{"AppendOnlyFolderNewFileNoUnnamedFiles",
                     "TVApp",
                     AppendOnlyFolder,
                     TMount::Roomy,
                     NoUnnamedFiles,
                     Report(5, 1, 1),
                     5,
                     {},
                     ""},
        TFailureCase{"ReadOnlyFileSystem",
                     "TVApp",
                     NoSetup,
                     TMount::ReadOnly,
                     NoLimit,
                     Report(19, 1, 1),
                     19,
                     {},
                     ""},
        TFailureCase{"ReadOnlyFileSystemOldFile",
                     "TVApp",
                     OldFile,
                     TMount::ReadOnly,
                     NoLimit,
                     Report(19, 1, 1),
                     19,
                     {"TVApp.PAS"},
                     kOldText},
        TFailureCase{"PromptCancelled",
                     "TVApp",
                     NoSetup,
                     TMount::ReadOnly,
                     CancellingPrompt,
                     "prompt 0\n" + Report(19, 1, 1),
                     19,
                     {},
                     ""},
        TFailureCase{"PromptRetried",
                     "TVApp",
                     OldFile,
                     TMount::ReadOnly,
                     RetryingPrompt,
                     "prompt 0\n",
                     0,
                     {"TVApp.PAS"},
                     FixtureText()}),
    [](const auto& test) { return std::string(test.param.Label); });

}  // namespace
