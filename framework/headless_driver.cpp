#include "framework/headless_driver.h"

#include <algorithm>

#include "framework/cp437.h"

THeadlessDriver::THeadlessDriver(int width, int height, bool colors)
    : size_{width, height}, colors_(colors), frame_(width, height) {}

void THeadlessDriver::Type(std::string_view text) {
    for (char c : text) PushKey(KeyCodeForChar(static_cast<std::uint8_t>(c)));
}

void THeadlessDriver::Resize(int width, int height) {
    TEvent event;
    event.What = evScreenResized;
    event.Mouse.Where = {width, height};
    Push(event);
}

std::string THeadlessDriver::Row(int y) const {
    return Text(0, y, frame_.Width());
}

std::string THeadlessDriver::Text(int x, int y, int width) const {
    std::string out;
    for (int i = x; i < x + width && i < frame_.Width(); ++i) {
        out.push_back(static_cast<char>(frame_.At(i, y).Char));
    }
    return out;
}

std::string THeadlessDriver::RowUtf8(int y) const {
    std::string out;
    for (int x = 0; x < frame_.Width(); ++x) out += Cp437ToUtf8(frame_.At(x, y).Char);
    return out;
}

void THeadlessDriver::Flush(const TScreenBuffer& frame, const TCursorState& cursor) {
    // The same buffer as last time, of the same size, differs only where it says it changed.
    if (&frame == lastSource_ && frame.Width() == frame_.Width() &&
        frame.Height() == frame_.Height()) {
        frame_.CopyArea(frame, frame.Changed());
    } else {
        frame_ = frame;
    }
    lastSource_ = &frame;
    // Like a terminal's, the cursor stays where it was when the frame gives it no place.
    if (cursor.Where.x >= 0 && cursor.Where.y >= 0 && cursor.Where.x < frame.Width() &&
        cursor.Where.y < frame.Height()) {
        cursor_.Where = cursor.Where;
    }
    cursor_.Visible = cursor.Visible;
    cursor_.Block = cursor.Visible && cursor.Block;
    ++flushes_;
}

TEvent THeadlessDriver::GetEvent() {
    if (queue_.empty() && OnIdle) OnIdle(*this);
    if (queue_.empty()) throw TInputExhausted();
    TEvent event = queue_.front();
    queue_.pop_front();
    if (event.What == evScreenResized) size_ = event.Mouse.Where;
    return event;
}

void THeadlessDriver::DiscardInput() {
    // The script stands for keys typed later, not before; nothing has arrived early.
}
