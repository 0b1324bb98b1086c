/*
 * Runs strace as a child process on another process and reads back two facts: from /proc whether
 * tracing has begun, and from strace's log how the traced process ended. The member tracer_ links
 * the steps: it is above zero while a strace child is still to be reaped and -1 otherwise, so once
 * Ending has reaped it, Release and the destructor do nothing. The log is read only after the wait
 * for strace is over.
 */
#include "e2e/sync_hold.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kStrace = "/usr/bin/strace";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// TracerPid is 0 while nothing traces the process; 10 is the length of the label, and stoi skips
// the tab after it. A process that is gone gives an empty text and so false.
bool Traced(pid_t pid) {
    const std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("TracerPid:");
    return at != std::string::npos && std::stoi(status.substr(at + 10)) != 0;
}

}  // namespace

bool WaitUntilTrue(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool TSyncHold::Available(std::string& why) {
    if (::access(kStrace, X_OK) == 0) return true;
    why =
        "strace is not installed (scripts/install-deps installs it): nothing here can hold a "
        "make in its sync";
    return false;
}

TSyncHold::TSyncHold(pid_t pid, const fs::path& log) : log_(log) {
    // delay_enter counts microseconds and puts the wait before the fsync itself.
    std::vector<std::string> words = {"strace", "-q",
                                      "-o",     log.string(),
                                      "-e",     "trace=fsync",
                                      "-e",     "inject=fsync:delay_enter=3000000",
                                      "-p",     std::to_string(pid)};
    // These pointers lead into `words`, which must stay unchanged until the spawn has returned.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&tracer_, kStrace, nullptr, nullptr, argv.data(), environ) != 0) {
        tracer_ = -1;
        return;
    }
    attached_ = WaitUntilTrue([&] { return Traced(pid); });
}

TSyncHold::~TSyncHold() {
    Release();
}

void TSyncHold::Release() {
    if (tracer_ <= 0) return;
    int status = 0;
    // A result of 0 means that strace still runs, so the signal goes to a live child; one that has
    // already ended is reaped by this very call.
    if (::waitpid(tracer_, &status, WNOHANG) == 0) {
        ::kill(tracer_, SIGTERM);  // strace detaches and ends
        ::waitpid(tracer_, &status, 0);
    }
    tracer_ = -1;
}

std::string TSyncHold::Ending(std::chrono::milliseconds timeout) {
    if (tracer_ <= 0) return "";
    int status = 0;
    const bool ended = WaitUntilTrue(
        [&] {
            const pid_t done = ::waitpid(tracer_, &status, WNOHANG);
            return done == tracer_ || done < 0;
        },
        timeout);
    if (!ended) return "";
    tracer_ = -1;
    std::istringstream lines(ReadText(log_));
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("+++ ", 0) == 0) last = line;
    }
    return last;
}
