/*
 * Runs a function in a child process and turns how it ended into a result with output, exit code
 * and signal.
 */
#include "support/child_process.h"

TProcess StartChild(const std::function<void()>& body) {
    TProcessOptions options;
    // Captured by copy, so the stored function does not depend on the caller's reference.
    options.Body = [body] {
        body();
        return 0;
    };
    options.Stderr.Kind = TOutputTo::TKind::Inherit;
    options.NoCoreFile = false;
    return TProcess(options);
}

TProcessResult WaitChild(TProcess& child) {
    const TProcessEnd end = child.Wait(std::chrono::hours(1));
    TProcessResult result;
    result.Output = child.Stdout();
    result.ExitCode = end.ExitCode;
    result.Signal = end.Signal;
    return result;
}

TProcessResult RunInChild(const std::function<void()>& body) {
    TProcess child = StartChild(body);
    return WaitChild(child);
}
