/*
 * Forks a child that runs a test body on its own pseudo-terminal, while the parent keeps the
 * master side and the read end of a pipe for standard output. The constructor does all the setup
 * before the body starts. Nothing is read in the background: the two output buffers grow only
 * inside the waiting calls, mostly through Pump, so a test has to wait for text before looking at
 * it. With JobControl a small shell process sits between parent and body, and a second pipe tells
 * it when to continue a stopped body.
 */
#include "terminal/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Leaves through _exit so that the forked copy never unwinds into the test program or runs its
// exit handlers. That also skips the stdio flush, hence the explicit one. If the body throws, the
// assignment never happens and 250 stays.
[[noreturn]] void RunBody(const std::function<int()>& body) {
    int code = 250;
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
    const pid_t job = ::fork();
    // Parent and child both set the group and hand over the terminal, so it does not matter which
    // of them runs first after the fork.
    if (job == 0) {
        ::setpgid(0, 0);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        // Restored only after tcsetpgrp: the ignored signal is inherited from the shell, and with
        // the default action a background process making that call would be stopped.
        std::signal(SIGTTOU, SIG_DFL);
        ::close(resumeFd);
        RunBody(body);
    }
    ::setpgid(job, job);
    ::tcsetpgrp(STDIN_FILENO, job);
    // A body killed by a signal becomes an ordinary exit of the shell: SIGKILL (9) gives code 137.
    for (;;) {
        int status = 0;
        if (::waitpid(job, &status, WUNTRACED) < 0) ::_exit(252);
        // Takes the terminal back, reports the stop, then blocks until Resume sends a byte. The
        // terminal is returned before SIGCONT, or the job could wake in the background and stop
        // again on its next read.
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

}  // namespace

TPtyChild::TPtyChild(const TOptions& options, const std::function<int()>& body) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.Width);
    size.ws_row = static_cast<unsigned short>(options.Height);
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    ::tcgetattr(slave, &initial_);
    int out[2], resume[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(resume, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Empties the stdio buffers before the fork; otherwise the child would inherit pending text
    // and print it a second time.
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // setsid drops the inherited controlling terminal and makes the child a session leader, which
    // TIOCSCTTY requires.
    if (pid_ == 0) {
        ::setsid();
        if (options.NoTerminal) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDERR_FILENO);
        } else {
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, STDIN_FILENO);
            ::dup2(slave, STDERR_FILENO);
        }
        ::dup2(out[1], STDOUT_FILENO);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);  // the fatal-signal cases must not write core files
        // Must come before setlocale below, which reads these variables.
        for (const auto& [name, value] : options.Env) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        // The character set from the environment, as the program's main takes it.
        std::setlocale(LC_CTYPE, "");
        ::close(master_);
        ::close(out[0]);
        ::close(resume[1]);
        // Neither call returns. With JobControl, pid_ is the shell and the body is its child.
        if (options.JobControl) RunJob(body, resume[0]);
        ::close(resume[0]);
        RunBody(body);
    }
    ::close(slave);
    ::close(out[1]);
    ::close(resume[0]);
    // The parent's copies of the slave and of the pipe's write end are closed by now; while it
    // held them, neither stream could reach its end.
    stdoutFd_ = out[0];
    resumeFd_ = resume[1];
}

TPtyChild::~TPtyChild() {
    // A reaped pid may be reused by the system, so it is signalled only while exited_ is false.
    if (!exited_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {master_, stdoutFd_, resumeFd_}) {
        if (fd >= 0) ::close(fd);
    }
}

void TPtyChild::Type(std::string_view bytes) const {
    [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
}

void TPtyChild::Resize(int width, int height) const {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(width);
    size.ws_row = static_cast<unsigned short>(height);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void TPtyChild::StopOutput() const {
    // O_NOCTTY keeps the test process from acquiring this terminal as its own. The suspension
    // belongs to the terminal and outlasts the descriptor.
    const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return;
    ::tcflow(slave, TCOOFF);
    ::close(slave);
}

void TPtyChild::Resume() const {
    // One byte answers one stop; a byte sent early stays in the pipe and continues the next stop
    // at once.
    [[maybe_unused]] const ssize_t n = ::write(resumeFd_, "c", 1);
}

pid_t TPtyChild::ForegroundGroup() const {
    return ::tcgetpgrp(master_);
}

termios TPtyChild::Modes() const {
    termios modes{};
    ::tcgetattr(master_, &modes);
    return modes;
}

bool TPtyChild::Pump(std::chrono::milliseconds timeout) {
    // An ended stream is left out of the poll (a negative descriptor) but its file stays open:
    // the terminal's modes are still read through the master.
    pollfd fds[2] = {{terminalEnded_ ? -1 : master_, POLLIN, 0},
                     {stdoutEnded_ ? -1 : stdoutFd_, POLLIN, 0}};
    // True does not mean that data came: a time-out returns it too, as does the call that sees the
    // last stream end. Only the following call returns false.
    if (terminalEnded_ && stdoutEnded_) return false;
    if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return true;
    char bytes[4096];
    for (int i = 0; i < 2; ++i) {
        // Any event counts, not just POLLIN, since a hang-up must lead to the read that finds the
        // end.
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        const ssize_t n = ::read(fds[i].fd, bytes, sizeof bytes);
        if (n > 0) {
            (i == 0 ? terminal_ : stdout_).append(bytes, static_cast<std::size_t>(n));
        } else {
            // The end (EIO on the master once no one holds the terminal any more).
            (i == 0 ? terminalEnded_ : stdoutEnded_) = true;
        }
    }
    return true;
}

bool TPtyChild::WaitFor(const std::string& stream, std::string_view text, std::size_t from,
                        std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // `stream` refers to a buffer that Pump extends, so searching again from `from` also finds
        // text split between two reads. Checking before the clock lets text already received
        // succeed with a zero timeout.
        if (stream.size() > from && stream.find(text, from) != std::string::npos) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Pump(left)) return false;
    }
}

bool TPtyChild::WaitForTerminal(std::string_view text, std::size_t from,
                                std::chrono::milliseconds timeout) {
    return WaitFor(terminal_, text, from, timeout);
}

bool TPtyChild::WaitForStdout(std::string_view text, std::size_t from,
                              std::chrono::milliseconds timeout) {
    return WaitFor(stdout_, text, from, timeout);
}

int TPtyChild::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Drains both streams first, because a child blocked on a full pipe or terminal would never
    // exit. The short slices let the deadline be checked.
    while (std::chrono::steady_clock::now() < deadline && Pump(std::chrono::milliseconds(100))) {
    }
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        // exited_ stays false here, so the destructor still kills the child.
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    exited_ = true;
    // This is the raw status: exit code 3 arrives as 768 and needs WEXITSTATUS.
    return status;
}

int TPtyChild::WaitUnread(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        char bytes[4096];
        // Once standard output has ended, the descriptor is -1 and the poll merely serves as a 10
        // ms pause.
        pollfd out{stdoutEnded_ ? -1 : stdoutFd_, POLLIN, 0};
        if (::poll(&out, 1, 10) > 0) {
            const ssize_t n = ::read(stdoutFd_, bytes, sizeof bytes);
            if (n > 0) {
                stdout_.append(bytes, static_cast<std::size_t>(n));
            } else {
                stdoutEnded_ = true;
            }
        }
    }
    exited_ = true;
    return status;
}

bool TPtyChild::WaitUntilSleeping(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string path = "/proc/" + std::to_string(pid_) + "/stat";
    // Asleep at every look for a fifth of a second: not a moment's wait, but a blocked call.
    constexpr int kLooks = 20;
    int asleep = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(path);
        std::string line;
        if (!std::getline(in, line)) return false;
        // The state follows the parenthesised name.
        const std::size_t paren = line.rfind(')');
        // The name may itself contain parentheses, so the last one counts: in "12 (a) b) S 1" the
        // state is two places after it.
        if (paren == std::string::npos || paren + 2 >= line.size()) return false;
        const char state = line[paren + 2];
        if (state == 'Z' || state == 'X') return false;
        // Any other state restarts the count. With JobControl this watches the shell, not the
        // body.
        asleep = state == 'S' ? asleep + 1 : 0;
        if (asleep == kLooks) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string ModesText(const termios& modes) {
    char text[32];
    std::snprintf(text, sizeof text, "%x:%x:%x:%x", unsigned{modes.c_iflag},
                  unsigned{modes.c_oflag}, unsigned{modes.c_cflag}, unsigned{modes.c_lflag});
    std::string out = text;
    // Only the flag words and c_cc enter the text, so equal texts mean equality in those fields
    // alone.
    for (const cc_t c : modes.c_cc) {
        std::snprintf(text, sizeof text, ":%x", unsigned{c});
        out += text;
    }
    return out;
}
