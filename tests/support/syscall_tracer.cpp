/*
 * Runs strace as a child process attached to another one, and reads back what it logged. The
 * constructor turns the options into a command line and waits until the kernel reports a tracer.
 * After that either the traced process ends and its last line is taken from the log, or strace is
 * stopped; both drop the child, so later calls find nothing to do.
 */
#include "support/syscall_tracer.h"

#include <unistd.h>

#include <sstream>
#include <vector>

#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

constexpr const char* kStrace = "/usr/bin/strace";

}  // namespace

bool IsTraced(pid_t pid) {
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("TracerPid:");
    // The number starts after the 10 characters of "TracerPid:", and 0 means no tracer. An
    // unreadable status gives false.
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
        // Only `Calls` is named here: "fsync" with "error=EIO:when=1" gives
        // "inject=fsync:error=EIO:when=1", while the extra calls are just traced.
        words.insert(words.end(), {"-e", "inject=" + options.Calls + ":" + options.Inject});
    }
    if (!options.OnlyPath.empty()) words.insert(words.end(), {"-P", options.OnlyPath});
    words.insert(words.end(), {"-p", std::to_string(pid)});
    TProcessOptions strace;
    strace.Argv = std::move(words);
    strace.Argv[0] = kStrace;
    strace.Stdout.Kind = TOutputTo::TKind::Inherit;
    strace.Stderr.Kind = TOutputTo::TKind::Inherit;
    tracer_.emplace(strace);
    // The short interval keeps the wait close to the moment of attaching. A time-out leaves
    // `attached_` false instead of throwing.
    attached_ = WaitUntil([&] { return IsTraced(pid); }, std::chrono::seconds(10),
                          std::chrono::milliseconds(1));
}

TSyscallTracer::~TSyscallTracer() {
    Detach();
}

void TSyscallTracer::Detach() {
    if (tracer_) tracer_->Stop();  // on SIGTERM strace detaches and ends
    tracer_.reset();
}

std::string TSyscallTracer::Ending(std::chrono::milliseconds timeout) {
    if (!tracer_ || !tracer_->WaitUnread(timeout).Ended) return "";
    // Strace has ended by now, so its log is complete. A second call gives an empty text, as does
    // one after Detach().
    tracer_.reset();
    std::istringstream lines(ReadFile(log_));
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("+++ ", 0) == 0) last = line;
    }
    return last;
}
