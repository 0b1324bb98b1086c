/*
 * Keeps a single handler pointer for the program; each installation replaces the one before.
 */
#include "generator/critical_error_hook.h"

namespace {
TCriticalErrorHandler installed = nullptr;
}  // namespace

void SetCriticalErrorHandler(TCriticalErrorHandler handler) {
    installed = handler;
}

bool CallCriticalErrorHandler(int code) {
    return installed != nullptr && installed(code);
}
