#include "framework/critical_error_prompt.h"

#include <algorithm>

#include "framework/commands.h"
#include "framework/draw_context.h"
#include "framework/program.h"

namespace {

constexpr std::string_view kPromptKeys = "~Enter~ Retry  ~Esc~ Cancel";

// The prompt over the program's bottom row. It has the focus while it runs, so the hidden cursor
// rests on its message, which a screen reader then reads.
class TCriticalErrorRow : public TView {
  public:
    TCriticalErrorRow(TProgram& program, TScreenDriver& driver, std::string_view message)
        : TView(BottomRow(program)), program_(&program), driver_(&driver), message_(message) {
        Cursor = {1, 0};
    }

    // One blank column, the message, and the keys ending one column before the right edge. The
    // message gives way to the keys on a narrow row.
    void Draw(TDrawContext& dc) override {
        const std::uint8_t normal = GetColor(TColorRole::ErrorPrompt);
        const std::uint8_t key = GetColor(TColorRole::ErrorPromptKey);
        dc.Fill(GetExtent(), ' ', normal);
        const int keysAt = Size.x - 1 - TildeTextWidth(kPromptKeys);
        const int room = keysAt - 2;  // a blank column before the message and one before the keys
        if (room > 0) dc.TildeText(1, 0, message_, normal, normal, room);
        dc.TildeText(keysAt, 0, kPromptKeys, normal, key);
    }

    // Waits for the answer straight from the screen, before the status line or any other view
    // could take a key: cmOK for Enter, cmCancel for Esc. Each frame is the program's, painted
    // by its Update; a change of the screen's size lays the program out anew, the prompt on its
    // new bottom row.
    std::uint16_t Execute() override {
        for (;;) {
            program_->Update();
            const TEvent event = driver_->GetEvent();
            if (event.What == evScreenResized) {
                program_->ScreenResized(event.Resized.Size);
                ChangeBounds(BottomRow(*program_));
            } else if (event.What == evKeyDown && event.KeyDown.KeyCode == kbEnter) {
                return cmOK;
            } else if (event.What == evKeyDown && event.KeyDown.KeyCode == kbEsc) {
                return cmCancel;
            }
        }
    }

  private:
    static TRect BottomRow(const TProgram& program) {
        const TRect all = program.GetExtent();
        return TRect(all.a.x, std::max(all.a.y, all.b.y - 1), all.b.x, all.b.y);
    }

    TProgram* program_;
    TScreenDriver* driver_;
    std::string_view message_;
};

}  // namespace

bool PromptCriticalError(std::string_view message) {
    TProgram* program = TProgram::Application;
    TScreenDriver* driver = TProgram::ScreenDriver();
    if (program == nullptr || driver == nullptr) return false;
    driver->DiscardInput();
    TCriticalErrorRow prompt(*program, *driver, message);
    const bool retry = program->ExecView(&prompt) == cmOK;
    // The answered prompt leaves the screen: the program's own picture, status line and all, is
    // shown again at once, before the operation is repeated or the run ends with its report.
    program->Update();
    return retry;
}
