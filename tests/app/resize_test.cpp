// A change of the screen's size: the bars follow the new width and height, a dialog keeps its
// place, and a screen too small for anything is clipped without harm.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app_fixture.h"
#include "screen_state.h"
#include "support/headless_snapshot.h"

namespace {

using Resize = AppTest;

TEST_F(Resize, BarsFollowTheScreenAndTheAboutBoxKeepsItsPlace) {
    screen.Then([](TScriptedScreen& s) { s.Resize(100, 30); });
    screen.Then([](TScriptedScreen& s) {
        EXPECT_EQ(ScreenText(s, 0, 0, 100), "  File  Make Program" + std::string(80, ' '));
        EXPECT_EQ(ScreenColors(s, 20, 0, 80), std::string(80, 'n'));
        EXPECT_EQ(ScreenText(s, 0, 29, 100), " Alt-X" + std::string(94, ' '));
        EXPECT_EQ(s.Cell(99, 28).Char, 176);
        EXPECT_EQ(s.Cell(0, 1).Char, 176);
        // The box is where it was: (20,5) of the desktop, screen row 6.
        EXPECT_EQ(ScreenText(s, 20, 6, 1), "╔");
        EXPECT_EQ(ScreenText(s, 59, 20, 1), "╝");
        s.Resize(60, 12);
    });
    screen.Then([](TScriptedScreen& s) {
        EXPECT_EQ(ScreenText(s, 0, 11, 60), " Alt-X" + std::string(54, ' '));
        EXPECT_EQ(ScreenText(s, 20, 6, 1), "╔");  // clipped at the status line, not moved
        s.PushKey(kbEsc);
    });
    screen.Then([](TScriptedScreen& s) {
        EXPECT_EQ(ScreenState(s), "main");
        s.PushKey(kbAltX);
    });
    Start();
    app->Run();
    EXPECT_EQ(screen.Taken(), 4);
}

struct TTinyCase {
    const char* Name;
    int Width;
    int Height;
};

void PrintTo(const TTinyCase& c, std::ostream* os) {
    *os << c.Width << "x" << c.Height;
}

class TinyScreen : public AppTest, public ::testing::WithParamInterface<TTinyCase> {};

// Everything the user can do, on a screen too small for it, and back to a normal size.
TEST_P(TinyScreen, ClipsEverythingAndKeepsWorking) {
    const TTinyCase& c = GetParam();
    screen.Then([&](TScriptedScreen& s) { s.Resize(c.Width, c.Height); });
    screen.Then([](TScriptedScreen& s) {
        s.PushKey(kbEsc);
        for (TKeyCode key : {kbAltF, kbDown, kbRight, kbLeft, kbEsc, kbAltP, kbTab, kbEsc}) {
            s.PushKey(key);
        }
        s.Type("x");
        s.Click(3, 0);
        s.Click(5, 2);  // About, where the screen shows it
        s.Click(0, 0);
        s.PushKey(kbEsc);
    });
    screen.Then([](TScriptedScreen& s) {
        s.PushKey(kbAltB);  // the notice, drawn wherever there is room
    });
    screen.Then([](TScriptedScreen& s) {
        s.PushKey(kbEsc);
        s.Resize(80, 25);
    });
    screen.Then([](TScriptedScreen& s) {
        EXPECT_EQ(ScreenState(s), "main");
        EXPECT_EQ(ScreenText(s, 0, 24, 6), " Alt-X");
        s.PushKey(kbAltX);
    });
    Start();
    app->Run();
    EXPECT_EQ(screen.Taken(), 5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TinyScreen,
                         ::testing::Values(TTinyCase{"20x5", 20, 5}, TTinyCase{"10x3", 10, 3},
                                           TTinyCase{"3x2", 3, 2}, TTinyCase{"1x1", 1, 1},
                                           TTinyCase{"0x0", 0, 0}),
                         [](const auto& info) { return std::string("S") + info.param.Name; });

}  // namespace
