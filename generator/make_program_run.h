// The Make Program run without its completion notice: from the record and the year to NAME.PAS.
#pragma once

#include <string>
#include <string_view>

#include "shared/program_info_rec.h"

inline constexpr const char* kDefaultProgramName = "TVApp";
inline constexpr const char* kDefaultDescription = "Turbo Vision Application";

// Stores "TVApp" into an empty name and "Turbo Vision Application" into an empty description.
void ApplyMakeDefaults(TProgramInfoRec& rec);

// Turns the file's name as typed (one byte per character, "NAME.PAS") into the name it gets on
// disk; nullptr keeps the typed bytes.
using TDiskFileName = std::string (*)(std::string_view typed);

// For a process that makes its file and ends (the command line): ignores SIGXFSZ and SIGPIPE from
// now on, and makes leave them so instead of ignoring them around each make and putting them back.
void IgnoreFileSignalsForGood();

// Reads today's year and makes the file with its year.
void RunMakeProgram(TProgramInfoRec& rec, TDiskFileName diskName = nullptr);

// Fills in the defaults (they stay in `rec`), then creates NAME.PAS in the current directory
// (the name exactly as typed, followed by ".PAS", given to the file system as `diskName` turns
// it) and writes the text for `year` in 178 checked statements; the text holds the name's bytes
// as typed. Returns once the file is complete; any failed check ends the program with the
// run-time error report, leaving an existing file of that name as it was. While the temporary file
// has a name, a terminating signal left at its default disposition removes it before the program
// dies of the signal (see TFatalSignalCleanup).
void RunMakeProgram(TProgramInfoRec& rec, unsigned year, TDiskFileName diskName = nullptr);
