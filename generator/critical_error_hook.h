// The seam through which a hardware-class file failure asks the user whether to retry.
#pragma once

// Critical-error codes: 0 the medium is write-protected, 2 the drive is not ready,
// 12 a general failure. A cancelled failure ends the run with error 19 + code.
inline constexpr int kCriticalWriteProtected = 0;
inline constexpr int kCriticalNotReady = 2;
inline constexpr int kCriticalGeneralFailure = 12;
inline constexpr int kCriticalErrorBase = 19;

// Returns true to repeat the failed operation, false to let it fail.
using TCriticalErrorHandler = bool (*)(int code);

// Installs `handler` (nullptr: none, every critical error is cancelled at once).
void SetCriticalErrorHandler(TCriticalErrorHandler handler);

// Asks the installed handler; false when there is none.
bool CallCriticalErrorHandler(int code);
