// The question the application asks when the generator meets a critical error: the words for
// each critical-error code, shown by the framework's critical-error prompt.
#pragma once

#include <string_view>

// The prompt's message for a critical-error code: the medium is write-protected (the file system
// is read-only), the device is not ready, and for a general failure or any other code an I/O
// error.
std::string_view CriticalErrorText(int code);

// Asks the user with the prompt whether to retry the operation that failed with `code`; the
// generator's critical-error handler while the program runs on a screen.
bool AskCriticalError(int code);
