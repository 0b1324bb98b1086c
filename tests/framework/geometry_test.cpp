// Rectangles that do not meet intersect to an empty rectangle of no negative size, and the
// headless screen copies only the part of a changed area that lies on the screen.
#include "framework/geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "framework/headless_driver.h"

namespace {

std::string Text(const TRect& r) {
    return "(" + std::to_string(r.a.x) + "," + std::to_string(r.a.y) + ")-(" +
           std::to_string(r.b.x) + "," + std::to_string(r.b.y) + ")";
}

struct IntersectCase {
    const char* Name;
    TRect First, Second;
    TRect Result;  // checked only where the rectangles meet
    bool Meet;
};

void PrintTo(const IntersectCase& c, std::ostream* out) {
    *out << c.Name;
}

class RectIntersect : public ::testing::TestWithParam<IntersectCase> {};

TEST_P(RectIntersect, KeepsTheCommonPartOrNothing) {
    const IntersectCase& c = GetParam();
    for (const bool swapped : {false, true}) {
        TRect r = swapped ? c.Second : c.First;
        r.Intersect(swapped ? c.First : c.Second);
        SCOPED_TRACE(swapped ? "swapped" : "as given");
        EXPECT_GE(r.Width(), 0) << Text(r);
        EXPECT_GE(r.Height(), 0) << Text(r);
        EXPECT_EQ(r.Empty(), !c.Meet) << Text(r);
        if (c.Meet) {
            EXPECT_EQ(Text(r), Text(c.Result));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectIntersect,
    ::testing::Values(
        IntersectCase{"Overlapping", {0, 0, 10, 10}, {5, 3, 20, 8}, {5, 3, 10, 8}, true},
        IntersectCase{"Inside", {0, 0, 80, 25}, {10, 5, 20, 6}, {10, 5, 20, 6}, true},
        IntersectCase{"BesideInColumns", {100, 0, 110, 5}, {0, 0, 80, 25}, {}, false},
        IntersectCase{"BelowInRows", {0, 30, 80, 40}, {0, 0, 80, 25}, {}, false},
        IntersectCase{"ApartBothWays", {50, 50, 60, 60}, {0, 0, 10, 10}, {}, false},
        IntersectCase{"TouchingEdges", {0, 0, 10, 10}, {10, 0, 20, 10}, {}, false},
        IntersectCase{"EmptyInside", {5, 5, 5, 9}, {0, 0, 80, 25}, {}, false},
        IntersectCase{"LeftOfTheScreen", {-20, 2, -5, 4}, {0, 0, 80, 25}, {}, false}),
    [](const auto& test) { return std::string(test.param.Name); });

// A changed area the painter declared partly or wholly off the screen: the headless screen
// copies what lies on it and nothing else.
TEST(HeadlessFlush, CopiesOnlyTheChangedAreaOnTheScreen) {
    THeadlessDriver screen(80, 25);
    TScreenBuffer frame(80, 25);
    screen.Flush(frame, {});
    struct Step {
        TRect Changed;
        TPoint Cell;  // a cell painted anew; copied when inside both the area and the screen
        bool Copied = false;
    };
    const Step steps[] = {
        {{100, 0, 110, 5}, {79, 0}, false},  // beside the screen: nothing
        {{0, 30, 80, 40}, {0, 24}, false},   // below it: nothing
        {{70, 20, 90, 30}, {79, 24}, true},  // partly on it: the part on it
        {{-10, -10, 3, 3}, {0, 0}, true},
    };
    std::uint8_t mark = 'A';
    for (const Step& step : steps) {
        frame.At(step.Cell.x, step.Cell.y) = {mark, 0x1F};
        frame.SetChanged(step.Changed);
        screen.Flush(frame, {});
        EXPECT_EQ(screen.Cell(step.Cell.x, step.Cell.y).Char, step.Copied ? mark : ' ')
            << Text(step.Changed);
        ++mark;
    }
}

}  // namespace
