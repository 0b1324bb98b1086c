// A name with a letter beyond ASCII typed into Program Information in a UTF-8 terminal: the
// file on disk is named in UTF-8, and its text holds the letter's code page 437 byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_steps.h"
#include "e2e/tmux_session.h"

namespace {

TEST(DiskName, TypedLetterBeyondAsciiNamesTheFileInUtf8) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux;  // C.UTF-8
    const unsigned year = ThisYear();
    const TFacts typed{"B\xC3\xA9", "Named in UTF-8", "Test Author"};
    const TFacts inText{"B\x82", typed.Description, typed.Author};
    ASSERT_TRUE(StartSkelwright(tmux));
    ASSERT_TRUE(CloseAboutBox(tmux));
    ASSERT_TRUE(OpenProgramInfo(tmux));
    ASSERT_TRUE(TypeFacts(tmux, typed));
    ASSERT_TRUE(BeginMake(tmux));
    ASSERT_TRUE(CloseNotice(tmux));
    ASSERT_EQ(QuitWithAltX(tmux), 0) << tmux.Screen();

    const std::vector<std::string> names = NamesIn(tmux.Dir());
    ASSERT_NE(std::find(names.begin(), names.end(), "B\xC3\xA9.PAS"), names.end())
        << "no B\xC3\xA9.PAS among the folder's files";
    EXPECT_EQ(std::find(names.begin(), names.end(), "B\x82.PAS"), names.end());
    EXPECT_TRUE(IsSourceFor(ReadFileBytes(tmux.Dir() / "B\xC3\xA9.PAS"), inText, year));
}

}  // namespace
