/*
 * Drives the program through tmux for the end-to-end tests and checks what it leaves behind. The
 * steps that open or close something send keys and then wait for a text to appear or go, so that
 * the next step finds the screen it needs. A run begins with StartSkelwright and CloseAboutBox,
 * goes on through the dialog and the make, and ends with the program's exit, after which
 * TerminalGivenBack compares the terminal with its state before the start. Helpers find and click
 * text and read and write files.
 */
#include "e2e/run_steps.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "generator/current_date.h"
#include "generator/source_text.h"
#include "support/process.h"

namespace fs = std::filesystem;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

const char* const kPlainModes = "cursor=1 alternate=0 keypad=0/0 mouse=0/0/0/0/0/0";
const char* const kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

namespace {

bool Has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

// What a failed step shows: the screen, and how the program ended if it did.
AssertionResult Failed(const TmuxSession& tmux, const std::string& what) {
    std::string status = "still running";
    // The file rc is taken as the sign that the program has ended; its content is shown as the
    // exit status.
    if (fs::exists(tmux.Dir() / "rc")) {
        status = "ended with " + ReadFileBytes(tmux.Dir() / "rc") + ", standard output \"" +
                 tmux.ProgramStdout() + "\"";
    }
    return AssertionFailure() << what << " (program " << status << "); the screen:\n"
                              << tmux.Screen();
}

AssertionResult Shows(const TmuxSession& tmux, const std::string& text) {
    if (tmux.WaitFor(text)) return AssertionSuccess();
    return Failed(tmux, "\"" + text + "\" did not show");
}

// Takes the year as a parameter so that IsSourceFor can also try the year in which the test began.
std::string SourceFor(const TFacts& facts, unsigned year) {
    const std::string yearText = YearText(year);
    return BuildSourceText(TSourceValues{facts.Name, facts.Description, facts.Author, yearText});
}

}  // namespace

// Succeeds at once when the text is not on the screen, so a caller must have seen it show first
// for this to prove that anything closed.
AssertionResult WaitGone(const TmuxSession& tmux, const std::string& text) {
    if (tmux.WaitUntil([&](const std::string& s) { return !Has(s, text); })) {
        return AssertionSuccess();
    }
    return Failed(tmux, "\"" + text + "\" stayed on the screen");
}

AssertionResult ShowsPrompt(const TmuxSession& tmux, const std::string& message) {
    const std::string keys = "Enter Retry  Esc Cancel";
    std::string bottom;
    // Only the end of the row is waited for; the last row read stays in bottom, and the message
    // and width are checked on that one afterwards.
    const bool shown = tmux.WaitUntil([&](const std::string&) {
        const std::vector<std::string> rows = tmux.Rows();
        bottom = rows.empty() ? "" : rows.back();
        return bottom.ends_with(keys);
    });
    if (!shown) return Failed(tmux, "no critical-error prompt on the bottom row");
    // (tmux leaves out the blank at the end of the row)
    const std::size_t width = std::stoul(tmux.PaneFormat("#{pane_width}"));
    // The row must start with the message after one blank, and fill the width but for the last
    // column: in a pane 80 wide it counts 79 cells.
    if (bottom.rfind(" " + message + " ", 0) != 0 || CellCount(bottom) != width - 1) {
        return AssertionFailure() << "the prompt's row is \"" << bottom << "\"";
    }
    return AssertionSuccess();
}

TProcessOptions ProgramOnTerminal(const std::string& dir, const std::string& locale,
                                  const std::string& localePath) {
    TProcessOptions options;
    options.Argv = {SKELWRIGHT_BINARY};
    options.Dir = dir;
    options.Pty = true;
    options.StdoutOnTerminal = true;
    options.CleanEnv = true;
    options.Env = {{"PATH", "/usr/bin:/bin"},
                   {"TERM", "xterm-256color"},
                   {"LANG", locale},
                   {"LC_ALL", locale}};
    if (!localePath.empty()) options.Env.emplace_back("LOCPATH", localePath);
    return options;
}

AssertionResult StartSkelwright(TmuxSession& tmux, const std::string& workdir,
                                const std::string& prefix) {
    tmux.Start(SKELWRIGHT_BINARY, workdir, prefix);
    return Shows(tmux, "A Turbo Vision Program Generator");
}

AssertionResult CloseAboutBox(TmuxSession& tmux) {
    tmux.Keys({"Enter"});
    return WaitGone(tmux, "A Turbo Vision Program Generator");
}

AssertionResult OpenProgramInfo(TmuxSession& tmux) {
    tmux.Keys({"M-p"});
    return Shows(tmux, "Program Information");
}

AssertionResult NameThenBeginMake(TmuxSession& tmux, const std::string& name) {
    tmux.Keys({"C-y"});
    tmux.Text(name);
    tmux.Keys({"Enter"});
    // Alt-B waits for the dialog to be gone, so that the key is not typed into a dialog still
    // open.
    if (AssertionResult gone = WaitGone(tmux, "Program Information"); !gone) return gone;
    tmux.Keys({"M-b"});
    return AssertionSuccess();
}

AssertionResult TypeFacts(TmuxSession& tmux, const TFacts& facts) {
    tmux.Text(facts.Name);
    tmux.Keys({"Tab"});
    tmux.Text(facts.Description);
    tmux.Keys({"Tab"});
    tmux.Text(facts.Author);
    // The author is typed last, so the wait for it lets the program take in the typing before
    // Enter closes the dialog.
    if (!tmux.WaitFor(facts.Author)) return Failed(tmux, "the author did not show");
    tmux.Keys({"Enter"});
    return WaitGone(tmux, "Program Information");
}

AssertionResult BeginMake(TmuxSession& tmux) {
    tmux.Keys({"M-b"});
    return Shows(tmux, "Operation Complete");
}

AssertionResult CloseNotice(TmuxSession& tmux) {
    tmux.Keys({"Enter"});
    return WaitGone(tmux, "Operation Complete");
}

int QuitWithAltX(TmuxSession& tmux) {
    tmux.Keys({"M-x"});
    return tmux.WaitForExit();
}

unsigned ThisYear() {
    return GetDate().Year;
}

std::string SourceFor(const TFacts& facts) {
    return SourceFor(facts, ThisYear());
}

// Two years are accepted because a run may cross New Year: with 2030 read at the start and 2031
// now, a file with either year passes.
AssertionResult IsSourceFor(const std::string& file, const TFacts& facts, unsigned yearAtStart) {
    if (file == SourceFor(facts, yearAtStart) || file == SourceFor(facts)) {
        return AssertionSuccess();
    }
    const std::string expected = SourceFor(facts);
    // The comparison stops at the end of the shorter text. If the file is only cut short, the
    // difference is at its size, and the excerpt shown below is empty.
    const auto diff = std::mismatch(file.begin(), file.end(), expected.begin(), expected.end());
    return AssertionFailure() << "the file (" << file.size() << " bytes) is not the text for \""
                              << facts.Name << "\" (" << expected.size()
                              << " bytes); first difference at byte " << (diff.first - file.begin())
                              << ", the file has \""
                              << file.substr(static_cast<std::size_t>(diff.first - file.begin()),
                                             40)
                              << "\"";
}

AssertionResult TerminalGivenBack(const TmuxSession& tmux) {
    const std::string before = tmux.SttyBefore();
    const std::string after = tmux.SttyAfter();
    // Without this check, two empty recordings would compare equal and pass.
    if (before.empty()) return AssertionFailure() << "no terminal modes recorded before the start";
    if (after != before) {
        return AssertionFailure() << "stty -g before: " << before << "stty -g after:  " << after;
    }
    const std::string modes = tmux.Modes();
    // The state before must itself be plain, or a terminal that was already in other modes would
    // count as given back.
    if (tmux.ModesBefore() != kPlainModes) {
        return AssertionFailure() << "the shell's terminal was not plain before the start: "
                                  << tmux.ModesBefore();
    }
    if (modes != tmux.ModesBefore()) {
        return AssertionFailure() << "modes after the end: " << modes
                                  << "\n          at the prompt: " << tmux.ModesBefore();
    }
    return AssertionSuccess();
}

std::size_t CellCount(const std::string& row) {
    return static_cast<std::size_t>(std::count_if(row.begin(), row.end(), [](char c) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: the three
        // bytes e2 96 91 make one cell. Each character counts as one cell, also one that a
        // terminal draws two columns wide.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Matches are counted across rows from top to bottom and do not overlap within a row. With skip 1
// the first match lowers it to 0 and the second is returned.
std::optional<TCellAt> FindOnScreen(const TmuxSession& tmux, const std::string& text, int skip) {
    const std::vector<std::string> rows = tmux.Rows();
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t at = rows[y].find(text); at != std::string::npos;
             at = rows[y].find(text, at + text.size())) {
            if (skip-- == 0) {
                // The match is found at a byte offset, but the screen counts cells, so the part of
                // the row before it is counted in characters.
                return TCellAt{static_cast<int>(CellCount(rows[y].substr(0, at))),
                               static_cast<int>(y)};
            }
        }
    }
    return std::nullopt;
}

bool ClickOn(TmuxSession& tmux, const std::string& text, int skip) {
    std::optional<TCellAt> at;
    // The search is repeated until the text shows, and at keeps the place from the last try, the
    // one that succeeded.
    const bool shown = tmux.WaitUntil(
        [&](const std::string&) { return (at = FindOnScreen(tmux, text, skip)).has_value(); });
    if (!shown) return false;
    // A text of 4 cells that starts at column 10 is clicked at column 12.
    tmux.Click(at->X + static_cast<int>(CellCount(text)) / 2, at->Y);
    return true;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> NamesIn(const fs::path& dir) {
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool CanRunAsNobody(std::string& why) {
    if (::geteuid() != 0) {
        why = "running the program as another user needs root";
        return false;
    }
    // Being root is not enough: the switch of user is tried on a harmless command first, with the
    // same prefix the tests use.
    const std::string probe = std::string(kAsNobody) + " true >/dev/null 2>&1";
    if (RunShell(probe).ExitCode != 0) {
        why = std::string("\"") + kAsNobody +
              "\" does not work here (util-linux setpriv, root "
              "outside a user namespace)";
        return false;
    }
    return true;
}
