// build/skelwright run the way a script runs it: in a session of its own (no controlling
// terminal), standard input from /dev/null, in a given folder; TProcess runs it and collects what
// it printed and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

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

// The options that start the program so.
TProcessOptions AsScript(const TProgramStart& start);
// Why the child could not be prepared (the test is then skipped with this reason); empty when
// it could.
std::string SetupFailure(const TProcessResult& run);
