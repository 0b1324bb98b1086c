// The end-to-end harness itself: a shell in a real terminal, typed into and read back.
#include <gtest/gtest.h>

#include "e2e/tmux_session.h"

TEST(TmuxHarness, RunsAProgramAndRecordsItsEnd) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux;
    tmux.Start("/bin/true");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    EXPECT_FALSE(tmux.SttyBefore().empty());
    EXPECT_EQ(tmux.SttyBefore(), tmux.SttyAfter());
}
