// The critical-error prompt of build/skelwright on a read-only file system in a real terminal:
// Enter retries, and the prompt comes back while the file system stays read-only; once it is
// writable again, Enter finishes the make. (Esc, which ends the run with 019, is a row of the
// fault table.)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_steps.h"
#include "e2e/scratch_mount.h"
#include "e2e/tmux_session.h"

namespace fs = std::filesystem;

namespace {

TEST(CriticalErrorPrompt, RetryFinishesTheMakeOnceTheFileSystemIsWritable) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    std::string why;
    if (!EnterPrivateMounts(why))
        GTEST_SKIP() << "no tmpfs of our own can be mounted here: " << why;
    TmuxSession tmux;
    const fs::path work = tmux.Dir() / "work";
    TScratchMount disk(work, 64 * 1024);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    ASSERT_TRUE(disk.SetReadOnly(true)) << disk.Error();
    const TFacts facts{"Retried", "Made on the second try", "Patient User"};
    const unsigned year = ThisYear();

    ASSERT_TRUE(StartSkelwright(tmux, work.string()));
    ASSERT_TRUE(CloseAboutBox(tmux));
    ASSERT_TRUE(OpenProgramInfo(tmux));
    ASSERT_TRUE(TypeFacts(tmux, facts));
    tmux.Keys({"M-b"});
    ASSERT_TRUE(ShowsPrompt(tmux, "File system is read-only"));

    // Still read-only: the retry fails again and the prompt is back; the program goes on.
    tmux.Keys({"Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
