// The generated text, byte for byte, against the stored fixture.
#include "generator/source_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/source_fixture.h"

namespace {

// Generates program texts and checks them as a whole against the text the fixture makes from the
// same values, then by size, by line count and by single lines. Further tests check where the name
// and the separator lines stand, and call the write statements one at a time. Line numbers count
// from 1, so they are shifted by one to index the split lines. Count moves on by one character
// after a find, so overlapping finds count too.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

struct TTextCase {
    const char* Label;
    std::string Name;
    std::string Description;
    std::string Author;
    unsigned Year;
    std::size_t Size;                                // 0: the size formula alone
    std::vector<std::pair<int, std::string>> Lines;  // line number and its whole text
};

void PrintTo(const TTextCase& c, std::ostream* os) {
    *os << c.Label;
}

class SourceTextTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(SourceTextTest, MatchesTheTemplate) {
    const TTextCase& c = GetParam();
    TProgramInfoRec rec;
    rec.ProgramName = c.Name;
    rec.ProgramDescription = c.Description;
    rec.AuthorsName = c.Author;
    const std::string text = BuildSourceText(rec, c.Year);

    const std::string year = std::to_string(c.Year);
    EXPECT_EQ(text, ExpectedSourceText(c.Name, c.Description, c.Author, year));
    // The name counts 24 times and the other values once each. For Defaults that is 3665 + 24 * 5
    // + 24 + 0 + 4 = 3813, the Size written out in its case.
    EXPECT_EQ(text.size(),
              3665 + 24 * c.Name.size() + c.Description.size() + c.Author.size() + year.size());
    if (c.Size != 0) {
        EXPECT_EQ(text.size(), c.Size);
    }

    const std::vector<std::string> lines = SplitLines(text);
    // ASSERT, since the lines are indexed below: with too few of them the test has to stop here.
    ASSERT_EQ(lines.size(), kSourceLineCount);
    EXPECT_EQ(text.substr(text.size() - 7), " END.\r\n") << "nothing follows the last line";
    // The values of the cases hold no such character, so all five come from the fixed text.
    EXPECT_EQ(Count(text, "\x03"), 5u);
    for (const auto& [number, expected] : c.Lines) {
        EXPECT_EQ(lines[static_cast<std::size_t>(number) - 1], expected) << "line " << number;
    }
}

// Kept apart from the text after it because a hex escape takes every hex digit that follows:
// "\x03Copyright" would begin with \x3C, a less-than sign, and lose its C.
const std::string kC = "\x03";

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceTextTest,
    ::testing::Values(
        TTextCase{"Defaults",
                  "TVApp",
                  "Turbo Vision Application",
                  "",
                  2024,
                  3813,
                  {{1, "PROGRAM TVApp;"},
                   {73, "  insert(new(PStaticText,init(R,'" + kC + "TVApp.PAS')));"},
                   {79, "  Insert(New(PStaticText,Init(R,'" + kC + "Copyright (c) 2024 by ')));"},
                   {81, "  Insert(New(PStaticText,Init(R,'" + kC + "')));"}}},
        TTextCase{"Placeholders",
                  "Program",
                  "Program Description",
                  "Authors Name",
                  2024,
                  3868,
                  {{75, "  Insert(New(PStatictext,Init(R,'" + kC + "Program Description')));"},
                   {81, "  Insert(New(PStaticText,Init(R,'" + kC + "Authors Name')));"}}},
        TTextCase{"FullName",
                  "ABCDEFGH",
                  "Turbo Vision Application",
                  "Ann",
                  2024,
                  0,
                  {{95, " ABCDEFGHAppWindow:=New(PABCDEFGHWindow,Init(R,'ABCDEFGHWindow',0));"},
                   {172, "  TRANSAPP: ABCDEFGHApp;"}}},
        TTextCase{"QuotesAndHighBytes",
                  "It's\xE9",
                  "Don't \"say\" \xFF\x80",
                  "O'Brien \xA0\xE4",
                  1999,
                  0,
                  {{1, "PROGRAM It's\xE9;"},
                   {75, "  Insert(New(PStatictext,Init(R,'" + kC + "Don't \"say\" \xFF\x80')));"},
                   {81, "  Insert(New(PStaticText,Init(R,'" + kC + "O'Brien \xA0\xE4')));"}}},
        TTextCase{"CaseSpacesAndShortYear",
                  "  my Pr",
                  "x",
                  "",
                  987,
                  0,
                  {{18, "  my PrWindow  =  object(TWindow)"},
                   {79, "  Insert(New(PStaticText,Init(R,'" + kC + "Copyright (c) 987 by ')));"}}}),
    [](const auto& test) { return std::string(test.param.Label); });

// The description is a single letter, so it cannot hold a name the tests search for and add to the
// count.
std::string TextFor(const char* name) {
    TProgramInfoRec rec;
    rec.ProgramName = name;
    rec.ProgramDescription = "d";
    return BuildSourceText(rec, 2024);
}

TEST(SourceText, NameStandsAtItsTwentyFourPlaces) {
    // Also what the expected texts rely on: the fixed text never holds the name by itself.
    for (const char* name : {"TVApp", "Qz"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> lines = SplitLines(TextFor(name));
        // Nineteen lines for 24 places, as some hold the name more than once.
        const std::vector<int> with_name = {1,  17, 18, 22,  23,  24,  34,  49,  61, 73,
                                            89, 95, 97, 100, 117, 125, 151, 155, 172};
        std::size_t total = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::size_t n = Count(lines[i], name);
            const bool listed = std::find(with_name.begin(), with_name.end(),
                                          static_cast<int>(i + 1)) != with_name.end();
            // Fails on a listed line without the name as well as on an unlisted line with it.
            EXPECT_EQ(n > 0, listed) << "line " << i + 1;
            total += n;
        }
        EXPECT_EQ(total, 24u);
    }
}

TEST(SourceText, LineOneTakesTwoStatementsEveryOtherLineOne) {
    const std::string year = "2024";
    const TSourceValues values{"TVApp", "Turbo Vision Application", "", year};
    std::string first;
    AppendWriteStatement(first, 0, values);
    EXPECT_EQ(first, "PROGRAM ");
    // Statement 0 leaves its line open and statement 1 completes it, so whole lines begin at 1.
    for (std::size_t s = 1; s < kWriteStatementCount; ++s) {
        std::string statement;
        AppendWriteStatement(statement, s, values);
        // The least is one character and the \r\n. With fewer than two characters, size() - 2
        // below would wrap round and substr would throw.
        ASSERT_GE(statement.size(), 3u) << "statement " << s;
        EXPECT_EQ(statement.substr(statement.size() - 2), "\r\n") << "statement " << s;
        EXPECT_EQ(statement.find_first_of("\r\n"), statement.size() - 2) << "statement " << s;
    }
    std::string second;
    AppendWriteStatement(second, 1, values);
    EXPECT_EQ(second, "TVApp;\r\n");
}

TEST(SourceText, SeparatorLinesHoldOneSpace) {
    const std::vector<std::string> lines = SplitLines(TextFor("Qz"));
    for (const int n : {3, 7, 12, 14, 21, 33, 48, 60, 66, 88, 99, 116, 124, 130, 154, 163, 170}) {
        EXPECT_EQ(lines[static_cast<std::size_t>(n) - 1], " ") << "line " << n;
    }
    // A separator keeps its one space, so no line at all is empty.
    for (const std::string& line : lines) EXPECT_FALSE(line.empty());
}

}  // namespace
