// The picture a terminal shows after the cell writer's bytes, on real terminfo entries: a model
// terminal reads the output and its screen must show every cell of the frame as the writer's
// looks and glyphs say, whatever shortcuts (repeat, erase, clear, combined attributes, the
// delayed wrap) the terminal's entry allowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "framework/terminal/cell_writer.h"
#include "framework/terminal/terminal_codes.h"
#include "support/scoped_locale.h"
#include "terminal/terminal_model.h"

// Curses last: it defines macros that would clash with names above.
#include <ncursesw/term.h>

namespace {

constexpr int kWidth = 24, kHeight = 8;

// The terminal type made current, with what the driver would find out about it.
struct TLoadedTerminal {
    TTerminalTraits Traits;
    TTerminalModel::TOptions Model;
    // Writing the bottom right cell would scroll and the margins cannot be switched off: the
    // writer leaves that one cell alone.
    bool LastCellLeftAlone = false;
};

// The string capability `name`, or nullptr where the entry has none or it is no string (curses
// answers that with (char *) -1).
const char* StringCapability(const char* name) {
    const char* value = tigetstr(name);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

bool Has(const char* name) {
    return StringCapability(name) != nullptr;
}

bool Load(const char* term, bool utf8, TLoadedTerminal& loaded) {
    int status = 0;
    // The entry made current before is let go once this one is in its place.
    TERMINAL* const before = cur_term;
    if (setupterm(term, -1, &status) != 0) return false;
    if (before != nullptr && before != cur_term) del_curterm(before);
    TTerminalTraits& t = loaded.Traits;
    t = TTerminalTraits();
    t.Utf8 = utf8;
    const int colors = tigetnum("colors");
    t.Colors = colors >= 8 && Has("setaf");
    t.ColorCount = t.Colors ? colors : 0;
    const char* acsc = StringCapability("acsc");
    if (acsc != nullptr && Has("smacs")) {
        for (std::size_t i = 0; acsc[i] != '\0' && acsc[i + 1] != '\0'; i += 2) {
            t.AcsMap[static_cast<unsigned char>(acsc[i]) & 0x7F] = acsc[i + 1];
        }
    }
    loaded.Model.Width = kWidth;
    loaded.Model.Height = kHeight;
    loaded.Model.AutoWrap = tigetflag("am") > 0;
    loaded.Model.DelayedWrap = tigetflag("xenl") > 0;
    loaded.Model.EraseInBackground = tigetflag("bce") > 0;
    loaded.LastCellLeftAlone =
        loaded.Model.AutoWrap && !loaded.Model.DelayedWrap && !(Has("rmam") && Has("smam"));
    return true;
}

// The main screen: menu bar, desktop pattern, status line.
TScreenBuffer Desktop() {
    TScreenBuffer f(kWidth, kHeight);
    for (int x = 0; x < kWidth; ++x) {
        f.At(x, 0) = {' ', 0x70};
        f.At(x, kHeight - 1) = {' ', 0x70};
        for (int y = 1; y < kHeight - 1; ++y) f.At(x, y) = {176, 0x71};
    }
    const std::string menu = " File  Make";
    for (std::size_t i = 0; i < menu.size(); ++i) {
        f.At(static_cast<int>(i), 0).Char = static_cast<std::uint8_t>(menu[i]);
    }
    f.At(2, 0).Attr = 0x74;
    const std::string status = " Alt-X Exit";
    for (std::size_t i = 0; i < status.size(); ++i) {
        f.At(static_cast<int>(i), kHeight - 1) = {
            static_cast<std::uint8_t>(status[i]),
            i >= 1 && i <= 5 ? std::uint8_t{0x74} : std::uint8_t{0x70}};
    }
    return f;
}

// A dialog over the desktop: double frame with the close icon, a button with its shadow, and
// the dialog's own shadow.
TScreenBuffer WithDialog(TScreenBuffer f) {
    const int left = 3, top = 1, right = 17, bottom = 6;  // right and bottom outside
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            std::uint8_t ch = ' ';
            if (y == top || y == bottom - 1) ch = 205;
            if (x == left || x == right - 1) ch = 186;
            if (y == top && x == left) ch = 201;
            if (y == top && x == right - 1) ch = 187;
            if (y == bottom - 1 && x == left) ch = 200;
            if (y == bottom - 1 && x == right - 1) ch = 188;
            f.At(x, y) = {ch, static_cast<std::uint8_t>(ch == ' ' ? 0x70 : 0x7F)};
        }
    }
    f.At(5, top) = {'[', 0x7F};
    f.At(6, top) = {254, 0x7A};
    f.At(7, top) = {']', 0x7F};
    const std::string ok = " OK ";
    for (int i = 0; i < 4; ++i) f.At(8 + i, 3) = {static_cast<std::uint8_t>(ok[i]), 0x2F};
    f.At(12, 3) = {220, 0x70};
    for (int i = 0; i < 4; ++i) f.At(9 + i, 4) = {223, 0x70};
    for (int y = top + 1; y <= bottom; ++y) {
        for (int x = right; x < right + 2; ++x) f.At(x, y).Attr = 0x08;
    }
    for (int x = left + 2; x < right + 2; ++x) f.At(x, bottom).Attr = 0x08;
    return f;
}

TScreenBuffer Filled(TCell cell) {
    TScreenBuffer f(kWidth, kHeight);
    f.Fill(cell);
    return f;
}

TScreenBuffer Put(TScreenBuffer f, int x, int y, const std::vector<TCell>& cells) {
    for (const TCell& c : cells) {
        f.At(x, y) = c;
        if (++x == kWidth) {
            x = 0;
            ++y;
        }
    }
    return f;
}

std::vector<TCell> Cells(int count, TCell cell) {
    return std::vector<TCell>(static_cast<std::size_t>(count), cell);
}

// Cells of the shade under colours that change every `every` cells.
std::vector<TCell> Striped(int count, int every) {
    std::vector<TCell> cells;
    cells.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        cells.push_back({176, static_cast<std::uint8_t>((i / every) % 2 ? 0x1E : 0x71)});
    }
    return cells;
}

struct TStep {
    TScreenBuffer Frame;
    TPoint Caret{0, 0};
    bool CaretVisible = false;
    bool ForgetFirst = false;  // the terminal's state is unknown before this frame
};

struct PictureCase {
    const char* Name;
    std::vector<TStep> Steps;
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.Name;
}

const std::vector<PictureCase>& PictureCases() {
    const TScreenBuffer desktop = Desktop();
    const TScreenBuffer dialog = WithDialog(desktop);
    static const std::vector<PictureCase> cases = {
        {"FirstFrameWithADialog", {{dialog}}},
        {"ClosingTheDialog", {{dialog}, {desktop}}},
        {"OpeningItAgainWithTheCaret", {{desktop}, {dialog, {9, 3}, true}}},
        {"RunAcrossARowEnd", {{desktop}, {Put(desktop, kWidth - 3, 2, Cells(6, {'x', 0x1F}))}}},
        {"ShadeOverTheWholeScreen", {{Filled({' ', 0x07})}, {Filled({176, 0x71})}}},
        {"ShadeRunsAcrossRows", {{desktop}, {Put(desktop, 5, 1, Cells(3 * kWidth, {176, 0x1F}))}}},
        {"RunsUnderAChangingColour",
         {{desktop}, {Put(desktop, 2, 2, Striped(2 * kWidth, 3)), {4, 4}, true}}},
        {"BlankRunToTheLastColumn",
         {{desktop}, {Put(desktop, 6, 3, Cells(kWidth - 6, {' ', 0x1F}))}}},
        {"BlankRunsOverSeveralRows",
         {{desktop}, {Put(desktop, 4, 2, Cells(2 * kWidth + 3, {' ', 0x70}))}}},
        {"RunToTheBottomRightCell",
         {{desktop}, {Put(desktop, kWidth - 5, kHeight - 1, Cells(5, {'z', 0x4F}))}}},
        {"RowEndErasedAfterTheRowAboveWasWrittenToItsEnd",
         {{desktop},
          {Put(Put(desktop, kWidth - 3, 2, Cells(3, {'a', 0x1F})), 0, 3,
               Cells(kWidth, {' ', 0x70}))}}},
        {"RepeatStopsBeforeTheBottomRightCell",
         {{Put(desktop, kWidth - 3, kHeight - 1, Cells(2, {'z', 0x4F}))},
          {Put(desktop, kWidth - 5, kHeight - 1, Cells(5, {'z', 0x4F}))}}},
        {"BottomRightCellAlone",
         {{desktop}, {Put(desktop, kWidth - 1, kHeight - 1, {{'#', 0x4E}})}}},
        {"LastColumnThenNextRow",
         {{desktop},
          {Put(desktop, kWidth - 1, 3, {{'a', 0x1F}, {'b', 0x2F}}), {kWidth - 1, 5}, true}}},
        {"TypingIntoAField",
         {{Put(dialog, 5, 2, Cells(8, {' ', 0x1F})), {5, 2}, true},
          {Put(dialog, 5, 2, {{'a', 0x1F}, {' ', 0x1F}}), {6, 2}, true},
          {Put(dialog, 5, 2, {{'a', 0x1F}, {'b', 0x1F}}), {7, 2}, true}}},
        {"RepaintAfterTheStateIsForgotten", {{dialog}, {dialog, {0, 0}, false, true}}},
        {"LineDrawingNextToText",
         {{desktop}, {Put(desktop, 1, 4, {{196, 0x70}, {'a', 0x70}, {196, 0x70}, {196, 0x70}})}}},
    };
    return cases;
}

const char* const kTerminals[] = {
    "xterm-256color",
    "xterm",
    "xterm-direct",
    "tmux-256color",
    "screen",
    "linux",
    "st-256color",
    "vt100",
    "alacritty",
    "konsole-256color",
    "rxvt-unicode-256color",
    "ansi",
    "cons25",
    "putty-256color",
    "kitty",
};

std::string Describe(const TTerminalModel::TShown& s) {
    return "'" + s.Text + "'" + (s.LineDrawing ? " line" : "") + " fg " +
           std::to_string(s.Foreground) + " bg " + std::to_string(s.Background) +
           (s.Bold ? " bold" : "");
}

const char* Describe(TTerminalModel::TRepeatAtMargin repeat) {
    switch (repeat) {
        case TTerminalModel::TRepeatAtMargin::Wraps:
            return "repeat wraps";
        case TTerminalModel::TRepeatAtMargin::StopsWaiting:
            return "repeat stops at the margin, waiting";
        case TTerminalModel::TRepeatAtMargin::StopsInTheLastColumn:
            return "repeat stops in the last column";
    }
    return "";
}

// Runs the case's frames through the writer for the terminal type and checks the model's screen
// after each of them; `repeat` is what the terminal's repeat does at the right margin.
void CheckPicture(const PictureCase& c, const char* term, bool utf8, bool repeats,
                  TTerminalModel::TRepeatAtMargin repeat) {
    SCOPED_TRACE(std::string(term) + (utf8 ? " UTF-8, " : " C, ") + Describe(repeat));
    const TScopedLocale locale(utf8 ? "C.UTF-8" : "C");
    TLoadedTerminal loaded;
    ASSERT_TRUE(Load(term, utf8, loaded));
    loaded.Model.Repeats = repeats;
    loaded.Model.RepeatAtMargin = repeat;
    TCellWriter writer = BuildCellWriter(loaded.Traits);
    TTerminalModel terminal(loaded.Model);
    TScreenBuffer previous;
    for (std::size_t step = 0; step < c.Steps.size(); ++step) {
        const TStep& s = c.Steps[step];
        SCOPED_TRACE("frame " + std::to_string(step));
        if (s.ForgetFirst) {
            writer.Forget();
            previous = TScreenBuffer();
        }
        std::string out;
        writer.Update(previous, s.Frame, {kWidth, kHeight}, s.Caret, s.CaretVisible, out);
        terminal.Feed(out);
        previous = s.Frame;
        ASSERT_EQ(terminal.Errors(), std::vector<std::string>()) << testing::PrintToString(out);
        ASSERT_EQ(terminal.Scrolls(), 0) << testing::PrintToString(out);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const TCell cell = s.Frame.At(x, y);
                const TCellLook look = writer.LookOf(cell);
                const TGlyphCode& glyph = writer.GlyphOf(cell);
                const TTerminalModel::TShown expected = TTerminalModel::Seen(
                    glyph.Bytes, glyph.LineDrawing,
                    look.Foreground >= 0 ? look.Foreground : TTerminalModel::kDefaultForeground,
                    look.Background >= 0 ? look.Background : TTerminalModel::kDefaultBackground,
                    (look.Rendition & TCellLook::kBold) != 0,
                    (look.Rendition & TCellLook::kReverse) != 0);
                const TTerminalModel::TShown shown = terminal.At(x, y);
                if (loaded.LastCellLeftAlone && x == kWidth - 1 && y == kHeight - 1) continue;
                if (shown != expected && ++wrong <= 3) {
                    ADD_FAILURE() << "cell " << x << "," << y << ": shows " << Describe(shown)
                                  << ", should be " << Describe(expected) << "\n"
                                  << testing::PrintToString(out);
                }
            }
        }
        ASSERT_EQ(wrong, 0);
        if (s.CaretVisible) {
            EXPECT_EQ(terminal.CursorX(), s.Caret.x);
            EXPECT_EQ(terminal.CursorY(), s.Caret.y);
        }
    }
}

// The same on terminals whose repeat goes on into the next row (xterm) and on those where it
// stops at the right margin (VTE, tmux), which the writer must not tell apart.
void CheckPicture(const PictureCase& c, const char* term, bool utf8, bool repeats) {
    for (const auto repeat :
         {TTerminalModel::TRepeatAtMargin::Wraps, TTerminalModel::TRepeatAtMargin::StopsWaiting,
          TTerminalModel::TRepeatAtMargin::StopsInTheLastColumn}) {
        CheckPicture(c, term, utf8, repeats, repeat);
        if (testing::Test::HasFatalFailure()) return;
    }
}

class ScreenPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(ScreenPicture, ShowsEveryCellOfTheFrameOnEveryTerminal) {
    for (const char* term : kTerminals) {
        for (const bool utf8 : {true, false}) {
            // ansi's line drawing is the PC's own character set, which the model does not read.
            if (!utf8 && std::string(term) == "ansi") continue;
            CheckPicture(GetParam(), term, utf8, true);
        }
    }
}

// Frames made of a few cells that the writer treats differently (the shade, blanks in two colours,
// text, line drawing, the half blocks, the shadow's colour), changed in random rows, runs and
// boxes, from a fixed seed: every sequence is the same on every run.
std::vector<PictureCase> RandomCases() {
    static const TCell kCells[] = {{176, 0x71}, {' ', 0x70}, {' ', 0x1F}, {'a', 0x1F}, {196, 0x70},
                                   {220, 0x70}, {223, 0x70}, {176, 0x08}, {'b', 0x4E}, {' ', 0x07}};
    std::mt19937 random(20261222);
    const auto pick = [&random](int n) {
        return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    std::vector<PictureCase> cases;
    for (int i = 0; i < 40; ++i) {
        PictureCase c{"Random", {}};
        TScreenBuffer frame(kWidth, kHeight);
        frame.Fill(kCells[pick(10)]);
        for (int step = 0; step < 4; ++step) {
            for (int change = pick(6); change >= 0; --change) {
                const TCell cell = kCells[pick(10)];
                const int kind = pick(3);
                const int x = pick(kWidth), y = pick(kHeight);
                if (kind == 0) {  // a run in screen order, maybe over row ends
                    frame = Put(
                        frame, x, y,
                        Cells(std::min(pick(3 * kWidth) + 1, (kHeight - y) * kWidth - x), cell));
                } else if (kind == 1) {  // a box
                    for (int by = y; by < std::min(kHeight, y + pick(4) + 1); ++by) {
                        for (int bx = x; bx < std::min(kWidth, x + pick(10) + 1); ++bx) {
                            frame.At(bx, by) = cell;
                        }
                    }
                } else {  // single cells
                    frame.At(x, y) = cell;
                    frame.At(kWidth - 1, y) = cell;
                }
            }
            c.Steps.push_back({frame, {pick(kWidth), pick(kHeight)}, pick(2) == 0, pick(8) == 0});
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

TEST(ScreenPictureRandom, ShowsEveryCellOfRandomFramesOnEveryTerminal) {
    const std::vector<PictureCase> cases = RandomCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("random sequence " + std::to_string(i));
        for (const char* term : kTerminals) {
            for (const bool utf8 : {true, false}) {
                if (!utf8 && std::string(term) == "ansi") continue;
                CheckPicture(cases[i], term, utf8, true);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// Sets an environment variable for the life of the object.
class TScopedEnv {
  public:
    TScopedEnv(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~TScopedEnv() { ::unsetenv(name_); }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

  private:
    const char* name_;
};

// Inside tmux or screen with the outer terminal's type, the multiplexer draws: it does not
// repeat a glyph beyond ASCII, nor over a row's end.
TEST_P(ScreenPicture, InsideAMultiplexerWithTheOuterTerminalsType) {
    for (const char* variable : {"TMUX", "STY"}) {
        SCOPED_TRACE(variable);
        const TScopedEnv inside(variable, "/tmp/tmux-0/default,1,0");
        for (const char* term : {"xterm-256color", "xterm"}) {
            for (const bool utf8 : {true, false}) CheckPicture(GetParam(), term, utf8, false);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenPicture, ::testing::ValuesIn(PictureCases()),
                         [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
