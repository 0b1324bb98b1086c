// Start-up: the main screen is drawn whole before the About box runs over it, and the
// placeholders go into the record only once the box has been closed.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "shared/program_info_rec.h"

namespace {

using StartUp = AppTest;

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST_F(StartUp, TheAboutBoxRunsOverTheWholeMainScreen) {
    pilot.Then([](TPilot& s) {
        // Menu bar: column 0 blank, " File " at 1-6, " Make Program " at 7-20, no title lit.
        EXPECT_TRUE(s.ShowsText(0, 0, "  File  Make Program" + std::string(60, ' ')));
        EXPECT_TRUE(s.ShowsColors(0, 0, 22, "70*2 74*1 70*5 74*1 70*13"));
        // The desktop: the light shade in blue on light gray on rows 1 to 23 around the box.
        for (int y = 1; y <= 23; ++y) {
            for (int x : {0, 19, 62, 79}) {
                EXPECT_TRUE(s.ShowsText(x, y, "░"));
                EXPECT_TRUE(s.ShowsColors(x, y, 1, "71*1"));
            }
        }
        // Status line: " Alt-X " with the letters in the shortcut colour, nothing after it.
        EXPECT_TRUE(s.ShowsText(0, 24, " Alt-X" + std::string(74, ' ')));
        EXPECT_TRUE(s.ShowsColors(0, 24, 8, "70*1 74*5 70*2"));
        // The About box at (20,5,60,20) of the desktop: its active frame and its shadow.
        EXPECT_TRUE(s.ShowsText(20, 6, "╔"));
        EXPECT_TRUE(s.ShowsText(59, 20, "╝"));
        EXPECT_NE(s.Row(6).find(" About "), std::string::npos);
        EXPECT_TRUE(s.ShowsColors(60, 7, 2, "08*2"));
        s.PushKey(kbEsc);
    });
    pilot.Then([](TPilot& s) {
        // Nothing stays on the desktop once the box is closed.
        for (int y = 1; y <= 23; ++y) EXPECT_TRUE(s.ShowsText(0, y, Repeat("░", 80))) << y;
        s.PushKey(kbAltX);
    });
    Start();
    app->Run();
    EXPECT_EQ(pilot.Taken(), 2);
}

TEST_F(StartUp, PlaceholdersAreStoredOnlyAfterTheAboutBoxIsClosed) {
    ProgramInfoRec.ProgramName = "Before";
    ProgramInfoRec.ProgramDescription = "";
    ProgramInfoRec.AuthorsName = "Someone";
    pilot.Then([](TPilot& s) {
        EXPECT_EQ(ProgramInfoRec.ProgramName.Str(), "Before");
        EXPECT_EQ(ProgramInfoRec.AuthorsName.Str(), "Someone");
        s.PushKey(kbEsc);
    });
    Start();
    EXPECT_EQ(pilot.Taken(), 1);
    EXPECT_EQ(ProgramInfoRec.ProgramName.Str(), "Program");
    EXPECT_EQ(ProgramInfoRec.ProgramDescription.Str(), "Program Description");
    EXPECT_EQ(ProgramInfoRec.AuthorsName.Str(), "Authors Name");
}

}  // namespace
