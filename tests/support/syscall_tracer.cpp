#include "support/syscall_tracer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <vector>

#include "support/temp_dir.h"
#include "support/wait_until.h"

extern char** environ;

namespace {

constexpr const char* kStrace = "/usr/bin/strace";

}  // namespace

bool IsTraced(pid_t pid) {
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("TracerPid:");
    return at != std::string::npos && std::stoi(status.substr(at + 10)) != 0;
}

bool TSyscallTracer::Available(std::string& why) {
    if (::access(kStrace, X_OK) == 0) return true;
    why =
        "strace is not installed (scripts/install-deps installs it): nothing here can act on a "
        "system call of the program";
    return false;
}

TSyscallTracer::TSyscallTracer(pid_t pid, const TTraceOptions& options)
    : pid_(pid), log_(options.Log) {
    std::string traced = options.Calls;
    if (!options.ExtraCalls.empty()) traced += "," + options.ExtraCalls;
    std::vector<std::string> words = {"strace", "-qq", "-o", options.Log, "-e", "trace=" + traced};
    if (!options.Inject.empty()) {
        words.insert(words.end(), {"-e", "inject=" + options.Calls + ":" + options.Inject});
    }
    if (!options.OnlyPath.empty()) words.insert(words.end(), {"-P", options.OnlyPath});
    words.insert(words.end(), {"-p", std::to_string(pid)});
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&tracer_, kStrace, nullptr, nullptr, argv.data(), environ) != 0) {
        tracer_ = -1;
        return;
    }
    attached_ = WaitUntil([&] { return IsTraced(pid); }, std::chrono::seconds(10),
                          std::chrono::milliseconds(1));
}

TSyscallTracer::~TSyscallTracer() {
    Detach();
}

void TSyscallTracer::Detach() {
    if (tracer_ <= 0) return;
    int status = 0;
    if (::waitpid(tracer_, &status, WNOHANG) == 0) {
        ::kill(tracer_, SIGTERM);  // strace detaches and ends
        ::waitpid(tracer_, &status, 0);
    }
    tracer_ = -1;
}

std::string TSyscallTracer::Ending(std::chrono::milliseconds timeout) {
    if (tracer_ <= 0) return "";
    int status = 0;
    const bool ended = WaitUntil(
        [&] {
            const pid_t done = ::waitpid(tracer_, &status, WNOHANG);
            return done == tracer_ || done < 0;
        },
        timeout);
    if (!ended) return "";
    tracer_ = -1;
    std::istringstream lines(ReadFile(log_));
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("+++ ", 0) == 0) last = line;
    }
    return last;
}
