// The tests' pilot: colours spelled as runs, and what a failed comparison shows, the screen row
// by row with each row's colours beneath its text.
#include "support/pilot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of colours and its spelling: Attrs holds one attribute byte per cell, Runs the text
// ColorRuns must give, as two hex digits, "*" and a count, runs parted by a space. Only neighbours
// merge, so 70 70 1F 70 gives "70*2 1F*1 70*1".
struct TRunsCase {
    const char* Name;
    std::vector<std::uint8_t> Attrs;
    std::string Runs;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const TRunsCase& c, std::ostream* os) {
    *os << c.Name;
}

class PilotColorRuns : public ::testing::TestWithParam<TRunsCase> {};

TEST_P(PilotColorRuns, SpellsOneRunPerAttribute) {
    EXPECT_EQ(ColorRuns(GetParam().Attrs), GetParam().Runs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PilotColorRuns,
    ::testing::Values(TRunsCase{"None", {}, ""}, TRunsCase{"One", {0x07}, "07*1"},
                      TRunsCase{"Runs", {0x70, 0x70, 0x1F, 0x70}, "70*2 1F*1 70*1"},
                      TRunsCase{"UpperCaseHex", {0xAB, 0xAB}, "AB*2"}),
    [](const auto& test) { return std::string(test.param.Name); });

// A 4x2 screen: "ab░ " over "cd  ", the caret at 1,1.
TPilot PilotWithAFrame() {
    TPilot pilot(4, 2);
    TScreenBuffer frame(4, 2);
    // Byte B0 is the screen's own code for the shade that the tests below read back as "░" in
    // UTF-8.
    const char* rows[] = {"ab\xB0 ", "cd  "};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            frame.At(x, y) = {static_cast<std::uint8_t>(rows[y][x]),
                              static_cast<std::uint8_t>(x < 2 ? 0x70 : 0x1F)};
        }
    }
    // The frame goes straight to the pilot, so its checks can be tested with no program running.
    pilot.Flush(frame, TCursorState{{1, 1}, true});
    return pilot;
}

TEST(Pilot, AMismatchShowsTheWholeScreenWithTheRowMarked) {
    const TPilot pilot = PilotWithAFrame();
    const std::string picture =
        "The screen, 4x2, the cursor at 1,1; each row's text, beneath it its colours:\n"
        "   0 |ab░ |\n"
        "     | 70*2 1F*2\n"
        ">  1 |cd  |\n"
        "     | 70*2 1F*2\n";
    // Row 1 holds "cd  ", so two columns from column 1 show "d ".
    const ::testing::AssertionResult text = pilot.ShowsText(1, 1, "dx");
    EXPECT_FALSE(text);
    EXPECT_EQ(std::string(text.message()),
              "Row 1 from column 1:\n  expected \"dx\"\n  shows    \"d \"\n" + picture);
    const ::testing::AssertionResult colors = pilot.ShowsColors(0, 1, 3, "70*3");
    EXPECT_FALSE(colors);
    EXPECT_EQ(std::string(colors.message()),
              "The colours of row 1, columns 0 to 2 (\"cd \"):\n  expected 70*3\n  shows    70*2 "
              "1F*1\n" +
                  picture);
    EXPECT_TRUE(pilot.ShowsText(0, 0, "ab░ "));
    // Columns 1 to 3 hold 70, 1F, 1F: a run is counted from the first column asked for.
    EXPECT_TRUE(pilot.ShowsColors(1, 0, 3, "70*1 1F*2"));
    EXPECT_TRUE(pilot.CursorAt({1, 1}));
    EXPECT_FALSE(pilot.CursorHidden());
}

TEST(Pilot, ReadsNothingBeyondTheScreensEdges) {
    const TPilot pilot = PilotWithAFrame();
    // Ten columns are asked for but only two are left; the text is cut there, neither padded nor
    // continued on the next row.
    EXPECT_EQ(pilot.TextAt(2, 0, 10), "░ ");
    EXPECT_EQ(pilot.TextAt(0, 5, 2), "");
    EXPECT_EQ(pilot.ColorsAt(3, 1, 4), "1F*1");
    // The last cell is a space, yet one space is not the two expected, so the check must fail.
    EXPECT_FALSE(pilot.ShowsText(3, 0, "  ")) << "one column is left on the row";
}

}  // namespace
