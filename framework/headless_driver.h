// THeadlessDriver: a screen in memory for tests and benchmarks. It plays a script of keys and
// mouse actions and keeps the last frame, so that a test reads back text, colours and the cursor.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "framework/screen_driver.h"

class THeadlessDriver : public TScreenDriver {
  public:
    // Thrown when the program waits for input and the script has none left.
    struct TInputExhausted : std::runtime_error {
        TInputExhausted() : std::runtime_error("the scripted input is used up") {}
    };

    explicit THeadlessDriver(int width = 80, int height = 25, bool colors = true);

    // The script.
    void Push(const TEvent& event) { queue_.push_back(event); }
    void PushKey(TKeyCode code) { Push(TEvent::Key(code)); }
    // Each character typed as a plain key.
    void Type(std::string_view text);
    void MouseDown(int x, int y) { Push(TEvent::MouseAt(evMouseDown, {x, y})); }
    void MouseMove(int x, int y) { Push(TEvent::MouseAt(evMouseMove, {x, y})); }
    void MouseUp(int x, int y) { Push(TEvent::MouseAt(evMouseUp, {x, y})); }
    void Click(int x, int y) {
        MouseDown(x, y);
        MouseUp(x, y);
    }
    // Changes the screen's size; the program sees it as its next event.
    void Resize(int width, int height);
    std::size_t Pending() const { return queue_.size(); }

    // Called when the program waits and the script is empty; it may look at the screen and push
    // more. If it pushes nothing, the wait throws TInputExhausted.
    std::function<void(THeadlessDriver&)> OnIdle;

    // Read-back of the last frame.
    const TScreenBuffer& Frame() const { return frame_; }
    TCell Cell(int x, int y) const { return frame_.At(x, y); }
    // Row `y` as code page 437 bytes.
    std::string Row(int y) const;
    // Columns [x, x+width) of row `y`.
    std::string Text(int x, int y, int width) const;
    // Row `y` as UTF-8, for messages and snapshots.
    std::string RowUtf8(int y) const;
    // Where the terminal's cursor is (shown as the caret or resting hidden on the focused item),
    // whether it shows, and whether as a block.
    TPoint CursorPos() const { return cursor_.Where; }
    bool CursorVisible() const { return cursor_.Visible; }
    bool CursorBlock() const { return cursor_.Block; }
    const TCursorState& Cursor() const { return cursor_; }
    int Flushes() const { return flushes_; }

    // TScreenDriver
    TPoint Size() const override { return size_; }
    bool HasColors() const override { return colors_; }
    void Flush(const TScreenBuffer& frame, const TCursorState& cursor) override;
    TEvent GetEvent() override;
    void DiscardInput() override;

  private:
    TPoint size_;
    bool colors_;
    std::deque<TEvent> queue_;
    TScreenBuffer frame_;
    const TScreenBuffer* lastSource_ = nullptr;  // the buffer the last frame came from
    TCursorState cursor_;
    int flushes_ = 0;
};
