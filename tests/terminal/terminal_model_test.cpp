// The model terminal the picture tests rely on: what it shows for the sequences that decide a
// picture (the delayed wrap, the repeat, erasing in the background, the line-drawing sets,
// colours by number and by value).
#include "terminal/terminal_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Shows {
    int X, Y;
    std::string Text;
    bool LineDrawing = false;
    int Foreground = TTerminalModel::kDefaultForeground;
    int Background = TTerminalModel::kDefaultBackground;
};

struct ModelCase {
    const char* Name;
    std::string Bytes;  // on a 6x3 screen with automatic margins and the delayed wrap
    std::vector<Shows> Cells;
    int CursorX, CursorY;
    bool EraseInBackground = true;
    TTerminalModel::TRepeatAtMargin RepeatAtMargin = TTerminalModel::TRepeatAtMargin::Wraps;
};

TEST(TerminalModel, ShowsWhatTheSequencesDraw) {
    constexpr int kDirect = 1 << 24;
    const ModelCase cases[] = {
        {"WaitsAtTheMarginThenWraps", "\x1b[1;6Hx", {{5, 0, "x"}}, 5, 0},
        {"WrapsOnTheNextCharacter", "\x1b[1;6Hxy", {{5, 0, "x"}, {0, 1, "y"}}, 1, 1},
        {"CarriageReturnEndsTheWait", "\x1b[1;6Hx\ry", {{0, 0, "y"}, {5, 0, "x"}}, 1, 0},
        {"RepeatWrapsAsWriting",
         "\x1b[1;5Hz\x1b[2b",
         {{4, 0, "z"}, {5, 0, "z"}, {0, 1, "z"}},
         1,
         1},
        // A repeat that stops at the margin, then a character: it goes to the next row from the
        // waiting cursor, over the last column from the one that does not wait.
        {"RepeatStopsAtTheMarginAndWaits",
         "\x1b[1;5Hz\x1b[3bq",
         {{4, 0, "z"}, {5, 0, "z"}, {0, 1, "q"}, {1, 1, " "}},
         1,
         1,
         true,
         TTerminalModel::TRepeatAtMargin::StopsWaiting},
        {"RepeatStopsInTheLastColumn",
         "\x1b[1;5Hz\x1b[3bq",
         {{4, 0, "z"}, {5, 0, "q"}, {0, 1, " "}},
         5,
         0,
         true,
         TTerminalModel::TRepeatAtMargin::StopsInTheLastColumn},
        {"EraseTakesTheBackground",
         "\x1b[44m\x1b[2;3H\x1b[K",
         {{2, 1, " ", false, TTerminalModel::kDefaultForeground, 4},
          {5, 1, " ", false, TTerminalModel::kDefaultForeground, 4},
          {1, 1, " "}},
         2,
         1},
        {"EraseWithoutBackgroundColour", "\x1b[44m\x1b[2;3H\x1b[K", {{2, 1, " "}}, 2, 1, false},
        {"LineDrawingByDesignation", "\x1b(0q\x1b(Bq", {{0, 0, "q", true}, {1, 0, "q"}}, 2, 0},
        {"LineDrawingByShiftOut", "\x1b)0\x0eq\x0fq", {{0, 0, "q", true}, {1, 0, "q"}}, 2, 0},
        {"ColoursByNumber", "\x1b[0;97;41mA", {{0, 0, "A", false, 15, 1}}, 1, 0},
        {"ColoursByIndex", "\x1b[38;5;19;48;5;248mA", {{0, 0, "A", false, 19, 248}}, 1, 0},
        {"ColoursByValue",
         "\x1b[38:2::1:2:3;48;2;4;5;6mA",
         {{0, 0, "A", false, kDirect | 0x010203, kDirect | 0x040506}},
         1,
         0},
        {"ReverseSwapsTheColours", "\x1b[34;47;7mA", {{0, 0, "A", false, 7, 4}}, 1, 0},
        {"Utf8Character", "\x1b[3;2H\xe2\x96\x91", {{1, 2, "\xe2\x96\x91"}}, 2, 2},
        // the move right stops at the margin; the step back from the waiting cursor goes to the
        // column before the last, as xterm's does
        {"MovesOfEachKind",
         "\x1b[2;2Ha\x1b[4Gb\x1b[3dc\x1b[2Cd\bE",
         {{1, 1, "a"}, {3, 1, "b"}, {4, 2, "E"}, {5, 2, "d"}},
         5,
         2},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTerminalModel::TOptions options;
        options.Width = 6;
        options.Height = 3;
        options.EraseInBackground = c.EraseInBackground;
        options.RepeatAtMargin = c.RepeatAtMargin;
        TTerminalModel model(options);
        // Fed in two pieces, split inside a sequence where there is one.
        model.Feed(c.Bytes.substr(0, 3));
        model.Feed(c.Bytes.substr(3));
        EXPECT_EQ(model.Errors(), std::vector<std::string>());
        EXPECT_EQ(model.Scrolls(), 0);
        for (const Shows& s : c.Cells) {
            const TTerminalModel::TShown shown = model.At(s.X, s.Y);
            EXPECT_EQ(shown.Text, s.Text) << s.X << "," << s.Y;
            EXPECT_EQ(shown.LineDrawing, s.LineDrawing) << s.X << "," << s.Y;
            EXPECT_EQ(shown.Foreground, s.Foreground) << s.X << "," << s.Y;
            EXPECT_EQ(shown.Background, s.Background) << s.X << "," << s.Y;
        }
        EXPECT_EQ(model.CursorX(), c.CursorX);
        EXPECT_EQ(model.CursorY(), c.CursorY);
    }
}

TEST(TerminalModel, WritingTheBottomRightCellWithoutTheDelayedWrapScrolls) {
    TTerminalModel::TOptions options;
    options.Width = 4;
    options.Height = 2;
    options.DelayedWrap = false;
    TTerminalModel model(options);
    model.Feed("\x1b[2;4Hz");
    EXPECT_EQ(model.Scrolls(), 1);
    EXPECT_EQ(model.At(3, 0).Text, "z");
}

TEST(TerminalModel, UnknownSequencesAreNoted) {
    TTerminalModel model({});
    model.Feed("\x1b[5n\x1b[?2004h");
    EXPECT_EQ(model.Errors().size(), 2u);
}

}  // namespace
