/*
 * Runs the program on a new pseudo-terminal and lets a test drive it from the master side. The
 * constructor forks, and the child makes the slave its controlling terminal before it executes the
 * binary. WaitForTerminal gathers output in terminal_, and Wait polls for the end and sets
 * reaped_, which tells the destructor whether a process is left to kill and collect. After
 * CloseTerminal no more output can be read.
 */
#include "e2e/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The CPU time of a running process, user and system, from /proc/PID/stat.
double CpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The name in parentheses may itself hold blanks and parentheses, so fields are counted from
    // the last ')': of "7 (a b) c) S 1" the rest is "S 1".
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
    // The fields count clock ticks: at 100 ticks a second, 150 user and 50 system ticks give 2.0
    // seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

// Close-on-exec keeps the master out of the program: a copy held there would keep the terminal
// alive after CloseTerminal, and no hang-up would come.
TPtyProgram::TPtyProgram(const TOptions& options)
    : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const std::string slaveName = ::ptsname(master_);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ::ioctl(master_, TIOCSWINSZ, &size);
    // The environment is put together before the fork.
    std::vector<std::string> settings = {"PATH=/usr/bin:/bin", "TERM=xterm-256color",
                                         "LANG=" + options.Locale, "LC_ALL=" + options.Locale};
    if (!options.LocalePath.empty()) settings.push_back("LOCPATH=" + options.LocalePath);
    std::vector<char*> env;
    env.reserve(settings.size() + 1);
    for (std::string& setting : settings) env.push_back(setting.data());
    env.push_back(nullptr);
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::setsid();
        // The first terminal a session leader opens becomes its controlling terminal.
        const int slave = ::open(slaveName.c_str(), O_RDWR);
        // The exit status tells which step failed in the child: 120 opening the slave, 121
        // changing the folder, 122 the exec.
        if (slave < 0) ::_exit(120);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(slave, fd);
        if (slave > 2) ::close(slave);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // An ignored signal stays ignored across exec, so the default is set explicitly in case
        // the test itself runs with SIGHUP ignored.
        std::signal(SIGHUP, options.HangupIgnored ? SIG_IGN : SIG_DFL);
        if (::chdir(options.WorkDir.c_str()) != 0) ::_exit(121);
        ::execle(SKELWRIGHT_BINARY, SKELWRIGHT_BINARY, static_cast<char*>(nullptr), env.data());
        ::_exit(122);
    }
}

TPtyProgram::~TPtyProgram() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

void TPtyProgram::Type(std::string_view bytes) const {
    [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
}

// The search covers everything read so far: a text drawn earlier succeeds at once, and one split
// between two reads is still found.
bool TPtyProgram::WaitForTerminal(std::string_view text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (terminal_.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || master_ < 0) return false;
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char bytes[4096];
        const ssize_t n = ::read(master_, bytes, sizeof bytes);
        // The read fails once the program's side is closed, which ends the wait before the
        // deadline.
        if (n <= 0) return false;
        terminal_.append(bytes, static_cast<std::size_t>(n));
    }
    return true;
}

void TPtyProgram::CloseTerminal() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

TPtyProgram::TEnd TPtyProgram::Wait(std::chrono::milliseconds timeout) {
    TEnd end;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        rusage usage{};
        const pid_t done = ::wait4(pid_, &end.Status, WNOHANG, &usage);
        if (done == pid_) {
            // Once collected, the process number may go to another process, so the destructor must
            // not signal it.
            reaped_ = true;
            end.Ended = true;
            end.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
            return end;
        }
        if (done < 0 || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    end.CpuSeconds = CpuSecondsOf(pid_);
    return end;
}
