// One terminal emulator on the test's X server running build/skelwright, driven with real key
// and mouse events (xdotool on the focused window) and watched through screenshots.
//
// The emulator runs a small shell script: it records its terminal, fills the screen with a red
// background so that the test can find the cell grid in a screenshot, waits for the test's go,
// records `stty -g`, runs the program in a fresh folder as a job (Ctrl-Z stops it, and the
// script brings it back with fg when the test says so), records the exit status and `stty -g`
// again, and keeps the window open, so that the screen after the end can be seen.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "emulators/screen_picture.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

// How one emulator is started: its program and the options before the command it runs (only
// the size; every other setting stays the emulator's default), and the locale.
// "@DIR@" in Command, Env and Stop stands for the session's folder.
struct TEmulatorKind {
    const char* Name;  // also names its screenshots
    std::vector<std::string> Command;
    const char* Lang;
    const char* Package;  // the Debian package that brings it
    // Variables for the emulator besides the session's own ("NAME=value").
    std::vector<std::string> Env{};
    // Ends what outlives the emulator's window (a multiplexer's server), run with Env.
    std::vector<std::string> Stop{};
    // Whether the program tracks the mouse there (not inside GNU screen).
    bool TracksMouse = true;
};

struct TCellSize {
    int Columns = 0;
    int Rows = 0;
};

class TEmulatorSession {
  public:
    TEmulatorSession(TEmulatorKind kind, std::string display);
    // Runs the kind's Stop; the emulator itself ends with its process group.
    ~TEmulatorSession();
    TEmulatorSession(const TEmulatorSession&) = delete;
    TEmulatorSession& operator=(const TEmulatorSession&) = delete;

    // Starts the emulator and the program in it: the window found, the grid measured, the
    // program started. False with the reason in Failure() when a step did not happen in time.
    // `programEnv` ("NAME=value") reaches the program through the emulator and its shell.
    bool Start(const std::vector<std::string>& programEnv = {});
    const std::string& Failure() const { return failure_; }

    // The folder the program runs in, and the terminal's size in cells as `stty size` said.
    std::string WorkDir() const { return dir_ / "work"; }
    TCellSize Size() const { return size_; }
    const TCellGrid& Grid() const { return grid_; }

    // A screenshot of the window now; nullopt when none could be taken.
    std::optional<TScreenPicture> Picture() const;
    // Saves the window now as a PNG under the build folder; its path, or "" on failure.
    std::string SavePicture(const std::string& name) const;
    // Waits until `holds` is true of a screenshot, at most `timeout`.
    template <typename Pred>
    bool WaitForPicture(Pred holds,
                        std::chrono::milliseconds timeout = std::chrono::seconds(12)) const {
        return WaitUntil(
            [&] {
                const auto picture = Picture();
                return picture && holds(*picture);
            },
            timeout, std::chrono::milliseconds(0));
    }

    // Keys by their X names ("Return", "alt+p", "Home", "Delete", "Insert", "Tab"), pressed
    // one after the other in the focused window, `delayMs` apart.
    bool Keys(const std::vector<std::string>& keys, int delayMs = 40);
    // Text typed key by key.
    bool Type(const std::string& text);
    // The mouse: a click on a cell, and a drag with the left button from one cell to another.
    bool Click(int column, int row);
    bool Drag(int fromColumn, int fromRow, int toColumn, int toRow);
    // Resizes the window by whole cells; waits for the terminal to take the new size and
    // returns it (nullopt when it did not change in time).
    std::optional<TCellSize> ResizeBy(int moreColumns, int moreRows);

    // The program's exit status once it has ended, waiting at most `timeout`; nullopt while it
    // still runs. And whether it has started (its process id was recorded).
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout) const;
    bool ProgramRunning() const;
    // Whether the program has been stopped (Ctrl-Z) and the shell waits, at most `timeout`;
    // then Continue() has the shell bring it back with fg.
    bool WaitForStop(std::chrono::milliseconds timeout) const;
    bool Continue();
    // `stty -g` inside the emulator just before and just after the program, and while it was
    // last stopped.
    std::string SttyBefore() const;
    std::string SttyAfter() const;
    std::string SttyStopped() const;
    // The emulator's own messages.
    std::string Log() const;

  private:
    std::string State(const std::string& name) const;
    bool WaitForState(const std::string& name, std::chrono::milliseconds timeout) const;
    bool Fail(const std::string& why);
    // Writes a line to the script's FIFO `name`, which it reads when it waits there.
    bool Tell(const std::string& name);
    // `text` with "@DIR@" replaced by the session's folder.
    std::string InDir(std::string text) const;
    bool Xdotool(const std::vector<std::string>& args) const;
    std::optional<TCellSize> TerminalSize() const;
    int PixelX(int column) const;
    int PixelY(int row) const;

    TEmulatorKind kind_;
    std::string display_;
    TTempDir temp_;
    std::filesystem::path dir_;
    std::optional<TProcess> emulator_;
    std::string window_;
    TCellSize size_;
    TCellGrid grid_;
    std::string failure_;
};
