/*
 * Drives a headless screen from a queue of scripted steps and compares what it shows with what a
 * test expects. The idle hook set in the constructor takes steps from the front of the queue until
 * one of them queues input, so script and program take turns. Reads of the screen go through
 * RowText and RowColors, which clip to the frame, so a stretch past an edge comes back shorter. A
 * comparison that fails goes through Mismatch, which adds a picture of the whole screen with the
 * rows at fault marked.
 */
#include "support/pilot.h"

#include <algorithm>
#include <cstdio>

#include "framework/cp437.h"

namespace {

// The UTF-8 sequences of `text`, one a character (a cell on the screen).
std::vector<std::string> Characters(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        // The lead byte gives the length: 0xE2 starts a sequence of three bytes. A stray
        // continuation byte counts as a character of its own, and substr shortens a sequence cut
        // off by the end of the text.
        if (c >= 0xF0) {
            len = 4;
        } else if (c >= 0xE0) {
            len = 3;
        } else if (c >= 0xC0) {
            len = 2;
        }
        out.emplace_back(text.substr(i, len));
        i += len;
    }
    return out;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string RowText(const TScreenBuffer& frame, int x, int y, int width) {
    std::string out;
    if (y < 0 || y >= frame.Height()) return out;
    // Clipping on the left does not shift the end: x = -2 with width 5 reads columns 0 to 2.
    for (int i = std::max(x, 0); i < x + width && i < frame.Width(); ++i) {
        out += Cp437ToUtf8(frame.At(i, y).Char);
    }
    return out;
}

std::string RowColors(const TScreenBuffer& frame, int x, int y, int width) {
    std::vector<std::uint8_t> attrs;
    if (y >= 0 && y < frame.Height()) {
        for (int i = std::max(x, 0); i < x + width && i < frame.Width(); ++i) {
            attrs.push_back(frame.At(i, y).Attr);
        }
    }
    return ColorRuns(attrs);
}

}  // namespace

std::string ColorRuns(const std::vector<std::uint8_t>& attrs) {
    std::string out;
    for (std::size_t i = 0; i < attrs.size();) {
        // The run reaches from i to the first differing attribute, so 70 70 1F gives "70*2 1F*1".
        // It holds at least one cell, which keeps the outer loop moving.
        std::size_t end = i;
        while (end < attrs.size() && attrs[end] == attrs[i]) ++end;
        char run[24];
        std::snprintf(run, sizeof run, "%s%02X*%zu", out.empty() ? "" : " ", attrs[i], end - i);
        out += run;
        i = end;
    }
    return out;
}

std::string Cp437Text(std::string_view bytes) {
    std::string out;
    for (char c : bytes) out += Cp437ToUtf8(static_cast<std::uint8_t>(c));
    return out;
}

std::string FramePicture(const TScreenBuffer& frame, const std::vector<int>& marked) {
    std::string out;
    for (int y = 0; y < frame.Height(); ++y) {
        const bool mark = std::find(marked.begin(), marked.end(), y) != marked.end();
        char number[16];
        // The flag, the padded number and the bar take six characters, as does the start of the
        // colour line below, so the bars line up.
        std::snprintf(number, sizeof number, "%c%3d |", mark ? '>' : ' ', y);
        out += number + RowText(frame, 0, y, frame.Width()) + "|\n";
        out += "     | " + RowColors(frame, 0, y, frame.Width()) + "\n";
    }
    return out;
}

TPilot::TPilot(int width, int height, bool colors) : THeadlessDriver(width, height, colors) {
    // The hook holds this pilot's address, so the pilot has to stay where it was built.
    OnIdle = [this](THeadlessDriver&) {
        // Both conditions are checked again after each step: a step that only looks at the screen
        // is followed at once by the next, and one that queues input ends the loop.
        while (Pending() == 0 && !steps_.empty()) {
            // The step leaves the queue and is counted before it runs, so inside it Taken()
            // includes the step itself, Left() does not, and it may add further steps.
            TStep step = std::move(steps_.front());
            steps_.pop_front();
            ++taken_;
            step(*this);
        }
    };
}

void TPilot::Keys(std::initializer_list<TKeyCode> keys) {
    for (TKeyCode key : keys) PushKey(key);
}

void TPilot::Send(const std::vector<TEvent>& events) {
    for (const TEvent& event : events) Push(event);
}

void TPilot::Drag(TPoint from, TPoint to) {
    Press(from);
    MoveTo(to);
    Release(to);
}

void TPilot::Then(std::vector<TStep> steps) {
    for (TStep& step : steps) steps_.push_back(std::move(step));
}

void TPilot::DiscardInput() {
    // Only the first call records the frame count; later ones just add to the number. Scripted
    // events stay queued, so a discard does not lose the rest of the script.
    if (discards_++ == 0) flushesBeforeDiscard_ = Flushes();
}

std::string TPilot::TextAt(int x, int y, int width) const {
    return RowText(Frame(), x, y, width);
}

std::string TPilot::ColorsAt(int x, int y, int width) const {
    return RowColors(Frame(), x, y, width);
}

std::vector<std::string> TPilot::RowsAt(int x, int y, int width, int height) const {
    std::vector<std::string> rows;
    // A row off the screen gives an empty string, so the result keeps one entry for each row asked
    // for.
    for (int row = y; row < y + height; ++row) rows.push_back(TextAt(x, row, width));
    return rows;
}

std::string TPilot::Picture(const std::vector<int>& marked) const {
    const std::string place = std::to_string(CursorPos().x) + "," + std::to_string(CursorPos().y);
    std::string cursor = "hidden at " + place;
    // The shape is told only for a visible cursor; a hidden one is described by its position
    // alone.
    if (CursorVisible()) cursor = (CursorBlock() ? "a block at " : "at ") + place;
    return "The screen, " + std::to_string(Frame().Width()) + "x" +
           std::to_string(Frame().Height()) + ", the cursor " + cursor +
           "; each row's text, beneath it its colours:\n" + FramePicture(Frame(), marked);
}

::testing::AssertionResult TPilot::Mismatch(const std::string& what,
                                            const std::vector<int>& rows) const {
    return ::testing::AssertionFailure() << what << "\n" << Picture(rows);
}

::testing::AssertionResult TPilot::ShowsText(int x, int y, std::string_view text) const {
    // Counted in characters, not bytes, because a box-drawing character takes three bytes but one
    // cell. Text reaching past the right edge reads back shorter and so does not match.
    const int width = static_cast<int>(Characters(text).size());
    const std::string shown = TextAt(x, y, width);
    if (shown == text) return ::testing::AssertionSuccess();
    return Mismatch("Row " + std::to_string(y) + " from column " + std::to_string(x) +
                        ":\n  expected " + Quoted(text) + "\n  shows    " + Quoted(shown),
                    {y});
}

::testing::AssertionResult TPilot::ShowsRows(int x, int y,
                                             const std::vector<std::string>& rows) const {
    std::string what;
    std::vector<int> wrong;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = y + static_cast<int>(i);
        // Each expected row sets its own width, so the rows may differ in length; an empty one
        // matches anything.
        const std::string shown = TextAt(x, row, static_cast<int>(Characters(rows[i]).size()));
        if (shown == rows[i]) continue;
        wrong.push_back(row);
        what += "Row " + std::to_string(row) + " from column " + std::to_string(x) +
                ":\n  expected " + Quoted(rows[i]) + "\n  shows    " + Quoted(shown) + "\n";
    }
    if (wrong.empty()) return ::testing::AssertionSuccess();
    // Drops the last newline, since Mismatch puts its own before the picture.
    what.pop_back();
    return Mismatch(what, wrong);
}

::testing::AssertionResult TPilot::ShowsColors(int x, int y, int width,
                                               std::string_view runs) const {
    const std::string shown = ColorsAt(x, y, width);
    if (shown == runs) return ::testing::AssertionSuccess();
    return Mismatch("The colours of row " + std::to_string(y) + ", columns " + std::to_string(x) +
                        " to " + std::to_string(x + width - 1) + " (\"" + TextAt(x, y, width) +
                        "\"):\n  expected " + std::string(runs) + "\n  shows    " + shown,
                    {y});
}

::testing::AssertionResult TPilot::CursorAt(TPoint at) const {
    if (CursorVisible() && CursorPos() == at) return ::testing::AssertionSuccess();
    return Mismatch("Expected the cursor at " + std::to_string(at.x) + "," + std::to_string(at.y),
                    {at.y});
}

::testing::AssertionResult TPilot::CursorHidden() const {
    if (!CursorVisible()) return ::testing::AssertionSuccess();
    return Mismatch("Expected the cursor hidden", {CursorPos().y});
}

::testing::AssertionResult TPilot::CursorRestsAt(TPoint at) const {
    // Visibility counts as well as position: a cursor shown at this very place fails here, where
    // CursorAt would succeed.
    if (!CursorVisible() && CursorPos() == at) return ::testing::AssertionSuccess();
    return Mismatch(
        "Expected the cursor hidden at " + std::to_string(at.x) + "," + std::to_string(at.y),
        {at.y});
}

::testing::AssertionResult TPilot::CaretAt(TPoint at, bool block) const {
    if (CursorVisible() && CursorPos() == at && CursorBlock() == block) {
        return ::testing::AssertionSuccess();
    }
    return Mismatch(std::string("Expected the caret ") + (block ? "as a block " : "") + "at " +
                        std::to_string(at.x) + "," + std::to_string(at.y),
                    {at.y});
}

::testing::AssertionResult TPilot::ShowsFrame(const TScreenBuffer& earlier) const {
    if (Frame() == earlier) return ::testing::AssertionSuccess();
    std::vector<int> rows;
    // Cells are compared only between frames of equal size; otherwise no row is marked, and the
    // two pictures alone show the change.
    if (earlier.Width() == Frame().Width() && earlier.Height() == Frame().Height()) {
        for (int y = 0; y < earlier.Height(); ++y) {
            for (int x = 0; x < earlier.Width(); ++x) {
                if (!(earlier.At(x, y) == Frame().At(x, y))) {
                    rows.push_back(y);
                    // One differing cell is enough, and stopping there lists the row once.
                    break;
                }
            }
        }
    }
    // The earlier frame is printed first, and "and now" leads into the current picture that
    // Mismatch appends; both mark the same rows.
    return Mismatch("The screen changed; it was:\n" + FramePicture(earlier, rows) + "and now",
                    rows);
}
