/*
 * Runs one terminal emulator on an X display with a shell script inside it, and lets a test type,
 * click, resize and take screenshots. The two sides meet in the session's folder: the script
 * leaves small state files there, and two FIFOs hold it back until it is told to go on. Start
 * comes first, since it finds the window, measures the cell grid on a red fill and only then lets
 * the program run. Input goes out through xdotool, with cells turned into pixels by that grid.
 * What the program did is read back from screenshots and from the state files.
 */
#include "emulators/emulator_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Strips newlines and spaces from the end only, so "80 25\n" becomes "80 25".
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The script the emulator runs; $1 is the session's folder, $2 the program. The red fill is
// written as spaces, since a terminal may clear in its default background (GNU screen).
const char* const kRunScript = R"(#!/bin/sh
d=$1
set -m
tty > "$d/tty"
size=$(stty size)
rows=${size% *} line=$(printf "%${size#* }s" "")
printf '\033[41m\033[2J\033[H'
while [ "$rows" -gt 0 ]; do printf '%s' "$line"; rows=$((rows - 1)); done
echo "$size" > "$d/size.new" && mv "$d/size.new" "$d/size"
read go < "$d/go"
printf '\033[0m\033[2J\033[H'
cd "$d/work" || exit 1
stty -g > "$d/stty-before"
sh -c 'echo $$ > "$0"; exec "$1"' "$d/pid" "$2"
status=$?
while [ $status -gt 128 ] && jobs %1 > /dev/null 2>&1; do
    stty -g > "$d/stty-stopped"
    : > "$d/stopped"
    read go < "$d/fg"
    rm -f "$d/stopped"
    fg > /dev/null
    status=$?
done
echo $status > "$d/status.new"
stty -g > "$d/stty-after"
mv "$d/status.new" "$d/status"
exec sleep 300
)";

// The red of the fill: whatever shade the emulator's palette gives colour 1.
bool IsRed(TRgb c) {
    // A red of (205, 0, 0) passes; (255, 100, 100) does not, its green and blue being over the
    // limit.
    return c.R >= 128 && c.G < 96 && c.B < 96;
}

}  // namespace

// dir_ is built from temp_, so the class has to declare temp_ before dir_: members are initialised
// in the order of declaration, whatever the order here.
TEmulatorSession::TEmulatorSession(TEmulatorKind kind, std::string display)
    : kind_(std::move(kind)), display_(std::move(display)), dir_(temp_.Path()) {}

// Runs the kind's stop command, for a multiplexer whose server can outlive its window. It gets the
// same @DIR@ replacement and kind variables as in Start, so that it reaches this session's socket
// or folder and no other. Its result is ignored.
TEmulatorSession::~TEmulatorSession() {
    if (kind_.Stop.empty()) return;
    std::vector<std::string> argv, env;
    for (const std::string& arg : kind_.Stop) argv.push_back(InDir(arg));
    for (const std::string& var : kind_.Env) env.push_back(InDir(var));
    RunCommand(argv, env);
}

std::string TEmulatorSession::InDir(std::string text) const {
    // The search begins again at the front after each replacement, so it ends only if the folder's
    // own path does not contain the marker.
    for (std::size_t at = text.find("@DIR@"); at != std::string::npos; at = text.find("@DIR@")) {
        text.replace(at, 5, dir_.string());
    }
    return text;
}

// The whole content of a state file. A missing file gives the same empty string as an empty one,
// so callers that care wait for the file first.
std::string TEmulatorSession::State(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks only at whether the file exists, not at its content. That is why the script writes "size"
// and "status" under another name and moves them into place: a reader then never finds them half
// written.
bool TEmulatorSession::WaitForState(const std::string& name,
                                    std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return fs::exists(dir_ / name); }, timeout,
                     std::chrono::milliseconds(20));
}

// Keeps the reason and gives back false, so that a step can fail with a single return.
bool TEmulatorSession::Fail(const std::string& why) {
    failure_ = why;
    return false;
}

bool TEmulatorSession::Xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, {"DISPLAY=" + display_}).ExitCode == 0;
}

// Every step here relies on the one before it; the first that fails stores its reason and ends the
// start.
bool TEmulatorSession::Start(const std::vector<std::string>& programEnv) {
    // The script changes into "work" before the program starts, which keeps the session's own
    // files out of the folder the program writes to.
    fs::create_directory(dir_ / "work");
    fs::create_directory(dir_ / "home");
    {
        // The inner block closes the stream, so the script is complete on disk before an emulator
        // runs it.
        std::ofstream script(dir_ / "run.sh");
        script << kRunScript;
    }
    // Both FIFOs have to exist before the script runs: its read blocks on opening one until a
    // writer comes, whereas a missing file would make the read fail and the script run on.
    if (::mkfifo((dir_ / "go").c_str(), 0600) != 0) return Fail("no FIFO for the go");

    if (::mkfifo((dir_ / "fg").c_str(), 0600) != 0) return Fail("no FIFO for the fg");
    // A folder of its own for GNU screen's sessions, which it wants private.
    if (::mkdir((dir_ / "screens").c_str(), 0700) != 0) return Fail("no folder for screen");

    std::vector<std::string> argv;
    argv.reserve(kind_.Command.size() + 4);
    for (const std::string& arg : kind_.Command) argv.push_back(InDir(arg));
    // The tail of the command line: the shell and the script, then the folder as $1 and the
    // program as $2. The kind's command therefore has to end where the emulator expects a command
    // to run.
    argv.insert(argv.end(),
                {"/bin/sh", (dir_ / "run.sh").string(), dir_.string(), SKELWRIGHT_BINARY});
    const std::string lang = kind_.Lang;
    const char* path = std::getenv("PATH");
    // A home of its own: no settings of the machine's user reach the emulator.
    std::vector<std::string> env{"DISPLAY=" + display_,
                                 "HOME=" + (dir_ / "home").string(),
                                 "XDG_CONFIG_HOME=" + (dir_ / "home" / ".config").string(),
                                 "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                                 "LANG=" + lang,
                                 "LC_ALL=" + lang,
                                 "NO_AT_BRIDGE=1"};
    // @DIR@ is replaced in the kind's variables only; programEnv is passed on as it is.
    for (const std::string& var : kind_.Env) env.push_back(InDir(var));
    env.insert(env.end(), programEnv.begin(), programEnv.end());
    const std::string program = argv[0];
    // The tools that drive and watch the emulator, then the emulator itself.
    for (const std::string tool : {"xdotool", "xwd", "/usr/bin/convert", program.c_str()}) {
        // The name is handed over as $0 instead of being pasted into the shell text, so it needs
        // no quoting.
        const TProcessResult found = RunCommand({"sh", "-c", "command -v \"$0\"", tool});
        if (found.ExitCode != 0) return Fail(tool + " is not installed");
        // The emulator is started by the path found here, while `program` keeps the short name for
        // the messages.
        if (tool == program) argv[0] = Trimmed(found.Output);
    }
    emulator_.emplace(BesideTheTest(argv, env, (dir_ / "emulator.log").string()));

    // Its window, by the process id that the emulator sets on it.
    const bool shown = WaitUntil(
        [&] {
            // Ends early when the emulator dies, so a failed start does not cost the full 15
            // seconds. If several windows are listed, the first is taken.
            const TProcessResult found = RunCommand(
                {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(emulator_->Pid())},
                {"DISPLAY=" + display_});
            std::istringstream ids(found.Output);
            ids >> window_;
            return !window_.empty() || !emulator_->Running();
        },
        std::chrono::seconds(15), std::chrono::milliseconds(50));
    // Has to come before the check of `shown`, which is also true when the emulator died without a
    // window.
    if (window_.empty() && !emulator_->Running()) return Fail(program + " ended at once: " + Log());
    if (!shown) return Fail("no window of " + program + " showed");
    // The script writes "size" after the fill, but the emulator may not have drawn it all yet;
    // hence the repeated pictures below.
    if (!WaitForState("size", std::chrono::seconds(10))) {
        return Fail("the shell in " + program + " did not start");
    }
    // The cell grid: the red area of the filled screen, divided by the rows and columns. The
    // size is read from the terminal each time, since an emulator may still be settling on its
    // geometry when the script starts.
    std::optional<TCellGrid> grid;
    const bool measured = WaitForPicture([&](const TScreenPicture& picture) {
        // The middle pixel gives the shade to look for. Until it is red the fill is not on the
        // screen, and the next picture is tried.
        const TRgb red = picture.At(picture.Width() / 2, picture.Height() / 2);
        const auto size = TerminalSize();
        if (!IsRed(red) || !size) return false;
        size_ = *size;
        grid = picture.GridOf(red, size_.Columns, size_.Rows);
        return grid.has_value();
    });
    if (!measured) {
        return Fail("the red fill of the " + std::to_string(size_.Columns) + "x" +
                    std::to_string(size_.Rows) +
                    " cells did not show as a grid (stty size: " + Trimmed(State("size")) + "; " +
                    SavePicture(std::string(kind_.Name) + "-grid") + ")");
    }
    grid_ = *grid;

    // Go: the script starts the program.
    if (!Tell("go")) return false;
    // The inner shell writes its own process id and then becomes the program through exec, so the
    // number in "pid" is the program's.
    if (!WaitForState("pid", std::chrono::seconds(10))) return Fail("the program did not start");

    // Keys go to the focused window; the pointer rests inside it.
    if (!Xdotool({"windowfocus", "--sync", window_})) return Fail("the window took no focus");
    // At 80x25 this is column 79, row 12. A move that fails does not fail the start.
    Xdotool({"mousemove", "--window", window_, std::to_string(PixelX(size_.Columns - 1)),
             std::to_string(PixelY(size_.Rows / 2))});
    return true;
}

// Releases the script from its read on the named FIFO.
bool TEmulatorSession::Tell(const std::string& name) {
    int fifo = -1;
    WaitUntil(
        [&] {
            // A non-blocking open for writing fails while nobody reads the FIFO, so success shows
            // that the script is waiting. A blocking open would hang the test if the script had
            // died.
            fifo = ::open((dir_ / name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fifo >= 0;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(20));
    if (fifo < 0) return Fail("the script did not wait for the " + name);
    // The newline is what completes the script's read.
    const std::string line = name + "\n";
    const bool written =
        ::write(fifo, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fifo);
    if (!written) return Fail("the " + name + " could not be written");
    return true;
}

std::optional<TScreenPicture> TEmulatorSession::Picture() const {
    // The exit code is that of convert, the last command of the pipe.
    const TProcessResult shot =
        RunCommand({"sh", "-c", "xwd -silent -id \"$0\" | /usr/bin/convert xwd:- ppm:-", window_},
                   {"DISPLAY=" + display_});
    if (shot.ExitCode != 0) return std::nullopt;
    return TScreenPicture::FromPpm(shot.Output);
}

// Gives the path of the picture, or an empty string on failure. A second picture of the same name
// replaces the first.
std::string TEmulatorSession::SavePicture(const std::string& name) const {
    const fs::path folder = fs::path(SKELWRIGHT_BUILD_DIR) / "emulator-screens";
    std::error_code ignored;
    // An error here needs no check of its own: without the folder convert cannot write, and the
    // result is empty.
    fs::create_directories(folder, ignored);
    const fs::path png = folder / (name + ".png");
    const TProcessResult shot =
        RunCommand({"sh", "-c", R"(xwd -silent -id "$0" | /usr/bin/convert xwd:- "png:$1")",
                    window_, png.string()},
                   {"DISPLAY=" + display_});
    return shot.ExitCode == 0 ? png.string() : "";
}

// All keys go in one xdotool call; a delay of 0 sends Escape and its letter back to back.
bool TEmulatorSession::Keys(const std::vector<std::string>& keys, int delayMs) {
    std::vector<std::string> args{"key", "--delay", std::to_string(delayMs)};
    args.insert(args.end(), keys.begin(), keys.end());
    return Xdotool(args);
}

bool TEmulatorSession::Type(const std::string& text) {
    return Xdotool({"type", "--delay", "40", text});
}

// The middle of a cell, counted from 0, so that rounding cannot land in a neighbour. With Left 2
// and a width of 6, column 3 gives 2 + 18 + 3 = 23.
int TEmulatorSession::PixelX(int column) const {
    return grid_.Left + column * grid_.CellWidth + grid_.CellWidth / 2;
}

int TEmulatorSession::PixelY(int row) const {
    return grid_.Top + row * grid_.CellHeight + grid_.CellHeight / 2;
}

bool TEmulatorSession::Click(int column, int row) {
    return Xdotool({"mousemove", "--window", window_, std::to_string(PixelX(column)),
                    std::to_string(PixelY(row)), "click", "1"});
}

// Press, moves and release form one xdotool call, so the button stays down throughout.
bool TEmulatorSession::Drag(int fromColumn, int fromRow, int toColumn, int toRow) {
    std::vector<std::string> args{"mousemove",
                                  "--window",
                                  window_,
                                  std::to_string(PixelX(fromColumn)),
                                  std::to_string(PixelY(fromRow)),
                                  "mousedown",
                                  "1"};
    // Through every cell on the way, so that each step is a motion report of its own.
    const int steps = std::max(std::abs(toColumn - fromColumn), std::abs(toRow - fromRow));
    for (int i = 1; i <= steps; ++i) {
        // Integer division spreads the shorter way over the longer. From (50, 6) to (45, 8) there
        // are 5 steps: (49, 6), (48, 6), (47, 7), (46, 7), (45, 8). The last is always the target
        // itself.
        const int column = fromColumn + (toColumn - fromColumn) * i / steps;
        const int row = fromRow + (toRow - fromRow) * i / steps;
        args.insert(args.end(), {"sleep", "0.03", "mousemove", "--window", window_,
                                 std::to_string(PixelX(column)), std::to_string(PixelY(row))});
    }
    args.insert(args.end(), {"sleep", "0.03", "mouseup", "1"});
    return Xdotool(args);
}

// Asks the terminal device that the script runs on. Inside tmux that is the pane, without the
// status line. Empty while the script has not yet named its device.
std::optional<TCellSize> TEmulatorSession::TerminalSize() const {
    const std::string tty = Trimmed(State("tty"));
    // O_NOCTTY keeps the emulator's terminal from becoming the test's controlling terminal.
    const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    winsize size{};
    const bool read = ::ioctl(fd, TIOCGWINSZ, &size) == 0;
    ::close(fd);
    if (!read) return std::nullopt;
    return TCellSize{size.ws_col, size.ws_row};
}

// Adds whole cells to the window's present pixel size, which keeps its borders. With cells of
// 6x13, 20 columns and 6 rows more turn 484x329 into 604x407.
std::optional<TCellSize> TEmulatorSession::ResizeBy(int moreColumns, int moreRows) {
    const TProcessResult geometry =
        RunCommand({"xdotool", "getwindowgeometry", "--shell", window_}, {"DISPLAY=" + display_});
    int width = 0, height = 0;
    std::istringstream lines(geometry.Output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("WIDTH=", 0) == 0) width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0) height = std::atoi(line.c_str() + 7);
    }
    // Also reached when xdotool failed and printed no size.
    if (width <= 0 || height <= 0) return std::nullopt;
    const TCellSize before = size_;
    if (!Xdotool({"windowsize", window_, std::to_string(width + moreColumns * grid_.CellWidth),
                  std::to_string(height + moreRows * grid_.CellHeight)})) {
        return std::nullopt;
    }
    std::optional<TCellSize> now;
    const bool changed = WaitUntil(
        [&] {
            // Any change counts, so the size returned may differ from the one asked for; callers
            // use the returned value. grid_ stays as measured, and later clicks rely on the cells
            // keeping their size and origin.
            now = TerminalSize();
            return now && (now->Columns != before.Columns || now->Rows != before.Rows);
        },
        std::chrono::seconds(8), std::chrono::milliseconds(20));
    if (!changed) return std::nullopt;
    size_ = *now;
    return now;
}

// Empty if the program has not ended within the timeout; otherwise the status that the shell saw.
std::optional<int> TEmulatorSession::WaitForExit(std::chrono::milliseconds timeout) const {
    if (!WaitForState("status", timeout)) return std::nullopt;
    return std::atoi(State("status").c_str());
}

bool TEmulatorSession::ProgramRunning() const {
    const std::string pid = Trimmed(State("pid"));
    // Signal 0 only tests that the process exists, so a stopped program counts as running too. The
    // empty check matters because a pid of 0 would mean the test's own process group, and the
    // status check because an ended program's number can be given out again.
    return !pid.empty() && !fs::exists(dir_ / "status") && ::kill(std::atoi(pid.c_str()), 0) == 0;
}

std::string TEmulatorSession::SttyBefore() const {
    return Trimmed(State("stty-before"));
}

// Written before "status" is moved into place, so it is complete once WaitForExit has given a
// value.
std::string TEmulatorSession::SttyAfter() const {
    return Trimmed(State("stty-after"));
}

// The modes at the latest stop, written before the "stopped" flag that WaitForStop looks for.
std::string TEmulatorSession::SttyStopped() const {
    return Trimmed(State("stty-stopped"));
}

bool TEmulatorSession::WaitForStop(std::chrono::milliseconds timeout) const {
    return WaitForState("stopped", timeout);
}

// Returns as soon as the script has been told, before the program has drawn anything; the caller
// has to wait for the screen.
bool TEmulatorSession::Continue() {
    return Tell("fg");
}

std::string TEmulatorSession::Log() const {
    return State("emulator.log");
}
