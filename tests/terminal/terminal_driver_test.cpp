// The terminal driver in a real pseudo-terminal: what it draws for several kinds of terminal,
// the events it delivers, resizes, suspends, and that every way of ending gives the terminal
// back with the modes it had before.
#include "framework/terminal/terminal_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "shared/run_error.h"
#include "terminal/pty_child.h"

namespace {

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l";
constexpr char kLeaveAltScreen[] = "\x1b[?1049l";
constexpr char kCursorShown[] = "\x1b[?25h";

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
    driver->Flush(SampleFrame(driver->Size()), {}, false);
    Say("ready");
    for (;;) {
        const TEvent e = driver->GetEvent();
        if (e.What == evKeyDown && e.KeyDown.CharCode() == 'q') return 0;
        if (e.What == evScreenResized) {
            std::printf("resized %dx%d (%dx%d) ", e.Mouse.Where.x, e.Mouse.Where.y,
                        driver->Size().x, driver->Size().y);
            driver->Flush(SampleFrame(driver->Size()), {}, false);
        }
        Say(Describe(e).c_str());
    }
}

// Whether the terminal got back, after offset `from` of what was written to it, what the driver
// changed (mouse tracking off, the normal screen, the cursor), and its modes.
bool GaveTheTerminalBack(TPtyChild& child, std::size_t from) {
    for (const char* bytes : {kMouseOff, kLeaveAltScreen, kCursorShown}) {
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
    TPtyChild child({20, 5, {{"TERM", c.Term}, {"LC_ALL", c.Locale}}}, [] {
        auto driver = OpenOrReport();
        if (!driver) return 3;
        driver->Flush(SampleFrame(driver->Size()), {}, false);
        return 0;
    });
    ASSERT_EQ(child.Wait(), 0) << child.Stdout();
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
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TerminalDriver, WritesOnlyTheCellsThatChanged) {
    TPtyChild child({20, 5, XtermUtf8()}, [] {
        auto driver = OpenOrReport();
        if (!driver) return 3;
        TScreenBuffer frame = SampleFrame(driver->Size());
        driver->Flush(frame, {}, false);
        for (int i = 0; i < 3; ++i)
            frame.At(10 + i, 3) = {static_cast<std::uint8_t>("abc"[i]), 0x1F};
        driver->Flush(frame, {11, 3}, true);
        driver->Flush(frame, {11, 3}, true);
        return 0;
    });
    ASSERT_EQ(child.Wait(), 0);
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
    TPtyChild child({80, 25, XtermUtf8()}, ReportEventsUntilQ);
    ASSERT_TRUE(child.WaitForStdout("ready")) << child.Stdout();
    // Up, Ctrl-C (ignored), a click at column 2 row 1, é, Alt+X, then Esc on its own.
    child.Type("\x1b[A\x03\x1b[<0;3;2M\x1b[<0;3;2m\xc3\xa9\x1bx");
    ASSERT_TRUE(child.WaitForStdout("key 2D00"));
    child.Type("\x1b");
    ASSERT_TRUE(child.WaitForStdout("key 011B"));  // after the ESC wait, with nothing typed
    child.Type("q");
    ASSERT_EQ(child.Wait(), 0);
    EXPECT_EQ(child.Stdout(),
              "ready\nkey 4800\ndown 1 at 2,1\nup 1 at 2,1\nkey 0082\nkey 2D00\nkey 011B\n");
}

TEST(TerminalDriver, ReportsANewSizeAndDrawsForIt) {
    TPtyChild child({80, 25, XtermUtf8()}, ReportEventsUntilQ);
    ASSERT_TRUE(child.WaitForTerminal("Hello"));
    const std::size_t mark = child.Terminal().size();
    child.Resize(100, 30);
    ASSERT_TRUE(child.WaitForStdout("resized 100x30 (100x30) event 1000")) << child.Stdout();
    // The whole frame is drawn again for the new size.
    EXPECT_TRUE(child.WaitForTerminal("Hello", mark));
    child.Type("q");
    EXPECT_EQ(child.Wait(), 0);
}

TEST(TerminalDriver, DiscardsKeysTypedBeforehand) {
    TPtyChild child({80, 25, XtermUtf8()}, [] {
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
    ASSERT_EQ(child.Wait(), 0);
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
    TPtyChild::TOptions options{80, 25, XtermUtf8()};
    options.JobControl = true;
    TPtyChild child(options, ReportEventsUntilQ);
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
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(child.Stdout(), "ready\nstopped\n");  // Ctrl-Z itself is no event
    EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()));
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalSuspend,
                         ::testing::Values(SuspendCase{"CtrlZ", true},
                                           SuspendCase{"SigTstp", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Fatal signals, sent from outside or raised by the program: the terminal first, then death by
// that very signal.
struct SignalCase {
    const char* Name;
    int Signal;
    bool FromOutside;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.Name;
}

class TerminalFatalSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TerminalFatalSignal, GivesTheTerminalBackAndDiesOfTheSignal) {
    const SignalCase& c = GetParam();
    TPtyChild child({80, 25, XtermUtf8()}, [&c] {
        auto driver = OpenOrReport();
        if (!driver) return 3;
        driver->Flush(SampleFrame(driver->Size()), {}, false);
        Say("ready");
        if (!c.FromOutside) raise(c.Signal);
        driver->GetEvent();
        return 0;
    });
    ASSERT_TRUE(child.WaitForStdout("ready"));
    ASSERT_TRUE(child.WaitForTerminal("Hello"));
    const std::size_t mark = child.Terminal().find("Hello");
    if (c.FromOutside) ::kill(child.Pid(), c.Signal);
    const int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.Signal);
    EXPECT_TRUE(GaveTheTerminalBack(child, mark)) << testing::PrintToString(child.Terminal());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminalFatalSignal,
    ::testing::Values(SignalCase{"Term", SIGTERM, true}, SignalCase{"Hup", SIGHUP, true},
                      SignalCase{"Quit", SIGQUIT, true}, SignalCase{"Segv", SIGSEGV, false},
                      SignalCase{"Bus", SIGBUS, false}, SignalCase{"Fpe", SIGFPE, false},
                      SignalCase{"Ill", SIGILL, false}, SignalCase{"Abrt", SIGABRT, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TerminalDriver, RealCrashGivesTheTerminalBackFirst) {
    TPtyChild child({80, 25, XtermUtf8()}, [] {
        auto driver = OpenOrReport();
        if (!driver) return 3;
        driver->Flush(SampleFrame(driver->Size()), {}, false);
        Say("ready");
        // A write to a read-only page: a fault the sanitizers do not see coming.
        void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
        return 0;
    });
    ASSERT_TRUE(child.WaitForTerminal("Hello"));
    const std::size_t mark = child.Terminal().find("Hello");
    const int status = child.Wait();
    // Dies of SIGSEGV; under the sanitizers their report ends the process instead.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) ||
                (WIFEXITED(status) && WEXITSTATUS(status) != 0))
        << status;
    EXPECT_TRUE(GaveTheTerminalBack(child, mark));
}

TEST(TerminalDriver, IgnoresSigint) {
    TPtyChild child({80, 25, XtermUtf8()}, [] {
        auto driver = OpenOrReport();
        if (!driver) return 3;
        raise(SIGINT);
        return 0;
    });
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_TRUE(GaveTheTerminalBack(child, 0));
}

TEST(TerminalDriver, FailureReportComesAfterTheTerminalIsGivenBack) {
    TPtyChild child({80, 25, XtermUtf8()}, [] {
        auto driver = OpenOrReport();
        if (!driver) return 3;
        driver->Flush(SampleFrame(driver->Size()), {}, false);
        RunError(5, TErrorPlace{0x1234, 0x0042});
    });
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_EQ(child.Stdout(), "Runtime error 005 at 1234:0042.\r\n");
    EXPECT_TRUE(GaveTheTerminalBack(child, child.Terminal().find("Hello")));
}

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
    TPtyChild::TOptions options{80, 25, c.Environment};
    options.NoTerminal = c.NoTerminal;
    TPtyChild child(options, [] {
        auto driver = OpenOrReport();
        return driver ? 0 : 3;
    });
    const int status = child.Wait();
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
        OpenFailureCase{"NoCursorAddressing",
                        {{"TERM", "dumb"}},
                        false,
                        "terminal type \"dumb\" cannot move the cursor"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TerminalDriver, OnlyOneAtATime) {
    TPtyChild child({80, 25, XtermUtf8()}, [] {
        auto first = OpenOrReport();
        if (!first) return 3;
        auto second = OpenOrReport();
        return second ? 4 : 0;
    });
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(child.Stdout(), "error: the terminal is already in use\n");
}

}  // namespace
