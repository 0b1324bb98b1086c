// The terminal driver in a real pseudo-terminal: the bytes that take and give back the terminal,
// what it draws for several kinds of terminal, the events it delivers, resizes, suspends, and
// that every way of ending (signals at any moment included) gives the terminal back with the
// modes it had before.
#include "framework/terminal/terminal_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "shared/run_error.h"
#include "support/address_space.h"
#include "support/process.h"
#include "terminal/failing_allocations.h"

namespace {

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l";
constexpr char kLeaveAltScreen[] = "\x1b[?1049l";
constexpr char kCursorShown[] = "\x1b[?25h";
constexpr char kKeypadOff[] = "\x1b[?1l\x1b>";
constexpr char kMetaEscapeBack[] = "\x1b[?1036r";

Env XtermUtf8() {
    return {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"ESCDELAY", std::nullopt}};
}

// A small frame with the glyphs and colours of the program's screens: the desktop pattern in
// blue on light gray, "Hello" white on blue, single and double lines, the close icon.
TScreenBuffer SampleFrame(TPoint size) {
    TScreenBuffer frame(size.x, size.y);
    frame.At(0, 0) = {176, 0x71};
    for (int i = 0; i < 5; ++i) frame.At(1 + i, 0) = {static_cast<std::uint8_t>("Hello"[i]), 0x1F};
    frame.At(6, 0) = {196, 0x70};
    frame.At(7, 0) = {205, 0x70};
    frame.At(8, 0) = {254, 0x7A};
    return frame;
}

// The child's side: takes the terminal or prints why not (exit code 3).
std::unique_ptr<TTerminalDriver> OpenOrReport() {
    std::string error;
    auto driver = TTerminalDriver::Open(error);
    if (!driver) std::printf("error: %s\n", error.c_str());
    return driver;
}

void Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

std::string Describe(const TEvent& e) {
    char text[64];
    if (e.What == evKeyDown) {
        std::snprintf(text, sizeof text, "key %04X", unsigned{e.KeyDown.KeyCode});
    } else if (e.What & evMouse) {
        std::snprintf(text, sizeof text, "%s %d at %d,%d",
                      e.What == evMouseDown ? "down"
                      : e.What == evMouseUp ? "up"
                                            : "move",
                      e.Mouse.Buttons, e.Mouse.Where.x, e.Mouse.Where.y);
    } else {
        std::snprintf(text, sizeof text, "event %04X", unsigned{e.What});
    }
    return text;
}

// Draws the sample frame, says "ready", then reports each event until 'q' and closes.
int ReportEventsUntilQ() {
    auto driver = OpenOrReport();
    if (!driver) return 3;
    driver->Flush(SampleFrame(driver->Size()), TCursorState{});
    Say("ready");
    for (;;) {
        const TEvent e = driver->GetEvent();
        if (e.What == evKeyDown && e.KeyDown.CharCode() == 'q') return 0;
        if (e.What == evScreenResized) {
            std::printf("resized %dx%d (%dx%d) ", e.Resized.Size.x, e.Resized.Size.y,
                        driver->Size().x, driver->Size().y);
            driver->Flush(SampleFrame(driver->Size()), TCursorState{});
        }
        Say(Describe(e).c_str());
    }
}

// Whether the terminal got back, after offset `from` of what was written to it, what the driver
// changed (mouse tracking off, Alt keys and keypad as found, the normal screen, the cursor), and
// its modes.
bool GaveTheTerminalBack(TProcess& child, std::size_t from) {
    for (const char* bytes :
         {kMouseOff, kMetaEscapeBack, kKeypadOff, kLeaveAltScreen, kCursorShown}) {
        if (!child.WaitForTerminal(bytes, from, std::chrono::seconds(5))) {
            ADD_FAILURE() << testing::PrintToString(bytes) << " missing after offset " << from
                          << " of " << testing::PrintToString(child.Terminal());
            return false;
        }
    }
    EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()));
    return ModesText(child.Modes()) == ModesText(child.InitialModes());
}

// What the driver draws on different terminals and locales, and that it leaves them as found.
struct LookCase {
    const char* Name;
    const char* Term;
    const char* Locale;
    std::vector<std::string> Present;  // byte strings in what the driver wrote
    std::vector<std::string> Absent;
};

void PrintTo(const LookCase& c, std::ostream* out) {
    *out << c.Name;
}

const std::vector<LookCase>& LookCases() {
    static const std::vector<LookCase> cases = {
        {"Xterm256ColoursUnicode",
         "xterm-256color",
         "C.UTF-8",
         {"\x1b[?1049h", kMouseOn,
          "\x1b[38;5;19;48;5;248m\xe2\x96\x91",                 // ░ blue on light grey by value
          "\x1b[38;5;231;48;5;19mH",                            // white on blue
          "\xe2\x94\x80\xe2\x95\x90\x1b[38;5;83m\xe2\x96\xa0",  // ─ ═, light green ■ (same
                                                                // background)
          kMouseOff, kLeaveAltScreen},
         {"\x1b(0"}},
        {"EightColoursBoldForBright",
         "xterm",
         "C.UTF-8",
         {"\x1b[1;37;44mH"},  // bold, light gray on blue, in one sequence
         {"\x1b[97m"}},
        {"NoUnicodeLineDrawing", "xterm", "C", {"\x1b(0", "qq"}, {"\xe2"}},
        {"MonochromeReverse", "vt100", "C", {"\x1b[0;7m", "qq"}, {"\x1b[44m", "\xe2"}},
        {"AsciiWithoutLineDrawing", "adm3a", "C", {":Hello-=#"}, {"\xe2"}},
        {"ConsoleWithoutAltScreenIsCleared",
         "linux",
         "C.UTF-8",
         {"\xe2\x96\x91", "\x1b[H\x1b[J"},
         {}},
    };
    return cases;
}

class TerminalLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(TerminalLook, DrawsTheFrameAndLeavesTheTerminalAsFound) {
    const LookCase& c = GetParam();
    TProcess child({20, 5, {{"TERM", c.Term}, {"LC_ALL", c.Locale}}}, [] {
        auto driver = OpenOrReport();
        if (!driver) return 3;
        driver->Flush(SampleFrame(driver->Size()), TCursorState{});
        return 0;
    });
    ASSERT_EQ(child.Wait().Status, 0) << child.Stdout();
    EXPECT_EQ(child.Stdout(), "");  // standard output stays free for the failure report
    for (const std::string& bytes : c.Present) {
        EXPECT_NE(child.Terminal().find(bytes), std::string::npos)
            << testing::PrintToString(bytes) << " in " << testing::PrintToString(child.Terminal());
    }
    for (const std::string& bytes : c.Absent) {
        EXPECT_EQ(child.Terminal().find(bytes), std::string::npos)
            << testing::PrintToString(bytes) << " in " << testing::PrintToString(child.Terminal());
    }
    EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()));
    if (std::string(c.Term) == "linux") {
        // Without a screen of its own the program clears what it drew on the way out.
        EXPECT_EQ(child.Terminal().substr(child.Terminal().size() - 6), "\x1b[H\x1b[J");
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalLook, ::testing::ValuesIn(LookCases()),
                         [](const auto& test) { return std::string(test.param.Name); });

// Exactly what the driver writes to take the terminal and, at the normal end, to give it back:
// no screen clear of its own and no scrolling region at the start, the Meta key's eighth-bit mode
// never touched (Alt keys come as ESC and the key, the terminal's own setting saved and restored),
// keypad transmit while it runs; the picture cleared before the alternate screen is left, which
// GNU screen does not really switch to. Inside tmux and screen the Alt-key request goes on to the
// outer terminal in the string the multiplexer passes through; inside screen, which would hold a
// lone Esc while the mouse is tracked, the mouse is not asked for.
struct TakeCase {
    const char* Name;
    const char* Term;
    std::string Take;
    std::string GiveBack;
    const char* Tmux = nullptr;  // the multiplexers' variables, unset when null
    const char* Sty = nullptr;
};

void PrintTo(const TakeCase& c, std::ostream* out) {
    *out << c.Name;
}

const std::vector<TakeCase>& TakeCases() {
    static const std::string xtermTake = std::string("\x1b[?1049h\x1b[22;0;0t") + "\x1b[?25l" +
                                         "\x1b[?1h\x1b=" + "\x1b[?1036s\x1b[?1036h";
    static const std::string screenTake = std::string("\x1b[?1049h") + "\x1b[?25l" +
                                          "\x1b(B\x1b)0" +
                                          "\x1b[?1h\x1b=" + "\x1b[?1036s\x1b[?1036h";
    static const std::string screenGiveBack = std::string(kKeypadOff) + "\x1b[m\x0f" +
                                              "\x1b[34h\x1b[?25h" + "\x1b[H\x1b[J" + "\x1b[?1049l";
    static const std::string kAskColours = "\x1b]4;255;?\a\x1b[c";
    static const std::vector<TakeCase> cases = {
        {"Xterm", "xterm-256color", xtermTake + kMouseOn,
         std::string(kMouseOff) + kMetaEscapeBack + kKeypadOff + "\x1b(B\x1b[m" +
             "\x1b[?12l\x1b[?25h" + "\x1b[H\x1b[2J" + "\x1b[?1049l\x1b[23;0;0t"},
        // No alternate screen and no keypad mode: the screen is cleared on the way out. The
        // line-drawing set is made available (enacs) before the first frame.
        {"LinuxConsole", "linux",
         std::string("\x1b[?25l\x1b[?1c") + "\x1b)0" + "\x1b[?1036s\x1b[?1036h" + kMouseOn,
         std::string(kMouseOff) + kMetaEscapeBack + "\x1b[m\x0f" + "\x1b[?25h\x1b[?0c" +
             "\x1b[H\x1b[J"},
        // screen's entry says 8 colours, so the palette is asked after the modes.
        {"InsideTmux", "screen",
         screenTake + "\x1bPtmux;\x1b\x1b[?1036s\x1b\x1b[?1036h\x1b\\" + kMouseOn + kAskColours,
         std::string(kMouseOff) + "\x1bPtmux;\x1b\x1b[?1036r\x1b\\" + kMetaEscapeBack +
             screenGiveBack,
         "/tmp/tmux-0/default,1,0"},
        {"InsideGnuScreen", "screen",
         screenTake + "\x1bP\x1b[?1036s\x1b[?1036h\x1b\\" + kAskColours,
         std::string("\x1bP\x1b[?1036r\x1b\\") + kMetaEscapeBack + screenGiveBack, nullptr,
         "1234.pts-0.host"},
    };
    return cases;
}

class TerminalTake : public ::testing::TestWithParam<TakeCase> {};

TEST_P(TerminalTake, WritesOnlyTheModesAndGivesEachBack) {
    const TakeCase& c = GetParam();
    const auto value = [](const char* text) {
        return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
    };
    TProcess child(
        {80,
         25,
         {{"TERM", c.Term}, {"LC_ALL", "C.UTF-8"}, {"TMUX", value(c.Tmux)}, {"STY", value(c.Sty)}}},
        [] {
            auto driver = OpenOrReport();
            if (!driver) return 3;
            Say("ready");
            driver->GetEvent();
            return 0;
        });
    ASSERT_TRUE(child.WaitForStdout("ready")) << child.Stdout();
    ASSERT_TRUE(child.WaitForTerminal(c.Take)) << testing::PrintToString(child.Terminal());
    EXPECT_EQ(testing::PrintToString(child.Terminal()), testing::PrintToString(c.Take));
    const std::size_t mark = child.Terminal().size();
    child.Type("q");
    ASSERT_EQ(child.Wait().Status, 0);
    EXPECT_EQ(testing::PrintToString(child.Terminal().substr(mark)),
              testing::PrintToString(c.GiveBack));
    EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalTake, ::testing::ValuesIn(TakeCases()),
                         [](const auto& test) { return std::string(test.param.Name); });

// A terminal whose entry says 8 colours is asked whether it has more: its palette's colour 255,
// then its device attributes, after the set-up and without waiting for the answers before the
// first frame. An answer with colour 255 has the screen drawn again by value (white on blue as
// 256-colour values); the answers are never keys, and without one the 8 colours stay.
struct ColourAnswerCase {
    const char* Name;
    const char* Term;
    bool Asked;
    std::string Answer;  // typed once the first frame is out
    bool ByValue;        // the colours end up as 256-colour values
};

void PrintTo(const ColourAnswerCase& c, std::ostream* out) {
    *out << c.Name;
}

constexpr char kColourQuery[] = "\x1b]4;255;?\x07\x1b[c";
constexpr char kWhiteOnBlueByValue[] = "\x1b[38;5;231;48;5;19m";

class TerminalColourAnswer : public ::testing::TestWithParam<ColourAnswerCase> {};

TEST_P(TerminalColourAnswer, RedrawsByValueOnlyWhenTheTerminalHasMoreColours) {
    const ColourAnswerCase& c = GetParam();
    TProcess child({20, 5, {{"TERM", c.Term}, {"LC_ALL", "C.UTF-8"}}}, ReportEventsUntilQ);
    // The first frame is out before any answer has come.
    ASSERT_TRUE(child.WaitForStdout("ready")) << child.Stdout();
    ASSERT_TRUE(child.WaitForTerminal("Hello"));
    const std::string& written = child.Terminal();
    const std::size_t query = written.find(kColourQuery);
    EXPECT_EQ(query != std::string::npos, c.Asked) << testing::PrintToString(written);
    if (c.Asked) {
        EXPECT_GT(query, written.find(kMouseOn));
    }
    const std::size_t mark = written.size();
    child.Type(c.Answer);
    if (c.ByValue) {
        // Drawn again after the answer; on a 256-colour entry from the start.
        EXPECT_TRUE(child.WaitForTerminal(kWhiteOnBlueByValue, c.Asked ? mark : 0));
    }
    child.Type("x");
    ASSERT_TRUE(child.WaitForStdout("key 2D78")) << child.Stdout();
    child.Type("q");
    ASSERT_EQ(child.Wait().Status, 0);
    // The answer gave no key: the only one before 'q' is 'x'.
    EXPECT_EQ(child.Stdout(), "ready\nkey 2D78\n");
    if (!c.ByValue) {
        EXPECT_EQ(child.Terminal().find("38;5;"), std::string::npos)
            << testing::PrintToString(child.Terminal());
    }
    EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalColourAnswer,
    ::testing::Values(
        ColourAnswerCase{"XtermWith256Colours", "xterm", true,
                         "\x1b]4;255;rgb:eeee/eeee/eeee\x07\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
                         true},
        ColourAnswerCase{"AnswerEndedBySt", "mlterm", true,
                         "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\\x1b[?63;1;2c", true},
        ColourAnswerCase{"OnlyTheAttributes", "screen", true, "\x1b[?1;2c", false},
        ColourAnswerCase{"NoAnswer", "xterm", true, "", false},
        ColourAnswerCase{"LinuxConsoleNotAsked", "linux", false, "", false},
        ColourAnswerCase{"Entry256ColoursNotAsked", "xterm-256color", false, "", true}),
    [](const auto& test) { return std::string(test.param.Name); });

// An answer that comes only after the last key is read before the terminal is given back, so
// that it never reaches what reads the terminal next.
TEST(TerminalDriver, AnAnswerAfterTheLastKeyDoesNotReachTheShell) {
    TProcess child({20, 5, {{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}}}, [] {
        {
            auto driver = OpenOrReport();
            if (!driver) return 3;
            driver->Flush(SampleFrame(driver->Size()), {});
            Say("ready");
            while (driver->GetEvent().KeyDown.CharCode() != 'q') {
            }
        }
        // What is left for the next reader of the terminal, once the answer has had its time.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int tty = ::open("/dev/tty", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        char bytes[256];
        const ssize_t n = ::read(tty, bytes, sizeof bytes);
        std::printf("left %zd\n", n < 0 ? 0 : n);
        return 0;
    });
    ASSERT_TRUE(child.WaitForStdout("ready")) << child.Stdout();
    child.Type("q");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    child.Type("\x1b]4;255;rgb:eeee/eeee/eeee\x07\x1b[?64;1;2c");
    ASSERT_EQ(child.Wait().Status, 0);
    EXPECT_EQ(child.Stdout(), "ready\nleft 0\n");
}

TEST(TerminalDriver, WritesOnlyTheCellsThatChanged) {
    TProcess child({20, 5, XtermUtf8()}, [] {
        auto driver = OpenOrReport();
        if (!driver) return 3;
        TScreenBuffer frame = SampleFrame(driver->Size());
        driver->Flush(frame, TCursorState{});
        for (int i = 0; i < 3; ++i)
            frame.At(10 + i, 3) = {static_cast<std::uint8_t>("abc"[i]), 0x1F};
        driver->Flush(frame, TCursorState{{11, 3}, true});
        driver->Flush(frame, TCursorState{{11, 3}, true});
        return 0;
    });
    ASSERT_EQ(child.Wait().Status, 0);
    const std::string& all = child.Terminal();
    const auto count = [&](const std::string& text) {
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    };
    // The second frame writes its three new cells and nothing of the first frame again; the
    // third, unchanged, writes no cell at all.
    EXPECT_EQ(count("Hello"), 1);
    EXPECT_EQ(count("abc"), 1);
    // The cursor is hidden until a frame asks for it.
    const std::size_t hidden = all.find("\x1b[?25l");
    const std::size_t shown = all.find(kCursorShown, all.find("Hello"));
    EXPECT_LT(hidden, all.find("Hello"));
    EXPECT_LT(shown, all.find("abc"));
}

TEST(TerminalDriver, DeliversKeysAndMouseFromTheTerminal) {
    TProcess child({80, 25, XtermUtf8()}, ReportEventsUntilQ);
    ASSERT_TRUE(child.WaitForStdout("ready")) << child.Stdout();
    // Up, Ctrl-C (ignored), a click at column 2 row 1, é, Alt+X, then Esc on its own.
    child.Type("\x1b[A\x03\x1b[<0;3;2M\x1b[<0;3;2m\xc3\xa9\x1bx");
    ASSERT_TRUE(child.WaitForStdout("key 2D00"));
    child.Type("\x1b");
    ASSERT_TRUE(child.WaitForStdout("key 011B"));  // after the ESC wait, with nothing typed
    child.Type("q");
    ASSERT_EQ(child.Wait().Status, 0);
    EXPECT_EQ(child.Stdout(),
              "ready\nkey 4800\ndown 1 at 2,1\nup 1 at 2,1\nkey 0082\nkey 2D00\nkey 011B\n");
}

TEST(TerminalDriver, ReportsANewSizeAndDrawsForIt) {
    TProcess child({80, 25, XtermUtf8()}, ReportEventsUntilQ);
    ASSERT_TRUE(child.WaitForTerminal("Hello"));
    const std::size_t mark = child.Terminal().size();
    child.Resize(100, 30);
    ASSERT_TRUE(child.WaitForStdout("resized 100x30 (100x30) event 1000")) << child.Stdout();
    // The whole frame is drawn again for the new size.
    EXPECT_TRUE(child.WaitForTerminal("Hello", mark));
    child.Type("q");
    EXPECT_EQ(child.Wait().Status, 0);
}

TEST(TerminalDriver, DiscardsKeysTypedBeforehand) {
    TProcess child({80, 25, XtermUtf8()}, [] {
        auto driver = OpenOrReport();
        if (!driver) return 3;
        Say("ready");
        // Waits, on a descriptor of its own, until the typed-ahead keys are there to be read.
        const int tty = ::open("/dev/tty", O_RDONLY);
        pollfd pending{tty, POLLIN, 0};
        ::poll(&pending, 1, 10000);
        driver->DiscardInput();
        Say("discarded");
        const TEvent e = driver->GetEvent();
        Say(Describe(e).c_str());
        return 0;
    });
    ASSERT_TRUE(child.WaitForStdout("ready"));
    child.Type("ab\x1b[A");
    ASSERT_TRUE(child.WaitForStdout("discarded"));
    child.Type("q");
    ASSERT_EQ(child.Wait().Status, 0);
    EXPECT_EQ(child.Stdout(), "ready\ndiscarded\nkey 1071\n");
}

// Ctrl-Z and a SIGTSTP from outside: the terminal is given back while stopped, and taken again
// and repainted on continuing.
struct SuspendCase {
    const char* Name;
    bool ByKey;
};

void PrintTo(const SuspendCase& c, std::ostream* out) {
    *out << c.Name;
}

class TerminalSuspend : public ::testing::TestWithParam<SuspendCase> {};

TEST_P(TerminalSuspend, GivesTheTerminalBackWhileStopped) {
    TTerminalOptions options{80, 25, XtermUtf8()};
    options.JobControl = true;
    TProcess child(options, ReportEventsUntilQ);
    ASSERT_TRUE(child.WaitForStdout("ready"));
    ASSERT_TRUE(child.WaitForTerminal("Hello"));
    const std::size_t beforeStop = child.Terminal().size();
    if (GetParam().ByKey) {
        child.Type("\x1a");
    } else {
        ::kill(-child.ForegroundGroup(), SIGTSTP);
    }
    ASSERT_TRUE(child.WaitForStdout("stopped")) << child.Stdout();
    EXPECT_TRUE(GaveTheTerminalBack(child, beforeStop));
    const std::size_t beforeResume = child.Terminal().size();
    child.Resume();
    EXPECT_TRUE(child.WaitForTerminal(kMouseOn, beforeResume));
    EXPECT_TRUE(child.WaitForTerminal("Hello", beforeResume));  // the last frame, repainted
    child.Type("q");
    EXPECT_EQ(child.Wait().Status, 0);
    EXPECT_EQ(child.Stdout(), "ready\nstopped\n");  // Ctrl-Z itself is no event
    EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()));
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalSuspend,
                         ::testing::Values(SuspendCase{"CtrlZ", true},
                                           SuspendCase{"SigTstp", false}),
                         [](const auto& test) { return std::string(test.param.Name); });

// The cleanup a signal runs: whether the terminal's modes are already back, by a descriptor of
// its own (only async-signal-safe calls).
int cleanupTty = -1;
termios cleanupFound{};

void ReportCleanup() {
    termios now{};
    const bool back = ::tcgetattr(cleanupTty, &now) == 0 && now.c_lflag == cleanupFound.c_lflag &&
                      now.c_iflag == cleanupFound.c_iflag;
    const char* text = back ? "cleanup after the terminal\n" : "cleanup before the terminal\n";
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, text, std::strlen(text));
}

// Opens the driver with ReportCleanup as its signal cleanup.
std::unique_ptr<TTerminalDriver> OpenWithCleanup() {
    cleanupTty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    ::tcgetattr(cleanupTty, &cleanupFound);
    TTerminalDriver::SetSignalCleanup(ReportCleanup);
    return OpenOrReport();
}

// Every signal whose default action ends the process, sent from outside or raised by the
// program: the terminal first, then the cleanup, then death by that very signal.
struct SignalCase {
    std::string Name;
    int Signal;
    bool FromOutside;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.Name;
}

std::vector<SignalCase> SignalCases() {
    std::vector<SignalCase> cases = {
        {"Term", SIGTERM, true},     {"Hup", SIGHUP, true},       {"Quit", SIGQUIT, true},
        {"Usr1", SIGUSR1, true},     {"Usr2", SIGUSR2, true},     {"Alrm", SIGALRM, true},
        {"Vtalrm", SIGVTALRM, true}, {"Prof", SIGPROF, true},     {"Xcpu", SIGXCPU, true},
        {"Xfsz", SIGXFSZ, true},     {"Stkflt", SIGSTKFLT, true}, {"Pwr", SIGPWR, true},
        {"Io", SIGIO, true},         {"Trap", SIGTRAP, false},    {"Sys", SIGSYS, false},
        {"Segv", SIGSEGV, false},    {"Bus", SIGBUS, false},      {"Fpe", SIGFPE, false},
        {"Ill", SIGILL, false},      {"Abrt", SIGABRT, false},
    };
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        cases.push_back({"Rtmin" + std::to_string(sig - SIGRTMIN), sig, true});
    }
    return cases;
}

class TerminalFatalSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TerminalFatalSignal, GivesTheTerminalBackAndDiesOfTheSignal) {
    const SignalCase& c = GetParam();
    TProcess child({80, 25, XtermUtf8()}, [&c] {
        auto driver = OpenWithCleanup();
        if (!driver) return 3;
        driver->Flush(SampleFrame(driver->Size()), TCursorState{});
        Say("ready");
        if (!c.FromOutside) raise(c.Signal);
        driver->GetEvent();
        return 0;
    });
    ASSERT_TRUE(child.WaitForStdout("ready"));
    ASSERT_TRUE(child.WaitForTerminal("Hello"));
    const std::size_t mark = child.Terminal().find("Hello");
    if (c.FromOutside) ::kill(child.Pid(), c.Signal);
    const int status = child.Wait().Status;
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.Signal);
    EXPECT_TRUE(GaveTheTerminalBack(child, mark)) << testing::PrintToString(child.Terminal());
    EXPECT_EQ(child.Stdout(), "ready\ncleanup after the terminal\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalFatalSignal, ::testing::ValuesIn(SignalCases()),
                         [](const auto& test) { return test.param.Name; });

// A rarely sent signal (here SIGUSR1) that comes before the first picture waits for it: then
// it is handled as any ending signal. Where the driver closes before any picture, the signal
// meets the handling the process had, once the terminal is back.
struct EarlySignalCase {
    const char* Name;
    bool Draws;            // a picture goes out before the driver closes
    const char* Expected;  // what the child printed
};

void PrintTo(const EarlySignalCase& c, std::ostream* out) {
    *out << c.Name;
}

const EarlySignalCase kEarlySignalCases[] = {
    {"HandledOnceThePictureIsOut", true, "held\ncleanup after the terminal\n"},
    {"DefaultWhenClosedBeforeAnyPicture", false, "held\n"},
};

class TerminalEarlySignal : public ::testing::TestWithParam<EarlySignalCase> {};

TEST_P(TerminalEarlySignal, WaitsForThePicture) {
    const EarlySignalCase& c = GetParam();
    TProcess child({80, 25, XtermUtf8()}, [&c] {
        auto driver = OpenWithCleanup();
        if (!driver) return 3;
        ::raise(SIGUSR1);
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGUSR1) == 1) Say("held");
        if (c.Draws) driver->Flush(SampleFrame(driver->Size()), TCursorState{});
        driver.reset();
        return 0;
    });
    const int status = child.Wait().Status;
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGUSR1);
    EXPECT_TRUE(GaveTheTerminalBack(child, 0)) << testing::PrintToString(child.Terminal());
    if (c.Draws) {
        EXPECT_NE(child.Terminal().find("Hello"), std::string::npos);
    }
    EXPECT_EQ(child.Stdout(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalEarlySignal, ::testing::ValuesIn(kEarlySignalCases),
                         [](const auto& test) { return std::string(test.param.Name); });

// Real faults, which the sanitizers do not see coming: the terminal is given back first, also
// when the fault is a stack overflow and there is no stack left for the handler on the one
// that overflowed.
volatile std::size_t neverReached = SIZE_MAX;

std::size_t Recurse(std::size_t depth) {
    volatile char block[1024];
    block[0] = static_cast<char>(depth);
    if (depth == neverReached) return 0;
    return Recurse(depth + 1) + static_cast<std::size_t>(block[0]);
}

struct CrashCase {
    const char* Name;
    void (*Crash)();
};

void PrintTo(const CrashCase& c, std::ostream* out) {
    *out << c.Name;
}

const CrashCase kCrashCases[] = {
    {"WriteToReadOnlyPage",
     [] {
         void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         *static_cast<volatile int*>(page) = 1;
     }},
    {"StackOverflow",
     [] {
         // A stack of 1 MB, whatever the limit the tests were started with.
         const rlimit stack{1 << 20, 1 << 20};
         ::setrlimit(RLIMIT_STACK, &stack);
         Recurse(0);
     }},
};

class TerminalCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(TerminalCrash, GivesTheTerminalBackFirst) {
    const CrashCase& c = GetParam();
    TProcess child({80, 25, XtermUtf8()}, [&c] {
        auto driver = OpenOrReport();
        if (!driver) return 3;
        driver->Flush(SampleFrame(driver->Size()), TCursorState{});
        Say("ready");
        c.Crash();
        return 0;
    });
    ASSERT_TRUE(child.WaitForTerminal("Hello"));
    const std::size_t mark = child.Terminal().find("Hello");
    const int status = child.Wait().Status;
    // Dies of SIGSEGV; under the sanitizers their report ends the process instead.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) ||
                (WIFEXITED(status) && WEXITSTATUS(status) != 0))
        << status;
    EXPECT_TRUE(GaveTheTerminalBack(child, mark));
}

INSTANTIATE_TEST_SUITE_P(Faults, TerminalCrash, ::testing::ValuesIn(kCrashCases),
                         [](const auto& test) { return std::string(test.param.Name); });

// A frame whose every cell differs from its neighbours in glyph and colours: megabytes to write,
// more than a terminal holds unread.
TScreenBuffer BusyFrame(TPoint size) {
    TScreenBuffer frame(size.x, size.y);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            frame.At(x, y) = {static_cast<std::uint8_t>('A' + (x + y) % 26),
                              static_cast<std::uint8_t>((x * 7 + y * 3) % 256)};
        }
    }
    return frame;
}

// A signal that ends the program, while the program writes to a terminal that takes nothing
// any more (its output suspended, or a reader that stopped reading): the give-back drops what
// the terminal does not take, the modes are put back, and the process dies of the signal all
// the same.
struct UnreadCase {
    std::string Name;
    bool OutputStopped;  // else the terminal fills up, unread
    int Signal;
};

void PrintTo(const UnreadCase& c, std::ostream* out) {
    *out << c.Name;
}

std::vector<UnreadCase> UnreadCases() {
    std::vector<UnreadCase> cases;
    for (const bool stopped : {true, false}) {
        for (const auto& [name, sig] :
             {std::pair{"Term", SIGTERM}, std::pair{"Hup", SIGHUP}, std::pair{"Quit", SIGQUIT}}) {
            cases.push_back(
                {std::string(stopped ? "OutputStopped_" : "NobodyReads_") + name, stopped, sig});
        }
    }
    return cases;
}

class TerminalNotRead : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(TerminalNotRead, EndingSignalStillEnds) {
    const UnreadCase& c = GetParam();
    TProcess child({400, 200, XtermUtf8()}, [] {
        auto driver = OpenWithCleanup();
        if (!driver) return 3;
        const TScreenBuffer frame = BusyFrame(driver->Size());
        Say("ready");
        driver->Flush(frame, {});
        Say("drawn");
        return 0;
    });
    ASSERT_TRUE(child.WaitForStdout("ready")) << child.Stdout();
    if (c.OutputStopped) child.StopOutput();
    // From here on nobody reads the terminal: the write of the frame waits.
    ASSERT_TRUE(child.WaitUntilSleeping(std::chrono::seconds(10)));
    ::kill(child.Pid(), c.Signal);
    const int status = child.WaitUnread(std::chrono::seconds(10)).Status;
    ASSERT_NE(status, -1) << "still running 10 s after the signal";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.Signal);
    EXPECT_EQ(child.Stdout(), "ready\ncleanup after the terminal\n");
    EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalNotRead, ::testing::ValuesIn(UnreadCases()),
                         [](const auto& test) { return test.param.Name; });

TEST(TerminalDriver, IgnoresSigint) {
    TProcess child({80, 25, XtermUtf8()}, [] {
        auto driver = OpenOrReport();
        if (!driver) return 3;
        raise(SIGINT);
        return 0;
    });
    EXPECT_EQ(child.Wait().Status, 0);
    EXPECT_TRUE(GaveTheTerminalBack(child, 0));
}

TEST(TerminalDriver, IgnoresSigpipeWhileItRuns) {
    TProcess child({80, 25, XtermUtf8()}, [] {
        {
            auto driver = OpenOrReport();
            if (!driver) return 3;
            int fds[2];
            if (::pipe(fds) != 0) return 4;
            ::close(fds[0]);
            const bool failed = ::write(fds[1], "x", 1) < 0 && errno == EPIPE;
            Say(failed ? "write failed: EPIPE" : "write did not fail");
        }
        struct sigaction now {};
        sigaction(SIGPIPE, nullptr, &now);
        Say(now.sa_handler == SIG_DFL ? "default again" : "still changed");
        return 0;
    });
    EXPECT_EQ(child.Wait().Status, 0);
    EXPECT_EQ(child.Stdout(), "write failed: EPIPE\ndefault again\n");
}

// The failure report: the terminal is given back, but the last picture stays in sight, drawn
// again on the normal screen, with the cursor on the line below it for the report.
TEST(TerminalDriver, FailureReportFollowsTheLastPicture) {
    TProcess child({80, 25, XtermUtf8()}, [] {
        auto driver = OpenOrReport();
        if (!driver) return 3;
        AddExitHook(TTerminalDriver::ReleaseForReport);
        driver->Flush(SampleFrame(driver->Size()), TCursorState{});
        RunError(5, TErrorPlace{0x1234, 0x0042});
    });
    const int status = child.Wait().Status;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_EQ(child.Stdout(), "Runtime error 005 at 1234:0042.\r\n");
    const std::string& all = child.Terminal();
    EXPECT_TRUE(GaveTheTerminalBack(child, all.find("Hello")));
    const std::size_t left = all.find(kLeaveAltScreen);
    ASSERT_NE(left, std::string::npos);
    const std::size_t again = all.find("Hello", left);
    EXPECT_NE(again, std::string::npos) << testing::PrintToString(all);
    // On the bottom row, then a new line (the terminal's output modes add their own CR).
    EXPECT_NE(all.find("\x1b[25;1H\r", again), std::string::npos) << testing::PrintToString(all);
    EXPECT_EQ(all.substr(all.size() - 2), "\r\n");
}

// Memory runs out while a frame of the terminal's size is drawn and stored: with room for less
// than a copy of the frame the run ends with the heap's report and the terminal given back (the
// last picture left out where it cannot be drawn whole); with room for it the frame is drawn.
struct OutOfMemoryCase {
    const char* Name;
    int Width, Height;
    double FramesOfRoom;  // the address space left, in frames' worth of cells
    bool Drawn;           // else the report
};

void PrintTo(const OutOfMemoryCase& c, std::ostream* out) {
    *out << c.Name;
}

class TerminalOutOfMemory : public ::testing::TestWithParam<OutOfMemoryCase> {};

TEST_P(TerminalOutOfMemory, EndsWithTheReportAndGivesTheTerminalBack) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << kNoCapUnderAddressSanitizer;
    }
    const OutOfMemoryCase& c = GetParam();
    TProcess child({c.Width, c.Height, XtermUtf8()}, [&c] {
        InstallHeapErrorHandler();
        AddExitHook(TTerminalDriver::ReleaseForReport);
        auto driver = OpenOrReport();
        if (!driver) return 3;
        const TScreenBuffer frame = SampleFrame(driver->Size());
        Say("ready");
        const auto room = static_cast<std::size_t>(c.FramesOfRoom * c.Width * c.Height *
                                                   static_cast<double>(sizeof(TCell)));
        if (!CapAddressSpace(AddressSpaceOf() + room)) return 4;
        driver->Flush(frame, {});
        Say("drawn");
        return 0;
    });
    const int status = child.Wait(std::chrono::seconds(60)).Status;
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    if (c.Drawn) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(child.Stdout(), "ready\ndrawn\n");
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 203);
        EXPECT_EQ(child.Stdout(), "ready\nRuntime error 203 at 00CB:0000.\r\n");
    }
    EXPECT_TRUE(GaveTheTerminalBack(child, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TerminalOutOfMemory,
    ::testing::Values(OutOfMemoryCase{"Largest_HalfAFrame", 4096, 2048, 0.5, false},
                      OutOfMemoryCase{"Largest_ThreeFrames", 4096, 2048, 3, true},
                      OutOfMemoryCase{"Wide_HalfAFrame", 1500, 800, 0.5, false},
                      OutOfMemoryCase{"Wide_ThreeFrames", 1500, 800, 3, true}),
    [](const auto& test) { return std::string(test.param.Name); });

// No usable terminal: one line saying why, nothing drawn, nothing changed.
struct OpenFailureCase {
    const char* Name;
    Env Environment;
    bool NoTerminal;
    const char* Message;
};

void PrintTo(const OpenFailureCase& c, std::ostream* out) {
    *out << c.Name;
}

class TerminalOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(TerminalOpenFailure, SaysWhyAndTouchesNothing) {
    const OpenFailureCase& c = GetParam();
    TTerminalOptions options{80, 25, c.Environment};
    options.NoTerminal = c.NoTerminal;
    TProcess child(options, [] {
        auto driver = OpenOrReport();
        return driver ? 0 : 3;
    });
    const int status = child.Wait().Status;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(child.Stdout(), std::string("error: ") + c.Message + "\n");
    EXPECT_EQ(child.Terminal(), "");
    EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, TerminalOpenFailure,
    ::testing::Values(
        OpenFailureCase{"NoControllingTerminal",
                        {{"TERM", "xterm"}},
                        true,
                        "cannot open the terminal /dev/tty: No such device or address"},
        OpenFailureCase{
            "TermUnset", {{"TERM", std::nullopt}}, false, "no terminal type: TERM is not set"},
        OpenFailureCase{"TermEmpty", {{"TERM", ""}}, false, "no terminal type: TERM is not set"},
        OpenFailureCase{"UnknownType",
                        {{"TERM", "no-such-terminal"}},
                        false,
                        "unknown terminal type \"no-such-terminal\" (not in terminfo)"},
        OpenFailureCase{"TermTooLong",
                        {{"TERM", std::string(300, 'x')}},
                        false,
                        "the terminal type in TERM is too long (300 bytes, at most 255)"},
        OpenFailureCase{"NoCursorAddressing",
                        {{"TERM", "dumb"}},
                        false,
                        "terminal type \"dumb\" cannot move the cursor"}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST(TerminalDriver, OnlyOneAtATime) {
    TProcess child({80, 25, XtermUtf8()}, [] {
        auto first = OpenOrReport();
        if (!first) return 3;
        auto second = OpenOrReport();
        return second ? 4 : 0;
    });
    EXPECT_EQ(child.Wait().Status, 0);
    EXPECT_EQ(child.Stdout(), "error: the terminal is already in use\n");
}

// The modes that a stream of output leaves a terminal in, of those the driver changes, on a
// terminal that starts plain: normal screen, cursor shown, keypad and mouse off, the Alt-key
// mode as it was (private modes set, reset, saved and restored, and the keypad's ESC = / ESC >).
std::string ModesLeftBy(std::string_view bytes) {
    std::map<int, int> modes;               // a private mode set (1) or reset (0); absent: as found
    std::map<int, std::vector<int>> saved;  // -1: as found
    bool keypad = false;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\x1b') continue;
        if (bytes[i + 1] == '=' || bytes[i + 1] == '>') {
            keypad = bytes[i + 1] == '=';
            continue;
        }
        if (bytes[i + 1] != '[' || i + 2 >= bytes.size() || bytes[i + 2] != '?') continue;
        std::vector<int> params(1, 0);
        std::size_t j = i + 3;
        for (; j < bytes.size() && (std::isdigit(bytes[j]) || bytes[j] == ';'); ++j) {
            if (bytes[j] == ';') {
                params.push_back(0);
            } else {
                params.back() = params.back() * 10 + (bytes[j] - '0');
            }
        }
        if (j >= bytes.size()) break;
        for (const int p : params) {
            switch (bytes[j]) {
                case 'h':
                case 'l':
                    modes[p] = bytes[j] == 'h' ? 1 : 0;
                    break;
                case 's':
                    saved[p].push_back(modes.count(p) ? modes[p] : -1);
                    break;
                case 'r':
                    if (saved[p].empty()) break;
                    if (saved[p].back() < 0) {
                        modes.erase(p);
                    } else {
                        modes[p] = saved[p].back();
                    }
                    saved[p].pop_back();
                    break;
                default:
                    break;
            }
        }
        i = j;
    }
    const auto value = [&modes](int mode, const char* found) {
        return modes.count(mode) ? std::to_string(modes[mode]) : std::string(found);
    };
    return "alternate=" + value(1049, "0") + " cursor=" + value(25, "1") +
           " cursorkeys=" + value(1, "0") + " keypad=" + (keypad ? "1" : "0") +
           " mouse=" + value(1002, "0") + "/" + value(1006, "0") +
           " alt-keys=" + value(1036, "as found");
}

// Memory running out at each allocation in turn while the terminal is taken and two frames of
// different sizes are drawn (the first N allocations succeed, every one after fails, as when the
// heap is exhausted): the run ends with the heap's report, and whatever had been changed on the
// terminal by then is given back.
TEST(TerminalDriver, MemoryRunningOutAtAnyAllocationGivesTheTerminalBack) {
    const std::string plain = ModesLeftBy("");
    for (long succeeding = 0;; ++succeeding) {
        TProcess child({80, 25, XtermUtf8()}, [succeeding] {
            InstallHeapErrorHandler();
            AddExitHook(TTerminalDriver::ReleaseForReport);
            FailAllocationsAfter(succeeding);
            auto driver = OpenOrReport();
            if (driver) {
                driver->Flush(SampleFrame(driver->Size()), {});
                driver->Flush(SampleFrame({100, 30}), {});
            }
            FailAllocationsAfter(-1);
            Say(driver ? "done" : "not open");
            return 0;
        });
        const int status = child.Wait().Status;
        ASSERT_TRUE(WIFEXITED(status)) << "after " << succeeding << ": wait status " << status;
        if (WEXITSTATUS(status) == 0 && child.Stdout() == "done\n") break;  // memory enough
        EXPECT_EQ(WEXITSTATUS(status), 203) << "after " << succeeding << " allocations";
        EXPECT_EQ(child.Stdout(), "Runtime error 203 at 00CB:0000.\r\n")
            << "after " << succeeding << " allocations";
        EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()))
            << "after " << succeeding << " allocations";
        EXPECT_EQ(ModesLeftBy(child.Terminal()), plain)
            << "after " << succeeding
            << " allocations: " << testing::PrintToString(child.Terminal());
        if (HasFailure()) break;
    }
}

// A SIGTERM at many moments around the start and around the end: whatever the driver had
// changed when it came is given back, termios modes and terminal modes alike.
struct RaceCase {
    const char* Name;
    bool RealProgram;   // build/skelwright itself, else the driver alone
    bool AroundTheEnd;  // after 'q' ends the run, else after the start
    int LastDelayUs;
    int StepUs;
};

void PrintTo(const RaceCase& c, std::ostream* out) {
    *out << c.Name;
}

class TerminalSignalRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(TerminalSignalRace, WhateverWasTakenIsGivenBack) {
    const RaceCase& c = GetParam();
    const std::string plain = ModesLeftBy("");
    for (int delay = 0; delay <= c.LastDelayUs; delay += c.StepUs) {
        TProcess child({80, 25, XtermUtf8()}, [&c] {
            if (c.RealProgram) {
                ::execl(SKELWRIGHT_BINARY, SKELWRIGHT_BINARY, static_cast<char*>(nullptr));
                return 127;
            }
            auto driver = OpenOrReport();
            if (!driver) return 3;
            driver->Flush(SampleFrame(driver->Size()), TCursorState{});
            Say("ready");
            while (driver->GetEvent().KeyDown.CharCode() != 'q') {
            }
            return 0;
        });
        if (c.AroundTheEnd) {
            ASSERT_TRUE(child.WaitForStdout("ready"));
            child.Type("q");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(child.Pid(), SIGTERM);
        const int status = child.Wait().Status;
        ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "at " << delay << " us: " << status;
        EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()))
            << "at " << delay << " us";
        EXPECT_EQ(ModesLeftBy(child.Terminal()), plain)
            << "at " << delay << " us: " << testing::PrintToString(child.Terminal());
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, TerminalSignalRace,
                         ::testing::Values(RaceCase{"DriverStart", false, false, 3000, 25},
                                           RaceCase{"DriverEnd", false, true, 1500, 25},
                                           RaceCase{"ProgramStart", true, false, 8000, 25}),
                         [](const auto& test) { return std::string(test.param.Name); });

// ---- The caret's shape: a block while a field overwrites, the terminal's own at every end ----

enum class TShapeEnd { Destroyed, Report, Signal, Suspended };

struct ShapeCase {
    const char* Name;
    const char* Term;
    std::string Block;   // what makes the caret a block; empty where nothing changes it
    std::string Normal;  // what gives the terminal's own shape back
    TShapeEnd End;
    // Hiding the cursor keeps the shape (the cursor style), else the block is sent again.
    bool HidingKeepsTheShape = true;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.Name;
}

class TerminalCaretShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TerminalCaretShape, BlockWhileOverwritingAndTheNormalShapeAtTheEnd) {
    const ShapeCase& c = GetParam();
    TProcess child(
        {20, 5, {{"TERM", c.Term}, {"LC_ALL", "C.UTF-8"}}, c.End == TShapeEnd::Suspended}, [&c] {
            auto driver = OpenOrReport();
            if (!driver) return 3;
            const TScreenBuffer frame = SampleFrame(driver->Size());
            driver->Flush(frame, TCursorState{{4, 2}, true});
            driver->Flush(frame, TCursorState{{4, 2}, true, true});
            driver->Flush(frame, TCursorState{{6, 2}});  // a button: hidden
            driver->Flush(frame, TCursorState{{4, 2}, true, true});
            std::printf("overwriting\n");
            std::fflush(stdout);
            switch (c.End) {
                case TShapeEnd::Destroyed:
                    break;
                case TShapeEnd::Report:
                    TTerminalDriver::ReleaseForReport();
                    return 0;
                case TShapeEnd::Signal:
                    ::raise(SIGTERM);
                    return 1;
                case TShapeEnd::Suspended:
                    driver->GetEvent();  // Ctrl-Z, then the key after fg
                    break;
            }
            return 0;
        });
    ASSERT_TRUE(child.WaitForStdout("overwriting"));
    ASSERT_TRUE(child.WaitForTerminal(kMouseOn));
    std::size_t atEnd = 0;
    if (c.End == TShapeEnd::Suspended) {
        child.Type("\x1a");
        ASSERT_TRUE(child.WaitForStdout("stopped"));
        atEnd = child.Terminal().size();
        child.Resume();
        ASSERT_TRUE(child.WaitForTerminal(kMouseOn, atEnd));
        child.Type("q");
    }
    child.Wait();
    const std::string& all = child.Terminal();
    if (c.Block.empty()) {
        // A terminal whose normal caret is the block already gets no shape at all.
        EXPECT_EQ(all.find(" q"), std::string::npos) << testing::PrintToString(all);
        return;
    }
    // The block once, not again for the hidden cursor nor when the caret shows again.
    const std::size_t block = all.find(c.Block);
    ASSERT_NE(block, std::string::npos) << testing::PrintToString(all);
    const std::size_t normal = all.find(c.Normal, block + c.Block.size());
    ASSERT_NE(normal, std::string::npos) << testing::PrintToString(all);
    if (c.End == TShapeEnd::Suspended) {
        // Given back at the stop, made a block again after fg, given back at the end.
        EXPECT_LT(normal, atEnd);
        const std::size_t again = all.find(c.Block, atEnd);
        ASSERT_NE(again, std::string::npos) << testing::PrintToString(all.substr(atEnd));
        EXPECT_NE(all.find(c.Normal, again + c.Block.size()), std::string::npos)
            << testing::PrintToString(all.substr(atEnd));
    } else if (c.HidingKeepsTheShape) {
        EXPECT_EQ(all.find(c.Block, block + 1), std::string::npos) << testing::PrintToString(all);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalCaretShape,
    ::testing::Values(
        ShapeCase{"VteDestroyed", "vte-256color", "\x1b[2 q", "\x1b[1 q", TShapeEnd::Destroyed},
        ShapeCase{"VteReport", "vte-256color", "\x1b[2 q", "\x1b[1 q", TShapeEnd::Report},
        ShapeCase{"VteSignal", "vte-256color", "\x1b[2 q", "\x1b[1 q", TShapeEnd::Signal},
        ShapeCase{"VteSuspended", "vte-256color", "\x1b[2 q", "\x1b[1 q", TShapeEnd::Suspended},
        ShapeCase{"LinuxConsoleDestroyed", "linux", "\x1b[?25h\x1b[?8c", "\x1b[?25h\x1b[?0c",
                  TShapeEnd::Destroyed, false},
        ShapeCase{"LinuxConsoleSignal", "linux", "\x1b[?25h\x1b[?8c", "\x1b[?25h\x1b[?0c",
                  TShapeEnd::Signal, false},
        ShapeCase{"XtermBlockAlready", "xterm-256color", "", "", TShapeEnd::Destroyed}),
    [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
