// The critical-error prompt on the bottom row: its words and colours on each screen, the keys
// that answer it, and the screen around it.
#include "framework/critical_error_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application.h"
#include "support/pilot.h"

namespace {

struct TLookCase {
    const char* Name;
    const char* Message;
    int Width;
    bool Colors;
    std::string Text;
    std::string Runs;
};

std::string Pad(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

void PrintTo(const TLookCase& c, std::ostream* os) {
    *os << c.Name;
}

class PromptLook : public ::testing::TestWithParam<TLookCase> {};

TEST_P(PromptLook, CoversTheBottomRow) {
    const TLookCase& c = GetParam();
    TPilot pilot(c.Width, 25, c.Colors);
    TProgram::SetScreenDriver(&pilot);
    TApplication app;
    app.Init();
    pilot.Then([&](TPilot& d) {
        EXPECT_TRUE(d.ShowsText(0, 24, c.Text));
        EXPECT_TRUE(d.ShowsColors(0, 24, c.Width, c.Runs));
        // The screen above stays as it was; the hidden cursor rests on the message.
        EXPECT_TRUE(d.ShowsText(0, 1, "░"));
        EXPECT_TRUE(d.CursorRestsAt({1, 24}));
        d.PushKey(kbEsc);
    });
    EXPECT_FALSE(PromptCriticalError(c.Message));
    EXPECT_TRUE(pilot.Done());
    TProgram::SetScreenDriver(nullptr);
}

const std::string kKeys = "Enter Retry  Esc Cancel";
// The keys' colours and the blank column after them: "Enter" and "Esc" bright.
const std::string kKeyColors = "4E*5 4F*8 4E*3 4F*8";

INSTANTIATE_TEST_SUITE_P(
    Screens, PromptLook,
    ::testing::Values(
        // On 80 columns the keys take columns 56 to 78.
        TLookCase{"Wide", "Disk is write-protected", 80, true,
                  Pad(" Disk is write-protected", 56) + kKeys + " ", "4F*56 " + kKeyColors},
        // A message as long as the room: it ends one blank column before the keys.
        TLookCase{"MessageFillsTheRoom", "The whole room before the keys, 54 columns of it, full",
                  80, true,
                  " The whole room before the keys, 54 columns of it, full " + kKeys + " ",
                  "4F*56 " + kKeyColors},
        // On a narrow row the message gives way to the keys, which keep their place.
        TLookCase{"NarrowRow", "Input/output error on the device", 40, true,
                  " Input/output e " + kKeys + " ", "4F*16 " + kKeyColors},
        // On a row too narrow for the keys their right end stays in place.
        TLookCase{"TinyRow", "Device is not ready", 10, true, "sc Cancel ", "4E*2 4F*8"},
        // Black on white without colours, the key names bright.
        TLookCase{"Monochrome", "Disk is write-protected", 80, false,
                  Pad(" Disk is write-protected", 56) + kKeys + " ", "70*56 7F*5 70*8 7F*3 70*8"}),
    [](const auto& test) { return std::string(test.param.Name); });

struct TAnswerCase {
    const char* Name;
    std::vector<TEvent> Input;
    bool Retry;
};

void PrintTo(const TAnswerCase& c, std::ostream* os) {
    *os << c.Name;
}

class PromptAnswer : public ::testing::TestWithParam<TAnswerCase> {};

TEST_P(PromptAnswer, EnterRetriesEscCancelsOtherInputIsIgnored) {
    TPilot pilot(80, 25);
    TProgram::SetScreenDriver(&pilot);
    TApplication app;
    app.Init();
    pilot.Send(GetParam().Input);
    EXPECT_EQ(PromptCriticalError("Device is not ready"), GetParam().Retry);
    EXPECT_EQ(pilot.Pending(), 0u);
    // What was typed before the prompt is thrown away before it is shown.
    EXPECT_EQ(pilot.Discards(), 1);
    EXPECT_EQ(pilot.FlushesBeforeFirstDiscard(), 0);
    TProgram::SetScreenDriver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PromptAnswer,
    ::testing::Values(
        TAnswerCase{"Enter", {TEvent::Key(kbEnter)}, true},
        TAnswerCase{"Esc", {TEvent::Key(kbEsc)}, false},
        TAnswerCase{"OthersThenEnter",
                    {TEvent::Key(KeyCodeForChar('r')), TEvent::Key(kbSpace), TEvent::Key(kbF1),
                     TEvent::Key(kbAltX), TEvent::MouseAt(evMouseDown, {5, 24}),
                     TEvent::MouseAt(evMouseUp, {5, 24}), TEvent::Key(kbEnter)},
                    true},
        TAnswerCase{
            "OthersThenEsc", {TEvent::Key(KeyCodeForChar('c')), TEvent::Key(kbEsc)}, false}),
    [](const auto& test) { return std::string(test.param.Name); });

// Whichever the answer, the bottom row is the status line's again as soon as the prompt is
// answered: before a retry repeats the operation, and before a cancel ends the run with the
// report under the last picture.
TEST_P(PromptAnswer, GivesTheBottomRowBack) {
    TPilot pilot(80, 25);
    TProgram::SetScreenDriver(&pilot);
    TApplication app;
    app.Init();
    app.Redraw();
    const TScreenBuffer before = pilot.Frame();
    pilot.Send(GetParam().Input);
    EXPECT_EQ(PromptCriticalError("Input/output error"), GetParam().Retry);
    EXPECT_TRUE(pilot.ShowsFrame(before));
    TProgram::SetScreenDriver(nullptr);
}

TEST(Prompt, FollowsAChangeOfScreenSize) {
    TPilot pilot(80, 25);
    TProgram::SetScreenDriver(&pilot);
    TApplication app;
    app.Init();
    pilot.Then({[](TPilot& d) { d.Resize(50, 10); },
                [](TPilot& d) {
                    EXPECT_TRUE(d.ShowsText(0, 9, Pad(" Device is not ready", 26) + kKeys + " "));
                    // The program was laid out for the new size behind the prompt.
                    EXPECT_TRUE(d.ShowsColors(0, 0, 50, "70*50"));
                    EXPECT_TRUE(d.ShowsText(49, 8, "░"));
                    d.PushKey(kbEnter);
                }});
    EXPECT_TRUE(PromptCriticalError("Device is not ready"));
    EXPECT_TRUE(pilot.Done());
    TProgram::SetScreenDriver(nullptr);
}

TEST(Prompt, WithoutAScreenCancels) {
    TProgram::SetScreenDriver(nullptr);
    EXPECT_FALSE(PromptCriticalError("Device is not ready"));
}

}  // namespace
