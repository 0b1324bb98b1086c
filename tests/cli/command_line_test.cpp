// Reading the arguments: which action they ask for, the texts they carry, and the line that
// names a bad one.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// One row: the arguments and the result expected field by field. The members with defaults stand
// last, so a row may stop after Author when it expects no quiet flag and no error.
struct TCase {
    // Becomes the test's name through the lambda at the end of the list, so it must be unique
    // there and hold only letters, digits and underscores.
    const char* Title;
    // The arguments without the program's name: an empty list stands for a start with no
    // arguments. The views own nothing; the rows fill them from string literals, which live as
    // long as the program, while a temporary std::string would leave them dangling.
    std::vector<std::string_view> Args;
    TCommandAction Action;
    // nullopt means the option was not given, an empty string that it was given with an empty
    // value. The two must stay apart: "--author=" expects "", a missing --author expects nullopt.
    std::optional<std::string> Name, Description, Author;
    bool Quiet = false;
    // The bare message, without the "skelwright: " and the line end that the program prints around
    // it.
    std::string Error = "";
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TCase;
// without it a failing row would be shown as raw bytes.
void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.Title;
}

class ParseCommandLineTest : public ::testing::TestWithParam<TCase> {};

// Each field is compared with EXPECT, so one run of a row shows all its mismatches. Rows that are
// refused expect the texts to be gone as well: "-n A -d" fails at -d, and Name must be nullopt
// although "A" came before it.
TEST_P(ParseCommandLineTest, ReadsActionTextsAndErrors) {
    const TCase& c = GetParam();
    const TCommandLine line = ParseCommandLine(c.Args);
    EXPECT_EQ(line.Action, c.Action);
    EXPECT_EQ(line.Name, c.Name);
    EXPECT_EQ(line.Description, c.Description);
    EXPECT_EQ(line.Author, c.Author);
    EXPECT_EQ(line.Quiet, c.Quiet);
    EXPECT_EQ(line.Error, c.Error);
}

using A = TCommandAction;
constexpr auto kNone = std::nullopt;

// The rows fix an order of precedence: a bad argument beats help, and help beats the version and a
// make, wherever they stand. An option that needs a value takes the next argument whatever it
// looks like, so in "-n -- -a --" both "--" are values and neither ends the options. A joined
// value starts after the first '=', so "--description=x=y" gives "x=y". Control bytes and
// backslashes from the user come back escaped in the message, so ESC is expected as the two
// characters \e.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineTest,
    ::testing::Values(
        TCase{"NoArguments", {}, A::Screen, kNone, kNone, kNone},
        TCase{"LongHelp", {"--help"}, A::Help, kNone, kNone, kNone},
        TCase{"ShortHelp", {"-h"}, A::Help, kNone, kNone, kNone},
        TCase{"Version", {"--version"}, A::Version, kNone, kNone, kNone},
        TCase{"HelpBeforeVersion", {"--version", "-h"}, A::Help, kNone, kNone, kNone},
        TCase{"HelpBeforeMake", {"-n", "X", "--help"}, A::Help, "X", kNone, kNone},
        TCase{"LongSeparate",
              {"--name", "Hello", "--description", "A B", "--author", "Ann"},
              A::Make,
              "Hello",
              "A B",
              "Ann"},
        TCase{"LongJoined",
              {"--name=Hello", "--description=x=y", "--author="},
              A::Make,
              "Hello",
              "x=y",
              ""},
        TCase{"ShortSeparate",
              {"-n", "Hello", "-d", "Desc", "-a", "Me", "-q"},
              A::Make,
              "Hello",
              "Desc",
              "Me",
              true},
        TCase{"ShortJoined", {"-nHello", "-dDesc"}, A::Make, "Hello", "Desc", kNone},
        TCase{"ValueLooksLikeAnOption",
              {"--name", "--help", "-a", "-q"},
              A::Make,
              "--help",
              kNone,
              "-q"},
        TCase{"EmptyValue", {"--name", ""}, A::Make, "", kNone, kNone},
        TCase{"LastOneWins", {"-n", "A", "--name=B"}, A::Make, "B", kNone, kNone},
        TCase{"DescriptionAlone", {"-d", "D"}, A::Make, kNone, "D", kNone},
        TCase{"QuietAfterName", {"--name", "N", "--quiet"}, A::Make, "N", kNone, kNone, true},
        TCase{"UnknownLong",
              {"--bogus"},
              A::Refuse,
              kNone,
              kNone,
              kNone,
              false,
              "unknown option '--bogus'"},
        TCase{"UnknownShort", {"-x"}, A::Refuse, kNone, kNone, kNone, false, "unknown option '-x'"},
        TCase{"ALongOptionsPrefixIsNoOption",
              {"--nam=x"},
              A::Refuse,
              kNone,
              kNone,
              kNone,
              false,
              "unknown option '--nam=x'"},
        TCase{"LongWithoutEquals",
              {"--namex"},
              A::Refuse,
              kNone,
              kNone,
              kNone,
              false,
              "unknown option '--namex'"},
        TCase{"Positional",
              {"Hello"},
              A::Refuse,
              kNone,
              kNone,
              kNone,
              false,
              "unexpected argument 'Hello'"},
        TCase{"LoneDash", {"-"}, A::Refuse, kNone, kNone, kNone, false, "unexpected argument '-'"},
        TCase{"MissingValue",
              {"--author"},
              A::Refuse,
              kNone,
              kNone,
              kNone,
              false,
              "option '--author' needs a value"},
        TCase{"MissingShortValue",
              {"-n", "A", "-d"},
              A::Refuse,
              kNone,
              kNone,
              kNone,
              false,
              "option '-d' needs a value"},
        TCase{"BadArgumentBeatsHelp",
              {"--help", "--bogus"},
              A::Refuse,
              kNone,
              kNone,
              kNone,
              false,
              "unknown option '--bogus'"},
        TCase{"FlagWithValue",
              {"--version=2"},
              A::Refuse,
              kNone,
              kNone,
              kNone,
              false,
              "option '--version' takes no value"},
        TCase{"DoubleDashEndsTheOptions",
              {"--", "--help"},
              A::Refuse,
              kNone,
              kNone,
              kNone,
              false,
              "unexpected argument '--help'"},
        TCase{"DoubleDashAfterAMake", {"-n", "A", "--"}, A::Make, "A", kNone, kNone},
        TCase{"DoubleDashAloneIsNoArgument", {"--"}, A::Screen, kNone, kNone, kNone},
        TCase{"DoubleDashAsAValue", {"-n", "--", "-a", "--"}, A::Make, "--", kNone, "--"},
        TCase{"ControlBytesShownEscaped",
              {"--\x1b]0;pwned\a"},
              A::Refuse,
              kNone,
              kNone,
              kNone,
              false,
              "unknown option '--\\e]0;pwned\\a'"},
        TCase{"ControlBytesInAnArgumentShownEscaped",
              {"--", "a\rb\x7f\\"},
              A::Refuse,
              kNone,
              kNone,
              kNone,
              false,
              "unexpected argument 'a\\rb\\x7f\\\\'"},
        TCase{"QuietAlone",
              {"-q"},
              A::Refuse,
              kNone,
              kNone,
              kNone,
              false,
              "option '--quiet' needs --name, --description or --author"}),
    [](const ::testing::TestParamInfo<TCase>& test) { return test.param.Title; });

}  // namespace
