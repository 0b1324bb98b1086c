// Fuzzes the terminal driver's start with mutated terminfo entries: each input becomes the entry
// of the terminal type "fuzz" in a terminfo folder of its own, and the driver takes a
// pseudo-terminal with it, draws two frames and gives it back. Whatever the entry holds, the
// driver either refuses it with a line saying why or draws; it never crashes, hangs or leaks,
// and the terminal's modes are the same afterwards.
//
// An input that starts with the magic number of a compiled entry is that file as it is (the
// corpus holds real ones). Any other input is a list of capabilities, one a line, built into a
// compiled entry here: "name=text" a string (its bytes as they are, to the line's end),
// "name#number" a number, "name" a flag; names terminfo does not know are left out.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/terminal/terminal_driver.h"

// The capability names, in the order of the compiled format.
#define NCURSES_WIDECHAR 1
#include <ncursesw/term.h>

namespace {

constexpr std::size_t kMaxStringTable = 30000;

// Where a capability of `names` stands, or -1.
int IndexOf(const char* const* names, std::string_view name) {
    for (int i = 0; names[i] != nullptr; ++i) {
        if (name == names[i]) return i;
    }
    return -1;
}

void PutShort(std::string& out, int value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutInt(std::string& out, std::int32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> shift) & 0xFF));
    }
}

// The compiled entry (the format with 32-bit numbers) for the capability lines in `text`.
std::string BuildEntry(std::string_view text) {
    std::vector<char> flags;
    std::vector<std::int32_t> numbers;
    std::vector<std::string> strings;
    std::vector<bool> present;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t mark = line.find_first_of("=#");
        const std::string_view name = line.substr(0, mark);
        if (mark == std::string_view::npos) {
            if (const int i = IndexOf(boolnames, name); i >= 0) {
                if (flags.size() <= static_cast<std::size_t>(i)) flags.resize(i + 1, 0);
                flags[i] = 1;
            }
        } else if (line[mark] == '#') {
            if (const int i = IndexOf(numnames, name); i >= 0) {
                const std::string digits(line.substr(mark + 1, 10));
                if (numbers.size() <= static_cast<std::size_t>(i)) numbers.resize(i + 1, -1);
                numbers[i] = static_cast<std::int32_t>(std::strtol(digits.c_str(), nullptr, 10));
            }
        } else if (const int i = IndexOf(strnames, name); i >= 0) {
            if (strings.size() <= static_cast<std::size_t>(i)) {
                strings.resize(i + 1);
                present.resize(i + 1, false);
            }
            // A NUL would end the text early: the compiled form cannot hold one.
            std::string value(line.substr(mark + 1));
            value.erase(std::remove(value.begin(), value.end(), '\0'), value.end());
            strings[i] = value;
            present[i] = true;
        }
    }
    std::string table;
    std::vector<int> offsets(strings.size(), -1);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (!present[i] || table.size() + strings[i].size() + 1 > kMaxStringTable) continue;
        offsets[i] = static_cast<int>(table.size());
        table += strings[i];
        table.push_back('\0');
    }
    const std::string names = "fuzz|a fuzzed entry";
    std::string out;
    PutShort(out, 01036);
    PutShort(out, static_cast<int>(names.size() + 1));
    PutShort(out, static_cast<int>(flags.size()));
    PutShort(out, static_cast<int>(numbers.size()));
    PutShort(out, static_cast<int>(offsets.size()));
    PutShort(out, static_cast<int>(table.size()));
    out += names;
    out.push_back('\0');
    out.append(flags.begin(), flags.end());
    if ((names.size() + 1 + flags.size()) % 2 != 0) out.push_back('\0');
    for (const std::int32_t n : numbers) PutInt(out, n);
    for (const int offset : offsets) PutShort(out, offset);
    return out + table;
}

// A pseudo-terminal whose other side is read all the time, so that the driver never waits to
// write; and the terminfo folder. Made once.
struct TSetting {
    int Terminal = -1;
    std::string Entry;  // the file of the terminal type "fuzz"
    termios Modes{};

    TSetting() {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
        Terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (Terminal < 0) std::abort();
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        ::ioctl(Terminal, TIOCSWINSZ, &size);
        ::tcgetattr(Terminal, &Modes);
        std::thread([master] {
            char bytes[65536];
            while (::read(master, bytes, sizeof bytes) > 0 || errno == EINTR) {
            }
        }).detach();
        char folder[] = "/tmp/fuzz-terminfo-XXXXXX";
        if (::mkdtemp(folder) == nullptr) std::abort();
        const std::string dir = std::string(folder) + "/f";
        ::mkdir(dir.c_str(), 0700);
        Entry = dir + "/fuzz";
        ::setenv("TERMINFO", folder, 1);
        ::setenv("TERM", "fuzz", 1);
        ::unsetenv("TERMINFO_DIRS");
        ::unsetenv("TMUX");
        ::unsetenv("STY");
    }
};

// A frame with every attribute and every character somewhere.
TScreenBuffer SampleFrame(TPoint size, int shift) {
    TScreenBuffer frame(size.x, size.y);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const int n = (y * size.x + x + shift) & 0xFF;
            frame.At(x, y) = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n * 7)};
        }
    }
    return frame;
}

bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

// libFuzzer checks each input's time with a SIGALRM, which the driver under test takes for an
// ending signal while it is open (it gives the terminal back and dies of it): the check is turned
// off with -timeout=0, and -max_total_time still ends the run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> args;
    static char noTimeout[] = "-timeout=0";
    args.assign(*argv, *argv + *argc);
    args.push_back(noTimeout);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TSetting setting;
    // libFuzzer hands the input over as bytes; the reader takes the entry as characters.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool compiled =
        input.size() >= 2 && (input.substr(0, 2) == std::string_view("\x1a\x01", 2) ||
                              input.substr(0, 2) == std::string_view("\x1e\x02", 2));
    const std::string entry = compiled ? std::string(input) : BuildEntry(input);
    const int fd = ::open(setting.Entry.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) {
        std::abort();
    }
    ::close(fd);
    // Both kinds of character set: Unicode, and line drawing through the terminal's own set.
    std::setlocale(LC_CTYPE, size % 2 == 0 ? "C.UTF-8" : "C");

    std::string error;
    {
        std::unique_ptr<TTerminalDriver> driver = TTerminalDriver::Open(setting.Terminal, error);
        if (!driver) {
            if (error.empty()) std::abort();  // a refusal always says why
        } else {
            const TPoint screen = driver->Size();
            driver->Flush(SampleFrame(screen, 0), {{1, 1}, true});
            driver->Flush(SampleFrame(screen, 1), {{2, 3}, false});
        }
    }
    termios now{};
    ::tcgetattr(setting.Terminal, &now);
    if (!SameModes(now, setting.Modes)) std::abort();
    return 0;
}
