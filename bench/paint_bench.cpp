// Painting one whole frame of the main screen with the Program Information dialog open into the
// back buffer: every view's Draw, the shadows and the caret, as the program does before each
// wait for input. The screen driver takes the frame and does nothing with it.
#include <benchmark/benchmark.h>

#include <string>

#include "app/generator_app.h"
#include "framework/headless_driver.h"
#include "framework/keys.h"

namespace {

// A headless screen whose Flush costs nothing, so that only the painting is measured.
class TPaintOnlyScreen : public THeadlessDriver {
  public:
    using THeadlessDriver::THeadlessDriver;
    void Flush(const TScreenBuffer&, const TCursorState&) override {}
};

bool Shows(const TScreenBuffer& screen, const std::string& text) {
    for (int y = 0; y < screen.Height(); ++y) {
        std::string row;
        for (int x = 0; x < screen.Width(); ++x) row += static_cast<char>(screen.At(x, y).Char);
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}

void BM_PaintProgramInformation(benchmark::State& state) {
    TPaintOnlyScreen screen(80, 25);
    TProgram::SetScreenDriver(&screen);
    screen.PushKey(kbEsc);  // closes the About box of the start
    {
        TGeneratorApp app;
        screen.PushKey(kbAltP);
        bool measured = false;
        screen.OnIdle = [&](THeadlessDriver& s) {
            if (!measured) {
                measured = true;
                if (!Shows(app.Screen(), "Program Information")) {
                    state.SkipWithError("the Program Information dialog did not open");
                } else {
                    for (auto _ : state) {
                        app.Redraw();
                        TCell corner = app.Screen().At(0, 0);
                        benchmark::DoNotOptimize(corner);
                    }
                }
                s.PushKey(kbEsc);
            }
            s.PushKey(kbAltX);
        };
        app.Run();
    }
    TProgram::SetScreenDriver(nullptr);
    state.SetItemsProcessed(state.iterations());  // frames
    state.counters["cells"] = 80 * 25;
}
BENCHMARK(BM_PaintProgramInformation)->Unit(benchmark::kMicrosecond);

}  // namespace
