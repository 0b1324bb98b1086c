// Fuzzes the whole application through the headless screen: any sequence of keys, clicks, drags
// and resizes. Nothing may crash or leak; every field keeps within its capacity; the record
// changes only when a Program Information run is accepted or a make fills in its defaults; the
// menu bar and the status line stay on the first and the last row.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/generator_app.h"
#include "framework/desktop.h"
#include "framework/headless_driver.h"
#include "framework/window.h"
#include "generator/critical_error_hook.h"
#include "shared/program_info_rec.h"
#include "shared/run_error.h"

namespace {

struct TRunErrorRaised {
    int code;
};

[[noreturn]] void ThrowRunError(int code, TErrorPlace) {
    throw TRunErrorRaised{code};
}

// Keys worth pressing in this program, picked by the script's bytes.
constexpr TKeyCode kKeys[] = {
    kbTab,  kbShiftTab, kbEnter, kbEsc,  kbBack,  kbDel,  kbIns,   kbHome, kbEnd,
    kbLeft, kbRight,    kbUp,    kbDown, kbCtrlY, kbF10,  kbSpace, kbAltF, kbAltM,
    kbAltA, kbAltP,     kbAltB,  kbAltO, kbAlt1,  kbPgUp, kbPgDn,  kbAltX,
};

class TScript {
  public:
    TScript(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Done() const { return pos_ >= size_; }
    std::uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }

    // Pushes the next event of the script; false when the script is used up.
    bool PushNext(THeadlessDriver& screen) {
        if (Done()) return false;
        const std::uint8_t b = Next();
        switch (b % 8) {
            case 0:
            case 1:
            case 2: {  // a key of the program
                const TKeyCode key = kKeys[Next() % (sizeof kKeys / sizeof kKeys[0])];
                // Quitting ends the run early; keep it rare.
                if (key == kbAltX && (b & 0x80) == 0) return PushNext(screen);
                screen.PushKey(key);
                break;
            }
            case 3:
            case 4:  // a typed character, any byte from space upwards
                screen.PushKey(KeyCodeForChar(static_cast<std::uint8_t>(32 + Next() % 224)));
                break;
            case 5:  // a click
                screen.Click(Next() % 82, Next() % 27);
                break;
            case 6: {  // a press, a move and a release: a drag
                const int x = Next() % 82, y = Next() % 27;
                screen.MouseDown(x, y);
                screen.MouseMove(Next() % 82, Next() % 27);
                screen.MouseUp(Next() % 82, Next() % 27);
                break;
            }
            case 7:  // a new screen size now and then
                if ((b & 0xF0) == 0x70) {
                    screen.Resize(10 + Next() % 90, 3 + Next() % 40);
                } else {
                    screen.PushKey(KeyCodeForChar('a'));
                }
                break;
        }
        return true;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

bool SameRecord(const TProgramInfoRec& a, const TProgramInfoRec& b) {
    return a.ProgramName.View() == b.ProgramName.View() &&
           a.ProgramDescription.View() == b.ProgramDescription.View() &&
           a.AuthorsName.View() == b.AuthorsName.View();
}

// The title of the dialog that runs on the desktop, if one does.
std::string OpenDialog() {
    const auto* window =
        Desktop != nullptr ? dynamic_cast<const TWindow*>(Desktop->Current) : nullptr;
    return window != nullptr ? window->Title : std::string();
}

void Check(bool ok, const char* what, const THeadlessDriver& screen) {
    if (ok) return;
    std::fprintf(stderr, "check failed: %s\n", what);
    for (int y = 0; y < screen.Frame().Height(); ++y) {
        std::fprintf(stderr, "|%s|\n", screen.RowUtf8(y).c_str());
    }
    std::abort();
}

// What the fuzzer checks each time the program waits for input.
class TWatcher {
  public:
    void Look(const THeadlessDriver& screen, bool started) {
        const TProgramInfoRec& rec = ProgramInfoRec;
        Check(rec.ProgramName.Length <= 8 && rec.ProgramDescription.Length <= 25 &&
                  rec.AuthorsName.Length <= 25,
              "every field within its capacity", screen);

        const TPoint size = screen.Size();
        if (size.y >= 2 && size.x >= 21) {
            Check(screen.Row(0).rfind("  File  Make Program ", 0) == 0, "the menu bar on row 0",
                  screen);
            // An open menu box (rows 1 to 4, its shadow on row 5) may cover a shorter screen's
            // bottom row, as it covers the desktop.
            if (size.y >= 7) {
                Check(screen.Row(size.y - 1).rfind(" Alt-X ", 0) == 0,
                      "the status line on the last row", screen);
            }
        }
        const std::string dialog = OpenDialog();
        const bool infoOpen = dialog == "Program Information";
        const bool noticeOpen = dialog == "Complete";
        if (started && last_ && !SameRecord(*last_, rec)) {
            // Only an accepted Program Information run or a make may change the record.
            Check(infoWasOpen_ || noticeOpen,
                  "the record changed only by an accepted dialog or a make", screen);
        }
        if (started) last_ = rec;
        infoWasOpen_ = infoOpen;
    }

  private:
    std::optional<TProgramInfoRec> last_;
    bool infoWasOpen_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A make writes into the current folder: give the run a scratch folder of its own.
    char dir[] = "/tmp/skelwright-fuzz-XXXXXX";
    if (::mkdtemp(dir) == nullptr || ::chdir(dir) != 0) std::abort();
    SetRunErrorInterceptor(ThrowRunError);
    SetCriticalErrorHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ProgramInfoRec = TProgramInfoRec{};
    THeadlessDriver screen(80, 25);
    TScript script(data, size);
    TWatcher watcher;
    bool started = false;
    screen.OnIdle = [&](THeadlessDriver& s) {
        watcher.Look(s, started);
        script.PushNext(s);
    };
    TProgram::SetScreenDriver(&screen);
    {
        std::optional<TGeneratorApp> app;
        try {
            app.emplace();
            started = true;
            watcher.Look(screen, started);
            app->Run();
        } catch (const THeadlessDriver::TInputExhausted&) {
        } catch (const TRunErrorRaised&) {
            // A make that fails ends the program; for the fuzzer it ends this input.
        }
    }
    TProgram::SetScreenDriver(nullptr);
    return 0;
}
