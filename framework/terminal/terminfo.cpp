#include "framework/terminal/terminfo.h"

// Curses last: it defines macros that would clash with names above.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace {

// tputs() hands its output one character at a time to a function without context.
std::string* tputsTarget = nullptr;
int AppendToTarget(int c) {
    tputsTarget->push_back(static_cast<char>(c));
    return c;
}

}  // namespace

const char* Capability(const char* name) {
    char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

std::string Expanded(const char* capability) {
    std::string out;
    if (capability == nullptr) return out;
    tputsTarget = &out;
    tputs(capability, 1, AppendToTarget);
    tputsTarget = nullptr;
    return out;
}
