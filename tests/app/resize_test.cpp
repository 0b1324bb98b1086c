// A change of the screen's size: the bars follow the new width and height, a dialog keeps its
// place, and a screen too small for anything is clipped without harm.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app_fixture.h"
#include "screen_state.h"

namespace {

using Resize = AppTest;

TEST_F(Resize, BarsFollowTheScreenAndTheAboutBoxKeepsItsPlace) {
    pilot.Then([](TPilot& s) { s.Resize(100, 30); });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(s.ShowsText(0, 0, "  File  Make Program" + std::string(80, ' ')));
        EXPECT_TRUE(s.ShowsColors(20, 0, 80, "70*80"));
        EXPECT_TRUE(s.ShowsText(0, 29, " Alt-X" + std::string(94, ' ')));
        EXPECT_TRUE(s.ShowsText(99, 28, "░"));
        EXPECT_TRUE(s.ShowsText(0, 1, "░"));
        // The box is where it was: (20,5) of the desktop, screen row 6.
        EXPECT_TRUE(s.ShowsText(20, 6, "╔"));
        EXPECT_TRUE(s.ShowsText(59, 20, "╝"));
        s.Resize(60, 12);
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(s.ShowsText(0, 11, " Alt-X" + std::string(54, ' ')));
        EXPECT_TRUE(s.ShowsText(20, 6, "╔"));  // clipped at the status line, not moved
        s.PushKey(kbEsc);
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(InState(s, "main"));
        s.PushKey(kbAltX);
    });
    Start();
    app->Run();
    EXPECT_EQ(pilot.Taken(), 4);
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
    pilot.Then([&](TPilot& s) { s.Resize(c.Width, c.Height); });
    pilot.Then([](TPilot& s) {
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
    pilot.Then([](TPilot& s) {
        s.PushKey(kbAltB);  // the notice, drawn wherever there is room
    });
    pilot.Then([](TPilot& s) {
        s.PushKey(kbEsc);
        s.Resize(80, 25);
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(InState(s, "main"));
        EXPECT_TRUE(s.ShowsText(0, 24, " Alt-X"));
        s.PushKey(kbAltX);
    });
    Start();
    app->Run();
    EXPECT_EQ(pilot.Taken(), 5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TinyScreen,
                         ::testing::Values(TTinyCase{"20x5", 20, 5}, TTinyCase{"10x3", 10, 3},
                                           TTinyCase{"3x2", 3, 2}, TTinyCase{"1x1", 1, 1},
                                           TTinyCase{"0x0", 0, 0}),
                         [](const auto& test) { return std::string("S") + test.param.Name; });

}  // namespace
