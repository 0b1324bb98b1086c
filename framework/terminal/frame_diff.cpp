#include "framework/terminal/frame_diff.h"

#include <cstring>

// Rows are compared whole first (the cells are two bytes each, without padding), so that an
// unchanged row costs one memory comparison; rows and columns outside the changed area are not
// looked at, so that a small change costs the same on any size of screen.
std::vector<TCellRun> ChangedRuns(const TScreenBuffer& previous, const TScreenBuffer& next,
                                  const TRect& within) {
    static_assert(sizeof(TCell) == 2);
    std::vector<TCellRun> runs;
    const int width = next.Width();
    if (previous.Width() != width || previous.Height() != next.Height()) {
        if (width > 0) {
            for (int y = 0; y < next.Height(); ++y) runs.push_back({0, y, width});
        }
        return runs;
    }
    TRect area = within;
    area.Intersect(next.Extent());
    if (area.Empty()) return runs;
    const std::size_t rowBytes = sizeof(TCell) * static_cast<std::size_t>(area.b.x - area.a.x);
    for (int y = area.a.y; y < area.b.y; ++y) {
        const TCell* before = &previous.At(0, y);
        const TCell* after = &next.At(0, y);
        if (std::memcmp(before + area.a.x, after + area.a.x, rowBytes) == 0) continue;
        int x = area.a.x;
        while (x < area.b.x) {
            if (before[x] == after[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < area.b.x && !(before[x] == after[x])) ++x;
            runs.push_back({start, y, x - start});
        }
    }
    return runs;
}
