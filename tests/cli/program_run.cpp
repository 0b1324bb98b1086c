#include "cli/program_run.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/private_mounts.h"

namespace {

constexpr int kSetupFailed = 251;

[[noreturn]] void SetupFailed(const std::string& what) {
    const std::string line = what + ": " + std::strerror(errno) + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(kSetupFailed);
}

// In the child: a mount namespace of its own (a user namespace too when not root) and a tmpfs
// on `dir`, filled up when `fill`.
void MountScratch(const std::string& dir, const std::string& options, bool fill) {
    if (const std::string why = EnterPrivateMountNamespace(); !why.empty()) {
        const std::string line = why + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
        ::_exit(kSetupFailed);
    }
    unsigned long flags = MS_NOSUID | MS_NODEV;
    std::string data = "mode=0777";
    if (options == "ro") {
        flags |= MS_RDONLY;
    } else {
        data += "," + options;
    }
    if (::mount("tmpfs", dir.c_str(), "tmpfs", flags, data.c_str()) != 0) SetupFailed("mount");
    if (!fill) return;
    const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) SetupFailed("filler");
    const char zeros[512] = {};
    while (::write(fd, zeros, sizeof zeros) > 0) {
    }
    while (::write(fd, zeros, 1) > 0) {
    }
    ::close(fd);
}

std::string ReadAll(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return out;
        }
    }
}

// In the child: standard output or error (`fd`) to `to` instead of the test's pipe `pipeEnd`.
void Redirect(int fd, int pipeEnd, const std::optional<std::string>& to, int noReader) {
    if (!to) {
        ::dup2(pipeEnd, fd);
    } else if (*to == kNoReader) {
        ::dup2(noReader, fd);
    } else {
        const int file = ::open(to->c_str(), O_WRONLY | O_CLOEXEC);
        if (file < 0 || ::dup2(file, fd) < 0) SetupFailed("open " + *to);
    }
}

}  // namespace

TProgramRun RunProgram(const TProgramStart& start) {
    int out[2], err[2], noReader[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
        ::pipe2(noReader, O_CLOEXEC) != 0) {
        TProgramRun failed;
        failed.SetupFailure = "pipe failed";
        return failed;
    }
    ::close(noReader[0]);  // closed before the child exists: no process ever reads it
    // execv takes writable strings: copies of the arguments, made before the fork.
    std::vector<std::string> args{SKELWRIGHT_BINARY};
    args.insert(args.end(), start.Args.begin(), start.Args.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        Redirect(STDERR_FILENO, err[1], start.StderrTo, noReader[1]);
        Redirect(STDOUT_FILENO, out[1], start.StdoutTo, noReader[1]);
        ::signal(SIGPIPE, SIG_DFL);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        if (start.Mount) MountScratch(start.Dir, *start.Mount, start.FillMount);
        if (::chdir(start.Dir.c_str()) != 0) SetupFailed("chdir " + start.Dir);
        if (start.User && ::getuid() == 0) {
            if (::setgid(*start.User) != 0 || ::setuid(*start.User) != 0) SetupFailed("setuid");
        }
        ::setenv("LC_ALL", start.Locale.c_str(), 1);
        ::setenv("TERM", "xterm-256color", 1);
        ::execv(SKELWRIGHT_BINARY, argv.data());
        SetupFailed("exec");
    }
    ::close(out[1]);
    ::close(err[1]);
    ::close(noReader[1]);
    TProgramRun run;
    // The program writes little, so reading one pipe to its end and then the other cannot block.
    run.Stdout = ReadAll(out[0]);
    run.Stderr = ReadAll(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (run.ExitCode == kSetupFailed) run.SetupFailure = run.Stderr;
    return run;
}
