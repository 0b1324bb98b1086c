// TStaticText: where its text goes on its rows, and its colour.
#include "framework/static_text.h"

#include <gtest/gtest.h>

#include "framework/commands.h"
#include "tests/framework/control_test_fixture.h"

namespace {

// A text, the size of its view, and the rows it must fill. Each string in rows is padded with
// spaces to the full width, and there must be one for each of the height rows, since the test
// indexes them by row.
struct TTextCase {
    const char* label;
    std::string text;
    int width;
    int height;
    std::vector<std::string> rows;
};

void PrintTo(const TTextCase& c, std::ostream* os) {
    *os << c.label;
}

class StaticTextLayout : public ControlTest, public ::testing::WithParamInterface<TTextCase> {};

TEST_P(StaticTextLayout, PlacesItsText) {
    const TTextCase& c = GetParam();
    Add(std::make_unique<TStaticText>(TRect(2, 2, 2 + c.width, 2 + c.height), c.text));
    Run({[&](TPilot& d) {
        for (int y = 0; y < c.height; ++y) {
            const TPoint p = At(2, 2 + y);
            EXPECT_TRUE(d.ShowsText(p, c.rows[static_cast<std::size_t>(y)]));
            // The blanks around the text must have its colour too, so a row is a single run, such
            // as "70*12" for width 12.
            EXPECT_TRUE(d.ShowsColors(p, c.width, "70*" + std::to_string(c.width)));
        }
        d.PushKey(kbEsc);
    }});
}

// The leading \x03 centres the text and takes no column itself: "Odd" in 8 leaves 5 blanks, 2
// before and 3 after. Wrapped lines are centred one by one. What does not fit the height is
// dropped, as "ij" is in LongWordCut.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaticTextLayout,
    ::testing::Values(
        TTextCase{"FromTheLeftEdge", "Operation", 12, 1, {"Operation   "}},
        TTextCase{"CentredByTheMark", "\x03Hi", 8, 1, {"   Hi   "}},
        TTextCase{"CentredOddSpaceGoesRight", "\x03Odd", 8, 1, {"  Odd   "}},
        TTextCase{"CutAtTheRightEdge", "Operation Complete", 9, 1, {"Operation"}},
        TTextCase{"WrapsAtASpace", "one two three", 8, 2, {"one two ", "three   "}},
        TTextCase{"LineBreak", "a\nb", 3, 2, {"a  ", "b  "}},
        TTextCase{"CentredLinesWrap", "\x03one two three", 9, 2, {" one two ", "  three  "}},
        TTextCase{"LongWordCut", "abcdefghij", 4, 2, {"abcd", "efgh"}}),
    [](const ::testing::TestParamInfo<TTextCase>& test) { return test.param.label; });

}  // namespace
