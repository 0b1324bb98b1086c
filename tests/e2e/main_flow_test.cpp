// The whole use of build/skelwright in a real terminal, as a user goes through it: the About box
// closed, the program's facts entered, the make, the notice, Alt-X. With the keyboard on the
// kinds of terminal people use (256 and 8 colours, the Linux console, screen, no UTF-8), and
// with the mouse alone for the choices.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_steps.h"
#include "e2e/tmux_session.h"

namespace fs = std::filesystem;

namespace {

struct TTerminalKind {
    const char* Name;
    const char* Term;
    const char* Lang;
    bool EightColours;  // colours 8 to 15 must come as bold, never as bright codes
};

// What colour codes the cells of the screen carry, from tmux's capture with attributes.
struct TColoursSeen {
    bool Bold = false;
    bool Bright = false;    // 90-97, 100-107
    bool Extended = false;  // 38;5;n / 48;5;n and the like
};

TColoursSeen ColoursSeen(const TmuxSession& tmux) {
    TColoursSeen seen;
    const std::string screen = tmux.Tmux({"capture-pane", "-p", "-e", "-t", "e2e"});
    for (std::size_t at = screen.find("\x1b["); at != std::string::npos;
         at = screen.find("\x1b[", at + 2)) {
        const std::size_t end = screen.find('m', at);
        if (end == std::string::npos) break;
        std::string params = screen.substr(at + 2, end - at - 2);
        std::size_t from = 0;
        while (from <= params.size()) {
            const std::size_t semi = std::min(params.find(';', from), params.size());
            const std::string p = params.substr(from, semi - from);
            from = semi + 1;
            if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos) continue;
            const int code = std::stoi(p);
            if (code == 1) seen.Bold = true;
            if ((code >= 90 && code <= 97) || (code >= 100 && code <= 107)) seen.Bright = true;
            if (code == 38 || code == 48) {
                seen.Extended = true;
                break;  // the rest are the colour's own numbers
            }
        }
    }
    return seen;
}

void PrintTo(const TTerminalKind& kind, std::ostream* out) {
    *out << kind.Name;
}

class MainFlow : public ::testing::TestWithParam<TTerminalKind> {};

TEST_P(MainFlow, WritesTheFileExactlyAndGivesTheTerminalBack) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    const TTerminalKind& kind = GetParam();
    TmuxSession::Options options;
    options.term = kind.Term;
    options.lang = kind.Lang;
    TmuxSession tmux(options);
    const fs::path work = tmux.Dir() / "work";
    fs::create_directory(work);
    const TFacts facts{"Hello", "A greeting for the world", "Ada Lovelace"};
    const unsigned year = ThisYear();

    ASSERT_TRUE(StartSkelwright(tmux, work.string()));
    ASSERT_TRUE(CloseAboutBox(tmux));
    ASSERT_TRUE(OpenProgramInfo(tmux));

    // Readable: the bars in their rows, the dialog's title on its frame, no character that the
    // terminal could not show.
    const std::vector<std::string> rows = tmux.Rows();
    ASSERT_EQ(rows.size(), 25u) << tmux.Screen();
    // (tmux leaves out the blanks at the end of a row)
    EXPECT_EQ(rows[0], "  File  Make Program") << tmux.Screen();
    EXPECT_EQ(rows[24], " Alt-X") << tmux.Screen();
    const auto title = FindOnScreen(tmux, " Program Information ");
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(title->Y, 3);
    EXPECT_EQ(title->X, 27);
    EXPECT_EQ(tmux.Screen().find("\xEF\xBF\xBD"), std::string::npos)
        << "replacement characters on the screen:\n"
        << tmux.Screen();
    const TColoursSeen colours = ColoursSeen(tmux);
    if (kind.EightColours) {
        EXPECT_FALSE(colours.Bright || colours.Extended) << "colour codes beyond the eight";
        EXPECT_TRUE(colours.Bold) << "no bright foreground drawn as bold";
    } else {
        EXPECT_TRUE(colours.Bright || colours.Extended) << "no bright colour used";
    }

    ASSERT_TRUE(TypeFacts(tmux, facts));
    ASSERT_TRUE(BeginMake(tmux));
    ASSERT_TRUE(CloseNotice(tmux));
    ASSERT_EQ(QuitWithAltX(tmux), 0) << tmux.Screen();

    EXPECT_EQ(NamesIn(work), std::vector<std::string>{"Hello.PAS"});
    EXPECT_TRUE(IsSourceFor(ReadFileBytes(work / "Hello.PAS"), facts, year));
    EXPECT_EQ(tmux.ProgramStdout(), "");
    EXPECT_TRUE(TerminalGivenBack(tmux));
    EXPECT_EQ(tmux.Screen().find("Make Program"), std::string::npos)
        << "the program's screen stayed:\n"
        << tmux.Screen();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, MainFlow,
    ::testing::Values(TTerminalKind{"Xterm256", "xterm-256color", "C.UTF-8", false},
                      TTerminalKind{"Xterm8", "xterm", "C.UTF-8", true},
                      TTerminalKind{"LinuxConsole", "linux", "C.UTF-8", true},
                      TTerminalKind{"Screen", "screen", "C.UTF-8", true},
                      TTerminalKind{"NoUtf8", "xterm-256color", "C", false}),
    [](const ::testing::TestParamInfo<TTerminalKind>& test) { return test.param.Name; });

// Every choice by mouse: the About box's OK, the menu title and its items, the fields (a click
// puts the caret there; Ctrl-Y empties the field), the dialogs' buttons and "Alt-X" on the
// status line.
TEST(MainFlowByMouse, WritesTheFileExactlyAndGivesTheTerminalBack) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux;
    const fs::path work = tmux.Dir() / "work";
    fs::create_directory(work);
    const TFacts facts{"Clicked", "Made with the mouse", "Grace Hopper"};
    const unsigned year = ThisYear();

    ASSERT_TRUE(StartSkelwright(tmux, work.string()));
    ASSERT_TRUE(ClickOn(tmux, " OK "));
    ASSERT_TRUE(WaitGone(tmux, "A Turbo Vision Program Generator"));

    ASSERT_TRUE(ClickOn(tmux, "Make Program"));
    ASSERT_TRUE(ClickOn(tmux, "Program info"));
    ASSERT_TRUE(tmux.WaitFor("Program Information")) << tmux.Screen();
    tmux.Text(facts.Name);  // the focus starts in the name, its placeholder selected
    ASSERT_TRUE(ClickOn(tmux, "Program Description", 1));  // the field under its caption
    tmux.Keys({"C-y"});
    tmux.Text(facts.Description);
    ASSERT_TRUE(tmux.WaitFor(facts.Description)) << tmux.Screen();
    ASSERT_TRUE(ClickOn(tmux, "Authors Name", 1));
    tmux.Keys({"C-y"});
    tmux.Text(facts.Author);
    ASSERT_TRUE(tmux.WaitFor(facts.Author)) << tmux.Screen();
    ASSERT_TRUE(ClickOn(tmux, " OK "));
    ASSERT_TRUE(WaitGone(tmux, "Program Information"));

    ASSERT_TRUE(ClickOn(tmux, "Make Program"));
    ASSERT_TRUE(ClickOn(tmux, "Begin Make"));
    ASSERT_TRUE(tmux.WaitFor("Operation Complete")) << tmux.Screen();
    ASSERT_TRUE(ClickOn(tmux, " OK "));
    ASSERT_TRUE(WaitGone(tmux, "Operation Complete"));
    ASSERT_TRUE(ClickOn(tmux, "Alt-X"));
    ASSERT_EQ(tmux.WaitForExit(), 0) << tmux.Screen();

    EXPECT_EQ(NamesIn(work), std::vector<std::string>{"Clicked.PAS"});
    EXPECT_TRUE(IsSourceFor(ReadFileBytes(work / "Clicked.PAS"), facts, year));
    EXPECT_EQ(tmux.ProgramStdout(), "");
    EXPECT_TRUE(TerminalGivenBack(tmux));
}

}  // namespace
