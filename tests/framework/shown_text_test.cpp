// Text from outside shown in a message: the controls of the locale's encoding, and bytes that are
// no character of it, escaped; printable characters kept, in each encoding. The eight-bit
// locales are compiled into a temporary folder, so that the test needs none installed.
#include "framework/shown_text.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/scoped_locale.h"
#include "support/temp_dir.h"

namespace {

struct TCase {
    const char* Title;
    const char* Locale;  // built in, or made by localedef from the next two
    std::string Text;
    std::string Shown;
    const char* Source = nullptr;  // localedef's input and character map
    const char* Charmap = nullptr;
};

// A folder for compiled locales, named in LOCPATH while it lives.
class TLocaleFolder {
  public:
    TLocaleFolder() = default;
    ~TLocaleFolder() { ::unsetenv("LOCPATH"); }
    TLocaleFolder(const TLocaleFolder&) = delete;
    TLocaleFolder& operator=(const TLocaleFolder&) = delete;

    // Compiles the locale `name`; false when localedef cannot.
    bool Make(const char* name, const char* source, const char* charmap) {
        const std::string command = std::string("localedef -i ") + source + " -f " + charmap + " " +
                                    folder_.Path() + "/" + name + " >/dev/null 2>&1";
        const int code = RunShell(command).ExitCode;
        if (code < 0 || code > 1) return false;  // 1: warnings only
        return ::setenv("LOCPATH", folder_.Path().c_str(), 1) == 0;
    }

  private:
    TTempDir folder_;
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.Title;
}

class ShownTextTest : public ::testing::TestWithParam<TCase> {};

TEST_P(ShownTextTest, EscapesWhatATerminalWouldObey) {
    const TCase& c = GetParam();
    TLocaleFolder folder;
    if (c.Source != nullptr && !folder.Make(c.Locale, c.Source, c.Charmap)) {
        GTEST_SKIP() << "localedef cannot build " << c.Locale << " (package locales missing?)";
    }
    const TScopedLocale locale(c.Locale);
    if (!locale.Ok()) GTEST_SKIP() << "the locale " << c.Locale << " is not available";
    EXPECT_EQ(ShownText(c.Text), c.Shown);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownTextTest,
    ::testing::Values(
        TCase{"PlainAscii", "C.UTF-8", "--name=x y~", "--name=x y~"},
        TCase{"TitleSequence", "C.UTF-8", "--\x1b]0;pwned\a", "--\\e]0;pwned\\a"},
        TCase{"NamedControls", "C.UTF-8", "\t\n\v\f\r\b", "\\t\\n\\v\\f\\r\\b"},
        TCase{"OtherControlsInHex", "C.UTF-8", "\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        TCase{"Nul", "C.UTF-8", "a\0b"s, "a\\x00b"},
        TCase{"BackslashDoubled", "C.UTF-8", "a\\e", "a\\\\e"},
        TCase{"C1ControlEachByte", "C.UTF-8", "\u009b2J\u0085", "\\xc2\\x9b2J\\xc2\\x85"},
        TCase{"StrayBytes", "C.UTF-8",
              "\x9b\xff"
              "a",
              "\\x9b\\xffa"},
        TCase{"UnfinishedCharacterAtTheEnd", "C.UTF-8", "a\xe2\x96", "a\\xe2\\x96"},
        TCase{"PrintableBeyondAsciiKept", "C.UTF-8", "caf\u00e9 \u2591\u03b1",
              "caf\u00e9 \u2591\u03b1"},
        TCase{"CLocaleEscapesBytesBeyondAscii", "C", "caf\u00e9", "caf\\xc3\\xa9"},
        TCase{"CLocaleControls", "C", "\x1b[2J", "\\e[2J"},
        TCase{"Latin1KeepsLetters", "latin1", "caf\xe9\xa0", "caf\xe9\xa0", "en_US", "ISO-8859-1"},
        TCase{"Latin1EscapesC1", "latin1",
              "\x9b"
              "1m\x85",
              "\\x9b1m\\x85", "en_US", "ISO-8859-1"},
        TCase{"Koi8KeepsBoxDrawing", "koi8r", "\x80\x81\xc1", "\x80\x81\xc1", "ru_RU", "KOI8-R"}),
    [](const ::testing::TestParamInfo<TCase>& test) { return test.param.Title; });

}  // namespace
