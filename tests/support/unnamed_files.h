// Files without a name (O_TMPFILE): turning them off for a process, as on a file system that
// cannot make them, and finding a process's unfinished file in a folder.
#pragma once

#include <sys/types.h>

#include <string>

// For the calling process and its children from now on: every open that asks for a file
// without a name fails with EOPNOTSUPP, as on a file system that cannot make one (a seccomp
// filter). Returns an empty text, or why the filter could not be installed.
std::string RefuseUnnamedFiles();

// Whether process `pid` is in the middle of writing a file for `fileName` in `dir`: the folder
// holds a hidden ".NAME.PAS.XXXXXX" of it, or the process holds a file without a name there open.
bool HoldsUnfinishedFile(pid_t pid, const std::string& dir, const std::string& fileName);
