#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

TChild StartChild(const std::function<void()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    std::fflush(nullptr);  // nothing buffered may be written twice
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[1]);
        int code = 0;
        try {
            body();
        } catch (...) {
            code = 250;
        }
        std::fflush(stdout);
        ::_exit(code);
    }
    ::close(fds[1]);
    return TChild{pid, fds[0]};
}

std::string ReadChildLine(TChild& child) {
    std::string line;
    char c = 0;
    while (line.empty() || line.back() != '\n') {
        const ssize_t n = ::read(child.OutputFd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        line += c;
    }
    return line;
}

TChildResult WaitChild(TChild& child) {
    TChildResult result;
    if (child.Pid < 0) return result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(child.OutputFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.Output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(child.OutputFd);
    int status = 0;
    while (::waitpid(child.Pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
    child = {};
    return result;
}

TChildResult RunInChild(const std::function<void()>& body) {
    TChild child = StartChild(body);
    return WaitChild(child);
}

void ChildWrite(const std::string& text) {
    std::fflush(stdout);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

void ChildFail(const std::string& what) {
    ChildWrite("setup failed: " + what + ": " + std::strerror(errno) + "\n");
    ::_exit(251);
}
