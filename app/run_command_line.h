// The program started with arguments: the usage, the version, or a make without the screen.
#pragma once

#include <optional>

// Whether reading the arguments depends on the locale: a byte that is not printable ASCII. Text
// of printable ASCII reads the same in every locale's encoding and no message escapes it.
bool ArgumentsNeedTheLocale(int argc, char** argv);

// The texts are read, and the arguments in messages shown, in the locale set for LC_CTYPE (where
// ArgumentsNeedTheLocale). Carries out what the arguments ask for (argv[0] is the program's name)
// and returns the exit code: 0; 1 when standard output or error could not be written (said on
// standard error where that can be written; the file of a make is written all the same); 2 for a
// bad argument or text. A failed make ends the program with the failure report instead. Opens no
// terminal. nullopt when the arguments ask for the full screen ("--" alone), with nothing changed.
std::optional<int> RunCommandLine(int argc, char** argv);
