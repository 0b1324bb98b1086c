// Turns the host's error code for a failed file operation into the run's error number.
#pragma once

// The kind of operation that failed; the same host error may mean different things at each.
enum class TFileStep { Create, Write, Close, Replace };

// Either a run error number, or (hardware class) a critical-error code for the prompt.
struct TFileErrorNumber {
    bool Critical = false;
    int Number = 0;  // the run error number, or the critical-error code when Critical
};

TFileErrorNumber ClassifyFileError(int error, TFileStep step);
