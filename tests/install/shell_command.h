// A shell command run for an install test: what it printed on standard output and its exit code.
#pragma once

#include <string>

struct TCommandResult {
    int ExitCode = -1;   // -1 when it did not exit normally
    std::string Output;  // standard output (standard error goes to the test's own)
};

TCommandResult RunShell(const std::string& command);

// `text` quoted for the shell.
std::string ShellQuote(const std::string& text);
