// Alt with a key that has no Alt code, pressed in Program Information in a terminal that sends
// Alt as an ESC prefix: the dialog stays open and keeps what was typed.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "e2e/run_steps.h"
#include "e2e/tmux_session.h"

namespace {

const char* const kChords[] = {"M-Enter", "M-BSpace", "M-Space", "M--"};

class AltChord : public ::testing::TestWithParam<const char*> {};

TEST_P(AltChord, LeavesTheDialogOpenWithItsText) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux;
    ASSERT_TRUE(StartSkelwright(tmux));
    ASSERT_TRUE(CloseAboutBox(tmux));
    ASSERT_TRUE(OpenProgramInfo(tmux));
    tmux.Text("Ab");
    tmux.Keys({GetParam()});
    // The letter typed after the chord lands in the same field of the same dialog.
    tmux.Text("c");
    ASSERT_TRUE(tmux.WaitFor(" Abc ")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("Program Information"), std::string::npos) << tmux.Screen();
    tmux.Keys({"Escape"});
    ASSERT_TRUE(WaitGone(tmux, "Program Information"));
    EXPECT_EQ(QuitWithAltX(tmux), 0) << tmux.Screen();
}

INSTANTIATE_TEST_SUITE_P(Chords, AltChord, ::testing::ValuesIn(kChords),
                         [](const ::testing::TestParamInfo<const char*>& test) {
                             std::string name;
                             for (const char* c = test.param; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name == "M" ? std::string("MMinus") : name;
                         });

}  // namespace
