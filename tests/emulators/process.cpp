/*
 * Starts programs with fork and exec and follows them to their end. RunCommand blocks: it gathers
 * a child's output through a pipe until end of file or the deadline, then reaps the child.
 * TBackgroundProcess keeps one process id between calls: Start sets it, and Running, which
 * WaitForExit and Stop build on, reaps the child and clears it. Arguments and environment are
 * copied and turned into pointer arrays before each fork, so that the child has them ready for
 * exec.
 */
#include "emulators/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The pointers execvp and putenv take, into `strings`, which must outlive them; null-terminated.
std::vector<char*> PointersInto(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (std::string& text : strings) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// A program ended by a signal gives -1, the same value as one still running or never started; one
// that exits with 3 gives 3.
int ExitStatusOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TCommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          std::chrono::milliseconds timeout) {
    TCommandResult result;
    int out[2];
    // Close-on-exec shuts both pipe ends in the new program, while the copy that dup2 makes as its
    // standard output stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    // Copied before the fork: the child allocates nothing before it execs.
    std::vector<std::string> argvCopy = argv;
    std::vector<std::string> envCopy = env;
    const std::vector<char*> args = PointersInto(argvCopy);
    const std::vector<char*> settings = PointersInto(envCopy);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    if (pid == 0) {
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 2);
        for (std::size_t i = 0; settings[i] != nullptr; ++i) ::putenv(settings[i]);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    const auto deadline = Clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // Poll's own timeout (0) and an interrupting signal (-1) both go back to the top, where
        // the deadline decides. Once the last writer has closed the pipe, read returns 0 and the
        // loop ends.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.Output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!timedOut) result.Status = ExitStatusOf(status);
    return result;
}

TBackgroundProcess::~TBackgroundProcess() {
    Stop();
}

bool TBackgroundProcess::Start(const std::vector<std::string>& argv,
                               const std::vector<std::string>& env, const std::string& logPath,
                               int keepFd) {
    std::vector<std::string> argvCopy = argv;
    std::vector<std::string> envCopy = env;
    const std::vector<char*> args = PointersInto(argvCopy);
    const std::vector<char*> environment = PointersInto(envCopy);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        if (keepFd >= 0) {
            // dup2 of 3 onto itself would change nothing and leave a close-on-exec flag set, so
            // that case clears the flag instead.
            if (keepFd != 3) {
                ::dup2(keepFd, 3);
            } else {
                ::fcntl(3, F_SETFD, 0);
            }
        }
        ::execve(args[0], args.data(), environment.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    // Parent and child both call setpgid, so the group exists before Stop can signal it, whichever
    // of them runs first.
    pid_ = pid;
    status_ = -1;
    return true;
}

bool TBackgroundProcess::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = ExitStatusOf(status);
        // The group may outlive its leader: end what it left behind.
        ::kill(-pid_, SIGKILL);
        // The system may reuse the id after the reaping, so it is forgotten here; status_ keeps
        // the result for WaitForExit.
        pid_ = -1;
        return false;
    }
    return true;
}

int TBackgroundProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Running()) {
        if (Clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

void TBackgroundProcess::Stop() {
    if (!Running()) return;
    ::kill(-pid_, SIGTERM);
    // WaitForExit also returns -1 for a program that SIGTERM killed; pid_ tells the two cases
    // apart, as Running has then set it to -1.
    if (WaitForExit(std::chrono::seconds(1)) == -1 && pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}
