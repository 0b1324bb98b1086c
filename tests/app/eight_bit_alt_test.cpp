// A terminal that sets the eighth bit for Alt (xterm inside tmux or screen) sends Alt+b as "â":
// the key decoder gives the character and marks it as Alt+B. The program reads it as the Alt
// key wherever the focused view takes no text, and as the character in a focused input line.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "screen_state.h"
#include "shared/program_info_rec.h"
#include "support/source_fixture.h"

namespace {

// A code page 437 character that is also Alt and `letter`.
TEvent CharOrAlt(std::uint8_t cp437, char letter) {
    TEvent e = TEvent::Key(KeyCodeForChar(cp437));
    e.KeyDown.AltLetter = letter;
    return e;
}

constexpr std::uint8_t kACircumflex = 0x83;  // â, Alt+b
constexpr std::uint8_t kIDiaeresis = 0x8B;   // ï, Alt+o
constexpr std::uint8_t kIAcute = 0xA1;       // í, Alt+m

using EightBitAlt = AppTest;

// "í" on the desktop opens the Make Program menu; in the dialog "â" goes into the focused
// description, and "ï" with the OK button focused presses it (Alt+O); "â" back on the desktop
// is Begin Make.
TEST_F(EightBitAlt, IsTheAltKeyWhereNoFocusedFieldTakesTheCharacter) {
    pilot.Then([](TPilot& s) { s.Push(CharOrAlt(kIAcute, 'M')); });
    pilot.Then([](TPilot& s) {
        EXPECT_EQ(ScreenState(s).rfind("Make:", 0), 0U) << ScreenState(s);
        s.PushKey(kbEsc);
        s.PushKey(kbAltP);
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(InState(s, "dialog:Program Information"));
        s.Type("Hello");
        s.PushKey(kbTab);
        s.Push(CharOrAlt(kACircumflex, 'B'));
        s.PushKey(kbTab);
        s.Type("Ada");
        s.PushKey(kbTab);  // the OK button
        s.Push(CharOrAlt(kIDiaeresis, 'O'));
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(InState(s, "main"));
        EXPECT_EQ(ProgramInfoRec.ProgramDescription.Str(), std::string(1, '\x83'));
        s.Push(CharOrAlt(kACircumflex, 'B'));
    });
    pilot.Then([&](TPilot& s) {
        EXPECT_TRUE(InState(s, "dialog:Complete"));
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"Hello.PAS"});
        s.PushKey(kbEnter);
        s.PushKey(kbAltX);
    });
    StartAndRun();
    EXPECT_EQ(pilot.Taken(), 5);
}

}  // namespace
