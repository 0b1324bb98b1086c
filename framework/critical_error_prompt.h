// The critical-error prompt: a hardware-class failure (a read-only file system, a device that is
// not ready, an I/O error) asks the user on the bottom row whether to retry.
#pragma once

#include <string_view>

// The prompt's message for a critical-error code: 0 the file system is read-only (the medium is
// write-protected), 2 the device is not ready, 12 and any other code an I/O error.
std::string_view CriticalErrorMessage(int code);

// Shows the prompt for `code` over the bottom row of the program's screen, throwing away the
// keys typed before it, and waits: Enter returns true (retry), Esc false (cancel); other keys
// are ignored. Either answer shows the program's picture with its status line again at once.
// Without a screen it cancels.
bool PromptCriticalError(int code);
