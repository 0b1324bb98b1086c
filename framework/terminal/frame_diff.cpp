#include "framework/terminal/frame_diff.h"

std::vector<TCellRun> ChangedRuns(const TScreenBuffer& previous, const TScreenBuffer& next) {
    std::vector<TCellRun> runs;
    const int width = next.Width();
    const bool whole = previous.Width() != width || previous.Height() != next.Height();
    for (int y = 0; y < next.Height(); ++y) {
        if (whole) {
            if (width > 0) runs.push_back({0, y, width});
            continue;
        }
        int x = 0;
        while (x < width) {
            if (previous.At(x, y) == next.At(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && !(previous.At(x, y) == next.At(x, y))) ++x;
            runs.push_back({start, y, x - start});
        }
    }
    return runs;
}
