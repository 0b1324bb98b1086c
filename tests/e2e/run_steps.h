// Steps of a Skelwright run in a real terminal that the end-to-end tests share: starting
// build/skelwright, the About box, the facts typed into Program Information, a make; and the
// checks of what a run leaves behind (the file, the terminal).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "support/process.h"

// What the user types into Program Information.
struct TFacts {
    std::string Name;
    std::string Description;
    std::string Author;
};

// A place on the screen, in character cells from 0.
struct TCellAt {
    int X = 0;
    int Y = 0;
};

// build/skelwright on a fresh pseudo-terminal of 80x25 as a terminal window starts it: the leader
// of a session of its own, standard input, output and error on the terminal, in `dir`, with only
// PATH, TERM, LANG and LC_ALL (`locale`) set, and LOCPATH when `localePath` is not empty.
TProcessOptions ProgramOnTerminal(const std::string& dir, const std::string& locale = "C.UTF-8",
                                  const std::string& localePath = "");
// Starts build/skelwright (see TmuxSession::Start) and waits for the About box.
::testing::AssertionResult StartSkelwright(TmuxSession& tmux, const std::string& workdir = "",
                                           const std::string& prefix = "");
// Enter, and the About box gone.
::testing::AssertionResult CloseAboutBox(TmuxSession& tmux);
// Alt-P, and the dialog showing.
::testing::AssertionResult OpenProgramInfo(TmuxSession& tmux);
// The three facts typed (each replaces its field's text; Tab between them) and Enter.
::testing::AssertionResult TypeFacts(TmuxSession& tmux, const TFacts& facts);
// In the open Program Information: the name field cleared and `name` typed, Enter, the dialog
// gone, and Alt-B pressed (for a make that is expected to fail: nothing is waited for after it).
::testing::AssertionResult NameThenBeginMake(TmuxSession& tmux, const std::string& name);
// Alt-B and the notice "Operation Complete"; the notice is left open.
::testing::AssertionResult BeginMake(TmuxSession& tmux);
// Enter, and the notice gone.
::testing::AssertionResult CloseNotice(TmuxSession& tmux);
// The critical-error prompt on the bottom row: one blank column, `message`, and the keys
// ending one column before the right edge.
::testing::AssertionResult ShowsPrompt(const TmuxSession& tmux, const std::string& message);
// Waits until `text` is no longer on the screen.
::testing::AssertionResult WaitGone(const TmuxSession& tmux, const std::string& text);

// The program's own end: Alt-X, then its exit status (-1 if it did not end).
int QuitWithAltX(TmuxSession& tmux);

// The text a make writes for `facts`, with this year in it.
std::string SourceFor(const TFacts& facts);
// Whether `file` is that text (the year read now or when `yearAtStart` was read).
::testing::AssertionResult IsSourceFor(const std::string& file, const TFacts& facts,
                                       unsigned yearAtStart);
unsigned ThisYear();

// The terminal after the program's end: `stty -g` as it was before the start, and the modes
// that a full-screen program changes (cursor, alternate screen, keypad, mouse reporting) as they
// were at the prompt, which are the plain ones: cursor shown, all else off.
::testing::AssertionResult TerminalGivenBack(const TmuxSession& tmux);
// The plain modes of a shell's terminal, as TmuxSession::Modes() writes them.
extern const char* const kPlainModes;

// Where `text` stands on the screen, found row by row: the first place, or the one after
// `skip` others.
std::optional<TCellAt> FindOnScreen(const TmuxSession& tmux, const std::string& text, int skip = 0);
// Clicks the middle of that `text`; false when it does not show.
bool ClickOn(TmuxSession& tmux, const std::string& text, int skip = 0);
// The number of characters in a row of the screen as tmux gives it (UTF-8).
std::size_t CellCount(const std::string& row);

// Files on disk.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// The names in `dir`, sorted; folders end in "/".
std::vector<std::string> NamesIn(const std::filesystem::path& dir);

// Whether this process can run a program as the unprivileged user 65534 (setpriv as root).
bool CanRunAsNobody(std::string& why);
// The prefix that runs the program as that user.
extern const char* const kAsNobody;
