// Runs part of a test in a forked child and collects its standard output and how it ended.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

struct TChildResult {
    std::string Output;  // all that the child wrote to standard output
    int ExitCode = -1;   // -1 when it did not exit normally
    int Signal = 0;      // the signal that ended it, if one did
};

struct TChild {
    pid_t Pid = -1;
    int OutputFd = -1;
};

// Starts `body` in a child whose standard output is a pipe to us. The child exits 0 when
// `body` returns, 250 when it throws.
TChild StartChild(const std::function<void()>& body);
// Reads the child's output up to and with the next line end (all that is left if none comes).
std::string ReadChildLine(TChild& child);
// Reads the child's output to its end and waits for it.
TChildResult WaitChild(TChild& child);
// StartChild and WaitChild in one.
TChildResult RunInChild(const std::function<void()>& body);

// In a child: writes `text` to standard output at once.
void ChildWrite(const std::string& text);
// In a child: reports a setup step that failed and exits with 251.
[[noreturn]] void ChildFail(const std::string& what);
