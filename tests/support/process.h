// TProcess: a process that a test starts and watches, the one way the tests start one. It runs a
// program (Argv, looked up in PATH) or a function of the test in a forked child (Body). Its
// options give it a pseudo-terminal as its controlling terminal, an environment, a folder, a
// session or process group of its own, and a place for its output; the test reads what it
// writes (on the terminal, to standard output, to standard error, each apart), types into the
// terminal, and waits for its end within a time limit. RunProcess() is the short form: start, read
// everything, wait, kill it when the time runs out.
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

// Where the child's standard output or error goes.
struct TOutputTo {
    enum class TKind {
        Pipe,      // a pipe that the test reads
        File,      // a file, opened for writing (created and appended to when it is not there)
        Inherit,   // the test's own
        NoReader,  // a pipe whose reading end is already closed (SIGPIPE, EPIPE at the first write)
        Stdout,    // standard error only: wherever standard output goes
    };
    TKind Kind = TKind::Pipe;
    std::string Path;  // for File

    static TOutputTo File(std::string path) { return {TKind::File, std::move(path)}; }
    static TOutputTo Null() { return File("/dev/null"); }
};

struct TProcessOptions {
    std::vector<std::string> Argv;  // the program and its arguments
    // Or the part of the test that runs in the child; what it returns is the exit code (250 when
    // it throws).
    std::function<int()> Body;

    // The environment: the test's own (an empty one when CleanEnv), with these changes; a name
    // without a value is taken out.
    bool CleanEnv = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> Env;
    std::string Dir;  // the current folder of the child; the test's when empty

    // A fresh pseudo-terminal of this size as the controlling terminal of a session of its own,
    // with standard input and error on it, and standard output too when StdoutOnTerminal.
    // Without one the child reads /dev/null.
    bool Pty = false;
    int Width = 80;
    int Height = 25;
    bool StdoutOnTerminal = false;
    // The terminal is only its controlling terminal: standard input from /dev/null, standard
    // output and error where Stdout and Stderr say.
    bool OnlyControllingTerminal = false;
    // Body runs as a foreground job of its own under a small job-control "shell" that writes
    // "stopped" to standard output when the job stops and continues it on Resume(), as a shell
    // does on `fg` (with Pty).
    bool JobControl = false;

    bool NewSession = false;  // a session of its own with no controlling terminal (without Pty)
    bool NewGroup = false;    // a process group of its own: ending it ends what it started too

    TOutputTo Stdout;
    TOutputTo Stderr;
    int KeepFd = -1;            // passed on as descriptor 3
    bool NoCoreFile = true;     // RLIMIT_CORE 0: the fatal-signal cases write no core files
    bool IgnoreHangup = false;  // SIGHUP ignored from the start, as under nohup
    // Runs in the child last, just before the program or Body: mounts, a change of user. It
    // reports a failure with ChildFail.
    std::function<void()> InChild;
};

// The short form of the options for a Body on a pseudo-terminal (its standard output a pipe).
struct TTerminalOptions {
    int Width = 80;
    int Height = 25;
    std::vector<std::pair<std::string, std::optional<std::string>>> Env;
    bool JobControl = false;
    bool NoTerminal = false;  // no terminal at all: a session of its own, /dev/null around it
};

// How a process ended.
struct TProcessEnd {
    bool Ended = false;     // false: still running when the time ran out
    int Status = -1;        // the waitpid status once ended, -1 before
    int ExitCode = -1;      // -1 when it did not exit normally
    int Signal = 0;         // the signal that ended it, if one did
    double CpuSeconds = 0;  // user and system, also while it still runs
};

// What a short run left.
struct TProcessResult {
    std::string Output;       // standard output
    std::string ErrorOutput;  // standard error
    int ExitCode = -1;        // -1 when it did not exit normally
    int Signal = 0;           // the signal that ended it, if one did
    bool TimedOut = false;    // killed when the time ran out
};

class TProcess {
  public:
    // Starts it; throws std::runtime_error when no pseudo-terminal, pipe or fork can be had.
    explicit TProcess(const TProcessOptions& options);
    // Starts `body` (its result the exit code) as TTerminalOptions says.
    TProcess(const TTerminalOptions& options, const std::function<int()>& body);
    // Kills it and reaps it when it still runs; with NewGroup its group, as Stop() does.
    ~TProcess();
    TProcess(TProcess&& other) noexcept;
    TProcess& operator=(TProcess&&) = delete;
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // What it wrote so far, read by the waits.
    const std::string& Terminal() const { return terminal_; }
    const std::string& Stdout() const { return stdout_; }
    const std::string& Stderr() const { return stderr_; }
    // Reads until `text` shows in what it wrote at or after offset `from`. False if the time
    // runs out or the stream ends first.
    bool WaitForTerminal(std::string_view text, std::size_t from = 0,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool WaitForStdout(std::string_view text, std::size_t from = 0,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The next line of its standard output, with its line end (all that is left if none
    // comes); the line is taken out of Stdout().
    std::string ReadStdoutLine();

    // The terminal (with Pty).
    void Type(std::string_view bytes) const;
    void Resize(int width, int height) const;  // the child gets SIGWINCH
    // Suspends the terminal's output, as XOFF (Ctrl-S) does: the child's writes to it wait.
    void StopOutput() const;
    pid_t ForegroundGroup() const;
    // The terminal's modes before the child started, and now.
    const termios& InitialModes() const { return initial_; }
    termios Modes() const;
    // Closes the master side: the terminal is gone.
    void CloseTerminal();
    // Continues the stopped job (JobControl).
    void Resume() const;

    // Waits for the end at most `timeout`, reading all it writes meanwhile.
    TProcessEnd Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits for the end without reading the terminal, as a terminal that stopped reading does
    // (standard output and error are still read).
    TProcessEnd WaitUnread(std::chrono::milliseconds timeout);
    // Whether it still runs (it is reaped once it has ended).
    bool Running();
    // Waits until it has been asleep in the kernel for a while (blocked in a write, say). False
    // if it ends or the time runs out first.
    bool WaitUntilSleeping(std::chrono::milliseconds timeout) const;
    // `signal` to it, or to its group with NewGroup.
    void Kill(int signal) const;
    // SIGTERM, then SIGKILL when it has not ended within a second.
    void Stop();

  private:
    // Reads what is there within `timeout`; false once every stream read has ended.
    bool Pump(std::chrono::milliseconds timeout, bool readTerminal = true);
    bool WaitFor(const std::string& stream, std::string_view text, std::size_t from,
                 std::chrono::milliseconds timeout);
    bool Reap(bool block);

    pid_t pid_ = -1;
    bool group_ = false;
    bool gentle_ = false;  // ended with Stop()
    int master_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    int resumeFd_ = -1;
    termios initial_{};
    std::string terminal_, stdout_, stderr_;
    bool terminalEnded_ = false;
    bool reaped_ = false;
    TProcessEnd end_;
};

// Starts the process, reads all it writes and waits for its end; kills it when it has not
// ended after `timeLimit`.
TProcessResult RunProcess(const TProcessOptions& options,
                          std::chrono::milliseconds timeLimit = std::chrono::seconds(60));
// "NAME=value" settings as TProcessOptions::Env takes them.
std::vector<std::pair<std::string, std::optional<std::string>>> EnvSettings(
    const std::vector<std::string>& settings);
// A short command: `argv` with the test's environment and these "NAME=value" settings, its
// standard error thrown away.
TProcessResult RunCommand(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {},
                          std::chrono::milliseconds timeLimit = std::chrono::seconds(10));
// A program that runs beside the test (a server, a terminal emulator): in a process group of its
// own (ending it ends what it started), with exactly the environment `env` ("NAME=value"), its
// output and errors added to the file `logPath`, and `keepFd`, when not -1, as its descriptor 3.
TProcessOptions BesideTheTest(const std::vector<std::string>& argv,
                              const std::vector<std::string>& env, const std::string& logPath,
                              int keepFd = -1);
// A shell command line (sh -c); its standard error goes where `errors` says (the test's own, or
// with Stdout into Output).
TProcessResult RunShell(const std::string& command,
                        TOutputTo errors = {TOutputTo::TKind::Inherit, ""},
                        std::chrono::milliseconds timeLimit = std::chrono::seconds(300));
// `text` quoted for the shell.
std::string ShellQuote(const std::string& text);

// In a child: writes `text` to standard output at once.
void ChildWrite(const std::string& text);
// In a child: reports a setup step that failed (to standard output, with errno's text) and
// exits with kChildSetupFailed.
[[noreturn]] void ChildFail(const std::string& what);
inline constexpr int kChildSetupFailed = 251;

// Terminal modes as `stty -g` prints them: the four flag words and the control characters.
std::string ModesText(const termios& modes);
