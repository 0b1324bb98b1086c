#include "framework/terminal/terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/shown_text.h"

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

// Whether a file could be opened now: a lookup that found nothing may have been refused its
// file for want of a descriptor rather than for want of an entry.
int DescriptorShortage() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno == EMFILE || errno == ENFILE ? errno : 0;
}

}  // namespace

bool LoadTerminfo(const char* term, int fd, std::string& error) {
    const std::string type = term;
    if (type.size() > kMaxTerminalTypeLength) {
        error = "the terminal type in TERM is too long (" + std::to_string(type.size()) +
                " bytes, at most " + std::to_string(kMaxTerminalTypeLength) + ")";
        return false;
    }
    int status = 0;
    if (setupterm(term, fd, &status) == OK) return true;
    if (const int shortage = DescriptorShortage()) {
        error = std::string("cannot read the terminal's description: ") + std::strerror(shortage);
    } else if (status == 0) {
        error = "unknown terminal type \"" + ShownText(type) + "\" (not in terminfo)";
    } else if (status == 1) {
        error = "terminal type \"" + ShownText(type) + "\" is a hard-copy terminal";
    } else {
        error = "no terminfo database found";
    }
    return false;
}

void UnloadTerminfo() {
    if (cur_term != nullptr) del_curterm(cur_term);
}

const char* Capability(const char* name) {
    char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

bool Flag(const char* name) {
    return tigetflag(name) > 0;
}

int Number(const char* name) {
    const int value = tigetnum(name);
    return value < 0 ? -1 : value;
}

std::string Expanded(const char* capability) {
    std::string out;
    if (capability == nullptr) return out;
    tputsTarget = &out;
    tputs(capability, 1, AppendToTarget);
    tputsTarget = nullptr;
    return out;
}

std::string Expanded(const char* capability, int first, int second) {
    if (capability == nullptr) return {};
    return Expanded(tparm(capability, first, second));
}
