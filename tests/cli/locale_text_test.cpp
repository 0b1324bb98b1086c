// Texts from the locale's encoding into code page 437 and back, in a UTF-8 and in the C locale.
#include "app/locale_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_locale.h"

namespace {

struct TCase {
    const char* Title;
    // The name of the locale that has to be in force during the conversion; it decides how the
    // bytes of Text are read.
    const char* Locale;
    std::string Text;
    std::optional<std::string> Bytes;  // nullopt: refused
    // Stays empty in the rows that convert, which therefore also check that success reports no
    // problem.
    std::string Problem = "";
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.Title;
}

class LocaleToCp437Test : public ::testing::TestWithParam<TCase> {};

TEST_P(LocaleToCp437Test, ConvertsOrSaysWhyNot) {
    const TCase& c = GetParam();
    // Must come before the conversion and live until the end of the test, since the result depends
    // on the locale in force.
    const TScopedLocale locale(c.Locale);
    // A machine may lack the locale; converting under another one would test something else, so
    // the row is skipped.
    if (!locale.Ok()) GTEST_SKIP() << "the locale " << c.Locale << " is not available";
    std::string problem;
    EXPECT_EQ(LocaleToCp437(c.Text, problem), c.Bytes);
    EXPECT_EQ(problem, c.Problem);
}

// Byte positions in the messages count from 1: in "ab\xc3" the lead byte at position 3 has no
// continuation. In the C locale "caf\xc3\xa9" is refused at byte 4, the first one outside ASCII,
// although the same bytes are a valid character in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleToCp437Test,
    ::testing::Values(
        TCase{"Ascii", "C.UTF-8", "Hello, World ~", "Hello, World ~"},
        TCase{"Empty", "C.UTF-8", "", ""},
        TCase{"Accents", "C.UTF-8", "Caf\u00e9 \u00c7\u00fc\u00ff", "Caf\x82 \x80\x81\x98"},
        TCase{"GreekAndBlocks", "C.UTF-8", "\u03b1\u00df\u2591\u25a0\u00a0",
              "\xe0\xe1\xb0\xfe\xff"},
        TCase{"Euro", "C.UTF-8", "5 \u20ac", std::nullopt,
              "holds U+20AC, which code page 437 has no place for"},
        TCase{"Emoji", "C.UTF-8", "\U0001F600", std::nullopt,
              "holds U+1F600, which code page 437 has no place for"},
        TCase{"Tab", "C.UTF-8", "a\tb", std::nullopt, "holds a control character (U+0009)"},
        TCase{"Delete", "C.UTF-8", "\x7f", std::nullopt, "holds a control character (U+007F)"},
        TCase{"SmileyInAControlCodesPlace", "C.UTF-8", "\u263a", std::nullopt,
              "holds U+263A, which stands for a control code in code page 437"},
        TCase{"HouseInDeletesPlace", "C.UTF-8", "\u2302", std::nullopt,
              "holds U+2302, which stands for a control code in code page 437"},
        TCase{"BrokenUtf8", "C.UTF-8", "ab\xc3", std::nullopt,
              "is not valid text in the locale's encoding (byte 3)"},
        TCase{"StrayContinuationByte", "C.UTF-8", "\x80x", std::nullopt,
              "is not valid text in the locale's encoding (byte 1)"},
        TCase{"CLocaleAscii", "C", "Plain", "Plain"},
        TCase{"CLocaleHighByte", "C", "caf\xc3\xa9", std::nullopt,
              "is not valid text in the locale's encoding (byte 4)"}),
    [](const ::testing::TestParamInfo<TCase>& test) { return test.param.Title; });

}  // namespace
