/*
 * Starts a child process for a test and collects what it writes and how it ends. The constructor
 * prepares pipes, arguments and environment, forks and keeps the reading ends; the child arranges
 * its session and streams in BecomeTheChild, then execs a program or runs a function. Waiting for
 * output or for the end rests on Pump, which fills the buffers, and Reap, which takes the status
 * once and sets reaped_, after which Kill sends nothing. Output must be read during a wait, or a
 * child that fills a pipe would block and not end. RunProcess and the helpers after it wrap this.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "support/wait_until.h"

extern char** environ;

namespace {

// Shares the exit code range with 251 from ChildFail and 252 and 253 from RunJob; a body that
// returns one of these numbers itself cannot be told apart from them.
constexpr int kBodyThrew = 250;
constexpr int kExecFailed = 127;

// The pointers that exec takes, into `strings`, which must outlive them; null-terminated.
std::vector<char*> PointersInto(std::vector<std::string>& strings) {
    // A short string keeps its characters inside the string object, so `strings` must not grow or
    // be moved either once these pointers are taken.
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (std::string& text : strings) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// The environment the program gets: the test's own or none, with the options' changes.
std::vector<std::string> EnvironmentFor(const TProcessOptions& options) {
    std::vector<std::string> env;
    if (!options.CleanEnv) {
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    }
    for (const auto& setting : options.Env) {
        // The "=" belongs to the prefix, so that a change to PATH leaves a variable such as PATH_X
        // alone. The old entry goes first, with or without a new value: no name appears twice, and
        // the last setting for a name wins.
        const std::string prefix = setting.first + "=";
        std::erase_if(env, [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
        if (setting.second) env.push_back(prefix + *setting.second);
    }
    return env;
}

// Leaves with _exit, so that the exit handlers and static destructors inherited from the test do
// not run a second time in the child. _exit does not flush stdio either, hence the explicit
// fflush.
[[noreturn]] void RunBody(const std::function<int()>& body) {
    int code = kBodyThrew;
    try {
        code = body();
    } catch (...) {
    }
    std::fflush(stdout);
    ::_exit(code);
}

// The job-control "shell": runs `body` as a foreground job and reports its stops.
[[noreturn]] void RunJob(const std::function<int()>& body, int resumeFd) {
    std::signal(SIGTTOU, SIG_IGN);  // so that it may hand the terminal back and forth
    // The job inherits the ignored SIGTTOU, which lets it take the terminal from the background
    // before it restores the default. Parent and child both set the group and the foreground, so
    // it does not matter which of them runs first.
    const pid_t job = ::fork();
    if (job == 0) {
        ::setpgid(0, 0);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        std::signal(SIGTTOU, SIG_DFL);
        ::close(resumeFd);
        RunBody(body);
    }
    ::setpgid(job, job);
    ::tcsetpgrp(STDIN_FILENO, job);
    for (;;) {
        int status = 0;
        if (::waitpid(job, &status, WUNTRACED) < 0) ::_exit(252);
        // On a stop the shell takes the terminal back, reports, and blocks in the read until
        // Resume() sends a byte. It makes the job the foreground group again before SIGCONT, or
        // the job could stop at once on its next terminal read. A job killed by signal 9 ends the
        // shell with 128 + 9 = 137.
        if (WIFSTOPPED(status)) {
            ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
            [[maybe_unused]] const ssize_t w = ::write(STDOUT_FILENO, "stopped\n", 8);
            char c = 0;
            if (::read(resumeFd, &c, 1) != 1) ::_exit(253);
            ::tcsetpgrp(STDIN_FILENO, job);
            ::kill(-job, SIGCONT);
            continue;
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
}

// In the child: `fd` to where `to` says; `pipeEnd` is its pipe's writing end.
void Redirect(int fd, const TOutputTo& to, int pipeEnd, int noReader) {
    switch (to.Kind) {
        // The copy that dup2 makes does not carry close-on-exec, so the stream survives the exec
        // while the original pipe end disappears.
        case TOutputTo::TKind::Pipe:
            ::dup2(pipeEnd, fd);
            break;
        case TOutputTo::TKind::NoReader:
            ::dup2(noReader, fd);
            break;
        case TOutputTo::TKind::File: {
            // With O_APPEND two streams that open the same file separately add to it instead of
            // overwriting each other.
            const int file = ::open(to.Path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (file < 0 || ::dup2(file, fd) < 0) ChildFail("open " + to.Path);
            ::close(file);
            break;
        }
        case TOutputTo::TKind::Stdout:
            ::dup2(STDOUT_FILENO, fd);
            break;
        case TOutputTo::TKind::Inherit:
            break;
    }
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// The CPU time of a running process, user and system, from /proc/PID/stat.
double CpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The name in parentheses may itself hold spaces and parentheses, so the fields are counted
    // from the last ')'. A process whose file can no longer be read yields 0.
    const std::size_t paren = line.rfind(')');
    if (paren == std::string::npos) return 0;
    std::istringstream fields(line.substr(paren + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) utime = std::stoull(field);
        if (n == 15) stime = std::stoull(field);
    }
    // The fields count clock ticks: at 100 ticks a second, utime 250 and stime 50 give 3.0
    // seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The descriptors the child is given: the terminal's end, where its streams go, and the write
// ends of the pipes the parent reads.
struct TChildEnds {
    // -1 without a pseudo-terminal; Stdout, Stderr and Resume are likewise -1 when their pipe was
    // not made.
    int Slave;
    bool StreamsOnTerminal;
    bool StdoutOnTerminal;
    int Stdout;
    int Stderr;
    int Resume;
    int NoReader;
};

// The child's side of TProcess: its session, its streams, its limits and folder, then the program
// or the body. Allocates nothing before it execs.
[[noreturn]] void BecomeTheChild(const TProcessOptions& options, const TChildEnds& ends,
                                 const std::vector<char*>& args, std::vector<char*>& settings) {
    const int slave = ends.Slave;
    const bool streamsOnTerminal = ends.StreamsOnTerminal;
    const bool stdoutOnTerminal = ends.StdoutOnTerminal;
    // Only a session leader without a controlling terminal can acquire one, so setsid comes before
    // TIOCSCTTY. A session leader already leads its own group and setpgid would fail on it, which
    // is why the next line leaves these cases out.
    if (options.Pty || options.NewSession) ::setsid();
    if (options.NewGroup && !options.Pty && !options.NewSession) ::setpgid(0, 0);
    if (options.Pty) ::ioctl(slave, TIOCSCTTY, 0);
    if (streamsOnTerminal) {
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDERR_FILENO);
        ::dup2(slave, STDOUT_FILENO);
    } else {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0) ChildFail("open /dev/null");
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    // A slave numbered 0 to 2 is itself one of the standard streams by now and must stay open.
    if (slave > STDERR_FILENO) ::close(slave);
    // Standard output goes first: TKind::Stdout for standard error copies descriptor 1 as it
    // stands at that moment.
    if (!stdoutOnTerminal) Redirect(STDOUT_FILENO, options.Stdout, ends.Stdout, ends.NoReader);
    if (!streamsOnTerminal) Redirect(STDERR_FILENO, options.Stderr, ends.Stderr, ends.NoReader);
    if (options.KeepFd >= 0) {
        // dup2 onto 3 gives a copy without close-on-exec. When the descriptor already is 3, dup2
        // would change nothing, so the flag is cleared by hand.
        if (options.KeepFd != 3) {
            ::dup2(options.KeepFd, 3);
        } else {
            ::fcntl(3, F_SETFD, 0);
        }
    }
    if (options.NoCoreFile) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    }
    // Ignored signals stay ignored across fork and exec, so whatever the test ignores is undone
    // here.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGHUP, options.IgnoreHangup ? SIG_IGN : SIG_DFL);
    // Comes after the redirections, so a relative output path is resolved in the test's folder,
    // not in Dir.
    if (!options.Dir.empty() && ::chdir(options.Dir.c_str()) != 0) {
        ChildFail("chdir " + options.Dir);
    }
    if (options.InChild) options.InChild();
    // execvpe looks the program up in the PATH of the calling process, here still the test's; a
    // PATH in Env reaches the program but does not steer the search. It returns only on failure.
    if (!options.Body) {
        ::execvpe(args[0], args.data(), settings.data());
        ::_exit(kExecFailed);
    }
    ::environ = settings.data();
    // A body runs as the program's main does: the character set from its environment.
    std::setlocale(LC_CTYPE, "");
    if (options.JobControl) RunJob(options.Body, ends.Resume);
    RunBody(options.Body);
}

// The -1 makes a second call harmless and takes the descriptor out of Pump's poll.
void CloseIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

TProcess::TProcess(const TProcessOptions& options) : gentle_(options.NewGroup) {
    int slave = -1;
    if (options.Pty) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(options.Width);
        size.ws_row = static_cast<unsigned short>(options.Height);
        if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
            throw std::runtime_error("openpty failed");
        }
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        ::tcgetattr(slave, &initial_);
    }
    // -1 stands for a pipe that is not made; it ends up in stdoutFd_, stderrFd_ or resumeFd_ and
    // tells the other methods that there is nothing to read or close.
    int out[2] = {-1, -1}, err[2] = {-1, -1}, resume[2] = {-1, -1}, noReader[2] = {-1, -1};
    // Which standard streams are on the terminal.
    const bool streamsOnTerminal = options.Pty && !options.OnlyControllingTerminal;
    const bool stdoutOnTerminal = streamsOnTerminal && options.StdoutOnTerminal;
    const bool stdoutPipe = !stdoutOnTerminal && options.Stdout.Kind == TOutputTo::TKind::Pipe;
    const bool stderrPipe = !streamsOnTerminal && options.Stderr.Kind == TOutputTo::TKind::Pipe;
    // Close-on-exec keeps stray copies of the pipes out of an exec'd program; a writing end left
    // open there would hold back the end of the stream.
    if ((stdoutPipe && ::pipe2(out, O_CLOEXEC) != 0) ||
        (stderrPipe && ::pipe2(err, O_CLOEXEC) != 0) ||
        (options.JobControl && ::pipe2(resume, O_CLOEXEC) != 0) ||
        ::pipe2(noReader, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    ::close(noReader[0]);  // closed before the child exists: no process ever reads it
    // Everything the child needs is made before the fork: it allocates nothing before it execs.
    std::vector<std::string> argv = options.Argv;
    std::vector<std::string> env = EnvironmentFor(options);
    const std::vector<char*> args = PointersInto(argv);
    std::vector<char*> settings = PointersInto(env);
    std::fflush(nullptr);  // nothing buffered may be written twice
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        BecomeTheChild(
            options,
            {slave, streamsOnTerminal, stdoutOnTerminal, out[1], err[1], resume[0], noReader[1]},
            args, settings);
    }
    // Done on both sides of the fork, so that the group exists before either side goes on and an
    // early Kill() finds it.
    if (options.NewGroup && !options.Pty && !options.NewSession) ::setpgid(pid_, pid_);
    // After setsid the child leads a group numbered like its pid, so a terminal or a new session
    // also makes signals go to the group.
    group_ = options.NewGroup || options.Pty || options.NewSession;
    // The parent drops its copies of the child's ends: as long as it held one, the terminal or
    // pipe would not report its end when the child is gone.
    if (slave >= 0) ::close(slave);
    ::close(noReader[1]);
    if (stdoutPipe) ::close(out[1]);
    if (stderrPipe) ::close(err[1]);
    if (options.JobControl) ::close(resume[0]);
    stdoutFd_ = out[0];
    stderrFd_ = err[0];
    resumeFd_ = resume[1];
}

namespace {

TProcessOptions OnTerminal(const TTerminalOptions& terminal, const std::function<int()>& body) {
    TProcessOptions options;
    options.Body = body;
    options.Env = terminal.Env;
    options.Width = terminal.Width;
    options.Height = terminal.Height;
    options.JobControl = terminal.JobControl;
    // StdoutOnTerminal keeps its default, so standard output stays a pipe beside the terminal.
    // Without a terminal, a session of its own keeps the child off the test's controlling
    // terminal.
    options.Pty = !terminal.NoTerminal;
    options.NewSession = terminal.NoTerminal;
    if (terminal.NoTerminal) options.Stderr = TOutputTo::Null();
    return options;
}

}  // namespace

TProcess::TProcess(const TTerminalOptions& options, const std::function<int()>& body)
    : TProcess(OnTerminal(options, body)) {}

// The source is left with pid_ -1, closed descriptors and reaped_ true, so its destructor neither
// signals the process nor closes anything that now belongs to this object.
TProcess::TProcess(TProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      group_(other.group_),
      gentle_(other.gentle_),
      master_(std::exchange(other.master_, -1)),
      stdoutFd_(std::exchange(other.stdoutFd_, -1)),
      stderrFd_(std::exchange(other.stderrFd_, -1)),
      resumeFd_(std::exchange(other.resumeFd_, -1)),
      initial_(other.initial_),
      terminal_(std::move(other.terminal_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)),
      terminalEnded_(other.terminalEnded_),
      reaped_(std::exchange(other.reaped_, true)),
      end_(other.end_) {}

TProcess::~TProcess() {
    if (pid_ > 0 && !reaped_) {
        // Stop() may already have reaped the process; Kill and Reap then do nothing. Otherwise
        // SIGKILL comes before the blocking Reap, which would else wait for a process that has no
        // reason to end.
        if (gentle_) Stop();
        Kill(SIGKILL);
        Reap(true);
    }
    for (int* fd : {&master_, &stdoutFd_, &stderrFd_, &resumeFd_}) CloseIfOpen(*fd);
}

bool TProcess::Reap(bool block) {
    if (reaped_) return true;
    rusage usage{};
    int status = 0;
    pid_t done = 0;
    do {
        done = ::wait4(pid_, &status, block ? 0 : WNOHANG, &usage);
    } while (done < 0 && errno == EINTR);
    // Zero means it still runs, -1 that wait4 failed; in both cases end_ stays as it was.
    if (done != pid_) return false;
    reaped_ = true;
    end_.Ended = true;
    end_.Status = status;
    // A plain exit with 3 gives ExitCode 3 and Signal 0; death by SIGKILL gives ExitCode -1 and
    // Signal 9.
    end_.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end_.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    end_.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    // The group may outlive its leader: end what it left behind.
    if (group_) ::kill(-pid_, SIGKILL);
    return true;
}

bool TProcess::Pump(std::chrono::milliseconds timeout, bool readTerminal) {
    // An ended terminal is left out of the poll (a negative descriptor), but the master stays
    // open: the terminal's modes are still read through it. Ended pipes are closed.
    const bool terminal = readTerminal && !terminalEnded_;
    pollfd polled[3] = {
        {terminal ? master_ : -1, POLLIN, 0}, {stdoutFd_, POLLIN, 0}, {stderrFd_, POLLIN, 0}};
    if (polled[0].fd < 0 && polled[1].fd < 0 && polled[2].fd < 0) return false;
    // A timeout or an interrupted poll also answers true, so true does not promise new bytes.
    // Callers loop and keep their own deadline.
    if (::poll(polled, 3, static_cast<int>(timeout.count())) <= 0) return true;
    std::string* const streams[3] = {&terminal_, &stdout_, &stderr_};
    char bytes[65536];
    for (int i = 0; i < 3; ++i) {
        // Any event leads to a read, not just POLLIN: a hangup without data must reach the read to
        // be seen as the end.
        if (polled[i].fd < 0 || polled[i].revents == 0) continue;
        const ssize_t n = ::read(polled[i].fd, bytes, sizeof bytes);
        if (n > 0) {
            streams[i]->append(bytes, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            // The end (EIO on the master once no one holds the terminal any more).
            if (i == 0) {
                terminalEnded_ = true;
            } else {
                CloseIfOpen(i == 1 ? stdoutFd_ : stderrFd_);
            }
        }
    }
    return true;
}

bool TProcess::WaitFor(const std::string& stream, std::string_view text, std::size_t from,
                       std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // `stream` is the buffer that Pump appends to, and each search starts again at `from`, so
        // text split over two reads is found. An empty `text` matches once anything stands beyond
        // `from`.
        if (stream.size() > from && stream.find(text, from) != std::string::npos) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Pump(left)) return false;
    }
}

bool TProcess::WaitForTerminal(std::string_view text, std::size_t from,
                               std::chrono::milliseconds timeout) {
    return WaitFor(terminal_, text, from, timeout);
}

bool TProcess::WaitForStdout(std::string_view text, std::size_t from,
                             std::chrono::milliseconds timeout) {
    return WaitFor(stdout_, text, from, timeout);
}

// Has no time limit: it returns at a newline or at the end of the stream. From "ab\ncd" it gives
// "ab\n", then "cd", then empty strings. Taking a line out shifts the offsets that WaitForStdout
// counts from.
std::string TProcess::ReadStdoutLine() {
    while (stdout_.find('\n') == std::string::npos && stdoutFd_ >= 0) {
        Pump(std::chrono::milliseconds(100), false);
    }
    const std::size_t end = stdout_.find('\n');
    const std::size_t length = end == std::string::npos ? stdout_.size() : end + 1;
    std::string line = stdout_.substr(0, length);
    stdout_.erase(0, length);
    return line;
}

void TProcess::Type(std::string_view bytes) const {
    [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
}

void TProcess::Resize(int width, int height) const {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(width);
    size.ws_row = static_cast<unsigned short>(height);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void TProcess::StopOutput() const {
    // The parent closed its slave after the fork, so it is opened again by name. O_NOCTTY keeps it
    // from becoming the test's own controlling terminal.
    const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return;
    ::tcflow(slave, TCOOFF);
    ::close(slave);
}

pid_t TProcess::ForegroundGroup() const {
    return ::tcgetpgrp(master_);
}

termios TProcess::Modes() const {
    termios modes{};
    ::tcgetattr(master_, &modes);
    return modes;
}

void TProcess::CloseTerminal() {
    CloseIfOpen(master_);
    // Keeps Pump from polling the terminal again; the text read so far stays available.
    terminalEnded_ = true;
}

void TProcess::Resume() const {
    // One byte continues one stop, and its value is not looked at. Sent before the job stops, it
    // waits in the pipe and continues the next stop at once.
    [[maybe_unused]] const ssize_t n = ::write(resumeFd_, "c", 1);
}

TProcessEnd TProcess::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Everything it writes, until its streams end (or the time runs out), then its end.
    while (std::chrono::steady_clock::now() < deadline && Pump(std::chrono::milliseconds(100))) {
    }
    return WaitUnread(std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()));
}

TProcessEnd TProcess::WaitUnread(std::chrono::milliseconds timeout) {
    // Nothing was started here, or the process was moved to another object.
    if (pid_ <= 0) return end_;
    WaitUntil(
        [&] {
            // Emptying the pipes at each look lets a child that still writes go on to its end.
            Pump(std::chrono::milliseconds(0), false);
            return Reap(false);
        },
        timeout, std::chrono::milliseconds(5));
    if (!reaped_) {
        // A separate value, so that end_ remains untouched until Reap fills it.
        TProcessEnd running;
        running.CpuSeconds = CpuSecondsOf(pid_);
        return running;
    }
    // What is left in the pipes once it has ended (a child it left may still hold them: only
    // what is there now).
    while (Pump(std::chrono::milliseconds(0), false) && (stdoutFd_ >= 0 || stderrFd_ >= 0)) {
        pollfd polled[2] = {{stdoutFd_, POLLIN, 0}, {stderrFd_, POLLIN, 0}};
        // Pump answers true even when nothing came, so this second look is what ends the loop
        // while a pipe is still held open.
        if (::poll(polled, 2, 0) <= 0) break;
    }
    return end_;
}

bool TProcess::Running() {
    // Reaping is a side effect: the first call after the end stores the result and, with a group,
    // kills what is left of it.
    return pid_ > 0 && !Reap(false);
}

bool TProcess::WaitUntilSleeping(std::chrono::milliseconds timeout) const {
    const std::string path = "/proc/" + std::to_string(pid_) + "/stat";
    // Asleep at every look for a fifth of a second: not a moment's wait, but a blocked call.
    constexpr int kLooks = 20;
    int asleep = 0;
    bool gone = false;
    const bool slept = WaitUntil(
        [&] {
            std::ifstream in(path);
            std::string line;
            // The state follows the parenthesised name.
            const std::size_t paren = std::getline(in, line) ? line.rfind(')') : std::string::npos;
            // An unreadable or cut-off line counts as 'X', gone.
            const char state =
                paren == std::string::npos || paren + 2 >= line.size() ? 'X' : line[paren + 2];
            gone = state == 'Z' || state == 'X';
            // One look in any other state starts the count again: 20 looks in a row, 10 ms apart,
            // make the fifth of a second. A gone process ends the wait early and is sorted out by
            // the return below.
            asleep = state == 'S' ? asleep + 1 : 0;
            return gone || asleep >= kLooks;
        },
        timeout, std::chrono::milliseconds(10));
    return slept && !gone;
}

void TProcess::Kill(int signal) const {
    // Once reaped, the pid may belong to another process, so nothing is sent. A negative pid
    // addresses the whole group.
    if (pid_ <= 0 || reaped_) return;
    ::kill(group_ ? -pid_ : pid_, signal);
}

void TProcess::Stop() {
    if (!Running()) return;
    Kill(SIGTERM);
    // WaitUnread keeps reading the pipes, so a child that writes while it shuts down is not
    // blocked by them.
    if (!WaitUnread(std::chrono::seconds(1)).Ended) {
        Kill(SIGKILL);
        Reap(true);
    }
}

TProcessResult RunProcess(const TProcessOptions& options, std::chrono::milliseconds timeLimit) {
    TProcess process(options);
    TProcessEnd end = process.Wait(timeLimit);
    TProcessResult result;
    if (!end.Ended) {
        result.TimedOut = true;
        process.Kill(SIGKILL);
        // The second wait collects the status and the remaining output after the kill. It is
        // bounded because a descendant outside the group may survive and hold the pipes. TimedOut
        // stays set, usually beside Signal 9.
        end = process.Wait(std::chrono::seconds(10));
    }
    result.Output = process.Stdout();
    result.ErrorOutput = process.Stderr();
    result.ExitCode = end.ExitCode;
    result.Signal = end.Signal;
    return result;
}

std::vector<std::pair<std::string, std::optional<std::string>>> EnvSettings(
    const std::vector<std::string>& settings) {
    std::vector<std::pair<std::string, std::optional<std::string>>> out;
    out.reserve(settings.size());
    for (const std::string& setting : settings) {
        // Splits at the first '=': "A=b=c" becomes A with "b=c". A setting without '=' gets an
        // empty value, which sets the variable and does not remove it.
        const std::size_t equals = setting.find('=');
        out.emplace_back(setting.substr(0, equals),
                         equals == std::string::npos ? "" : setting.substr(equals + 1));
    }
    return out;
}

TProcessResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          std::chrono::milliseconds timeLimit) {
    TProcessOptions options;
    options.Argv = argv;
    options.Env = EnvSettings(env);
    options.Stderr = TOutputTo::Null();
    return RunProcess(options, timeLimit);
}

TProcessOptions BesideTheTest(const std::vector<std::string>& argv,
                              const std::vector<std::string>& env, const std::string& logPath,
                              int keepFd) {
    TProcessOptions options;
    options.Argv = argv;
    options.CleanEnv = true;
    options.Env = EnvSettings(env);
    options.NewGroup = true;
    options.Stdout = TOutputTo::File(logPath);
    // Standard error becomes a copy of standard output's descriptor, so both share one opening of
    // the log.
    options.Stderr.Kind = TOutputTo::TKind::Stdout;
    options.KeepFd = keepFd;
    return options;
}

TProcessResult RunShell(const std::string& command, TOutputTo errors,
                        std::chrono::milliseconds timeLimit) {
    TProcessOptions options;
    options.Argv = {"sh", "-c", command};
    options.Stderr = std::move(errors);
    return RunProcess(options, timeLimit);
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        // A single quote cannot stand inside single quotes: the text is closed, an escaped quote
        // added, and the text opened again, so it's becomes 'it'\''s'. An empty text gives '',
        // still one argument.
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

void ChildWrite(const std::string& text) {
    // What the child printed through stdio has to come out before this direct write, or the order
    // would change.
    std::fflush(stdout);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        // A short write goes on from where it stopped and an interrupted one is repeated; any
        // other failure drops the rest without notice.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

void ChildFail(const std::string& what) {
    // errno is read while the message is built, before ChildWrite can change it, so call this
    // right after the step that failed. A bad folder gives "setup failed: chdir /x: No such file
    // or directory".
    ChildWrite("setup failed: " + what + ": " + std::strerror(errno) + "\n");
    ::_exit(kChildSetupFailed);
}

std::string ModesText(const termios& modes) {
    char text[32];
    std::snprintf(text, sizeof text, "%x:%x:%x:%x", unsigned{modes.c_iflag},
                  unsigned{modes.c_oflag}, unsigned{modes.c_cflag}, unsigned{modes.c_lflag});
    std::string out = text;
    for (const cc_t c : modes.c_cc) {
        // Converted to a number, so a control character of 127 adds ":7f" and not the character
        // itself.
        std::snprintf(text, sizeof text, ":%x", unsigned{c});
        out += text;
    }
    return out;
}
