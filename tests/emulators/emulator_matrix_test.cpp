// build/skelwright in real terminal emulators on a virtual X server, each with its default
// settings: the whole make typed with real key events (an edit that needs Home, Delete and
// Insert among them), and a run with the mouse and a resize of the window. Every step is checked
// on a screenshot of the window, so a failure names the step that did not happen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulators/emulator_session.h"
#include "emulators/x_server.h"
#include "support/source_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

void PrintTo(const TEmulatorKind& kind, std::ostream* out) {
    *out << kind.Name;
}

namespace {

// The emulators, each at 80x25 by its geometry option.
const TEmulatorKind kEmulators[] = {
    {"xterm_utf8", {"xterm", "-geometry", "80x25", "-e"}, "C.UTF-8", "xterm"},
    {"xterm_c", {"xterm", "-geometry", "80x25", "-e"}, "C", "xterm"},
    {"urxvt", {"urxvt", "-geometry", "80x25", "-e"}, "C.UTF-8", "rxvt-unicode"},
    {"st", {"stterm", "-g", "80x25", "-e"}, "C.UTF-8", "stterm"},
    {"mlterm", {"mlterm", "-g", "80x25", "-e"}, "C.UTF-8", "mlterm"},
    // --no-remote: its own process, not a tab of another lxterminal on the display.
    {"lxterminal",
     {"lxterminal", "--no-remote", "--geometry=80x25", "-e"},
     "C.UTF-8",
     "lxterminal"},
    // The multiplexers inside a default xterm, which sends Alt and a letter as the letter with
    // the eighth bit set unless "meta sends escape" reaches it. tmux with no configuration file
    // (its status line takes a row of the 26, leaving 80x25), on a socket of its own.
    {"xterm_tmux",
     {"xterm", "-geometry", "80x26", "-e", "tmux", "-S", "@DIR@/tmux.sock", "-f", "/dev/null",
      "new-session"},
     "C.UTF-8",
     "xterm",
     {},
     {"tmux", "-S", "@DIR@/tmux.sock", "kill-server"}},
    // GNU screen with the system's configuration, its sessions in a folder of their own; -q
    // leaves out only the start-up message, which waits for a key.
    {"xterm_screen",
     {"xterm", "-geometry", "80x25", "-e", "screen", "-q"},
     "C.UTF-8",
     "xterm",
     {"SCREENDIR=@DIR@/screens"},
     {"screen", "-X", "quit"},
     false},
    // kitty draws with OpenGL: on the virtual X server through Mesa's software renderer.
    {"kitty",
     {"kitty", "-o", "initial_window_width=80c", "-o", "initial_window_height=25c"},
     "C.UTF-8",
     "kitty",
     {"LIBGL_ALWAYS_SOFTWARE=1"}},
    // --disable-server: its own process, not a window of another xfce4-terminal.
    {"xfce4_terminal",
     {"xfce4-terminal", "--disable-server", "--geometry=80x25", "-x"},
     "C.UTF-8",
     "xfce4-terminal"},
};

// Cells of the 80x25 screen that tell what the program shows: each is blank in the grey of the
// menu bar and the dialogs (black on light grey) exactly when the view named is there, and
// shows the desktop's pattern otherwise.
struct TCell {
    int Column;
    int Row;
};
constexpr TCell kMenuBarBlank{70, 0};
constexpr TCell kDesktop{5, 10};
constexpr TCell kAboutBox{40, 7};         // the About box's first inner row
constexpr TCell kFileMenu{8, 3};          // the File menu's box, right of "Exit"
constexpr TCell kMakeMenu{20, 3};         // the Make Program menu's box, right of "Begin Make"
constexpr TCell kProgramInfo{20, 4};      // the Program Information dialog's first inner row
constexpr TCell kNotice{19, 8};           // the completion notice's first inner row
constexpr TCell kAboutBoxMoved{17, 9};    // the About box dragged 5 left and 2 down
constexpr TCell kAboutTopBorder{50, 6};   // right of the title
constexpr TCell kAboutMovedClose{18, 8};  // the close icon's square after the drag

// Whether `program` is found on the PATH.
bool Installed(const std::string& program) {
    return RunCommand({"sh", "-c", "command -v \"$0\"", program}).ExitCode == 0;
}

// Whether the package manager knows `package` with a version to install.
bool Packaged(const std::string& package) {
    const TProcessResult policy = RunCommand({"apt-cache", "policy", package});
    const std::size_t at = policy.Output.find("Candidate: ");
    return policy.ExitCode == 0 && at != std::string::npos &&
           policy.Output.compare(at + 11, 6, "(none)") != 0;
}

struct TCommandKeys;

class EmulatorMatrix : public ::testing::TestWithParam<TEmulatorKind> {
  protected:
    void TypedMake(const TCommandKeys& keys);

    void SetUp() override {
        server_ = std::make_unique<TXServer>(logs_ / "xvfb.log");
        if (!server_->Started()) GTEST_SKIP() << "no X server: " << server_->WhyNot();
        // An emulator that this release of the system does not package (mlterm is not in
        // Debian 13) cannot be tested here; one that is packaged but missing fails the test.
        const TEmulatorKind& kind = GetParam();
        if (!Installed(kind.Command.front()) && !Packaged(kind.Package)) {
            GTEST_SKIP() << kind.Command.front() << " is not packaged on this system ("
                         << kind.Package << " is unknown to apt-cache)";
        }
        session_ = std::make_unique<TEmulatorSession>(GetParam(), server_->Display());
    }

    std::string Name() const { return GetParam().Name; }

    // Starts the emulator and waits for the program's first screen: the menu bar, the desktop
    // and the About box. Learns the grey of the menu bar; keeps a picture of the screen.
    ::testing::AssertionResult StartToAboutBox(const std::string& run,
                                               const std::vector<std::string>& programEnv = {}) {
        run_ = run;
        if (!session_->Start(programEnv)) {
            return ::testing::AssertionFailure() << Name() << ": " << session_->Failure();
        }
        if (session_->Size().Columns < 80 || session_->Size().Rows < 25) {
            return ::testing::AssertionFailure()
                   << Name() << ": the terminal is only " << session_->Size().Columns << "x"
                   << session_->Size().Rows;
        }
        const bool shown = session_->WaitForPicture([&](const TScreenPicture& picture) {
            const TCellGrid& grid = session_->Grid();
            grey_ = picture.CellColour(grid, kMenuBarBlank.Column, kMenuBarBlank.Row);
            return picture.CellIsBlankIn(grid, kMenuBarBlank.Column, kMenuBarBlank.Row, grey_) &&
                   !picture.CellIsBlankIn(grid, kDesktop.Column, kDesktop.Row, grey_) &&
                   picture.CellIsBlankIn(grid, kAboutBox.Column, kAboutBox.Row, grey_);
        });
        const std::string first = session_->SavePicture(Name() + "-" + run_ + "-first-screen");
        std::cout << Name() << ": the first screen is in " << first << "\n";
        if (!shown) return Failed("at the start the menu bar, the desktop and the About box");
        return ::testing::AssertionSuccess();
    }

    // Waits until `cell` shows (or no longer shows) a blank grey cell.
    bool WaitForCell(TCell cell, bool grey) {
        return session_->WaitForPicture([&](const TScreenPicture& picture) {
            return picture.CellIsBlankIn(session_->Grid(), cell.Column, cell.Row, grey_) == grey;
        });
    }

    // A step: its input, then the condition that shows it worked; on failure the step named,
    // with what the program and the folder show.
    ::testing::AssertionResult Step(const std::string& what, bool sent,
                                    const std::function<bool()>& done) {
        if (!sent) return Failed(what + ": xdotool failed");
        if (!done()) return Failed(what);
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult Failed(const std::string& what) {
        std::string state;
        if (const auto status = session_->WaitForExit(std::chrono::milliseconds(0))) {
            state = "the program ended with exit code " + std::to_string(*status);
        } else {
            state = session_->ProgramRunning() ? "the program still runs" : "no program runs";
        }
        std::string files;
        for (const std::string& name : ListDir(session_->WorkDir())) files += " " + name;
        const std::string picture = session_->SavePicture(Name() + "-" + run_ + "-failed");
        return ::testing::AssertionFailure()
               << Name() << ": " << what << " did not happen; " << state
               << "; files in its folder:" << (files.empty() ? " none" : files) << "; screenshot "
               << picture << "; emulator log: " << session_->Log();
    }

    // Nothing of the program's picture shows: below the few lines the shell may have written at
    // the top, the cells are all in one colour, the terminal's background, not the grey of the
    // bars and dialogs (the desktop's pattern, the About box, the status line).
    bool ShowsNoPicture() {
        return session_->WaitForPicture(
            [&](const TScreenPicture& picture) {
                const TCellGrid& grid = session_->Grid();
                const TRgb background = picture.CellColour(grid, 60, 15);
                if (background == grey_) return false;
                for (const TCell cell : {kDesktop, kAboutBox, TCell{40, 12}, TCell{5, 20},
                                         TCell{40, 24}, TCell{78, 24}}) {
                    if (!picture.CellIsBlankIn(grid, cell.Column, cell.Row, background)) {
                        return false;
                    }
                }
                return true;
            },
            std::chrono::seconds(5));
    }

    // The end: the exit code 0, the terminal's modes as they were before the program, and
    // nothing left of its picture.
    void ExpectEndedCleanly() {
        const auto status = session_->WaitForExit(std::chrono::seconds(10));
        ASSERT_TRUE(status.has_value()) << Failed("the program's end").message();
        EXPECT_EQ(*status, 0) << Name();
        EXPECT_FALSE(session_->SttyBefore().empty()) << Name();
        EXPECT_EQ(session_->SttyAfter(), session_->SttyBefore())
            << Name() << ": the terminal's modes were not given back";
        EXPECT_TRUE(ShowsNoPicture())
            << Failed("after the end a screen without the picture").message();
    }

    TTempDir logsDir_;
    fs::path logs_{logsDir_.Path()};
    std::unique_ptr<TXServer> server_;
    std::unique_ptr<TEmulatorSession> session_;
    TRgb grey_;
    std::string run_;  // names the run's screenshots
};

// How the commands' letters are sent: as Alt and the letter, or as Esc followed at once by the
// letter, which stands for Alt and the letter in every emulator (also where the emulator keeps
// Alt and a letter for itself or sends it as the bare letter).
struct TCommandKeys {
    const char* Shown;  // "Alt+" or "Esc "
    bool Escape;
};
constexpr TCommandKeys kAltKeys{"Alt+", false};
constexpr TCommandKeys kEscapeKeys{"Esc ", true};

// The Esc and its letter are sent in one xdotool call, one right after the other; still the X
// server, the emulator and the program each run in between, and on a busy machine the letter
// can come later than the program's 50 ms wait for the rest of a sequence. Where Esc and the
// letter are to stand for Alt, the program waits as long as ESCDELAY says (as curses programs
// do), long enough for a loaded two-core machine; a lone Esc still counts once it has passed.
const std::vector<std::string> kEscapeWaitForALoadedMachine{"ESCDELAY=1000"};

// The make with the keyboard, the commands sent as `keys` says. The name is typed as "Xello"
// and mended with Home, Delete, "H"; the description "Zero apps" becomes "Hero apps" by Home,
// Insert (overwrite) and "Hero". A key that does not arrive leaves another text in the file
// ("XelloH", "HXello", "HeroZero apps").
void EmulatorMatrix::TypedMake(const TCommandKeys& keys) {
    const auto command = [&](char letter) {
        const std::string key(1, letter);
        return keys.Escape ? session_->Keys({"Escape", key}, 0) : session_->Keys({"alt+" + key});
    };
    const std::string shown = keys.Shown;
    ASSERT_TRUE(keys.Escape ? StartToAboutBox("escape", kEscapeWaitForALoadedMachine)
                            : StartToAboutBox("alt"));
    ASSERT_TRUE(Step("after Enter the About box closing", session_->Keys({"Return"}),
                     [&] { return WaitForCell(kAboutBox, false); }));
    ASSERT_TRUE(Step("after " + shown + "P the Program Information dialog opening", command('p'),
                     [&] { return WaitForCell(kProgramInfo, true); }));
    const bool typed = session_->Type("Xello") && session_->Keys({"Home", "Delete"}) &&
                       session_->Type("H") && session_->Keys({"Tab"}) &&
                       session_->Type("Zero apps") && session_->Keys({"Home", "Insert"}) &&
                       session_->Type("Hero") && session_->Keys({"Tab"}) &&
                       session_->Type("Ada Lovelace");
    ASSERT_TRUE(Step("after the typing and Enter the dialog closing",
                     typed && session_->Keys({"Return"}),
                     [&] { return WaitForCell(kProgramInfo, false); }));
    ASSERT_TRUE(Step("after " + shown + "B the notice \"Operation Complete\" showing", command('b'),
                     [&] { return WaitForCell(kNotice, true); }));
    ASSERT_TRUE(Step("after Enter the notice closing", session_->Keys({"Return"}),
                     [&] { return WaitForCell(kNotice, false); }));
    ASSERT_TRUE(command('x'));
    ExpectEndedCleanly();
    const std::vector<std::string> names = ListDir(session_->WorkDir());
    ASSERT_EQ(names.size(), 1u) << Name() << ": the make left no single file";
    const std::string file = ReadFile(session_->WorkDir() + "/" + names[0]);
    const std::string year = ThisYear();
    EXPECT_TRUE(file == ExpectedSourceText("Hello", "Hero apps", "Ada Lovelace", year))
        << Name() << ": " << names[0] << " is not the text for Hello, Hero apps, Ada Lovelace";
    // Which edit went wrong: the name, from the file's name; then the lines that still differ
    // from the text for that name.
    const std::string name = names[0].substr(0, names[0].rfind(".PAS"));
    EXPECT_EQ(name, "Hello") << Name() << ": the name was typed as \"Xello\" and mended with "
                             << "Home, Delete and \"H\"";
    const std::vector<std::string> got = SplitLines(file);
    const std::vector<std::string> want =
        SplitLines(ExpectedSourceText(name, "Hero apps", "Ada Lovelace", year));
    ASSERT_EQ(got.size(), want.size()) << Name() << ": " << names[0] << " has another length";
    for (std::size_t line = 0; line < want.size(); ++line) {
        EXPECT_EQ(got[line], want[line]) << Name() << ": line " << line + 1 << " of " << names[0]
                                         << " (the description was typed as \"Zero apps\" and "
                                         << "mended with Home, Insert and \"Hero\")";
    }
}

// Esc followed at once by the letter opens the dialog and quits, while an Esc on its own still
// counts as the Esc key once the wait for the rest of a sequence has passed: it cancels.
TEST_P(EmulatorMatrix, EscapeThenTheLetterStandsForAlt) {
    ASSERT_TRUE(StartToAboutBox("escape", kEscapeWaitForALoadedMachine));
    ASSERT_TRUE(Step("after Enter the About box closing", session_->Keys({"Return"}),
                     [&] { return WaitForCell(kAboutBox, false); }));
    ASSERT_TRUE(Step("after Esc P the Program Information dialog opening",
                     session_->Keys({"Escape", "p"}, 0),
                     [&] { return WaitForCell(kProgramInfo, true); }));
    ASSERT_TRUE(Step("after Esc the dialog closing", session_->Keys({"Escape"}),
                     [&] { return WaitForCell(kProgramInfo, false); }));
    ASSERT_TRUE(session_->Keys({"Escape", "x"}, 0));
    ExpectEndedCleanly();
    EXPECT_TRUE(ListDir(session_->WorkDir()).empty()) << Name();
}

TEST_P(EmulatorMatrix, TypedMakeWithAltKeysWritesTheFileAndGivesTheTerminalBack) {
    TypedMake(kAltKeys);
}

TEST_P(EmulatorMatrix, TypedMakeWithEscapeThenTheLetterWritesTheFile) {
    TypedMake(kEscapeKeys);
}

// A lone Esc closes an open menu with no other key after it (GNU screen holds an ESC while its
// window tracks the mouse); Ctrl-Z gives the terminal back, its modes and its screen, and fg
// brings the program back as it was, its Alt keys answering.
TEST_P(EmulatorMatrix, LoneEscClosesAMenuAndCtrlZThenFgGivesTheTerminalBackAndTakesItAgain) {
    ASSERT_TRUE(StartToAboutBox("suspend"));
    ASSERT_TRUE(Step("after Enter the About box closing", session_->Keys({"Return"}),
                     [&] { return WaitForCell(kAboutBox, false); }));
    ASSERT_TRUE(Step("after Alt+M the Make Program menu opening", session_->Keys({"alt+m"}),
                     [&] { return WaitForCell(kMakeMenu, true); }));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(Step("after a lone Esc the menu closing", session_->Keys({"Escape"}),
                     [&] { return WaitForCell(kMakeMenu, false); }));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - sent);
    std::cout << Name() << ": the menu closed " << took.count()
              << " ms after the Esc (with the screenshots' time)\n";

    ASSERT_TRUE(Step("after Ctrl+Z the program stopping", session_->Keys({"ctrl+z"}),
                     [&] { return session_->WaitForStop(std::chrono::seconds(10)); }));
    EXPECT_EQ(session_->SttyStopped(), session_->SttyBefore())
        << Name() << ": the terminal's modes were not given back while it was stopped";
    ASSERT_TRUE(Step("while it is stopped a screen without the picture", true,
                     [&] { return ShowsNoPicture(); }));
    ASSERT_TRUE(Step("after fg the program's screen again", session_->Continue(), [&] {
        return WaitForCell(kMenuBarBlank, true) && WaitForCell(kDesktop, false);
    }));
    ASSERT_TRUE(Step("after fg and Alt+P the Program Information dialog opening",
                     session_->Keys({"alt+p"}), [&] { return WaitForCell(kProgramInfo, true); }));
    ASSERT_TRUE(Step("after Esc the dialog closing", session_->Keys({"Escape"}),
                     [&] { return WaitForCell(kProgramInfo, false); }));
    ASSERT_TRUE(session_->Keys({"alt+x"}));
    ExpectEndedCleanly();
    EXPECT_TRUE(ListDir(session_->WorkDir()).empty()) << Name();
}

// The mouse: File, About from the menu bar; the About box dragged by its top border and closed
// with its close icon; then the window made larger, and a click on "Alt-X" in the new bottom row
// ends the program.
TEST_P(EmulatorMatrix, MouseAndResizeKeepTheProgramAnswering) {
    if (!GetParam().TracksMouse) {
        GTEST_SKIP() << Name() << ": the program tracks no mouse inside GNU screen, which "
                     << "would hold a lone Esc while it does";
    }
    ASSERT_TRUE(StartToAboutBox("mouse"));
    ASSERT_TRUE(Step("after Enter the About box closing", session_->Keys({"Return"}),
                     [&] { return WaitForCell(kAboutBox, false); }));
    ASSERT_TRUE(Step("after a click on File the menu opening", session_->Click(3, 0),
                     [&] { return WaitForCell(kFileMenu, true); }));
    ASSERT_TRUE(Step("after a click on About the About box opening", session_->Click(5, 2),
                     [&] { return WaitForCell(kAboutBox, true); }));
    ASSERT_TRUE(
        Step("after a drag by its top border the About box moving",
             session_->Drag(kAboutTopBorder.Column, kAboutTopBorder.Row, kAboutTopBorder.Column - 5,
                            kAboutTopBorder.Row + 2),
             [&] { return WaitForCell(kAboutBoxMoved, true) && WaitForCell(kAboutBox, false); }));
    ASSERT_TRUE(Step("after a click on its close icon the About box closing",
                     session_->Click(kAboutMovedClose.Column, kAboutMovedClose.Row),
                     [&] { return WaitForCell(kAboutBoxMoved, false); }));

    const auto size = session_->ResizeBy(20, 6);
    ASSERT_TRUE(size.has_value()) << Failed("the resize of the window").message();
    const int bottom = size->Rows - 1;
    ASSERT_TRUE(Step("after the resize to " + std::to_string(size->Columns) + "x" +
                         std::to_string(size->Rows) + " the status line in the new bottom row",
                     true, [&] {
                         return session_->WaitForPicture([&](const TScreenPicture& picture) {
                             const TCellGrid& grid = session_->Grid();
                             return picture.CellIsBlankIn(grid, 40, bottom, grey_) &&
                                    picture.CellIsBlankIn(grid, size->Columns - 2, 0, grey_) &&
                                    (size->Rows <= 25 ||
                                     !picture.CellIsBlankIn(grid, 40, 24, grey_));
                         });
                     }));
    session_->SavePicture(Name() + "-mouse-resized");
    ASSERT_TRUE(session_->Click(3, bottom));
    ExpectEndedCleanly();
    EXPECT_TRUE(ListDir(session_->WorkDir()).empty()) << Name();
}

INSTANTIATE_TEST_SUITE_P(Emulators, EmulatorMatrix, ::testing::ValuesIn(kEmulators),
                         [](const ::testing::TestParamInfo<TEmulatorKind>& test) {
                             return std::string(test.param.Name);
                         });

}  // namespace
