// Start-up: the main screen is drawn whole before the About box runs over it, and the
// placeholders go into the record only once the box has been closed.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "shared/program_info_rec.h"
#include "support/headless_snapshot.h"

namespace {

using StartUp = AppTest;

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST_F(StartUp, TheAboutBoxRunsOverTheWholeMainScreen) {
    screen.Then([](TScriptedScreen& s) {
        // Menu bar: column 0 blank, " File " at 1-6, " Make Program " at 7-20, no title lit.
        EXPECT_EQ(ScreenText(s, 0, 0, 80), "  File  Make Program" + std::string(60, ' '));
        EXPECT_EQ(ScreenColors(s, 0, 0, 22), "nnhnnnnnhnnnnnnnnnnnnn");
        // The desktop: the light shade in blue on light gray on rows 1 to 23 around the box.
        for (int y = 1; y <= 23; ++y) {
            for (int x : {0, 19, 62, 79}) {
                EXPECT_EQ(s.Cell(x, y).Char, 176) << x << "," << y;
                EXPECT_EQ(s.Cell(x, y).Attr, 0x71) << x << "," << y;
            }
        }
        // Status line: " Alt-X " with the letters in the shortcut colour, nothing after it.
        EXPECT_EQ(ScreenText(s, 0, 24, 80), " Alt-X" + std::string(74, ' '));
        EXPECT_EQ(ScreenColors(s, 0, 24, 8), "nhhhhhnn");
        // The About box at (20,5,60,20) of the desktop: its active frame and its shadow.
        EXPECT_EQ(ScreenText(s, 20, 6, 1), "╔");
        EXPECT_EQ(ScreenText(s, 59, 20, 1), "╝");
        EXPECT_NE(s.Row(6).find(" About "), std::string::npos);
        EXPECT_EQ(ScreenColors(s, 60, 7, 2), "..");
        s.PushKey(kbEsc);
    });
    screen.Then([](TScriptedScreen& s) {
        // Nothing stays on the desktop once the box is closed.
        for (int y = 1; y <= 23; ++y) EXPECT_EQ(ScreenText(s, 0, y, 80), Repeat("░", 80)) << y;
        s.PushKey(kbAltX);
    });
    Start();
    app->Run();
    EXPECT_EQ(screen.Taken(), 2);
}

TEST_F(StartUp, PlaceholdersAreStoredOnlyAfterTheAboutBoxIsClosed) {
    ProgramInfoRec.ProgramName = "Before";
    ProgramInfoRec.ProgramDescription = "";
    ProgramInfoRec.AuthorsName = "Someone";
    screen.Then([](TScriptedScreen& s) {
        EXPECT_EQ(ProgramInfoRec.ProgramName.Str(), "Before");
        EXPECT_EQ(ProgramInfoRec.AuthorsName.Str(), "Someone");
        s.PushKey(kbEsc);
    });
    Start();
    EXPECT_EQ(screen.Taken(), 1);
    EXPECT_EQ(ProgramInfoRec.ProgramName.Str(), "Program");
    EXPECT_EQ(ProgramInfoRec.ProgramDescription.Str(), "Program Description");
    EXPECT_EQ(ProgramInfoRec.AuthorsName.Str(), "Authors Name");
}

}  // namespace
