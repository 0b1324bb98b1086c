// TPilot: a user at a headless screen. It types keys and text, clicks, presses, drags and
// releases the mouse and resizes the screen, in steps that run whenever the program waits for
// input; it reads the screen back and compares rows of text, colour runs and the cursor, and a
// mismatch prints the whole screen row by row, each row's text over its colour runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "framework/event.h"
#include "framework/headless_driver.h"

// Scripted events, as tests write them in tables.
inline TEvent Key(TKeyCode code) {
    return TEvent::Key(code);
}
inline TEvent Typed(char c) {
    return TEvent::Key(KeyCodeForChar(static_cast<std::uint8_t>(c)));
}
inline TEvent Down(int x, int y) {
    return TEvent::MouseAt(evMouseDown, {x, y});
}
inline TEvent Move(int x, int y) {
    return TEvent::MouseAt(evMouseMove, {x, y});
}
inline TEvent Up(int x, int y) {
    return TEvent::MouseAt(evMouseUp, {x, y});
}

// The colours of a stretch of cells as runs of one attribute, in upper-case hexadecimal with
// the number of cells: "7F*1 70*15 1F*1". The one spelling of colours in the tests.
std::string ColorRuns(const std::vector<std::uint8_t>& attrs);
// A code page 437 text as the UTF-8 the screen's picture shows for it.
std::string Cp437Text(std::string_view bytes);

class TPilot : public THeadlessDriver {
  public:
    using TStep = std::function<void(TPilot&)>;

    explicit TPilot(int width = 80, int height = 25, bool colors = true);

    // ---- Input, queued for the program's next reads ----
    // (THeadlessDriver gives Push, PushKey, Type, MouseDown/Move/Up, Click(x, y), Resize.)
    void Keys(std::initializer_list<TKeyCode> keys);
    void Send(const std::vector<TEvent>& events);
    void Press(TPoint at) { MouseDown(at.x, at.y); }
    void MoveTo(TPoint at) { MouseMove(at.x, at.y); }
    void Release(TPoint at) { MouseUp(at.x, at.y); }
    void Click(TPoint at) { THeadlessDriver::Click(at.x, at.y); }
    using THeadlessDriver::Click;
    // Presses at `from`, moves to `to` and releases there.
    void Drag(TPoint from, TPoint to);

    // ---- The script ----
    // Adds a step. When the program waits and the input queued so far is used up, the next
    // steps run in turn until one of them queues input; a step looks at the screen and queues
    // what the user does next. When no step is left and nothing is queued, the wait throws
    // TInputExhausted.
    void Then(TStep step) { steps_.push_back(std::move(step)); }
    void Then(std::vector<TStep> steps);
    // How many steps have run, and how many are left.
    int Taken() const { return taken_; }
    int Left() const { return static_cast<int>(steps_.size()); }
    // Every step has run and every event queued has been read.
    bool Done() const { return steps_.empty() && Pending() == 0; }

    // How often the program threw away typed-ahead input, and how many frames it had shown
    // before the first time.
    void DiscardInput() override;
    int Discards() const { return discards_; }
    int FlushesBeforeFirstDiscard() const { return flushesBeforeDiscard_; }

    // ---- Reading the screen (cells beyond its edges are left out) ----
    // Columns [x, x + width) of row `y` as UTF-8.
    std::string TextAt(int x, int y, int width) const;
    // The same stretch as colour runs.
    std::string ColorsAt(int x, int y, int width) const;
    // Columns [x, x + width) of rows [y, y + height) as UTF-8, one string a row.
    std::vector<std::string> RowsAt(int x, int y, int width, int height) const;
    // The whole screen: each row's text, beneath it its colour runs; rows in `marked` are
    // flagged with '>'.
    std::string Picture(const std::vector<int>& marked = {}) const;

    // ---- Comparisons; on a mismatch the message holds the screen's picture ----
    // Row `y` from column `x` shows `text` (UTF-8, one character a cell).
    ::testing::AssertionResult ShowsText(int x, int y, std::string_view text) const;
    ::testing::AssertionResult ShowsText(TPoint at, std::string_view text) const {
        return ShowsText(at.x, at.y, text);
    }
    // Rows from (x, y) down show `rows`, each from column `x`.
    ::testing::AssertionResult ShowsRows(int x, int y, const std::vector<std::string>& rows) const;
    // Columns [x, x + width) of row `y` have the colours `runs`.
    ::testing::AssertionResult ShowsColors(int x, int y, int width, std::string_view runs) const;
    ::testing::AssertionResult ShowsColors(TPoint at, int width, std::string_view runs) const {
        return ShowsColors(at.x, at.y, width, runs);
    }
    // The cursor is shown at `at`; or it is hidden.
    ::testing::AssertionResult CursorAt(TPoint at) const;
    ::testing::AssertionResult CursorHidden() const;
    // The cursor is hidden and rests at `at` (on the focused item).
    ::testing::AssertionResult CursorRestsAt(TPoint at) const;
    // The cursor is shown at `at` as a block (overwriting) or in the normal shape.
    ::testing::AssertionResult CaretAt(TPoint at, bool block) const;
    // The screen is the same, cell for cell, as `earlier` (a Frame() taken before).
    ::testing::AssertionResult ShowsFrame(const TScreenBuffer& earlier) const;

  private:
    ::testing::AssertionResult Mismatch(const std::string& what,
                                        const std::vector<int>& rows) const;

    std::deque<TStep> steps_;
    int taken_ = 0;
    int discards_ = 0;
    int flushesBeforeDiscard_ = -1;
};

// A whole frame as TPilot::Picture shows it, for a frame kept from earlier.
std::string FramePicture(const TScreenBuffer& frame, const std::vector<int>& marked = {});
