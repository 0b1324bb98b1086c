// Faults met by build/skelwright in a real terminal on a real file system, one row each: the
// report line on standard output, the exit code, what is left on disk, and the terminal given
// back. The faults come from the file system (a missing folder, a folder or a read-only file of
// that name, a full disk, a read-only file system) or from the process's limits (no free file
// handle, no memory left).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/run_steps.h"
#include "e2e/scratch_mount.h"
#include "e2e/tmux_session.h"
#include "generator/source_text.h"
#include "support/address_space.h"

namespace fs = std::filesystem;

namespace {

const char* const kOldText = "old text, kept\r\n";

enum class TNeeds { Nothing, Nobody, Disk };

struct TFaultRun {
    TmuxSession& Tmux;
    fs::path Work;                  // where the program runs and NAME.PAS goes
    TScratchMount* Disk = nullptr;  // the tmpfs on Work, for rows that need one
};

struct TFault {
    const char* Name;
    TNeeds Needs;
    std::string ProgramName;  // typed into Program Information
    // The folder made ready before the start (Work exists, empty, owned by root, mode 0777).
    std::function<void(TFaultRun&)> Prepare;
    // The make, and whatever must come with it, once the facts are in.
    std::function<void(TFaultRun&)> Provoke;
    int Exit;
    std::string Stdout;
    std::vector<std::string> NamesAfter;          // in Work
    std::optional<std::string> ProgramFileAfter;  // NAME.PAS's bytes, when it is a file
};

const char* const kDescription = "Faults and failures";
const char* const kAuthor = "Test Author";

void BeginMakeKey(TFaultRun& run) {
    run.Tmux.Keys({"M-b"});
}

// Begin Make on a read-only file system: the prompt comes up on the bottom row; Esc gives up.
void CancelAtReadOnlyPrompt(TFaultRun& run) {
    run.Tmux.Keys({"M-b"});
    ASSERT_TRUE(ShowsPrompt(run.Tmux, "File system is read-only"));
    run.Tmux.Keys({"Escape"});
}

// The running program's own (soft) limit of `resource` lowered to `value`.
void LowerLimit(TFaultRun& run, __rlimit_resource resource, rlim_t value) {
    const int pid = run.Tmux.ProgramPid();
    ASSERT_GT(pid, 0);
    rlimit old{};
    ASSERT_EQ(::prlimit(pid, resource, nullptr, &old), 0);
    const rlimit lowered{value, old.rlim_max};
    ASSERT_EQ(::prlimit(pid, resource, &lowered, nullptr), 0);
}

std::size_t OpenDescriptors(int pid) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        ++n;
    }
    return n;
}

// The report of a full disk: the first 128 bytes find no room, at the write statement whose
// bytes fill the buffer (check 2 is statement 0).
std::string FullDiskReport(const std::string& name) {
    const std::string year = YearText(ThisYear());
    const TSourceValues values{name, kDescription, kAuthor, year};
    std::string text;
    std::size_t statement = 0;
    for (; statement < kWriteStatementCount; ++statement) {
        AppendWriteStatement(text, statement, values);
        if (text.size() >= 128) break;
    }
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error 101 at 0002:%04zX.\r\n", statement + 2);
    return line;
}

void MakeReadOnlyOldFile(const fs::path& path) {
    WriteFileBytes(path, kOldText);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
}

const std::vector<TFault>& Faults() {
    static const std::vector<TFault> faults = {
        {"MissingDirectory",
         TNeeds::Nothing,
         "nodir/x",
         [](TFaultRun&) {},
         BeginMakeKey,
         3,
         "Runtime error 003 at 0001:0001.\r\n",
         {},
         std::nullopt},
        {"DirectoryOfThatName",
         TNeeds::Nothing,
         "Hello",
         [](TFaultRun& run) { fs::create_directory(run.Work / "Hello.PAS"); },
         BeginMakeKey,
         5,
         "Runtime error 005 at 0001:0001.\r\n",
         {"Hello.PAS/"},
         std::nullopt},
        // The folder would take a new file: the program must still not replace one it may not
        // write.
        {"ReadOnlyFileInWritableFolder",
         TNeeds::Nobody,
         "Hello",
         [](TFaultRun& run) { MakeReadOnlyOldFile(run.Work / "Hello.PAS"); },
         BeginMakeKey,
         5,
         "Runtime error 005 at 0001:0001.\r\n",
         {"Hello.PAS"},
         kOldText},
        {"ReadOnlyFileInClosedFolder",
         TNeeds::Nobody,
         "Hello",
         [](TFaultRun& run) {
             MakeReadOnlyOldFile(run.Work / "Hello.PAS");
             fs::permissions(run.Work, fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
         },
         BeginMakeKey,
         5,
         "Runtime error 005 at 0001:0001.\r\n",
         {"Hello.PAS"},
         kOldText},
        // A limit set before the start cannot do this: the program holds 6 descriptors while it
        // runs (the standard three, the terminal, the signal pipe's two ends) and needs a seventh
        // at start-up to read the terminal's description, so the lowest limit it starts with
        // also leaves the one the create needs. The limit is lowered on the running program
        // instead, to what it holds.
        {"NoFreeHandle",
         TNeeds::Nothing,
         "Hello",
         [](TFaultRun&) {},
         [](TFaultRun& run) {
             LowerLimit(run, RLIMIT_NOFILE, OpenDescriptors(run.Tmux.ProgramPid()));
             run.Tmux.Keys({"M-b"});
         },
         4,
         "Runtime error 004 at 0001:0001.\r\n",
         {},
         std::nullopt},
        {"FullDisk",
         TNeeds::Disk,
         "Hello",
         [](TFaultRun& run) { ASSERT_GT(run.Disk->Fill("filler"), 0u); },
         BeginMakeKey,
         101,
         FullDiskReport("Hello"),
         {"filler"},
         std::nullopt},
        {"FullDiskOverAnOldFile",
         TNeeds::Disk,
         "Hello",
         [](TFaultRun& run) {
             WriteFileBytes(run.Work / "Hello.PAS", kOldText);
             ASSERT_GT(run.Disk->Fill("filler"), 0u);
         },
         BeginMakeKey,
         101,
         FullDiskReport("Hello"),
         {"Hello.PAS", "filler"},
         kOldText},
        {"ReadOnlyFileSystem",
         TNeeds::Disk,
         "Hello",
         [](TFaultRun& run) { ASSERT_TRUE(run.Disk->SetReadOnly(true)) << run.Disk->Error(); },
         CancelAtReadOnlyPrompt,
         19,
         "Runtime error 019 at 0001:0001.\r\n",
         {},
         std::nullopt},
        {"ReadOnlyFileSystemOverAnOldFile",
         TNeeds::Disk,
         "Hello",
         [](TFaultRun& run) {
             WriteFileBytes(run.Work / "Hello.PAS", kOldText);
             ASSERT_TRUE(run.Disk->SetReadOnly(true)) << run.Disk->Error();
         },
         CancelAtReadOnlyPrompt,
         19,
         "Runtime error 019 at 0001:0001.\r\n",
         {"Hello.PAS"},
         kOldText},
        // Nothing the program does after start-up needs more memory, except a larger screen:
        // with the address space held to what it uses, a resize to 600 × 300 cannot be met.
        {"HeapExhausted",
         TNeeds::Nothing,
         "Hello",
         [](TFaultRun&) {},
         [](TFaultRun& run) {
             const std::size_t used = AddressSpaceOf(run.Tmux.ProgramPid());
             ASSERT_GT(used, 0u);
             LowerLimit(run, RLIMIT_AS, used);
             run.Tmux.Resize(600, 300);
         },
         203,
         "Runtime error 203 at 00CB:0000.\r\n",
         {},
         std::nullopt},
    };
    return faults;
}

void PrintTo(const TFault& fault, std::ostream* out) {
    *out << fault.Name;
}

class Fault : public ::testing::TestWithParam<TFault> {};

TEST_P(Fault, EndsWithTheReportAndLeavesDiskAndTerminalAsTheyShouldBe) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    const TFault& fault = GetParam();
    std::string why;
    if (fault.Needs == TNeeds::Disk && !EnterPrivateMounts(why)) {
        GTEST_SKIP() << "no tmpfs of our own can be mounted here: " << why;
    }
    if (fault.Needs == TNeeds::Nobody && !CanRunAsNobody(why)) GTEST_SKIP() << why;
#if defined(__SANITIZE_ADDRESS__)
    if (std::string(fault.Name) == "HeapExhausted") {
        GTEST_SKIP() << "under AddressSanitizer the sanitizer itself needs new address space and "
                        "ends the program with its own \"Failed to mmap\" before the program sees "
                        "a failed allocation";
    }
#endif
    TmuxSession tmux;
    TFaultRun run{tmux, tmux.Dir() / "work"};
    fs::create_directory(run.Work);
    fs::permissions(run.Work, fs::perms::all);
    std::optional<TScratchMount> disk;
    if (fault.Needs == TNeeds::Disk) {
        disk.emplace(run.Work, 64 * 1024);
        ASSERT_TRUE(disk->Mounted()) << disk->Error();
        run.Disk = &*disk;
    }
    fault.Prepare(run);
    if (HasFatalFailure()) return;

    ASSERT_TRUE(
        StartSkelwright(tmux, run.Work.string(), fault.Needs == TNeeds::Nobody ? kAsNobody : ""));
    ASSERT_TRUE(CloseAboutBox(tmux));
    ASSERT_TRUE(OpenProgramInfo(tmux));
    ASSERT_TRUE(TypeFacts(tmux, {fault.ProgramName, kDescription, kAuthor}));
    fault.Provoke(run);
    if (HasFatalFailure()) return;

    ASSERT_EQ(tmux.WaitForExit(), fault.Exit) << tmux.Screen();
    EXPECT_EQ(tmux.ProgramStdout(), fault.Stdout);
    EXPECT_TRUE(TerminalGivenBack(tmux));
    EXPECT_EQ(NamesIn(run.Work), fault.NamesAfter);
    if (fault.ProgramFileAfter) {
        EXPECT_EQ(ReadFileBytes(run.Work / (fault.ProgramName + ".PAS")), *fault.ProgramFileAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, Fault, ::testing::ValuesIn(Faults()),
                         [](const ::testing::TestParamInfo<TFault>& test) {
                             return test.param.Name;
                         });

}  // namespace
