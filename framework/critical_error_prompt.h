// The critical-error prompt: a failure of the medium or of the device (a read-only file system, a
// device that is not ready, an I/O error) asks the user on the bottom row whether to retry.
#pragma once

#include <string_view>

// Shows `message` and the keys "~Enter~ Retry  ~Esc~ Cancel" over the bottom row of the running
// program, throwing away the keys typed before it, and waits: Enter returns true (retry), Esc
// false (cancel); other keys are ignored. The prompt is a view that the program runs modally and
// paints as it paints every frame; either answer shows the program's picture with its status
// line again at once. Without a program on a screen it cancels. The words are the caller's: the
// framework knows nothing of what failed.
bool PromptCriticalError(std::string_view message);
