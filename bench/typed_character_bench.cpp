// What the terminal driver writes for one character typed into an input line: the driver runs on
// a pseudo-terminal (xterm-256color, UTF-8) and a thread reads and counts everything it writes.
// The time is that of one Flush, the system call included; the counters are the bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "framework/terminal/terminal_driver.h"

namespace {

constexpr int kWidth = 80, kHeight = 25;
// The name field of Program Information: white on blue, where the dialog puts it.
constexpr int kLineX = 25, kLineY = 8, kLineWidth = 64 - kLineX;

// Sets LC_CTYPE for the life of the object, as the program's main sets it from the environment,
// and puts the old one back.
class TScopedCharacterSet {
  public:
    explicit TScopedCharacterSet(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
        std::setlocale(LC_CTYPE, name);
    }
    ~TScopedCharacterSet() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    TScopedCharacterSet(const TScopedCharacterSet&) = delete;
    TScopedCharacterSet& operator=(const TScopedCharacterSet&) = delete;

  private:
    std::string saved_;
};

// Sets an environment variable for the life of the object.
class TScopedEnv {
  public:
    TScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~TScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Reads the master side of the pseudo-terminal until stopped, counting the bytes.
class TDrain {
  public:
    explicit TDrain(int master) : master_(master), thread_([this] { Run(); }) {}
    ~TDrain() {
        stop_ = true;
        thread_.join();
    }
    TDrain(const TDrain&) = delete;
    TDrain& operator=(const TDrain&) = delete;

    // The bytes read once nothing more has come for a while.
    std::int64_t Settled() {
        std::int64_t seen = -1;
        while (seen != bytes_.load()) {
            seen = bytes_.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return seen;
    }

  private:
    void Run() {
        char buffer[4096];
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 10) <= 0) continue;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) bytes_ += n;
        }
    }

    int master_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> bytes_{0};
    std::thread thread_;
};

// The main screen behind the dialog: the desktop pattern, the dialog's gray, the empty field.
TScreenBuffer Screen() {
    TScreenBuffer frame(kWidth, kHeight);
    frame.Fill({176, 0x71});
    for (int y = 3; y < 20; ++y) {
        for (int x = 16; x < 60; ++x) frame.At(x, y) = {' ', 0x70};
    }
    for (int x = kLineX; x < kLineX + kLineWidth; ++x) frame.At(x, kLineY) = {' ', 0x1F};
    return frame;
}

void BM_TypedCharacter(benchmark::State& state) {
    const TScopedEnv term("TERM", "xterm-256color");
    const TScopedCharacterSet characters("C.UTF-8");
    winsize size{};
    size.ws_col = kWidth;
    size.ws_row = kHeight;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        state.SkipWithError("openpty failed");
        return;
    }
    {
        TDrain drain(master);
        std::string error;
        std::unique_ptr<TTerminalDriver> driver = TTerminalDriver::Open(slave, error);
        if (!driver) {
            state.SkipWithError(error.c_str());
        } else {
            TScreenBuffer frame = Screen();
            driver->Flush(frame, TCursorState{{kLineX, kLineY}, true});
            // The first character into the empty field also sets the field's colours; the
            // second is the character alone, as the user goes on typing.
            std::int64_t before = drain.Settled();
            frame.At(kLineX, kLineY) = {'a', 0x1F};
            driver->Flush(frame, TCursorState{{kLineX + 1, kLineY}, true});
            state.counters["first_bytes"] = static_cast<double>(drain.Settled() - before);
            before = drain.Settled();
            frame.At(kLineX + 1, kLineY) = {'b', 0x1F};
            driver->Flush(frame, TCursorState{{kLineX + 2, kLineY}, true});
            state.counters["bytes"] = static_cast<double>(drain.Settled() - before);
            // Then on and on: each iteration types the next character, over what the previous
            // round of the field left there, and the caret goes back to the start at its end.
            before = drain.Settled();
            int at = 2;
            std::uint8_t letter = 'b';
            for (auto _ : state) {
                frame.At(kLineX + at, kLineY).Char = letter;
                at = (at + 1) % kLineWidth;
                if (at == 0) letter = static_cast<std::uint8_t>(letter == 'z' ? 'a' : letter + 1);
                driver->Flush(frame, TCursorState{{kLineX + at, kLineY}, true});
            }
            state.counters["bytes_avg"] = benchmark::Counter(
                static_cast<double>(drain.Settled() - before), benchmark::Counter::kAvgIterations);
            driver.reset();  // the terminal given back while the drain still reads
            drain.Settled();
        }
    }
    ::close(slave);
    ::close(master);
}
BENCHMARK(BM_TypedCharacter);

}  // namespace
