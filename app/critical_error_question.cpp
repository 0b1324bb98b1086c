/*
 * Turns a critical-error code into a sentence and puts it to the user; the prompt's answer goes
 * back to the caller unchanged.
 */
#include "app/critical_error_question.h"

#include "framework/critical_error_prompt.h"
#include "generator/critical_error_hook.h"

std::string_view CriticalErrorText(int code) {
    switch (code) {
        case kCriticalWriteProtected:
            return "File system is read-only";
        case kCriticalNotReady:
            return "Device is not ready";
        default:
            return "Input/output error on the device";
    }
}

bool AskCriticalError(int code) {
    return PromptCriticalError(CriticalErrorText(code));
}
