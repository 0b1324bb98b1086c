// The critical-error prompt on the bottom row: its words and colours for each code and screen,
// the keys that answer it, and the screen around it.
#include "framework/critical_error_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application.h"
#include "support/headless_snapshot.h"

namespace {

// Counts what the prompt does with the driver.
class TCountingDriver : public THeadlessDriver {
  public:
    using THeadlessDriver::THeadlessDriver;
    void DiscardInput() override {
        flushesBeforeDiscard = Flushes();
        ++discards;
    }
    int discards = 0;
    int flushesBeforeDiscard = -1;
};

struct TLookCase {
    const char* Name;
    int Code;
    int Width;
    bool Colors;
    std::string Text;
    std::string ColorLetters;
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
    TCountingDriver driver(c.Width, 25, c.Colors);
    TProgram::SetScreenDriver(&driver);
    TApplication app;
    app.Init();
    bool seen = false;
    driver.OnIdle = [&](THeadlessDriver& d) {
        seen = true;
        EXPECT_EQ(ScreenText(d, 0, 24, c.Width), c.Text);
        EXPECT_EQ(ScreenColors(d, 0, 24, c.Width), c.ColorLetters);
        // The screen above stays as it was, the cursor hidden.
        EXPECT_EQ(d.Cell(0, 1).Char, 176);
        EXPECT_FALSE(d.CursorVisible());
        d.PushKey(kbEsc);
    };
    EXPECT_FALSE(PromptCriticalError(c.Code));
    EXPECT_TRUE(seen);
    TProgram::SetScreenDriver(nullptr);
}

const std::string kKeys = "Enter Retry  Esc Cancel";
// On 80 columns the keys take columns 56 to 78.
const std::string kKeyColors80 = "EEEEEeeeeeeeeEEEeeeeeee";

INSTANTIATE_TEST_SUITE_P(
    Codes, PromptLook,
    ::testing::Values(
        TLookCase{"ReadOnly", 0, 80, true, Pad(" File system is read-only", 56) + kKeys + " ",
                  std::string(56, 'e') + kKeyColors80 + "e"},
        TLookCase{"NotReady", 2, 80, true, Pad(" Device is not ready", 56) + kKeys + " ",
                  std::string(56, 'e') + kKeyColors80 + "e"},
        TLookCase{"GeneralFailure", 12, 80, true,
                  Pad(" Input/output error on the device", 56) + kKeys + " ",
                  std::string(56, 'e') + kKeyColors80 + "e"},
        // On a narrow row the message gives way to the keys, which keep their place.
        TLookCase{"NarrowRow", 12, 40, true, " Input/output e " + kKeys + " ",
                  std::string(16, 'e') + kKeyColors80 + "e"},
        // On a row too narrow for the keys their right end stays in place.
        TLookCase{"TinyRow", 2, 10, true, "sc Cancel ", "EEeeeeeeee"},
        // Black on white without colours, the key names bright.
        TLookCase{"Monochrome", 0, 80, false, Pad(" File system is read-only", 56) + kKeys + " ",
                  std::string(56, 'n') + "wwwwwnnnnnnnnwwwnnnnnnn" + "n"}),
    [](const auto& info) { return std::string(info.param.Name); });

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
    TCountingDriver driver(80, 25);
    TProgram::SetScreenDriver(&driver);
    TApplication app;
    app.Init();
    for (const TEvent& e : GetParam().Input) driver.Push(e);
    EXPECT_EQ(PromptCriticalError(2), GetParam().Retry);
    EXPECT_EQ(driver.Pending(), 0u);
    // What was typed before the prompt is thrown away before it is shown.
    EXPECT_EQ(driver.discards, 1);
    EXPECT_EQ(driver.flushesBeforeDiscard, 0);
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
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Prompt, FollowsAChangeOfScreenSize) {
    TCountingDriver driver(80, 25);
    TProgram::SetScreenDriver(&driver);
    TApplication app;
    app.Init();
    int idle = 0;
    driver.OnIdle = [&](THeadlessDriver& d) {
        if (++idle == 1) {
            d.Resize(50, 10);
            return;
        }
        EXPECT_EQ(ScreenText(d, 0, 9, 50), Pad(" Device is not ready", 26) + kKeys + " ");
        // The program was laid out for the new size behind the prompt.
        EXPECT_EQ(ScreenColors(d, 0, 0, 50), std::string(50, 'n'));
        EXPECT_EQ(d.Cell(49, 8).Char, 176);
        d.PushKey(kbEnter);
    };
    EXPECT_TRUE(PromptCriticalError(2));
    EXPECT_EQ(idle, 2);
    TProgram::SetScreenDriver(nullptr);
}

TEST(Prompt, WithoutAScreenCancels) {
    TProgram::SetScreenDriver(nullptr);
    EXPECT_FALSE(PromptCriticalError(0));
}

}  // namespace
