// The command line: what the arguments ask for (the screen, the usage, the version or a make
// without the screen), and the usage text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TCommandAction {
    Screen,   // no arguments (or "--" alone): the full-screen program
    Help,     // --help, -h
    Version,  // --version
    Make,     // --name, --description or --author: write NAME.PAS without the screen
    Refuse,   // a bad argument: Error says which
};

struct TCommandLine {
    TCommandAction Action = TCommandAction::Screen;
    // The texts as given, in the locale's encoding; unset when the option was not given (the
    // last one wins when it was given twice).
    std::optional<std::string> Name, Description, Author;
    bool Quiet = false;
    // For Refuse: one line, without the program's name, naming the argument.
    std::string Error;
};

// Reads the arguments after the program's name. The first bad one makes it Refuse; otherwise
// --help comes before --version, and both before a make. "--" ends the options. The arguments
// that a message names are shown with their control bytes escaped, in the encoding that
// LC_CTYPE is set to.
TCommandLine ParseCommandLine(const std::vector<std::string_view>& args);

// What --help prints.
extern const char* const kUsageText;
