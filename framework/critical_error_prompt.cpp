#include "framework/critical_error_prompt.h"

#include "framework/draw_context.h"
#include "framework/program.h"

namespace {

constexpr std::string_view kPromptKeys = "~Enter~ Retry  ~Esc~ Cancel";

// Paints the prompt over the last row of `frame`: one blank column, the message, and the keys
// ending one column before the right edge. The message gives way to the keys on a narrow row.
void PaintPrompt(TScreenBuffer& frame, int code) {
    if (frame.Height() == 0) return;
    const int width = frame.Width();
    const int y = frame.Height() - 1;
    const std::uint8_t normal = (*ActiveColorScheme)[TColorRole::ErrorPrompt];
    const std::uint8_t key = (*ActiveColorScheme)[TColorRole::ErrorPromptKey];
    TDrawContext dc(frame, TPoint{0, y}, frame.Extent());
    dc.Fill(TRect(0, 0, width, 1), ' ', normal);
    const int keysAt = width - 1 - TildeTextWidth(kPromptKeys);
    const std::string_view message = CriticalErrorMessage(code);
    const int room = keysAt - 2;  // a blank column before the message and one before the keys
    if (room > 0) dc.TildeText(1, 0, message, normal, normal, room);
    dc.TildeText(keysAt, 0, kPromptKeys, normal, key);
}

// The answered prompt leaves the screen: the program's own picture, status line and all, is
// shown again at once, before the operation is repeated or the run ends with its report.
void GiveRowBack(TScreenDriver& driver) {
    if (TProgram* program = TProgram::Application) {
        program->Redraw();
        return;
    }
    TScreenBuffer frame;
    const TPoint size = driver.Size();
    frame.Resize(size.x, size.y);
    driver.Flush(frame, TCursorState{});
}

}  // namespace

std::string_view CriticalErrorMessage(int code) {
    switch (code) {
        case 0:
            return "File system is read-only";
        case 2:
            return "Device is not ready";
        default:
            return "Input/output error on the device";
    }
}

bool PromptCriticalError(int code) {
    TScreenDriver* driver = TProgram::ScreenDriver();
    if (driver == nullptr) return false;
    driver->DiscardInput();
    for (;;) {
        TScreenBuffer frame;
        if (TProgram* program = TProgram::Application) {
            program->Redraw();
            frame = program->Screen();
        } else {
            const TPoint size = driver->Size();
            frame.Resize(size.x, size.y);
        }
        PaintPrompt(frame, code);
        // The hidden cursor rests on the prompt's message, which a screen reader then reads.
        driver->Flush(frame, TCursorState{{1, frame.Height() - 1}});
        for (;;) {
            const TEvent event = driver->GetEvent();
            if (event.What == evScreenResized) {
                if (TProgram* program = TProgram::Application) program->ScreenResized();
                break;
            }
            if (event.What != evKeyDown) continue;
            if (event.KeyDown.KeyCode == kbEnter || event.KeyDown.KeyCode == kbEsc) {
                GiveRowBack(*driver);
                return event.KeyDown.KeyCode == kbEnter;
            }
        }
    }
}
