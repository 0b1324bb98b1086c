// Runs build/skelwright as a child process the way a script would: in a session of its own (no
// controlling terminal), standard input from /dev/null, in a given folder, and collects what it
// printed and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TProgramRun {
    int ExitCode = -1;  // -1 when it did not exit normally
    int Signal = 0;     // the signal that killed it, if one did
    std::string Stdout, Stderr;
    // Set when the child could not be prepared (the test is then skipped with this reason).
    std::string SetupFailure;
};

struct TProgramStart {
    std::vector<std::string> Args;   // after the program's name
    std::string Dir;                 // the current directory of the child
    std::string Locale = "C.UTF-8";  // LC_ALL
    // Mount options of a tmpfs put on Dir in a mount namespace of the child's own
    // ("ro", "size=4k"); none when unset.
    std::optional<std::string> Mount;
    // Fills that tmpfs with a file of zeros first, so that the disk is full.
    bool FillMount = false;
    // Run as this user (when we are root), for permission checks that root would pass.
    std::optional<unsigned> User;
    // Where standard output or error go instead of a pipe the test reads: a file opened for
    // writing ("/dev/full"), or, for kNoReader, a pipe whose reading end is already closed (the
    // program starts with SIGPIPE at its default action, as from a shell).
    std::optional<std::string> StdoutTo, StderrTo;
};

inline const std::string kNoReader = "a pipe nobody reads";

TProgramRun RunProgram(const TProgramStart& start);
