#include "framework/terminal/frame_diff.h"

#include <cstring>

// Rows are compared whole first (the cells are two bytes each, without padding), so that an
// unchanged row costs one memory comparison.
std::vector<TCellRun> ChangedRuns(const TScreenBuffer& previous, const TScreenBuffer& next) {
    static_assert(sizeof(TCell) == 2);
    std::vector<TCellRun> runs;
    const int width = next.Width();
    const bool whole = previous.Width() != width || previous.Height() != next.Height();
    const std::size_t rowBytes = sizeof(TCell) * static_cast<std::size_t>(width);
    for (int y = 0; y < next.Height(); ++y) {
        if (whole) {
            if (width > 0) runs.push_back({0, y, width});
            continue;
        }
        const TCell* before = &previous.At(0, y);
        const TCell* after = &next.At(0, y);
        if (width == 0 || std::memcmp(before, after, rowBytes) == 0) continue;
        int x = 0;
        while (x < width) {
            if (before[x] == after[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && !(before[x] == after[x])) ++x;
            runs.push_back({start, y, x - start});
        }
    }
    return runs;
}
