// The cost of turning one frame into the next: the row-by-row comparison when one cell of a large
// screen changed, and the cell writer's bytes for the first frame and for one changed cell, with
// xterm-256color's terminfo entry (the counters are the bytes).
#include <benchmark/benchmark.h>

#include <string>

#include "framework/terminal/cell_writer.h"
#include "framework/terminal/frame_diff.h"
#include "framework/terminal/terminal_codes.h"

// Curses last: it defines macros that would clash with names above.
#include <ncursesw/term.h>

namespace {

// The desktop pattern under a menu bar and a status line, with a dialog in the middle.
TScreenBuffer MainScreen(int width, int height) {
    TScreenBuffer f(width, height);
    f.Fill({176, 0x71});
    for (int x = 0; x < width; ++x) {
        f.At(x, 0) = {' ', 0x70};
        f.At(x, height - 1) = {' ', 0x70};
    }
    for (int y = height / 2 - 5; y < height / 2 + 5; ++y) {
        for (int x = width / 2 - 20; x < width / 2 + 20; ++x) f.At(x, y) = {' ', 0x70};
    }
    return f;
}

TCellWriter XtermWriter() {
    int status = 0;
    TERMINAL* const before = cur_term;
    setupterm("xterm-256color", -1, &status);
    if (before != nullptr && before != cur_term) del_curterm(before);
    TTerminalTraits traits;
    traits.Utf8 = true;
    traits.Colors = true;
    traits.ColorCount = 256;
    return BuildCellWriter(traits);
}

void BM_FrameDiffOneCell(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const TScreenBuffer before = MainScreen(width, height);
    TScreenBuffer after = before;
    after.At(width / 2, height / 2) = {'x', 0x1F};
    for (auto _ : state) benchmark::DoNotOptimize(ChangedRuns(before, after));
}
BENCHMARK(BM_FrameDiffOneCell)->Args({80, 25})->Args({200, 60})->Args({400, 120});

void BM_WriteOneCell(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    TCellWriter writer = XtermWriter();
    const TScreenBuffer before = MainScreen(width, height);
    TScreenBuffer after = before;
    after.At(width / 2, height / 2) = {'x', 0x1F};
    std::string out;
    writer.Update(TScreenBuffer(), before, {width, height}, {}, false, out);
    std::size_t bytes = 0;
    for (auto _ : state) {
        out.clear();
        writer.Update(before, after, {width, height}, {}, false, out);
        writer.Update(after, before, {width, height}, {}, false, out);
        bytes = out.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes) / 2;
}
BENCHMARK(BM_WriteOneCell)->Args({80, 25})->Args({400, 120});

void BM_WriteFirstFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    TCellWriter writer = XtermWriter();
    const TScreenBuffer frame = MainScreen(width, height);
    std::string out;
    for (auto _ : state) {
        out.clear();
        writer.Forget();
        writer.Update(TScreenBuffer(), frame, {width, height}, {}, false, out);
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_WriteFirstFrame)->Args({80, 25})->Args({400, 120});

}  // namespace
