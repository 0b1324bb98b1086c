// Terminfo entries that are wrong on purpose, compiled with tic into a terminfo folder of the
// test's own: whatever an entry holds, the driver either draws and gives the terminal back, or
// says in one line why it cannot use the terminal, having changed nothing. It never crashes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "framework/terminal/terminal_driver.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

struct CraftedCase {
    const char* Name;
    // Capabilities in terminfo's source form, over xterm-256color's.
    const char* Capabilities;
    // The driver's one line when it refuses the terminal; null when it draws.
    const char* Refusal;
    // The compiled entry's names of the capabilities beyond the standard ones cut off: the size
    // of their table set to 0, as a damaged file could have it.
    bool DamagedNames = false;
};

void PrintTo(const CraftedCase& c, std::ostream* out) {
    *out << c.Name;
}

bool TicAvailable() {
    return RunShell("command -v tic >/dev/null 2>&1").ExitCode == 0;
}

// The entry's terminal type (the case's name in lower case), compiled into `dir`.
std::string CompileEntry(const TTempDir& dir, const CraftedCase& c) {
    std::string type = "crafted-";
    for (const char* p = c.Name; *p != '\0'; ++p) {
        type += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    const std::string source = dir / (type + ".src");
    if (!WriteFile(source,
                   type + "|a crafted entry,\n\tuse=xterm-256color, " + c.Capabilities + ",\n")) {
        ADD_FAILURE() << "cannot write " << source;
        return {};
    }
    const std::string command =
        "tic -x -o '" + dir / "db" + "' '" + source + "' >'" + dir / "tic.log" + "' 2>&1";
    if (RunShell(command).ExitCode != 0) {
        ADD_FAILURE() << "tic refused " << c.Capabilities << ": " << ReadFile(dir / "tic.log");
        return {};
    }
    return type;
}

std::uint16_t ShortAt(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Sets the size of the extended names' table in the compiled entry at `path` to 0.
bool DamageExtendedNames(const std::string& path) {
    std::string bytes = ReadFile(path);
    if (bytes.size() < 12) return false;
    // The header: magic, then the sizes of the names, flags, numbers, strings and string table;
    // numbers take 4 bytes in the format with 32-bit numbers. Sections start at even offsets.
    const std::size_t numberSize = ShortAt(bytes, 0) == 01036 ? 4 : 2;
    std::size_t at = 12 + ShortAt(bytes, 2) + ShortAt(bytes, 4);
    at += at % 2;
    at += ShortAt(bytes, 6) * numberSize + std::size_t{ShortAt(bytes, 8)} * 2 + ShortAt(bytes, 10);
    at += at % 2;
    // The extended header: counts of flags, numbers, strings, table items, the table's size.
    if (bytes.size() < at + 10 || ShortAt(bytes, at) == 0) return false;
    bytes[at + 8] = bytes[at + 9] = '\0';
    return WriteFile(path, bytes);
}

class CraftedTerminfo : public ::testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedTerminfo, DrawsOrSaysWhyNeverCrashes) {
    if (!TicAvailable()) GTEST_SKIP() << "tic (ncurses-bin) is not installed";
    const CraftedCase& c = GetParam();
    const TTempDir dir;
    const std::string type = CompileEntry(dir, c);
    ASSERT_FALSE(type.empty());
    if (c.DamagedNames) {
        ASSERT_TRUE(DamageExtendedNames(dir / ("db/" + type.substr(0, 1) + "/" + type)));
    }
    TProcess child({40, 5, {{"TERM", type}, {"TERMINFO", dir / "db"}, {"LC_ALL", "C.UTF-8"}}}, [] {
        std::string error;
        auto driver = TTerminalDriver::Open(error);
        if (!driver) {
            std::printf("error: %s\n", error.c_str());
            return 3;
        }
        TScreenBuffer frame(driver->Size().x, driver->Size().y);
        for (int i = 0; i < 5; ++i) {
            frame.At(10 + i, 2) = {static_cast<std::uint8_t>("Hello"[i]), 0x1F};
        }
        frame.At(30, 3) = {176, 0x71};
        driver->Flush(frame, {{12, 2}, true});
        return 0;
    });
    const int status = child.Wait().Status;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (c.Refusal == nullptr) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << child.Stdout();
        EXPECT_NE(child.Terminal().find("Hello"), std::string::npos)
            << testing::PrintToString(child.Terminal());
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 3);
        const std::string refusal = "error: terminal type \"" + type + "\" " + c.Refusal + "\n";
        // A newer terminfo reader (ncurses 6.5) refuses a damaged file itself, and the entry is
        // then as good as missing.
        const std::string missing =
            "error: unknown terminal type \"" + type + "\" (not in terminfo)\n";
        if (c.DamagedNames && child.Stdout() == missing) {
            SUCCEED() << "the terminfo reader refused the damaged entry itself";
        } else {
            EXPECT_EQ(child.Stdout(), refusal);
        }
        // Nothing drawn and no mode taken (terminfo's reader may have complained of a damaged
        // file on standard error, the terminal here).
        EXPECT_EQ(child.Terminal().find('\x1b'), std::string::npos)
            << testing::PrintToString(child.Terminal());
    }
    EXPECT_EQ(ModesText(child.Modes()), ModesText(child.InitialModes()));
}

constexpr char kMalformedCup[] = "has a malformed cursor motion (cup) in its terminfo entry";

INSTANTIATE_TEST_SUITE_P(
    Entries, CraftedTerminfo,
    ::testing::Values(
        // A text parameter where the driver passes numbers: read as an address, it crashed.
        CraftedCase{"CupTakesText", "cup=\\E[%p1%s;%p2%dH", kMalformedCup},
        CraftedCase{"CupTakesTextLength", "cup=\\E[%p1%l%d;%p2%dH", kMalformedCup},
        CraftedCase{"SgrTakesText", "sgr=%?%p3%t%p3%s%;\\E[0m", nullptr},
        CraftedCase{"SetafTakesText", "setaf=\\E[38;5;%p1%sm", nullptr},
        CraftedCase{"SetabTakesText", "setab=\\E[48;5;%p1%sm", nullptr},
        CraftedCase{"OldColoursTakeText", "setaf@, setab@, setf=\\E[3%p1%sm, setb=\\E[4%p1%dm",
                    nullptr},
        CraftedCase{"RepTakesText", "rep=%p1%s\\E[%p2%db", nullptr},
        CraftedCase{"HpaTakesText", "hpa=\\E[%p1%s`", nullptr},
        CraftedCase{"VpaTakesText", "vpa=\\E[%p1%sd", nullptr},
        CraftedCase{"CufTakesText", "cuf=\\E[%p1%sC", nullptr},
        // Other malformed parameter strings.
        CraftedCase{"CupUnknownConversion", "cup=\\E[%p1%z;%p2%dH", kMalformedCup},
        CraftedCase{"CupParameterZero", "cup=\\E[%p0%d;%p2%dH", kMalformedCup},
        CraftedCase{"CupHugeWidth", "cup=\\E[%p1%999999999d;%p2%dH", kMalformedCup},
        CraftedCase{"CupCutShort", "cup=\\E[%p1%d;%p2%", kMalformedCup},
        CraftedCase{"CupParameterNine", "cup=\\E[%p9%d;%p2%dH", nullptr},
        CraftedCase{"SgrUnbalancedCondition", "sgr=%?%p1%t\\E[7m", nullptr},
        CraftedCase{"SgrStackUnderflow", "sgr=%+%+%d%;%e", nullptr},
        CraftedCase{"SetafDividesByZero", "setaf=\\E[38;5;%p1%{0}%/%dm", nullptr},
        // Delays: without a padding character they were waits (here 100 s), else padding.
        CraftedCase{"ClearWaitsLong", "npc, clear=\\E[H\\E[2J$<99999/>", nullptr},
        CraftedCase{"CupPadsLong", "cup=\\E[%i%p1%d;%p2%dH$<99999/>", nullptr},
        // A damaged file: looking up an extended capability by name read a null name.
        CraftedCase{"ExtendedNamesCutOff", "RGB", "has a damaged terminfo entry", true}),
    [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
