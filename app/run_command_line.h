// The program started with arguments: the usage, the version, or a make without the screen.
#pragma once

// Carries out what the arguments ask for (argv[0] is the program's name) and returns the exit
// code: 0, or 2 for a bad argument or text. A failed make ends the program with the failure
// report instead. Opens no terminal.
int RunCommandLine(int argc, char** argv);
