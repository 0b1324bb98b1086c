// A fatal signal in the middle of Begin Make leaves neither the hidden temporary file nor a
// changed NAME.PAS behind: a handler of the program's own calls RemovePendingTemporaryFile, and
// where the signal has its default disposition the make's own handler does it and the program
// still dies of the signal. An ignored signal stays ignored. Where the file system makes files
// without a name, the text is written into one, so that even SIGKILL leaves nothing behind.
#include "generator/pending_temporary_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "generator/make_program_run.h"
#include "shared/run_error.h"
#include "support/child_process.h"
#include "support/source_fixture.h"
#include "support/syscall_hold.h"
#include "support/syscall_tracer.h"
#include "support/temp_dir.h"
#include "support/unnamed_files.h"

namespace {

constexpr unsigned kYear = 2024;
constexpr int kHandled = 77;  // the exit code of the child's own handler
const std::string kOldText = "old text\r\n";

void RemoveAndEnd(int) {
    RemovePendingTemporaryFile();
    ::_exit(kHandled);
}

// What the signal is set to when the make starts.
enum class TDisposition { OwnHandler, Default, Ignored };

// The temporary file: without a name where the file system can make one, or (as on a file
// system that cannot) a hidden name from the start.
enum class TTemporary { Unnamed, Named };

struct TSignalCase {
    int Signal;
    TDisposition Disposition;
    TTemporary Temporary = TTemporary::Named;
};

std::string CaseName(const TSignalCase& c) {
    static const char* const kKinds[] = {"OwnHandler", "Default", "Ignored"};
    return std::string(sigabbrev_np(c.Signal)) + kKinds[static_cast<int>(c.Disposition)] +
           (c.Temporary == TTemporary::Unnamed ? "Unnamed" : "");
}

void PrintTo(const TSignalCase& c, std::ostream* os) {
    *os << CaseName(c);
}

class PendingTemporaryFileTest : public ::testing::TestWithParam<TSignalCase> {};

TEST_P(PendingTemporaryFileTest, SignalMidMakeLeavesNoTemporaryFile) {
    const TSignalCase c = GetParam();
    std::string why;
    if (!TSyscallHold::Available(why)) GTEST_SKIP() << why;
    TTempDir dir;
    ASSERT_TRUE(WriteFile(dir / "TVApp.PAS", kOldText));
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    TProcess maker = StartChild([&] {
        ::close(go[1]);
        ::alarm(60);
        const rlimit noCore{0, 0};  // SIGQUIT would leave a core file in the folder
        ::setrlimit(RLIMIT_CORE, &noCore);
        struct sigaction action {};
        action.sa_handler = c.Disposition == TDisposition::OwnHandler ? RemoveAndEnd
                            : c.Disposition == TDisposition::Default  ? SIG_DFL
                                                                      : SIG_IGN;
        sigemptyset(&action.sa_mask);
        ::sigaction(c.Signal, &action, nullptr);
        if (c.Temporary == TTemporary::Named) {
            if (const std::string refusal = RefuseUnnamedFiles(); !refusal.empty()) {
                ChildFail(refusal);
            }
        }
        char ch = 0;
        if (::read(go[0], &ch, 1) != 1) ChildFail("go");
        if (::chdir(dir.Path().c_str()) != 0) ChildFail("chdir");
        TProgramInfoRec rec;
        RunMakeProgram(rec, kYear);
    });
    ::close(go[0]);
    ASSERT_GT(maker.Pid(), 0);

    // strace holds the maker once its text is written and synced, before the rename; the
    // signal comes then, and the maker goes on when the hold lets it.
    TSyscallHold hold(maker.Pid());
    const bool traced = hold.Attached();

    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    const bool pending =
        traced && hold.Held() && HoldsUnfinishedFile(maker.Pid(), dir.Path(), "TVApp.PAS");
    ::kill(maker.Pid(), c.Signal);
    hold.Release();
    const TProcessResult result = WaitChild(maker);

    ASSERT_TRUE(traced) << "strace did not attach";
    ASSERT_TRUE(pending) << "no temporary file showed";
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"TVApp.PAS"});
    switch (c.Disposition) {
        case TDisposition::OwnHandler:
            EXPECT_EQ(result.ExitCode, kHandled)
                << "signal " << result.Signal << ": " << result.Output;
            EXPECT_EQ(ReadFile(dir / "TVApp.PAS"), kOldText);
            break;
        case TDisposition::Default:
            EXPECT_EQ(result.Signal, c.Signal)
                << "exit " << result.ExitCode << ": " << result.Output;
            EXPECT_EQ(ReadFile(dir / "TVApp.PAS"), kOldText);
            break;
        case TDisposition::Ignored:
            EXPECT_EQ(result.ExitCode, 0) << "signal " << result.Signal << ": " << result.Output;
            EXPECT_EQ(ReadFile(dir / "TVApp.PAS"), FixtureText());
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PendingTemporaryFileTest,
    ::testing::Values(
        TSignalCase{SIGTERM, TDisposition::OwnHandler},
        TSignalCase{SIGHUP, TDisposition::OwnHandler},
        TSignalCase{SIGQUIT, TDisposition::OwnHandler}, TSignalCase{SIGTERM, TDisposition::Default},
        TSignalCase{SIGHUP, TDisposition::Default}, TSignalCase{SIGQUIT, TDisposition::Default},
        TSignalCase{SIGINT, TDisposition::Default}, TSignalCase{SIGHUP, TDisposition::Ignored},
        TSignalCase{SIGTERM, TDisposition::OwnHandler, TTemporary::Unnamed},
        TSignalCase{SIGTERM, TDisposition::Default, TTemporary::Unnamed},
        TSignalCase{SIGHUP, TDisposition::Ignored, TTemporary::Unnamed}),
    [](const ::testing::TestParamInfo<TSignalCase>& test) { return CaseName(test.param); });

// SIGKILL cannot be caught, so no handler can remove a named temporary file: killed while its
// text is synced, before the text has a name, a make leaves the folder as it was.
struct TKillCase {
    const char* Label;
    bool OldFile;  // TVApp.PAS exists before the make
};

void PrintTo(const TKillCase& c, std::ostream* os) {
    *os << c.Label;
}

class KilledMakeTest : public ::testing::TestWithParam<TKillCase> {};

TEST_P(KilledMakeTest, LeavesTheFolderAsItWas) {
    const TKillCase& c = GetParam();
    std::string why;
    if (!TSyscallTracer::Available(why)) GTEST_SKIP() << why;
    TTempDir dir;
    const int probe = ::open(dir.Path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "the temporary folder's file system makes no file without a name ("
                     << std::strerror(errno) << "): there a killed make keeps its named one";
    }
    ::close(probe);
    if (c.OldFile) {
        ASSERT_TRUE(WriteFile(dir / "TVApp.PAS", kOldText));
    }
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    TProcess maker = StartChild([&] {
        ::close(go[1]);
        ::alarm(60);
        char ch = 0;
        if (::read(go[0], &ch, 1) != 1) ChildFail("go");
        if (::chdir(dir.Path().c_str()) != 0) ChildFail("chdir");
        TProgramInfoRec rec;
        RunMakeProgram(rec, kYear);
    });
    ::close(go[0]);
    ASSERT_GT(maker.Pid(), 0);
    // strace sends SIGKILL as the maker enters its fsync: the whole text is written by then.
    const TSyscallTracer tracer(maker.Pid(), {"fsync", "signal=SIGKILL", "", "/dev/null", ""});
    const bool traced = tracer.Attached();
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    const TProcessResult result = WaitChild(maker);

    ASSERT_TRUE(traced) << "strace did not attach";
    EXPECT_EQ(result.Signal, SIGKILL) << "exit " << result.ExitCode << ": " << result.Output;
    EXPECT_EQ(ListDir(dir.Path()),
              c.OldFile ? std::vector<std::string>{"TVApp.PAS"} : std::vector<std::string>{});
    if (c.OldFile) {
        EXPECT_EQ(ReadFile(dir / "TVApp.PAS"), kOldText);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, KilledMakeTest,
                         ::testing::Values(TKillCase{"OldFile", true}, TKillCase{"NewFile", false}),
                         [](const auto& test) { return std::string(test.param.Label); });

// The dispositions as the child found them, one letter per signal: D default, I ignored, H a
// handler. Safe in an exit hook (no allocation).
constexpr int kWatched[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};

void WriteDispositions() {
    char line[std::size(kWatched) + 1];
    for (std::size_t i = 0; i < std::size(kWatched); ++i) {
        struct sigaction current {};
        ::sigaction(kWatched[i], nullptr, &current);
        line[i] = current.sa_handler == SIG_DFL ? 'D' : current.sa_handler == SIG_IGN ? 'I' : 'H';
    }
    line[std::size(kWatched)] = '\n';
    if (::write(STDOUT_FILENO, line, sizeof line) < 0) ::_exit(252);
}

void SetDispositions() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGQUIT, &action, nullptr);
    action.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &action, nullptr);
    action.sa_handler = RemoveAndEnd;
    ::sigaction(SIGINT, &action, nullptr);
}

// After the make, by its end or by its failure report, every signal is as it was before.
TEST(PendingTemporaryFile, MakePutsTheDispositionsBack) {
    struct TEnd {
        const char* Label;
        const char* Name;  // the program's name; a folder of that name makes the make fail
        bool Fails;
    };
    for (const TEnd& end : {TEnd{"success", "TVApp", false}, TEnd{"failure", "Folder", true}}) {
        SCOPED_TRACE(end.Label);
        TTempDir dir;
        ASSERT_EQ(::mkdir((dir / "Folder.PAS").c_str(), 0755), 0);
        const TProcessResult result = RunInChild([&] {
            if (::chdir(dir.Path().c_str()) != 0) ChildFail("chdir");
            SetDispositions();
            WriteDispositions();
            AddExitHook(WriteDispositions);  // runs just before the failure report
            TProgramInfoRec rec;
            rec.ProgramName = end.Name;
            RunMakeProgram(rec, kYear);
            WriteDispositions();
        });
        EXPECT_EQ(result.Output.substr(0, 10), "DIDH\nDIDH\n") << result.Output;
        EXPECT_EQ(result.ExitCode != 0, end.Fails) << result.Output;
        EXPECT_EQ(result.Signal, 0);
    }
}

TEST(PendingTemporaryFile, NothingPendingRemovesNothing) {
    TTempDir dir;
    ASSERT_TRUE(WriteFile(dir / "TVApp.PAS", kOldText));
    const TProcessResult result = RunInChild([&] {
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
