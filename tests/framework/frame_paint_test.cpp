// The program paints only what changed since the last frame. Each frame, the critical-error
// prompt's included, is the program's own back buffer and must still look exactly as if the
// whole screen had been painted afresh: a view that changes its looks without asking
// for a repaint, or a repaint that misses a shadow or what lay under a moved window, shows up
// here as a cell that differs from a whole repaint of the same moment.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "framework/application.h"
#include "framework/button.h"
#include "framework/commands.h"
#include "framework/critical_error_prompt.h"
#include "framework/desktop.h"
#include "framework/dialog.h"
#include "framework/headless_driver.h"
#include "framework/input_line.h"
#include "framework/label.h"
#include "framework/menu.h"
#include "framework/menu_bar.h"
#include "framework/static_text.h"
#include "framework/status_line.h"
#include "framework/window.h"

namespace {

constexpr std::uint16_t cmOpenDialog = 200;
constexpr std::uint16_t cmPrompt = 201;
constexpr std::uint16_t cmOther = 202;
constexpr std::uint16_t cmWindow = 203;

// A program with a menu, a status line with two keys, a dialog of every kind of control behind
// F3 (desktop (10,2,50,14): screen columns 10..49, rows 3..14) and the critical-error prompt
// behind F4, and a window that does not run modally (desktop (30,8,60,18)) behind F5.
class TPaintedApp : public TApplication {
  public:
    void InitMenuBar() override {
        TRect r = GetExtent();
        r.b.y = 1;
        // Init() hands it to the program, which owns it from then on.
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
        MenuBar = new TMenuBar(
            r,
            NewMenu(NewSubMenu(
                "~F~ile", 0,
                NewMenu(NewItem("~O~pen", "F3", kbF3, cmOpenDialog, 0,
                                NewItem("~P~rompt", "F4", kbF4, cmPrompt, 0,
                                        NewItem("~W~indow", "F5", kbF5, cmWindow, 0,
                                                NewItem("E~x~it", "Alt-X", kbAltX, cmQuit, 0))))),
                NewSubMenu("~E~dit", 0,
                           NewMenu(NewItem("~U~ndo", "", kbNoKey, cmOther, 0,
                                           NewItem("~R~edo", "", kbNoKey, cmOther, 0)))))));
    }
    void InitStatusLine() override {
        TRect r = GetExtent();
        r.a.y = r.b.y - 1;
        // Init() hands it to the program, which owns it from then on.
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
        StatusLine = new TStatusLine(
            r, NewStatusDef(0, 0xFFFF,
                            NewStatusKey("~Alt-X~ Exit", kbAltX, cmQuit,
                                         NewStatusKey("~F3~ Open", kbF3, cmOpenDialog))));
    }
    void HandleEvent(TEvent& event) override {
        TApplication::HandleEvent(event);
        if (event.What != evCommand) return;
        if (event.Message.Command == cmOpenDialog) {
            ClearEvent(event);
            TDialog dialog(TRect(10, 2, 50, 14), "Painted");
            dialog.Insert(std::make_unique<TStaticText>(TRect(3, 1, 30, 2),
                                                        "\x03"
                                                        "Centred text"));
            auto* name = dialog.Insert(std::make_unique<TInputLine>(TRect(3, 3, 20, 4), 40));
            dialog.Insert(std::make_unique<TLabel>(TRect(22, 3, 30, 4), "~N~ame", name));
            auto* other = dialog.Insert(std::make_unique<TInputLine>(TRect(3, 5, 12, 6), 20));
            dialog.Insert(std::make_unique<TLabel>(TRect(22, 5, 30, 6), "O~t~her", other));
            dialog.Insert(std::make_unique<TButton>(TRect(3, 8, 13, 10), "~O~K", cmOK, bfDefault));
            dialog.Insert(
                std::make_unique<TButton>(TRect(15, 8, 25, 10), "Cancel", cmCancel, bfNormal));
            name->Select();
            Desktop->ExecView(&dialog);
        } else if (event.Message.Command == cmWindow) {
            ClearEvent(event);
            Desktop->Insert(std::make_unique<TWindow>(TRect(30, 8, 60, 18), "Window"));
        } else if (event.Message.Command == cmPrompt) {
            ClearEvent(event);
            PromptCriticalError("Disk is write-protected");
        }
    }
};

// Checks every frame the program hands over against a whole repaint of the same moment.
class TCheckingScreen : public THeadlessDriver {
  public:
    using THeadlessDriver::THeadlessDriver;
    TPaintedApp* App = nullptr;
    int Checked = 0;
    std::string Faults;

    void Flush(const TScreenBuffer& frame, const TCursorState& cursor) override {
        THeadlessDriver::Flush(frame, cursor);
        if (App == nullptr) return;
        ++Checked;
        if (&frame != &App->Screen() && Faults.empty()) {
            Faults = "frame " + std::to_string(Checked) + " is not the program's back buffer";
        }
        TScreenBuffer whole;
        App->DrawWhole(whole);
        if (!Faults.empty()) return;  // the first fault tells the story
        for (int y = 0; y < whole.Height(); ++y) {
            for (int x = 0; x < whole.Width(); ++x) {
                const TCell shown = Cell(x, y);
                const TCell want = whole.At(x, y);
                if (shown == want) continue;
                std::ostringstream out;
                out << "frame " << Checked << ", cell (" << x << "," << y << "): shows "
                    << int(shown.Char) << "/" << std::hex << int(shown.Attr) << std::dec
                    << ", a whole repaint gives " << int(want.Char) << "/" << std::hex
                    << int(want.Attr) << "\nrow now:   " << RowUtf8(y);
                Faults = out.str();
                return;
            }
        }
    }
};

struct PaintCase {
    const char* Name;
    std::function<void(THeadlessDriver&)> Script;  // Alt-X and Alt-X again follow it
};

void PrintTo(const PaintCase& c, std::ostream* os) {
    *os << c.Name;
}

class FramePaint : public ::testing::TestWithParam<PaintCase> {};

TEST_P(FramePaint, EveryFrameEqualsAWholeRepaint) {
    TCheckingScreen screen(80, 25);
    TProgram::SetScreenDriver(&screen);
    {
        TPaintedApp app;
        screen.App = &app;
        app.Init();
        GetParam().Script(screen);
        screen.PushKey(kbAltX);
        screen.PushKey(kbAltX);  // in case the script left a dialog open: Esc first
        screen.OnIdle = [](THeadlessDriver& d) {
            d.PushKey(kbEsc);
            d.PushKey(kbAltX);
        };
        app.Run();
        screen.App = nullptr;
    }
    TProgram::SetScreenDriver(nullptr);
    EXPECT_GT(screen.Checked, 1);
    EXPECT_EQ(screen.Faults, "");
}

void Keys(THeadlessDriver& d, std::initializer_list<TKeyCode> keys) {
    for (TKeyCode k : keys) d.PushKey(k);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, FramePaint,
    ::testing::Values(
        PaintCase{"MenusByKeyboard",
                  [](THeadlessDriver& d) {
                      Keys(d, {kbAltF, kbDown, kbDown, kbDown, kbUp, kbRight, kbDown, kbLeft, kbEnd,
                               kbHome, kbEsc, kbF10, kbRight, kbEnter, kbEsc, kbEsc});
                  }},
        PaintCase{"MenusByMouse",
                  [](THeadlessDriver& d) {
                      d.MouseDown(2, 0);
                      d.MouseMove(4, 2);
                      d.MouseMove(4, 3);
                      d.MouseMove(9, 0);  // over the next title
                      d.MouseMove(10, 2);
                      d.MouseUp(40, 12);  // released outside: closed
                      d.Click(2, 0);
                      d.Click(4, 2);  // Open
                      d.PushKey(kbEsc);
                  }},
        PaintCase{
            "EditingInTheDialog",
            [](THeadlessDriver& d) {
                d.PushKey(kbF3);
                d.Type("Hello there, a text longer than the field");
                Keys(d, {kbHome, kbRight, kbRight, kbBack, kbDel, kbIns});
                d.Type("XY");
                Keys(d, {kbEnd, kbTab});
                d.Type("abc");
                Keys(d, {kbTab, kbTab, kbShiftTab, kbTab, kbCtrlY, kbShiftTab, kbCtrlY, kbEnter});
            }},
        PaintCase{"FocusByMouseAndLabels",
                  [](THeadlessDriver& d) {
                      d.PushKey(kbF3);
                      d.Click(33, 8);  // the label of the second line
                      d.Click(15, 6);  // into the first line
                      d.MouseDown(14, 6);
                      d.MouseMove(20, 6);  // selecting
                      d.MouseUp(20, 6);
                      d.PushKey(kbAltT);
                      d.PushKey(kbAltN);
                      d.PushKey(kbEsc);
                  }},
        PaintCase{"DraggingTheDialog",
                  [](THeadlessDriver& d) {
                      d.PushKey(kbF3);
                      d.MouseDown(30, 3);
                      d.MouseMove(35, 6);
                      d.MouseMove(70, 20);  // partly off the screen
                      d.MouseMove(0, 1);
                      d.MouseMove(20, 9);
                      d.MouseUp(20, 9);
                      d.Type("moved");
                      d.Click(3, 9);  // the close icon at its new place
                  }},
        PaintCase{"ButtonHeldAndMovedOffAndOn",
                  [](THeadlessDriver& d) {
                      d.PushKey(kbF3);
                      d.MouseDown(14, 11);  // the OK button
                      d.MouseMove(30, 11);
                      d.MouseMove(15, 11);
                      d.MouseMove(45, 13);
                      d.MouseUp(45, 13);  // released off the button: nothing
                      d.MouseDown(27, 11);
                      d.MouseUp(27, 11);  // Cancel
                  }},
        PaintCase{"StatusLineKeyPressedAndLetGoElsewhere",
                  [](THeadlessDriver& d) {
                      d.MouseDown(2, 24);
                      d.MouseMove(16, 24);
                      d.MouseMove(40, 10);
                      d.MouseUp(40, 10);
                      d.Click(16, 24);  // F3 Open
                      d.Type("q");
                      d.PushKey(kbEsc);
                  }},
        PaintCase{"ScreenResizedWithADialogOpen",
                  [](THeadlessDriver& d) {
                      d.PushKey(kbF3);
                      d.Type("ab");
                      d.Resize(100, 30);
                      d.Type("c");
                      d.Resize(60, 18);
                      d.Type("d");
                      d.PushKey(kbEsc);
                      d.Resize(80, 25);
                      d.PushKey(kbAltF);
                      d.PushKey(kbEsc);
                  }},
        PaintCase{"WindowOpenedMovedAndClosed",
                  [](THeadlessDriver& d) {
                      d.PushKey(kbF5);
                      d.PushKey(kbF5);  // a second one over the first
                      d.Click(33, 9);   // the close icon of the top one
                      d.MouseDown(45, 9);
                      d.MouseMove(20, 4);
                      d.MouseUp(20, 4);
                      d.Click(8, 4);  // its close icon at the new place
                  }},
        PaintCase{"CriticalErrorPromptOverTheStatusLine",
                  [](THeadlessDriver& d) {
                      d.PushKey(kbF4);
                      d.PushKey(kbEsc);  // the prompt cancels
                      d.PushKey(kbF3);
                      d.Type("after");
                      d.PushKey(kbEsc);
                  }}),
    [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
