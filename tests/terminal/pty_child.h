// TPtyChild: a forked child whose controlling terminal (/dev/tty) is a pseudo-terminal of its
// own. The test types into that terminal, reads what the child draws on it, changes its size and
// reads its modes; the child's standard output is a separate pipe.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TPtyChild {
  public:
    struct TOptions {
        int Width = 80;
        int Height = 25;
        // Set in the child's environment; no value unsets the variable.
        std::vector<std::pair<std::string, std::optional<std::string>>> Env;
        // The child runs `body` in a process group of its own in the foreground, under a small
        // job-control "shell" that prints "stopped" when it stops and continues it on Resume(),
        // as a shell does on `fg`.
        bool JobControl = false;
        // The child has no controlling terminal at all.
        bool NoTerminal = false;
    };

    // Starts `body` in the child; what it returns is the child's exit code (250 if it throws).
    TPtyChild(const TOptions& options, const std::function<int()>& body);
    ~TPtyChild();
    TPtyChild(const TPtyChild&) = delete;
    TPtyChild& operator=(const TPtyChild&) = delete;

    // Types bytes into the terminal.
    void Type(std::string_view bytes) const;
    // Changes the terminal's size (the child gets SIGWINCH).
    void Resize(int width, int height) const;
    // Suspends the terminal's output, as XOFF (Ctrl-S) does: the child's writes to it wait.
    void StopOutput() const;
    // Continues the stopped child (JobControl only).
    void Resume() const;
    // The terminal's foreground process group (the body's, once it has taken the terminal).
    pid_t ForegroundGroup() const;

    // Reads until `text` appears in what the child wrote to the terminal (or to its standard
    // output) at or after offset `from`. False if the time runs out or the child ends first.
    bool WaitForTerminal(std::string_view text, std::size_t from = 0,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool WaitForStdout(std::string_view text, std::size_t from = 0,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits for the end, reading all output; the waitpid status, or -1 on time-out.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits for the end without reading the terminal, as a terminal that stopped reading (its
    // output stays unread; standard output is still read). The waitpid status, or -1.
    int WaitUnread(std::chrono::milliseconds timeout);
    // Waits until the child has been asleep in the kernel for a while (blocked in a write, say).
    // False if it ends or the time runs out first.
    bool WaitUntilSleeping(std::chrono::milliseconds timeout) const;

    const std::string& Terminal() const { return terminal_; }
    const std::string& Stdout() const { return stdout_; }
    pid_t Pid() const { return pid_; }
    // The terminal's modes before the child started, and now.
    const termios& InitialModes() const { return initial_; }
    termios Modes() const;

  private:
    // Reads what is there within `timeout`; false once both streams have ended.
    bool Pump(std::chrono::milliseconds timeout);
    bool WaitFor(const std::string& stream, std::string_view text, std::size_t from,
                 std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int master_ = -1;
    int stdoutFd_ = -1;
    int resumeFd_ = -1;
    termios initial_{};
    std::string terminal_;
    std::string stdout_;
    bool terminalEnded_ = false;
    bool stdoutEnded_ = false;
    bool exited_ = false;
};

// Terminal modes as `stty -g` prints them: the four flag words and the control characters.
std::string ModesText(const termios& modes);
