#include "framework/terminal/terminfo.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/shown_text.h"
#include "framework/terminal/terminfo_parameters.h"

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

// Whether every capability beyond the standard ones has its name: they are looked up by name,
// and a damaged entry can leave names out, where the lookup would read through a null pointer.
bool ExtendedNamesWhole() {
    const TERMTYPE& type = cur_term->type;
    const unsigned count = unsigned{type.ext_Booleans} + type.ext_Numbers + type.ext_Strings;
    if (count == 0) return true;
    if (type.ext_Names == nullptr) return false;
    return std::all_of(type.ext_Names, type.ext_Names + count,
                       [](const char* name) { return name != nullptr; });
}

// The exit code of a probe that read the whole entry.
constexpr int kProbeRead = 17;

// Reads the entry of `term` and every capability of it in a child process, the way the driver
// will: terminfo's reader and its lookups have crashed on damaged compiled files. False when the
// child did not get through.
bool EntryReadsWhole(const char* term, int fd) {
    const pid_t child = ::fork();
    if (child < 0) return true;  // no probe possible: read as before
    if (child == 0) {
        // Its complaints about the file come from the parent's own read.
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        int status = 0;
        if (setupterm(term, fd, &status) != OK) ::_exit(kProbeRead);  // the parent says why
        if (!ExtendedNamesWhole()) ::_exit(kProbeRead + 1);
        for (int i = 0; boolnames[i] != nullptr; ++i) tigetflag(boolnames[i]);
        for (int i = 0; numnames[i] != nullptr; ++i) tigetnum(numnames[i]);
        for (int i = 0; strnames[i] != nullptr; ++i) {
            const char* value = Capability(strnames[i]);
            Expanded(value);
            Expanded(value, {1234, 5678, 1, 1, 0, 1, 0, 0, 1});
        }
        tigetflag("RGB");
        ::_exit(kProbeRead);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return true;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == kProbeRead;
}

// Whether the entry may come from somewhere else than the system's terminfo folders, which
// only the system writes: a folder named in the environment or the user's own.
bool EntryFromElsewhere() {
    if (std::getenv("TERMINFO") != nullptr || std::getenv("TERMINFO_DIRS") != nullptr) {
        return true;
    }
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' &&
           ::access((std::string(home) + "/.terminfo").c_str(), F_OK) == 0;
}

}  // namespace

bool LoadTerminfo(const char* term, int fd, std::string& error) {
    const std::string type = term;
    if (type.size() > kMaxTerminalTypeLength) {
        error = "the terminal type in TERM is too long (" + std::to_string(type.size()) +
                " bytes, at most " + std::to_string(kMaxTerminalTypeLength) + ")";
        return false;
    }
    if (EntryFromElsewhere() && !EntryReadsWhole(term, fd)) {
        error = "terminal type \"" + type + "\" has a damaged terminfo entry";
        return false;
    }
    int status = 0;
    if (setupterm(term, fd, &status) == OK) {
        if (ExtendedNamesWhole()) return true;
        UnloadTerminfo();
        error = "terminal type \"" + type + "\" has a damaged terminfo entry";
        return false;
    }
    UnloadTerminfo();  // a hard-copy terminal's entry is left loaded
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
    // Curses answers "not a string capability" with (char *) -1.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

int Number(const char* name) {
    const int value = tigetnum(name);
    return value < 0 ? -1 : value;
}

namespace {

// The longest delay a capability asks for that is kept, in milliseconds.
constexpr long kMaxDelayMs = 1000;

// `text` with its delays ("$<5>", "$<2.5*/>") bounded: none at all where the terminal has no
// padding character (they would be waits), else each at most kMaxDelayMs (padding characters).
std::string BoundedDelays(const char* text) {
    const bool waits = tigetflag("npc") > 0;
    std::string out;
    for (const char* p = text; *p != '\0';) {
        if (p[0] != '$' || p[1] != '<') {
            out.push_back(*p++);
            continue;
        }
        const char* end = p + 2;
        long whole = 0;
        while (*end >= '0' && *end <= '9')
            whole = std::min(whole * 10 + (*end++ - '0'), kMaxDelayMs);
        std::string rest;
        while (*end == '.' || *end == '*' || *end == '/' || (*end >= '0' && *end <= '9')) {
            rest.push_back(*end++);
        }
        if (*end != '>') {  // not a delay: the text as it is
            out.push_back(*p++);
            continue;
        }
        if (!waits) out += "$<" + std::to_string(whole) + rest + ">";
        p = end + 1;
    }
    return out;
}

}  // namespace

namespace {

// Without a delay in it (nor leading digits, which some builds of tputs take for one), tputs
// would send the text as it is.
bool SentAsItIs(const char* capability) {
    return std::strchr(capability, '$') == nullptr && (*capability < '0' || *capability > '9');
}

}  // namespace

std::string Expanded(const char* capability) {
    std::string out;
    if (capability == nullptr) return out;
    if (SentAsItIs(capability)) return capability;
    const std::string text = BoundedDelays(capability);
    tputsTarget = &out;
    tputs(text.c_str(), 1, AppendToTarget);
    tputsTarget = nullptr;
    return out;
}

namespace {

// Reads a decimal number of at most `digits` digits at `p`; false when there is none or it is
// longer.
bool SkipDigits(const char*& p, int digits) {
    const char* start = p;
    while (*p >= '0' && *p <= '9') {
        if (p - start == digits) return false;
        ++p;
    }
    return p != start;
}

// After a '%' at p[-1]: one printf-style conversion, "[:][-+# ]*[width][.precision]" and one
// of d, o, x, X (s takes text). Widths are kept small: each one makes that much output.
bool SkipConversion(const char*& p) {
    if (*p == ':') ++p;
    while (*p == '-' || *p == '+' || *p == '#' || *p == ' ') ++p;
    if (*p >= '0' && *p <= '9' && !SkipDigits(p, 2)) return false;
    if (*p == '.') {
        ++p;
        if (*p >= '0' && *p <= '9' && !SkipDigits(p, 2)) return false;
    }
    if (*p != 'd' && *p != 'o' && *p != 'x' && *p != 'X') return false;
    ++p;
    return true;
}

// After a '%' at p[-1]: one operation that takes numbers only; false for %s, %l and anything
// unknown.
bool SkipNumericOperation(const char*& p) {
    // The operations that take nothing after their letter: output, arithmetic, logic, the
    // conditional's parts.
    constexpr std::string_view kPlain = "%ci+-*/m&|^=><AO!~?te;";
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (*p != '\0' && kPlain.find(*p) != std::string_view::npos) {
        ++p;
        return true;
    }
    switch (*p) {
        case 'p':  // a parameter, 1 to 9
            if (p[1] < '1' || p[1] > '9') return false;
            p += 2;
            return true;
        case 'P':  // a variable set or read
        case 'g':
            if (!isLetter(p[1])) return false;
            p += 2;
            return true;
        case '\'':  // a character constant
            if (p[1] == '\0' || p[2] != '\'') return false;
            p += 3;
            return true;
        case '{':  // an integer constant
            ++p;
            if (!SkipDigits(p, 9) || *p != '}') return false;
            ++p;
            return true;
        default:
            return SkipConversion(p);
    }
}

}  // namespace

bool TakesNumbers(const char* text) {
    if (text == nullptr) return false;
    for (const char* p = text; *p != '\0';) {
        const bool conversion = *p == '%';
        ++p;
        if (conversion && !SkipNumericOperation(p)) return false;
    }
    return true;
}

const char* NumericCapability(const char* name) {
    const char* value = Capability(name);
    return TakesNumbers(value) ? value : nullptr;
}

std::string Expanded(const char* capability, std::initializer_list<long> parameters) {
    if (!TakesNumbers(capability)) return {};
    return ExpandedNumeric(capability, parameters);
}

std::string ExpandedNumeric(const char* capability, std::initializer_list<long> parameters) {
    if (capability == nullptr) return {};
    std::array<long, 9> p{};
    std::copy_n(parameters.begin(), std::min(parameters.size(), p.size()), p.begin());
    if (std::optional<std::string> expanded = ExpandParameters(capability, p)) {
        if (SentAsItIs(expanded->c_str())) return std::move(*expanded);
        return Expanded(expanded->c_str());
    }
    // Nine numbers always: the capability may refer to any of them.
    return Expanded(tparm(capability, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]));
}

std::string Expanded(const char* capability, int first, int second) {
    return Expanded(capability, {first, second});
}
