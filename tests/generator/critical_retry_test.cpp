// Retry at the critical-error prompt repeats the operation that failed, whichever of the make's
// operations it was: strace fails one system call of the make once with EIO (an I/O error, which
// raises the prompt), the prompt answers Retry, and the make ends with the whole text in
// NAME.PAS and nothing else left in the folder. A prompt that comes back a fourth time gives up,
// so that a retry that repeats nothing ends with the report instead of asking forever.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "generator/critical_error_hook.h"
#include "generator/make_program_run.h"
#include "support/child_process.h"
#include "support/private_mounts.h"
#include "support/source_fixture.h"
#include "support/syscall_tracer.h"
#include "support/temp_dir.h"

namespace {

constexpr unsigned kYear = 2024;
constexpr int kPromptsBeforeGivingUp = 3;
const std::string kOldText = "old text\r\n";

int g_prompts = 0;
int g_code = -1;

bool CountAndRetry(int code) {
    g_code = code;
    return ++g_prompts <= kPromptsBeforeGivingUp;
}

// The child marks the end of its make in the trace with a call of access() on the file.
constexpr const char* kEndMarkCalls = "access,faccessat,faccessat2";

bool StartsWithCall(const std::string& line, const std::string& calls) {
    for (std::size_t from = 0; from <= calls.size();) {
        std::size_t comma = calls.find(',', from);
        if (comma == std::string::npos) comma = calls.size();
        if (line.rfind(calls.substr(from, comma - from) + "(", 0) == 0) return true;
        from = comma + 1;
    }
    return false;
}

// How many calls of `calls` (names separated by commas) strace's trace shows during the make.
int CallsIn(const std::string& trace, const std::string& calls) {
    int n = 0;
    for (std::size_t at = 0; at < trace.size();) {
        std::size_t end = trace.find('\n', at);
        if (end == std::string::npos) end = trace.size();
        const std::string line = trace.substr(at, end - at);
        if (StartsWithCall(line, kEndMarkCalls)) break;
        if (StartsWithCall(line, calls)) ++n;
        at = end + 1;
    }
    return n;
}

// --- Setups, in the make's folder ---------------------------------------------------------

void NoSetup(const std::string&) {}

void OldFile(const std::string& dir) {
    if (!WriteFile(dir + "/TVApp.PAS", kOldText)) ChildFail("old file");
}

// A second name for the file: it is written in place.
void HardLinkedOldFile(const std::string& dir) {
    OldFile(dir);
    if (::link((dir + "/TVApp.PAS").c_str(), (dir + "/other.PAS").c_str()) != 0) {
        ChildFail("link");
    }
}

// A file that is a mount point: the rename is refused, the text is copied into it at the end.
void MountPointOldFile(const std::string& dir) {
    if (!EnterPrivateMountNamespace().empty()) ChildFail("private mounts");
    OldFile(dir);
    if (!WriteFile(dir + "/source.PAS", kOldText) ||
        ::mount((dir + "/source.PAS").c_str(), (dir + "/TVApp.PAS").c_str(), nullptr, MS_BIND,
                nullptr) != 0) {
        ChildFail("bind mount");
    }
}

struct TRetryCase {
    const char* Label;
    const char* Calls;  // the system calls strace fails, the first one of them only
    bool OnlyTheFile;   // only calls on NAME.PAS itself count (not those on the temporary file)
    void (*Setup)(const std::string& dir);
    std::vector<std::string> Files;  // what the folder holds afterwards, each with the new text
};

void PrintTo(const TRetryCase& c, std::ostream* os) {
    *os << c.Label;
}

class CriticalRetryTest : public ::testing::TestWithParam<TRetryCase> {};

TEST_P(CriticalRetryTest, RetryRepeatsTheFailedOperation) {
    const TRetryCase& c = GetParam();
    std::string why;
    if (!TSyscallTracer::Available(why)) GTEST_SKIP() << why;
    if (c.Setup == MountPointOldFile) {
        const TProcessResult probe = RunInChild([] {
            if (const std::string refusal = EnterPrivateMountNamespace(); !refusal.empty()) {
                ChildWrite(refusal);
            }
        });
        if (!probe.Output.empty()) GTEST_SKIP() << "no private mounts here: " << probe.Output;
    }
    TTempDir dir;
    TTempDir logs;
    const std::string file = dir / "TVApp.PAS";
    const std::string log = logs / "strace.log";
    int go[2];
    int ready[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(ready), 0);
    // The child makes the file and then reports what the folder holds, seen from inside its
    // own mounts. strace attaches only once the set-up is done, so that none of the set-up's
    // own calls on the file is the one that fails.
    TProcess maker = StartChild([&] {
        ::close(go[1]);
        ::close(ready[0]);
        ::alarm(60);
        c.Setup(dir.Path());
        if (::write(ready[1], "r", 1) != 1) ChildFail("ready");
        ::close(ready[1]);
        char ch = 0;
        if (::read(go[0], &ch, 1) != 1) ChildFail("go");
        if (::chdir(dir.Path().c_str()) != 0) ChildFail("chdir");
        SetCriticalErrorHandler(CountAndRetry);
        TProgramInfoRec rec;
        RunMakeProgram(rec, kYear);
        if (::access(file.c_str(), F_OK) != 0) ChildFail("no file");
        std::string seen =
            "prompts " + std::to_string(g_prompts) + " code " + std::to_string(g_code) + "\n";
        for (const std::string& name : ListDir(dir.Path())) {
            seen += name + (ReadFile(dir / name) == FixtureText() ? " new\n" : " not new\n");
        }
        ChildWrite(seen);
    });
    ::close(go[0]);
    ::close(ready[1]);
    ASSERT_GT(maker.Pid(), 0);
    char set = 0;
    ASSERT_EQ(::read(ready[0], &set, 1), 1) << "the set-up did not finish";
    ::close(ready[0]);

    TSyscallTracer tracer(
        maker.Pid(), {c.Calls, "error=EIO:when=1", c.OnlyTheFile ? file : "", log, kEndMarkCalls});
    const bool traced = tracer.Attached();
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    const TProcessResult result = WaitChild(maker);
    tracer.Ending();

    ASSERT_TRUE(traced) << "strace did not attach";
    std::string expected = "prompts 1 code 12\n";
    for (const std::string& name : c.Files) expected += name + " new\n";
    EXPECT_EQ(result.Output, expected);
    EXPECT_EQ(result.ExitCode, 0) << "signal " << result.Signal;
    // Where only the calls on the file itself are traced, the failed one was made again.
    if (c.OnlyTheFile) {
        const std::string trace = ReadFile(log);
        EXPECT_NE(trace.find("(INJECTED)"), std::string::npos) << trace;
        EXPECT_GE(CallsIn(trace, c.Calls), 2) << trace;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, CriticalRetryTest,
    ::testing::Values(
        TRetryCase{"Create", "open,openat", false, NoSetup, {"TVApp.PAS"}},
        TRetryCase{"Write", "write", false, NoSetup, {"TVApp.PAS"}},
        TRetryCase{"SyncOfTheNewFile", "fsync", false, NoSetup, {"TVApp.PAS"}},
        TRetryCase{"CloseOfTheNewFile", "close", false, NoSetup, {"TVApp.PAS"}},
        TRetryCase{"SyncOverAnOldFile", "fsync", false, OldFile, {"TVApp.PAS"}},
        TRetryCase{"CloseInPlace", "close", true, HardLinkedOldFile, {"TVApp.PAS", "other.PAS"}},
        TRetryCase{"Rename", "rename,renameat,renameat2", false, OldFile, {"TVApp.PAS"}},
        TRetryCase{"CopyIntoTheFile",
                   "write,pwrite64",
                   true,
                   MountPointOldFile,
                   {"TVApp.PAS", "source.PAS"}},
        TRetryCase{
            "CloseAfterTheCopy", "close", true, MountPointOldFile, {"TVApp.PAS", "source.PAS"}}),
    [](const auto& test) { return std::string(test.param.Label); });

}  // namespace
