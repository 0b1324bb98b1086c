// The difference between two frames: the runs of cells that changed, which is all the terminal
// driver writes.
#pragma once

#include <vector>

#include "framework/screen_buffer.h"

// `Length` cells of row `Y` from column `X` on.
struct TCellRun {
    int X = 0;
    int Y = 0;
    int Length = 0;
    friend bool operator==(const TCellRun&, const TCellRun&) = default;
};

// The runs of cells in which `next` differs from `previous` (character or attribute), row by row
// from the top, left to right, each run as long as possible; only the cells inside `area` are
// compared (its painter says nothing differs outside it). When the sizes differ (the first frame,
// or one after a resize) every row of `next` is one run.
std::vector<TCellRun> ChangedRuns(const TScreenBuffer& previous, const TScreenBuffer& next,
                                  const TRect& area);
// The same over the whole frame.
inline std::vector<TCellRun> ChangedRuns(const TScreenBuffer& previous, const TScreenBuffer& next) {
    return ChangedRuns(previous, next, next.Extent());
}
