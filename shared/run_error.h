// The run-time failure report: a failed file operation or an exhausted heap ends the program at
// once with "Runtime error NNN at SSSS:OOOO." on standard output and NNN as the exit code.
#pragma once

#include <cstdint>
#include <string>

// Where a failure happened. The segment names the kind of operation, the offset which one of
// them (see README, "Reading a failure report"). Both are fixed by the program, not by the build.
struct TErrorPlace {
    std::uint16_t Segment = 0;
    std::uint16_t Offset = 0;
};

inline constexpr std::uint16_t kSegmentHeap = 0x00CB;

// The report line for `code` at `place`, CR LF included.
std::string FormatRunError(int code, TErrorPlace place);

// Gives the terminal back (or whatever else must be undone) before the report is printed.
// Hooks run once, last registered first, however many there are and whatever was removed in
// between; a hook must not allocate or throw. Removing a hook takes out every registration of it.
using TExitHook = void (*)();
void AddExitHook(TExitHook hook);
void RemoveExitHook(TExitHook hook);
// Runs the registered hooks now (used on a normal end and before a fatal signal).
void RunExitHooks();

// Ends the process: runs the exit hooks, writes the report to standard output, exits with `code`.
[[noreturn]] void RunError(int code, TErrorPlace place);

// Makes an exhausted heap anywhere in the program end it with error 203.
void InstallHeapErrorHandler();

// For harnesses that drive the program in-process (fuzzing): when set, RunError hands the failure
// to `intercept` instead of ending the process. It must not return (it throws).
using TRunErrorInterceptor = void (*)(int code, TErrorPlace place);
void SetRunErrorInterceptor(TRunErrorInterceptor intercept);
