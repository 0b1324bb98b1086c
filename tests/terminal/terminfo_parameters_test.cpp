// The driver's own expansion of parameterised capabilities against terminfo's tparm: byte for
// byte the same for every entry of the machine's terminfo database, and used (not left to tparm)
// for the capabilities the common terminals' cell writers are built from.
#include "framework/terminal/terminfo_parameters.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/terminal/terminfo.h"

// Curses last: it defines macros that would clash with names above.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace {

using TParameters = std::array<long, 9>;

// What the writer asks for: cells (row, column), counts, colour numbers of 8, 16 and 256
// colours, direct colours, attribute combinations for sgr, the repeated character; and a few
// that no writer asks for, at the edges of the arithmetic.
const TParameters kParameterSets[] = {
    {},
    {1, 2},
    {7, 0},
    {8, 15},
    {16, 255},
    {24, 79},
    {1234, 5678},
    {0x123456, 0},
    {0x1000000 | 0xAA5500, 1},
    {-1, -2},
    {'x', 3},
    {1, 0, 1, 0, 0, 1, 0, 0, 1},
    {0, 1, 0, 1, 1, 0, 1, 1, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 1},
    {2147483647L, -2147483647L, 65536, 3},
};

std::set<std::string> TerminalTypes() {
    std::set<std::string> types;
    for (const char* folder : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(folder, error), end;
             !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error)) types.insert(it->path().filename().string());
        }
    }
    return types;
}

class TEntry {
  public:
    explicit TEntry(const std::string& type) {
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        int status = 0;
        loaded_ = setupterm(type.c_str(), null, &status) == OK;
        ::close(null);
    }
    ~TEntry() {
        if (cur_term != nullptr) del_curterm(cur_term);
        cur_term = nullptr;
    }
    TEntry(const TEntry&) = delete;
    TEntry& operator=(const TEntry&) = delete;
    bool Loaded() const { return loaded_; }

  private:
    bool loaded_ = false;
};

std::optional<std::string> ByTparm(const char* text, const TParameters& p) {
    const char* out = tparm(text, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    if (out == nullptr) return std::nullopt;
    return std::string(out);
}

TEST(TerminfoParameters, SameAsTparmForEveryEntry) {
    const std::set<std::string> types = TerminalTypes();
    if (types.empty()) GTEST_SKIP() << "no terminfo database on this machine";
    std::vector<std::string> differences;
    for (const std::string& type : types) {
        const TEntry entry(type);
        if (!entry.Loaded()) continue;
        for (int i = 0; strnames[i] != nullptr; ++i) {
            const char* text = Capability(strnames[i]);
            if (!TakesNumbers(text)) continue;
            for (const TParameters& parameters : kParameterSets) {
                const std::optional<std::string> ours = ExpandParameters(text, parameters);
                if (!ours) continue;
                const std::optional<std::string> theirs = ByTparm(text, parameters);
                if (ours != theirs && differences.size() < 20) {
                    differences.push_back(
                        type + " " + strnames[i] + " (" + std::to_string(parameters[0]) + ", " +
                        std::to_string(parameters[1]) + ", ...): " + testing::PrintToString(*ours) +
                        " against " + testing::PrintToString(theirs.value_or("(null)")));
                }
            }
        }
    }
    EXPECT_TRUE(differences.empty()) << testing::PrintToString(differences);
}

struct CommonCase {
    const char* Type = nullptr;
    const char* Capability = nullptr;
};

TEST(TerminfoParameters, CommonTerminalsNeedNoTparm) {
    const CommonCase cases[] = {
        {"xterm-256color", "cup"},
        {"xterm-256color", "setaf"},
        {"xterm-256color", "setab"},
        {"xterm-256color", "sgr"},
        {"xterm-256color", "hpa"},
        {"xterm-256color", "vpa"},
        {"xterm-256color", "cuf"},
        {"xterm-256color", "rep"},
        {"xterm", "setaf"},
        {"linux", "cup"},
        {"linux", "setaf"},
        {"linux", "sgr"},
        {"screen-256color", "cup"},
        {"screen-256color", "setab"},
        {"tmux-256color", "sgr"},
        {"vt100", "cup"},
        {"vt100", "sgr"},
    };
    for (const CommonCase& c : cases) {
        const TEntry entry(c.Type);
        if (!entry.Loaded()) continue;  // not installed here
        const char* text = Capability(c.Capability);
        ASSERT_NE(text, nullptr) << c.Type << " " << c.Capability;
        EXPECT_TRUE(ExpandParameters(text, {1, 2, 0, 0, 0, 1, 0, 0, 1}).has_value())
            << c.Type << " " << c.Capability << ": " << testing::PrintToString(std::string(text));
    }
}

}  // namespace
