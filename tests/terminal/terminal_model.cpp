/*
 * Plays a terminal in memory: the bytes a program writes become a grid of cells that can be read
 * back. Feed cuts the bytes into characters, control codes and escape sequences and hands them to
 * Print, Control and Escape. Escape passes on to Csi, and Csi to Sgr for colours. They share the
 * cursor, the current attributes and the waiting_ flag, so the order of the bytes decides the
 * picture. Input the model does not know goes into errors_ and reading carries on.
 */
#include "terminal/terminal_model.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// A bit above the 24 bits of red, green and blue, so the direct colour 0,0,1 (0x1000001) is not
// taken for palette colour 1.
constexpr int kDirect = 1 << 24;

// Empty parts are kept, and there is at least one part even for empty text: "1;;3" gives "1", "",
// "3". Csi relies on this when it reads list[0] unasked.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// The fallback stands in for an omitted number only. A written 0 stays 0, and text that is no
// number gives 0 through atoi.
int Number(const std::string& text, int fallback) {
    return text.empty() ? fallback : std::atoi(text.c_str());
}

}  // namespace

TTerminalModel::TTerminalModel(TOptions options)
    : options_(options),
      cells_(static_cast<std::size_t>(options.Width) * static_cast<std::size_t>(options.Height)) {}

std::size_t TTerminalModel::Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(options_.Width) +
           static_cast<std::size_t>(x);
}

// Reduces a cell to what the eye can tell apart, so that different ways of drawing the same
// picture compare equal.
TTerminalModel::TShown TTerminalModel::Seen(std::string text, bool lineDrawing, int foreground,
                                            int background, bool bold, bool reverse) {
    TShown shown;
    shown.Text = std::move(text);
    shown.LineDrawing = lineDrawing;
    shown.Foreground = foreground;
    shown.Background = background;
    // Reverse video swaps the colours, the terminal's own ones by their roles.
    if (reverse) {
        // A default colour that changes sides gets a value 100 lower, which keeps it distinct from
        // the unswapped default. Foreground 7 on the default background, reversed, gives
        // kDefaultForeground - 100 on 7.
        shown.Foreground = background == kDefaultBackground ? kDefaultForeground - 100 : background;
        shown.Background = foreground == kDefaultForeground ? kDefaultBackground - 100 : foreground;
    }
    shown.Bold = bold;
    // A blank shows no ink, so its foreground and boldness cannot matter. This has to follow the
    // swap, because a reversed blank does show its foreground, as its background.
    if (shown.Text == " " && !shown.LineDrawing) {
        shown.Foreground = kDefaultForeground;
        shown.Bold = false;
    }
    return shown;
}

TTerminalModel::TShown TTerminalModel::At(int x, int y) const {
    const TCellState& c = cells_[Index(x, y)];
    return Seen(c.Text, c.LineDrawing, c.Foreground, c.Background, c.Bold, c.Reverse);
}

void TTerminalModel::Erase(int x, int y) {
    TCellState& c = cells_[Index(x, y)];
    c = TCellState();
    // Only the background can survive an erase; text and the other attributes go back to the
    // cell's defaults.
    if (options_.EraseInBackground) c.Background = background_;
}

// Targets outside the screen stop at its edge. Any explicit move also cancels a pending wrap, so
// the next character lands where the cursor was put.
void TTerminalModel::MoveCursor(int x, int y) {
    x_ = std::clamp(x, 0, options_.Width - 1);
    y_ = std::clamp(y, 0, options_.Height - 1);
    waiting_ = false;
}

// Keeps the column. On the bottom row the picture moves up instead: the first row is dropped and
// the grid is brought back to full size before the new last row is erased, since Erase indexes
// into it.
void TTerminalModel::LineFeed() {
    if (y_ + 1 < options_.Height) {
        ++y_;
        return;
    }
    ++scrolls_;
    cells_.erase(cells_.begin(), cells_.begin() + options_.Width);
    cells_.resize(static_cast<std::size_t>(options_.Width) *
                  static_cast<std::size_t>(options_.Height));
    for (int x = 0; x < options_.Width; ++x) Erase(x, options_.Height - 1);
}

void TTerminalModel::Print(const std::string& text) {
    // The wrap put off by the last column happens now. With a width of 40, a character in column
    // 39 leaves the cursor there, and only the next one goes to column 0 of the following row,
    // scrolling if need be.
    if (waiting_) {
        waiting_ = false;
        x_ = 0;
        LineFeed();
    }
    // The line-drawing set leaves the blank a blank.
    const bool lineDrawing = (shifted_ ? g1LineDrawing_ : g0LineDrawing_) && text != " ";
    TCellState& c = cells_[Index(x_, y_)];
    c.Text = text;
    c.LineDrawing = lineDrawing;
    c.Foreground = foreground_;
    c.Background = background_;
    c.Bold = bold_;
    c.Reverse = reverse_;
    last_ = text;
    // Without AutoWrap none of the branches applies in the last column: the cursor stays and the
    // next character overwrites this one.
    if (x_ + 1 < options_.Width) {
        ++x_;
    } else if (options_.AutoWrap && options_.DelayedWrap) {
        waiting_ = true;
    } else if (options_.AutoWrap) {
        x_ = 0;
        LineFeed();
    }
}

void TTerminalModel::Repeat(int count) {
    if (last_.empty()) return;
    if (options_.RepeatAtMargin == TRepeatAtMargin::Wraps) {
        for (int i = 0; i < count; ++i) Print(last_);
        return;
    }
    // From column 37 of 40, a count of 10 prints columns 37 and 38, writes column 39 below and
    // drops the other seven. If a wrap is already pending, nothing is written.
    for (int i = 0; i < count && !waiting_; ++i) {
        if (x_ + 1 < options_.Width) {
            Print(last_);
            continue;
        }
        // The last column is written and the repeat ends there.
        TCellState& c = cells_[Index(x_, y_)];
        // Written directly, because Print would wrap or set waiting_ by its own rules, while here
        // RepeatAtMargin decides.
        c = {last_,       (shifted_ ? g1LineDrawing_ : g0LineDrawing_) && last_ != " ",
             foreground_, background_,
             bold_,       reverse_};
        waiting_ = options_.RepeatAtMargin == TRepeatAtMargin::StopsWaiting && options_.AutoWrap &&
                   options_.DelayedWrap;
        break;
    }
}

void TTerminalModel::Control(char c) {
    switch (c) {
        case '\r':
            MoveCursor(0, y_);
            break;
        case '\b':
            MoveCursor(x_ - 1, y_);
            break;
        case '\n':
            // Otherwise the next character would wrap as well and end up one row too low.
            waiting_ = false;
            LineFeed();
            break;
        case 0x0E:
            shifted_ = true;
            break;
        case 0x0F:
            shifted_ = false;
            break;
        case 0:
        case 0x07:
            break;  // padding, bell
        default:
            errors_.push_back("control " + std::to_string(static_cast<unsigned char>(c)));
    }
}

void TTerminalModel::Sgr(std::string_view parameters) {
    // Parameters apply from left to right. An empty list yields one empty part, read as 0, so a
    // bare "m" resets everything.
    std::vector<std::string> list = Split(parameters, ';');
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& p = list[i];
        if (p.find(':') != std::string::npos) {
            // 38:2::r:g:b (ECMA-48 with an empty colour space) or 38:5:n
            const std::vector<std::string> sub = Split(p, ':');
            // -1 marks a form not understood. 38:2::255:128:0 splits into six parts, the third
            // empty, and gives kDirect | 0xFF8000.
            int color = -1;
            if (sub.size() == 6 && sub[1] == "2") {
                color =
                    kDirect | Number(sub[3], 0) << 16 | Number(sub[4], 0) << 8 | Number(sub[5], 0);
            } else if (sub.size() == 3 && sub[1] == "5") {
                color = Number(sub[2], 0);
            }
            if (color < 0 || (sub[0] != "38" && sub[0] != "48")) {
                errors_.push_back("SGR " + p);
                continue;
            }
            (sub[0] == "38" ? foreground_ : background_) = color;
            continue;
        }
        const int n = Number(p, 0);
        if (n == 38 || n == 48) {
            int color = -1;
            if (i + 2 < list.size() && list[i + 1] == "5") {
                color = Number(list[i + 2], 0);
                // Steps over the colour's own parameters; in 38;5;1 the final 1 would otherwise
                // switch on bold.
                i += 2;
            } else if (i + 4 < list.size() && list[i + 1] == "2") {
                color = kDirect | Number(list[i + 2], 0) << 16 | Number(list[i + 3], 0) << 8 |
                        Number(list[i + 4], 0);
                i += 4;
            }
            if (color < 0) {
                errors_.push_back("SGR " + std::string(parameters));
                // Where the malformed colour ends is unknown, so the rest of the list is given up.
                // Parameters before it have already taken effect.
                return;
            }
            (n == 38 ? foreground_ : background_) = color;
        } else if (n == 0) {
            foreground_ = kDefaultForeground;
            background_ = kDefaultBackground;
            bold_ = reverse_ = false;
        } else if (n == 1) {
            bold_ = true;
        } else if (n == 7) {
            reverse_ = true;
        } else if (n == 22) {
            bold_ = false;
        } else if (n == 27) {
            reverse_ = false;
        } else if (n >= 30 && n <= 37) {
            foreground_ = n - 30;
        } else if (n == 39) {
            foreground_ = kDefaultForeground;
        } else if (n >= 40 && n <= 47) {
            background_ = n - 40;
        } else if (n == 49) {
            background_ = kDefaultBackground;
        } else if (n >= 90 && n <= 97) {
            // Bright colours continue the palette: 91 becomes 9, the same value as 38;5;9.
            foreground_ = n - 90 + 8;
        } else if (n >= 100 && n <= 107) {
            background_ = n - 100 + 8;
        } else if (n == 10) {
            // the Linux console's primary font: the normal character set
        } else {
            errors_.push_back("SGR " + p);
        }
    }
}

void TTerminalModel::Csi(std::string_view parameters, char final) {
    if (!parameters.empty() && parameters[0] == '?') {
        // Private modes: the cursor's visibility, the margins; none changes the picture here.
        const int mode = Number(std::string(parameters.substr(1)), 0);
        // Switching wrapping on or off overwrites the option the model was built with, for all
        // later output.
        if (mode == 7 && (final == 'h' || final == 'l')) {
            options_.AutoWrap = final == 'h';
        } else if (mode != 25 && final != 'c') {  // c: the Linux console's cursor shape
            errors_.push_back("private mode " + std::string(parameters) + final);
        }
        return;
    }
    if (final == 'm') {
        Sgr(parameters);
        return;
    }
    const std::vector<std::string> list = Split(parameters, ';');
    const int first = Number(list[0], 1);
    const int second = list.size() > 1 ? Number(list[1], 1) : 1;
    switch (final) {
        case 'H':
        case 'f':
            // The row comes first and both count from 1: "5;10H" moves to x 9, y 4, and a bare "H"
            // to the top left corner.
            MoveCursor(second - 1, first - 1);
            break;
        case 'G':
        case '`':
            MoveCursor(first - 1, y_);
            break;
        case 'd':
            MoveCursor(x_, first - 1);
            break;
        case 'C':
            MoveCursor(x_ + first, y_);
            break;
        case 'D':
            MoveCursor(x_ - first, y_);
            break;
        case 'A':
            MoveCursor(x_, y_ - first);
            break;
        case 'B':
            MoveCursor(x_, y_ + first);
            break;
        case 'b':
            // Noted as an error, yet still carried out.
            if (!options_.Repeats) errors_.emplace_back("repeat not understood");
            Repeat(first);
            break;
        case 'K':
            if (Number(list[0], 0) != 0) errors_.push_back("erase in line " + list[0]);
            // The cursor's own cell is included. With a wrap pending the cursor is still on the
            // last column, so the character just written there is erased.
            for (int x = x_; x < options_.Width; ++x) Erase(x, y_);
            waiting_ = false;
            break;
        case 'X':
            for (int x = x_; x < std::min(options_.Width, x_ + first); ++x) Erase(x, y_);
            waiting_ = false;
            break;
        case 'J': {
            const int how = Number(list[0], 0);
            // Counts cells row by row: at x 3, y 1 with a width of 40 it starts from cell 43. The
            // cursor does not move, even when the whole screen is erased.
            const int from = how == 2 ? 0 : y_ * options_.Width + x_;
            for (int i = from; i < options_.Width * options_.Height; ++i) {
                Erase(i % options_.Width, i / options_.Width);
            }
            if (how != 0 && how != 2) errors_.push_back("erase in display " + list[0]);
            waiting_ = false;
            break;
        }
        default:
            errors_.push_back("CSI " + std::string(parameters) + final);
    }
}

// Returns the index after the sequence, or npos if its end has not arrived. In that case nothing
// has been applied yet, so Feed can read it again from the start.
std::size_t TTerminalModel::Escape(const std::string& text, std::size_t i) {
    if (i + 1 >= text.size()) return std::string::npos;
    const char kind = text[i + 1];
    if (kind == '[') {
        std::size_t end = i + 2;
        // A byte from 0x40 to 0x7E ends the sequence, except '[', which is passed over with the
        // parameters.
        while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E && text[end] != '[')) {
            ++end;
        }
        if (end >= text.size()) return std::string::npos;
        Csi(std::string_view(text).substr(i + 2, end - i - 2), text[end]);
        return end + 1;
    }
    if (kind == '(' || kind == ')') {
        if (i + 2 >= text.size()) return std::string::npos;
        const bool lineDrawing = text[i + 2] == '0';
        if (text[i + 2] != '0' && text[i + 2] != 'B') {
            errors_.push_back(std::string("charset ") + text[i + 2]);
        }
        (kind == '(' ? g0LineDrawing_ : g1LineDrawing_) = lineDrawing;
        return i + 3;
    }
    errors_.push_back(std::string("ESC ") + kind);
    return i + 2;
}

std::size_t TTerminalModel::Utf8Character(const std::string& text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xE2 starts three bytes. Values from 0x80 to 0xBF cannot
    // start a character and count as stray.
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (length == 1) {
        errors_.push_back("stray byte " + std::to_string(c));
        return i + 1;
    }
    if (i + length > text.size()) return std::string::npos;
    Print(text.substr(i, length));
    return i + length;
}

void TTerminalModel::Feed(std::string_view bytes) {
    // Input may be cut anywhere: after "ESC [ 3", a later "1m" completes the sequence as 31.
    std::string text = std::move(pending_);
    text += bytes;
    pending_.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t next = i + 1;
        if (c == 0x1B) {
            next = Escape(text, i);
        } else if (c < 0x20 || c == 0x7F) {
            Control(static_cast<char>(c));
        } else if (c < 0x80) {
            Print(std::string(1, static_cast<char>(c)));
        } else {
            next = Utf8Character(text, i);
        }
        if (next == std::string::npos) break;  // the rest comes with the next bytes
        i = next;
    }
    // Here i is at the start of the unfinished sequence, or at the end of the text, which leaves
    // pending_ empty.
    pending_ = text.substr(i);
}
