// TmuxSession: a real terminal for end-to-end runs. It starts a tmux server of its own with an
// interactive shell in a pane of the given size, types into it, and reads the screen and the
// terminal's state back.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

class TmuxSession {
  public:
    struct Options {
        int width = 80;
        int height = 25;
        std::string term = "xterm-256color";
        std::string lang = "C.UTF-8";
        // Extra "NAME=value" settings for the shell and what it starts.
        std::vector<std::string> env;
    };

    explicit TmuxSession(const Options& options);
    TmuxSession() : TmuxSession(Options{}) {}
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // A folder of the session's own, removed at the end; the shell starts in it.
    const std::filesystem::path& Dir() const { return dir_; }

    // Types a shell command line and Enter.
    void Command(const std::string& line);
    // Starts `program` as a user would, recording the terminal's modes before and after it,
    // its exit status, its standard output and its process id (files in Dir()). Runs it in
    // `workdir` (default Dir()) through `prefix` when given: shell words of a command that
    // execs what follows it ("setpriv --reuid=65534 ...", "sh -c 'ulimit -v 4096; exec \"$0\"'"),
    // so that the process id stays the program's.
    void Start(const std::string& program, const std::string& workdir = "",
               const std::string& prefix = "");
    // Keys by tmux name ("Enter", "Escape", "Tab", "BTab", "M-p", "C-y", "Left", ...).
    void Keys(const std::vector<std::string>& keys);
    // Literal text, byte for byte.
    void Text(const std::string& text);
    // A mouse event in SGR form; x and y from 0. `press` false sends the release.
    void Mouse(int button, int x, int y, bool press);
    void Click(int x, int y);
    void Resize(int width, int height);

    // The visible screen as text, one line per row.
    std::string Screen() const;
    std::vector<std::string> Rows() const;
    // Waits until `pred` holds for the screen, at most `timeout`.
    bool WaitUntil(const std::function<bool(const std::string&)>& pred,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitFor(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits for the program started by Start() to end; its exit status or -1 on time-out.
    int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // The program's process id once it has started, or 0.
    int ProgramPid(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // What the program left: its standard output and the terminal's modes before and after.
    std::string ProgramStdout() const;
    std::string SttyBefore() const;
    std::string SttyAfter() const;
    // The terminal's line modes now, read from the pane's device itself (`stty -g -F`).
    std::string SttyNow() const;
    // The terminal's modes that a full-screen program changes, as tmux sees them: cursor
    // shown, alternate screen, keypad and mouse reporting. Modes() is read now; ModesBefore()
    // was read at the shell prompt just before the last Start().
    std::string Modes() const;
    const std::string& ModesBefore() const { return modes_before_; }
    // A tmux format about the pane, e.g. "#{cursor_flag}" or "#{mouse_any_flag}".
    std::string PaneFormat(const std::string& format) const;

    // Runs tmux with this session's server; returns its standard output.
    std::string Tmux(const std::vector<std::string>& args) const;

  private:
    TTempDir temp_;
    std::filesystem::path dir_;
    std::string socket_;
    int runs_ = 0;
    std::string modes_before_;
};

// Whether tmux can run here at all.
bool TmuxAvailable();
