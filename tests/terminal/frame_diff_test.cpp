// The frame diff: which runs of cells the driver rewrites between two frames.
#include "framework/terminal/frame_diff.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

std::ostream& operator<<(std::ostream& out, const TCellRun& run) {
    return out << "{x " << run.X << ", y " << run.Y << ", length " << run.Length << "}";
}

namespace {

struct Edit {
    int X, Y;
    TCell Cell;
};

struct DiffCase {
    const char* Name;
    TPoint Before;            // size of the previous frame
    TPoint After;             // size of the new one, same blank content
    std::vector<Edit> Edits;  // what the new frame changes
    std::vector<TCellRun> Expected;
    TRect Within{0, 0, 1000, 1000};  // where the new frame may differ; the rest is not compared
};

void PrintTo(const DiffCase& c, std::ostream* out) {
    *out << c.Name;
}

constexpr TCell kX{'x', 0x07};
constexpr TCell kBlue{' ', 0x1F};

const std::vector<DiffCase>& Cases() {
    static const std::vector<DiffCase> cases = {
        {"FirstFrameIsWhole", {0, 0}, {4, 2}, {}, {{0, 0, 4}, {0, 1, 4}}},
        {"SameFrameNothing", {4, 3}, {4, 3}, {}, {}},
        {"OneCharacter", {4, 3}, {4, 3}, {{2, 1, kX}}, {{2, 1, 1}}},
        {"AttributeOnly", {4, 3}, {4, 3}, {{0, 0, kBlue}}, {{0, 0, 1}}},
        {"AdjacentCellsOneRun",
         {6, 1},
         {6, 1},
         {{1, 0, kX}, {2, 0, kBlue}, {3, 0, kX}},
         {{1, 0, 3}}},
        {"GapMakesTwoRuns", {6, 1}, {6, 1}, {{0, 0, kX}, {2, 0, kX}}, {{0, 0, 1}, {2, 0, 1}}},
        {"RowsTopToBottom", {4, 3}, {4, 3}, {{3, 2, kX}, {0, 0, kX}}, {{0, 0, 1}, {3, 2, 1}}},
        {"RunEndsAtTheRowEnd", {4, 2}, {4, 2}, {{3, 0, kX}, {0, 1, kX}}, {{3, 0, 1}, {0, 1, 1}}},
        {"WholeRow", {4, 2}, {4, 2}, {{0, 1, kX}, {1, 1, kX}, {2, 1, kX}, {3, 1, kX}}, {{0, 1, 4}}},
        {"LastCell", {80, 25}, {80, 25}, {{79, 24, kX}}, {{79, 24, 1}}},
        {"WiderIsWhole", {4, 2}, {5, 2}, {}, {{0, 0, 5}, {0, 1, 5}}},
        {"TallerIsWhole", {4, 2}, {4, 3}, {}, {{0, 0, 4}, {0, 1, 4}, {0, 2, 4}}},
        {"ShrunkToNothing", {4, 2}, {0, 0}, {}, {}},
        // A change outside the area its painter declared is not looked for.
        {"OnlyInsideTheArea",
         {6, 3},
         {6, 3},
         {{1, 1, kX}, {5, 2, kX}, {0, 0, kX}},
         {{1, 1, 1}},
         {1, 1, 3, 2}},
        {"RunCutAtTheAreaEdge",
         {6, 1},
         {6, 1},
         {{1, 0, kX}, {2, 0, kX}, {3, 0, kX}, {4, 0, kX}},
         {{2, 0, 3}},
         {2, 0, 6, 1}},
        {"EmptyArea", {4, 2}, {4, 2}, {{1, 1, kX}}, {}, {}},
        {"AreaPastTheScreen", {6, 3}, {6, 3}, {{5, 2, kX}}, {{5, 2, 1}}, {-5, -5, 100, 100}},
        {"NewSizeIsWholeWhateverTheArea", {4, 2}, {5, 2}, {}, {{0, 0, 5}, {0, 1, 5}}, {0, 0, 1, 1}},
    };
    return cases;
}

class FrameDiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(FrameDiff, GivesTheChangedRuns) {
    const DiffCase& c = GetParam();
    const TScreenBuffer before(c.Before.x, c.Before.y);
    TScreenBuffer after(c.After.x, c.After.y);
    for (const Edit& e : c.Edits) after.At(e.X, e.Y) = e.Cell;
    EXPECT_EQ(ChangedRuns(before, after, c.Within), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameDiff, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(FrameDiffChain, ACellChangedBackIsWrittenAgain) {
    // The driver diffs against what the terminal shows, not against the frame before that.
    TScreenBuffer first(3, 1), second(3, 1);
    second.At(1, 0) = kX;
    EXPECT_EQ(ChangedRuns(first, second), (std::vector<TCellRun>{{1, 0, 1}}));
    EXPECT_EQ(ChangedRuns(second, first), (std::vector<TCellRun>{{1, 0, 1}}));
}

}  // namespace
