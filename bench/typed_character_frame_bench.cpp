// One character typed into an input line of a dialog, from the key's arrival to the frame handed
// to the screen: the event's handling, the painting of the back buffer and the headless driver's
// Flush, at 80x25 and at 400x120. The cost should hardly depend on the screen's size.
#include <benchmark/benchmark.h>

#include <memory>

#include "framework/application.h"
#include "framework/desktop.h"
#include "framework/dialog.h"
#include "framework/headless_driver.h"
#include "framework/input_line.h"
#include "framework/keys.h"

namespace {

// A headless screen that hands the program one typed character each time it waits, for as long
// as the benchmark runs; an iteration is the time from one wait to the next. Every 200th key
// clears the line (Ctrl+Y), so that the typing never meets the line's capacity.
class TTypingScreen : public THeadlessDriver {
  public:
    TTypingScreen(int width, int height, benchmark::State& state)
        : THeadlessDriver(width, height), state_(state) {}

    TEvent GetEvent() override {
        if (!state_.KeepRunning()) return TEvent::Key(kbEsc);
        ++typed_;
        if (typed_ % 200 == 0) return TEvent::Key(kbCtrlY);
        return TEvent::Key(KeyCodeForChar(static_cast<std::uint8_t>('a' + typed_ % 26)));
    }

  private:
    benchmark::State& state_;
    long typed_ = 0;
};

void BM_TypedCharacterFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    TTypingScreen screen(width, height, state);
    TProgram::SetScreenDriver(&screen);
    {
        TApplication app;
        app.Init();
        TDialog dialog(TRect(16, 2, 60, 17), "Typing");
        dialog.Insert(std::make_unique<TInputLine>(TRect(3, 2, 40, 3), 255));
        Desktop->ExecView(&dialog);
    }
    TProgram::SetScreenDriver(nullptr);
    state.counters["cells"] = static_cast<double>(width) * height;
}
BENCHMARK(BM_TypedCharacterFrame)->Args({80, 25})->Args({400, 120})->Unit(benchmark::kMicrosecond);

}  // namespace
