// The cell writer: what goes to the terminal between two frames, on a terminal with xterm's
// control sequences. Each case draws a blank screen, then a first frame with its caret, then the
// next one; only the bytes of the last update are compared.
#include "framework/terminal/cell_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Every sequence here starts with ESC and "[". The body is not always complete: a caller may
// append parameters and the final letter later.
std::string Csi(const std::string& body) {
    return "\x1b[" + body;
}

// xterm's forms; the lengths decide which move is the shortest.
TTerminalCodes XtermCodes() {
    // The repeat, the erasing and the wrap flags are not set here, so cases with these codes show
    // what the writer does with moves, renditions and colours alone.
    TTerminalCodes c;
    c.MoveTo = [](int row, int col) {
        // The writer counts rows and columns from 0, the terminal from 1: row 2, column 5 becomes
        // "3;6H".
        return Csi(std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H");
    };
    c.ToColumn = [](int col) { return Csi(std::to_string(col + 1) + "G"); };
    c.ToRow = [](int row) { return Csi(std::to_string(row + 1) + "d"); };
    c.Right = [](int count) { return Csi(std::to_string(count) + "C"); };
    c.Home = Csi("H");
    c.CarriageReturn = "\r";
    c.Left = "\b";
    // The index is itself the set of attribute bits, so each combination gets its own complete
    // sequence: bold with reverse, without line drawing, gives ESC ( B and then ESC [ 0;1;7m.
    for (std::size_t i = 0; i < c.Rendition.size(); ++i) {
        std::string text = (i & TCellLook::kLineDrawing) ? "\x1b(0" : "\x1b(B";
        // The leading 0 resets the colours along with the attributes. This is why the case
        // NewAttributesSetTheColoursAgain expects both colours after bold is switched on, though
        // neither has changed.
        text += Csi("0");
        if (i & TCellLook::kBold) text += ";1";
        if (i & TCellLook::kReverse) text += ";7";
        c.Rendition[i] = text + "m";
    }
    // The plain rendition has a shorter form, because a missing parameter counts as 0. The
    // expected texts hold this form, so it must replace what the loop made.
    c.Rendition[0] = "\x1b(B" + Csi("m");
    c.LineDrawingOn = "\x1b(0";
    c.LineDrawingOff = "\x1b(B";
    // Colours 0 to 7 are 30 to 37 and the bright ones 8 to 15 are 90 to 97: 14 gives "9" and 14 &
    // 7 = 6, so "96m". Backgrounds use 40 and 100 in the same way.
    c.Foreground = [](int n) { return Csi((n < 8 ? "3" : "9") + std::to_string(n & 7) + "m"); };
    c.Background = [](int n) { return Csi((n < 8 ? "4" : "10") + std::to_string(n & 7) + "m"); };
    c.ShowCursor = Csi("?25h");
    c.HideCursor = Csi("?25l");
    return c;
}

// The same with what xterm adds: the repeat, erasing in the background colour, one sequence for
// attributes and colours, the delayed wrap; and without the repeat, as on the Linux console.
TTerminalCodes FullCodes(bool repeat = true) {
    TTerminalCodes c = XtermCodes();
    // The count is of further copies, not of the whole run: "a" with a repeat of 5 fills six
    // cells.
    if (repeat) c.RepeatLast = [](int count) { return Csi(std::to_string(count) + "b"); };
    c.EraseToEnd = Csi("K");
    c.Clear = Csi("H") + Csi("2J");
    // Says that erased cells take the current background, so an erase can stand for blanks in a
    // colour other than the terminal's own.
    c.EraseInBackground = true;
    c.CombinedRendition = true;
    c.AutoWrap = c.DelayedWrap = true;
    return c;
}

// NoDelayedWrap: the repeat and automatic margins without the delayed wrap.
enum class TCodes { Xterm, Full, NoRepeat, NoDelayedWrap };

TTerminalCodes CodesFor(TCodes which) {
    if (which == TCodes::Xterm) return XtermCodes();
    // Just NoRepeat leaves the repeat out; NoDelayedWrap keeps it and loses only the flag cleared
    // below.
    TTerminalCodes c = FullCodes(which != TCodes::NoRepeat);
    if (which == TCodes::NoDelayedWrap) c.DelayedWrap = false;
    return c;
}

// Attribute bytes of the tests: foreground in the low nibble, background in bits 4-6, bold in
// bit 7. Byte 196 is a line-drawing glyph, sent as "q"; the rest are themselves.
TCellWriter MakeWriter(TTerminalCodes codes) {
    std::array<TCellLook, 256> looks{};
    std::array<TGlyphCode, 256> glyphs{};
    for (int i = 0; i < 256; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // 0x1F is foreground 15 on background 1; 0x9F is the same with bold, since bit 7 is not
        // part of the background. Pairs such as these let a case change a single property.
        looks[at].Foreground = i & 0x0F;
        looks[at].Background = (i >> 4) & 0x07;
        looks[at].Rendition = (i & 0x80) ? TCellLook::kBold : 0;
        // The string is built with a length, so byte 0 is a glyph of one character too and not an
        // empty text.
        glyphs[at] = {std::string(1, static_cast<char>(i))};
    }
    glyphs[196] = {"q", true};
    return TCellWriter(std::move(codes), looks, glyphs);
}

// X is the column and Y the row, both from 0. The default attribute, foreground 7 on background 0,
// is that of the blank cells, so a Put without one changes just the character.
struct Put {
    int X, Y;
    std::uint8_t Char;
    std::uint8_t Attr = 0x07;
};

// Written as {} in a case, this is a hidden caret.
struct CaretPlace {
    int X = 0, Y = 0;
    bool Visible = false;
};

// One case is two frames on top of each other: cells that `Next` does not name keep what `First`
// gave them. The carets matter as much as the cells, because the first one decides where the
// cursor stands when the compared update begins.
struct WriterCase {
    // Also becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* Name;
    std::vector<Put> First;  // over a blank 10x3 screen
    CaretPlace FirstCaret;
    std::vector<Put> Next;  // over the first frame
    CaretPlace NextCaret;
    std::string Expected;
    TCodes Codes = TCodes::Xterm;
};

// GoogleTest finds this by overload and prints the name where it would otherwise dump the
// parameter's contents.
void PrintTo(const WriterCase& c, std::ostream* out) {
    *out << c.Name;
}

// The expected texts follow from counting bytes. In ShortWayBackStepsLeft the cursor goes from
// column 6 to 4: two backspaces beat the four bytes of ESC [ 5G. After "Z" it stands in column 5,
// and writing the blank there again brings it to 6 for one byte. In FarInTheRowGoesToTheColumn
// eight blanks would cost more than ESC [ 9G. Runs are weighed alike: six equal glyphs take five
// bytes with a repeat, but three are shorter written out.
const std::vector<WriterCase>& Cases() {
    // With the delayed wrap, a glyph in the last column leaves the cursor waiting, and the next
    // glyph lands in the following row without a move. RepeatGoesOverEqualCellsIntoTheNextChange
    // uses it: "b" and a repeat of 8 fill columns 0 to 8 of row 1, passing over the five that
    // already hold "b"; one more "b" fills column 9, and the last two wrap into row 2. Without the
    // delayed wrap the repeat may run to the margin, but then the caret needs a full move with row
    // and column.
    static const std::vector<WriterCase> cases = {
        {"NothingChanged", {}, {3, 1, true}, {}, {3, 1, true}, ""},
        {"TypedCharacterAtTheCaret",
         {{2, 1, 'a', 0x1F}},
         {3, 1, true},
         {{3, 1, 'b', 0x1F}},
         {4, 1, true},
         "b"},
        {"Backspace",
         {{2, 1, 'a', 0x1F}, {3, 1, 'b', 0x1F}},
         {4, 1, true},
         {{3, 1, ' ', 0x1F}},
         {3, 1, true},
         "\b \b"},
        {"OnlyTheForegroundChanges",
         {{2, 1, 'a', 0x1F}},
         {3, 1, true},
         {{3, 1, 'b', 0x1E}},
         {4, 1, true},
         Csi("96m") + "b"},
        {"NewAttributesSetTheColoursAgain",
         {{2, 1, 'a', 0x1F}},
         {3, 1, true},
         {{3, 1, 'b', 0x9F}},
         {4, 1, true},
         "\x1b(B" + Csi("0;1m") + Csi("97m") + Csi("41m") + "b"},
        {"ShortGapIsWrittenOver",
         {},
         {0, 0, true},
         {{0, 0, 'X'}, {2, 0, 'Y'}},
         {0, 0, true},
         "X Y\r"},
        {"FarInTheRowGoesToTheColumn",
         {},
         {0, 1, true},
         {{8, 1, 'Z'}},
         {0, 1, true},
         Csi("9G") + "Z\r"},
        {"AnotherRowMovesThere",
         {},
         {0, 0, true},
         {{5, 2, 'Z'}},
         {},
         Csi("?25l") + Csi("3;6H") + "Z"},
        {"SameColumnGoesToTheRow", {}, {4, 0, true}, {{4, 2, 'Z'}}, {5, 2, true}, Csi("3d") + "Z"},
        {"ShortWayBackStepsLeft", {}, {6, 1, true}, {{4, 1, 'Z'}}, {6, 1, true}, "\b\bZ "},
        // Terminals differ in where the cursor stays after the last column: no steps back.
        {"RightMarginLeavesThePositionUnknown",
         {},
         {},
         {{9, 0, 'A'}},
         {7, 0, true},
         Csi("?25h") + Csi("1;10H") + "A" + Csi("1;8H")},
        {"LineDrawingSwitchedOnItsOwn",
         {},
         {0, 0, true},
         {{0, 0, 196}, {1, 0, 'a'}},
         {0, 0, true},
         "\x1b(0q\x1b(Ba\r"},
        {"HiddenCursorIsNotMoved",
         {},
         {3, 1, true},
         {{0, 0, 'Z'}},
         {},
         Csi("?25l") + Csi("H") + "Z"},
        {"ShownAgainAtTheCaret", {}, {}, {}, {3, 1, true}, Csi("?25h") + Csi("2;4H")},
        {"CaretOutsideTheScreenIsHidden", {}, {3, 1, true}, {}, {10, 1, true}, Csi("?25l")},
        // With the repeat, the erase, combined attributes and the delayed wrap.
        {"RunGoesOutAsOneGlyphAndARepeat",
         {},
         {0, 0, true},
         {{0, 1, 'a'}, {1, 1, 'a'}, {2, 1, 'a'}, {3, 1, 'a'}, {4, 1, 'a'}, {5, 1, 'a'}},
         {0, 0, true},
         Csi("2d") + "a" + Csi("5b") + Csi("H"),
         TCodes::Full},
        {"RepeatGoesOverEqualCellsIntoTheNextChange",
         {{4, 1, 'b'}, {5, 1, 'b'}, {6, 1, 'b'}, {7, 1, 'b'}, {8, 1, 'b'}},
         {0, 1, true},
         {{0, 1, 'b'},
          {1, 1, 'b'},
          {2, 1, 'b'},
          {3, 1, 'b'},
          {9, 1, 'b'},
          {0, 2, 'b'},
          {1, 2, 'b'}},
         {},
         Csi("?25l") + "b" + Csi("8b") + "b" + "bb",
         TCodes::Full},
        {"ShortRunIsCheaperWritten",
         {},
         {0, 1, true},
         {{0, 1, 'a'}, {1, 1, 'a'}, {2, 1, 'a'}},
         {0, 1, true},
         "aaa\r",
         TCodes::Full},
        // Some terminals stop a repeat at the right margin: each row gets its own, and the last
        // column is written alone so that the cursor waits there for the wrap into the next row.
        {"RepeatStopsAtEachRowEnd",
         {},
         {2, 0, true},
         {{2, 0, 'z'}, {3, 0, 'z'}, {4, 0, 'z'}, {5, 0, 'z'}, {6, 0, 'z'}, {7, 0, 'z'}, {8, 0, 'z'},
          {9, 0, 'z'}, {0, 1, 'z'}, {1, 1, 'z'}, {2, 1, 'z'}, {3, 1, 'z'}, {4, 1, 'z'}, {5, 1, 'z'},
          {6, 1, 'z'}, {7, 1, 'z'}, {8, 1, 'z'}, {9, 1, 'z'}, {0, 2, 'z'}, {1, 2, 'z'}},
         {},
         Csi("?25l") + "z" + Csi("6b") + "z" + "z" + Csi("8b") + "z" + "zz",
         TCodes::Full},
        // After a repeat to the last column the cursor may wait at the margin or stand on the
        // last column: only moves that hold from both.
        {"RepeatToTheMarginThenTheCaret",
         {},
         {3, 1, true},
         {{3, 1, 'z'},
          {4, 1, 'z'},
          {5, 1, 'z'},
          {6, 1, 'z'},
          {7, 1, 'z'},
          {8, 1, 'z'},
          {9, 1, 'z'}},
         {8, 1, true},
         "z" + Csi("5b") + "z" + Csi("9G"),
         TCodes::Full},
        {"RepeatToTheMarginWithoutTheDelayedWrap",
         {},
         {3, 1, true},
         {{3, 1, 'z'},
          {4, 1, 'z'},
          {5, 1, 'z'},
          {6, 1, 'z'},
          {7, 1, 'z'},
          {8, 1, 'z'},
          {9, 1, 'z'}},
         {8, 1, true},
         "z" + Csi("6b") + Csi("2;9H"),
         TCodes::NoDelayedWrap},
        {"ShortRowPartsAreWritten",
         {},
         {5, 0, true},
         {{5, 0, 'z'},
          {6, 0, 'z'},
          {7, 0, 'z'},
          {8, 0, 'z'},
          {9, 0, 'z'},
          {0, 1, 'z'},
          {1, 1, 'z'},
          {2, 1, 'z'},
          {3, 1, 'z'},
          {4, 1, 'z'}},
         {5, 1, true},
         "zzzzzzzzzz",
         TCodes::Full},
        {"WritingOnAfterTheLastColumnWraps",
         {},
         {8, 0, true},
         {{8, 0, 'a'}, {9, 0, 'b'}, {0, 1, 'c'}},
         {1, 1, true},
         "abc",
         TCodes::Full},
        {"FromTheMarginOnlyAbsoluteMoves",
         {},
         {9, 0, true},
         {{9, 0, 'a'}},
         {8, 0, true},
         "a" + Csi("9G"),
         TCodes::Full},
        {"BlankRowEndErased",
         {{0, 1, 'x'},
          {1, 1, 'x'},
          {2, 1, 'x'},
          {3, 1, 'x'},
          {4, 1, 'x'},
          {5, 1, 'x'},
          {6, 1, 'x'},
          {7, 1, 'x'},
          {8, 1, 'x'},
          {9, 1, 'x'}},
         {2, 1, true},
         {{2, 1, ' '},
          {3, 1, ' '},
          {4, 1, ' '},
          {5, 1, ' '},
          {6, 1, ' '},
          {7, 1, ' '},
          {8, 1, ' '},
          {9, 1, ' '}},
         {2, 1, true},
         Csi("K"),
         TCodes::NoRepeat},
        {"BlankInAnotherColourIsNotErased",
         {{5, 1, 'x'}, {6, 1, 'x'}, {7, 1, 'x'}, {8, 1, 'x'}, {9, 1, 'x'}},
         {5, 1, true},
         {{5, 1, ' ', 0x1F},
          {6, 1, ' ', 0x1F},
          {7, 1, ' ', 0x17},
          {8, 1, ' ', 0x17},
          {9, 1, ' ', 0x17}},
         {},
         Csi("?25l") + Csi("97;41m") + "  " + Csi("37m") + "   ",
         TCodes::NoRepeat},
        {"BoldAddedAlone",
         {{2, 1, 'a', 0x1F}},
         {3, 1, true},
         {{3, 1, 'b', 0x9F}},
         {4, 1, true},
         Csi("1m") + "b",
         TCodes::Full},
        {"BoldOffResetsAndSetsTheColoursInOneSequence",
         {{2, 1, 'a', 0x9F}},
         {3, 1, true},
         {{3, 1, 'b', 0x1E}},
         {4, 1, true},
         Csi("0;96;41m") + "b",
         TCodes::Full},
        {"ColoursChangeTogether",
         {{2, 1, 'a', 0x1F}},
         {3, 1, true},
         {{3, 1, 'b', 0x2E}},
         {4, 1, true},
         Csi("96;42m") + "b",
         TCodes::Full},
    };
    return cases;
}

// Works on a copy, so the base can still be passed to the writer as the old frame.
TScreenBuffer Frame(const TScreenBuffer& base, const std::vector<Put>& puts) {
    TScreenBuffer frame = base;
    for (const Put& p : puts) frame.At(p.X, p.Y) = {p.Char, p.Attr};
    return frame;
}

// The table's numbers depend on this size: column 9 is the right margin and row 2 the last row. A
// caret at column 10 is thus just outside, as CaretOutsideTheScreenIsHidden needs.
constexpr TPoint kScreen{10, 3};

class CellWriter : public ::testing::TestWithParam<WriterCase> {};

TEST_P(CellWriter, SendsOnlyWhatTheTerminalDoesNotShowYet) {
    const WriterCase& c = GetParam();
    // One writer serves all three updates, because it remembers the cursor and the attributes
    // between them. TypedCharacterAtTheCaret expects a bare "b" only because the colours and the
    // position are left over from the first frame.
    TCellWriter writer = MakeWriter(CodesFor(c.Codes));
    const TScreenBuffer blank(kScreen.x, kScreen.y);
    const TScreenBuffer first = Frame(blank, c.First);
    const TScreenBuffer next = Frame(first, c.Next);
    std::string out;
    // An empty buffer as the old frame means that nothing is known to be on the screen, so the
    // blank screen is drawn in full.
    writer.Update(TScreenBuffer(), blank, kScreen, {}, false, out);
    writer.Update(blank, first, kScreen, {c.FirstCaret.X, c.FirstCaret.Y}, c.FirstCaret.Visible,
                  out);
    // Drops the bytes of the two preparing updates, so that the comparison sees the last one
    // alone.
    out.clear();
    writer.Update(first, next, kScreen, {c.NextCaret.X, c.NextCaret.Y}, c.NextCaret.Visible, out);
    EXPECT_EQ(out, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CellWriter, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(CellWriterFrames, FirstFrameSetsEverythingAndWritesEveryCell) {
    TCellWriter writer = MakeWriter(XtermCodes());
    TScreenBuffer frame(3, 2);
    frame.At(2, 1) = {'z', 0x1F};
    std::string out;
    writer.Update(TScreenBuffer(), frame, {3, 2}, {}, false, out);
    // The row change takes a full move, as these codes promise no wrap and the position after the
    // last column is unknown. The attributes stay the same up to the "z", where just the two
    // colours change: 0x1F is 97 and 41.
    EXPECT_EQ(out, Csi("?25l") + Csi("H") + "\x1b(B" + Csi("m") + Csi("37m") + Csi("40m") + "   " +
                       Csi("2;1H") + "  " + Csi("97m") + Csi("41m") + "z");
}

TEST(CellWriterFrames, FirstFrameClearsInTheColourMostCellsHave) {
    TCellWriter writer = MakeWriter(FullCodes());
    TScreenBuffer frame(4, 2);
    // Six of the eight cells keep 0x1F, so this is the colour to clear in.
    frame.Fill({' ', 0x1F});
    frame.At(0, 0) = {'q', 0x07};
    frame.At(3, 1) = {' ', 0x17};  // a blank in another foreground is cleared as well
    std::string out;
    writer.Update(TScreenBuffer(), frame, {4, 2}, {}, false, out);
    // The colours must come before the clear, which fills with the current background. Clearing
    // leaves the cursor at the top left, so "q" needs its colours but no move. The blank in 0x17
    // has the same background, and a foreground does not show on a blank, so nothing is sent for
    // it.
    EXPECT_EQ(
        out, Csi("?25l") + "\x1b(B" + Csi("0;97;41m") + Csi("H") + Csi("2J") + Csi("37;40m") + "q");
}

TEST(CellWriterFrames, WithoutErasingInTheBackgroundTheClearedScreenIsWrittenOver) {
    TTerminalCodes codes = FullCodes();
    codes.EraseInBackground = false;
    TCellWriter writer = MakeWriter(codes);
    TScreenBuffer frame(3, 1);
    frame.Fill({' ', 0x1F});
    std::string out;
    writer.Update(TScreenBuffer(), frame, {3, 1}, {}, false, out);
    // The clear is still sent, but it cannot be relied on for background 1, so the three blanks
    // follow. They need no new colours: those set before the clear still hold.
    EXPECT_EQ(out, Csi("?25l") + "\x1b(B" + Csi("0;97;41m") + Csi("H") + Csi("2J") + "   ");
}

TEST(CellWriterFrames, CellsBeyondTheScreenAreLeftOut) {
    TCellWriter writer = MakeWriter(XtermCodes());
    const TScreenBuffer blank(4, 3);
    std::string out;
    writer.Update(TScreenBuffer(), blank, {2, 1}, {}, false, out);
    // The buffer has 4x3 cells and the screen 2x1, so two blanks of the first row are all that is
    // written.
    EXPECT_EQ(out, Csi("?25l") + Csi("H") + "\x1b(B" + Csi("m") + Csi("37m") + Csi("40m") + "  ");
}

TEST(CellWriterFrames, AfterForgettingNothingIsAssumed) {
    TCellWriter writer = MakeWriter(XtermCodes());
    TScreenBuffer first(10, 3);
    std::string out;
    writer.Update(TScreenBuffer(), first, kScreen, {3, 1}, true, out);
    // Drops what the writer remembers of the terminal's state, not the frames: these come from the
    // caller, so the next update still compares them and writes one cell.
    writer.Forget();
    TScreenBuffer next = first;
    next.At(3, 1) = {'b', 0x07};
    out.clear();
    writer.Update(first, next, kScreen, {4, 1}, true, out);
    // Visibility, position, rendition and colours are all sent again, with a full move since no
    // relative one has a known start. After "b" the cursor is already at the caret, in column 4.
    EXPECT_EQ(out, Csi("?25h") + Csi("2;4H") + "\x1b(B" + Csi("m") + Csi("37m") + Csi("40m") + "b");
}

TEST(CellWriterFrames, ReleaseSetsTheAttributesBackAndForgets) {
    TCellWriter writer = MakeWriter(XtermCodes());
    TScreenBuffer frame(10, 3);
    std::string out;
    writer.Update(TScreenBuffer(), frame, kScreen, {}, false, out);
    out.clear();
    writer.Release(out);
    // The plain rendition also resets the colours, so whatever writes next starts with the
    // terminal's defaults.
    EXPECT_EQ(out, "\x1b(B" + Csi("m"));
    out.clear();
    // The same frame as old and new leaves no cell to write, so the output shows only state that
    // the writer no longer knows.
    writer.Update(frame, frame, kScreen, {}, false, out);
    EXPECT_EQ(out, Csi("?25l"));  // the cursor state too is asked for again
}

// The bottom right cell on a terminal that scrolls when it is written.
struct LastCellCase {
    const char* Name;
    // Both empty stand for a terminal whose automatic margins cannot be switched; the writer must
    // then leave the corner cell out.
    std::string MarginsOff, MarginsOn;
    std::string Expected;  // the first frame left the cursor on the bottom right cell or unknown
};

void PrintTo(const LastCellCase& c, std::ostream* out) {
    *out << c.Name;
}

class CellWriterLastCell : public ::testing::TestWithParam<LastCellCase> {};

TEST_P(CellWriterLastCell, NeverScrollsTheScreen) {
    const LastCellCase& c = GetParam();
    TTerminalCodes codes = XtermCodes();
    // Tells the writer that a glyph in the bottom right cell would move the whole screen up.
    codes.LastCellScrolls = true;
    codes.MarginsOff = c.MarginsOff;
    codes.MarginsOn = c.MarginsOn;
    TCellWriter writer = MakeWriter(codes);
    const TScreenBuffer first(10, 3);
    TScreenBuffer next = first;
    // Changes the corner and its neighbour, to show that leaving out the corner does not hold back
    // the cell before it.
    next.At(8, 2) = {'Y', 0x07};
    next.At(9, 2) = {'Z', 0x07};
    std::string out;
    writer.Update(TScreenBuffer(), first, kScreen, {}, false, out);
    out.clear();
    writer.Update(first, next, kScreen, {}, false, out);
    EXPECT_EQ(out, c.Expected);
}

// Without margin control the first frame stops before the corner, so the cursor stands on column
// 9: one backspace and "Y" are enough, and "Z" never goes out. With it the first frame wrote the
// corner too, which leaves the position unknown. So the next update starts with a full move,
// writes "Y", and switches the margins off just for "Z".
INSTANTIATE_TEST_SUITE_P(
    Cases, CellWriterLastCell,
    ::testing::Values(LastCellCase{"WithoutMarginControlLeftAlone", "", "", "\bY"},
                      LastCellCase{"MarginsOffAroundIt", Csi("?7l"), Csi("?7h"),
                                   Csi("3;9H") + "Y" + Csi("?7l") + "Z" + Csi("?7h")}),
    [](const auto& test) { return std::string(test.param.Name); });

// ---- The cursor: resting hidden on the focused item, and the caret's shape ----

// The caret's shapes as a terminal with the cursor style sets them (block, then the terminal's
// own), or as the Linux console does, where showing the cursor gives it the normal shape.
enum class TShapes { None, Style, Console };

TTerminalCodes ShapeCodes(TShapes shapes) {
    TTerminalCodes c = XtermCodes();
    if (shapes == TShapes::Style) {
        c.BlockCaret = Csi("2 q");
        c.NormalCaret = Csi("0 q");
    } else if (shapes == TShapes::Console) {
        // On the console, showing the cursor also sets its shape. A writer that sent the normal
        // shape after it would send the same thing twice.
        c.ShowCursor = Csi("?25h") + Csi("?0c");
        c.HideCursor = Csi("?25l") + Csi("?1c");
        // Contains the show sequence itself, so a hidden cursor becomes a visible block with this
        // alone, as ConsoleBlockFromHidden expects.
        c.BlockCaret = Csi("?25h") + Csi("?8c");
        // Must come after ShowCursor is changed above; otherwise it would copy xterm's form,
        // without the shape.
        c.NormalCaret = c.ShowCursor;
    }
    return c;
}

// Hidden, but with a place: the writer still moves the cursor there. A default TCursorState has no
// place, and the cursor then stays where writing ended.
TCursorState Rests(int x, int y) {
    return {{x, y}, false, false};
}
TCursorState Caret(int x, int y) {
    return {{x, y}, true, false};
}
// The last flag asks for the block shape; it counts only while the cursor is visible and the
// terminal has such a shape.
TCursorState Block(int x, int y) {
    return {{x, y}, true, true};
}

struct CursorCase {
    const char* Name;
    TShapes Shapes;
    // One update each, over the same blank 10x3 frame; the last one writes `Change` too.
    std::vector<TCursorState> States;
    // Left empty, the last update has no changed cells, and its bytes come from the cursor alone.
    std::optional<Put> Change;
    std::string Expected;  // the bytes of the last update
};

void PrintTo(const CursorCase& c, std::ostream* out) {
    *out << c.Name;
}

class CellWriterCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CellWriterCursor, MovesAndShapesOnlyWhatChanged) {
    const CursorCase& c = GetParam();
    TCellWriter writer = MakeWriter(ShapeCodes(c.Shapes));
    const TScreenBuffer blank(kScreen.x, kScreen.y);
    std::string out;
    // This form takes a point and a visible flag, and moves no hidden cursor. The loop uses the
    // form with a TCursorState, which can also ask for a resting place or a block.
    writer.Update(TScreenBuffer(), blank, kScreen, {}, false, out);
    TScreenBuffer shown = blank;
    for (std::size_t i = 0; i < c.States.size(); ++i) {
        TScreenBuffer next = shown;
        const bool last = i + 1 == c.States.size();
        // The change waits for the last round, so that the earlier ones only bring the cursor into
        // its starting state.
        if (last && c.Change) next.At(c.Change->X, c.Change->Y) = {c.Change->Char, c.Change->Attr};
        // Cleared in each round, so that after the loop only the last update's bytes are left.
        out.clear();
        writer.Update(shown, next, kScreen, c.States[i], out);
        shown = next;
    }
    EXPECT_EQ(out, c.Expected);
}

// The shape is sent only when a visible cursor needs another one. Hiding a block sends no shape,
// so in ShownInAnotherFieldInTheNormalShape the terminal still has the block when the caret
// returns: the expected bytes show the cursor, set the normal shape and then move. For a resting
// place, AfterWritingBackToTheFocusedItem writes "Z" at the top left and must then return to
// column 5 of row 2, though that place has not changed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellWriterCursor,
    ::testing::Values(
        CursorCase{"HiddenCursorMovesToTheFocusedItem",
                   TShapes::None,
                   {Rests(2, 1), Rests(5, 2)},
                   {},
                   Csi("3;6H")},
        CursorCase{
            "SameRestingPlaceSendsNothing", TShapes::None, {Rests(2, 1), Rests(2, 1)}, {}, ""},
        CursorCase{"AfterWritingBackToTheFocusedItem",
                   TShapes::None,
                   {Rests(5, 2), Rests(5, 2)},
                   Put{0, 0, 'Z'},
                   Csi("H") + "Z" + Csi("3;6H")},
        CursorCase{"NoPlaceLeavesItWhereWritingEnded",
                   TShapes::None,
                   {Rests(5, 2), TCursorState{}},
                   Put{0, 0, 'Z'},
                   Csi("H") + "Z"},
        CursorCase{"CaretToAButtonHidesAndMoves",
                   TShapes::None,
                   {Caret(3, 1), Rests(5, 2)},
                   {},
                   Csi("?25l") + Csi("3;6H")},
        CursorCase{
            "OverwritingShowsABlock", TShapes::Style, {Caret(3, 1), Block(3, 1)}, {}, Csi("2 q")},
        CursorCase{"TheBlockIsSentOnce", TShapes::Style, {Block(3, 1), Block(3, 1)}, {}, ""},
        CursorCase{"InsertingAgainGivesTheNormalShape",
                   TShapes::Style,
                   {Block(3, 1), Caret(3, 1)},
                   {},
                   Csi("0 q")},
        CursorCase{"HiddenTheShapeIsLeftAlone",
                   TShapes::Style,
                   {Block(3, 1), Rests(5, 2)},
                   {},
                   Csi("?25l") + Csi("3;6H")},
        CursorCase{"ShownInAnotherFieldInTheNormalShape",
                   TShapes::Style,
                   {Block(3, 1), Rests(5, 2), Caret(3, 1)},
                   {},
                   Csi("?25h") + Csi("0 q") + Csi("2;4H")},
        CursorCase{
            "WithoutShapesTheBlockIsTheCaret", TShapes::None, {Caret(3, 1), Block(3, 1)}, {}, ""},
        CursorCase{"ConsoleBlockFromHidden",
                   TShapes::Console,
                   {Rests(5, 2), Block(3, 1)},
                   {},
                   Csi("?25h") + Csi("?8c") + Csi("2;4H")},
        // Showing the console's cursor gives it the normal shape by itself.
        CursorCase{"ConsoleShownAgainIsNormal",
                   TShapes::Console,
                   {Block(3, 1), Rests(5, 2), Caret(3, 1)},
                   {},
                   Csi("?25h") + Csi("?0c") + Csi("2;4H")}),
    [](const auto& test) { return std::string(test.param.Name); });

// The shape is remembered apart from the rest of the state: Forget() keeps it, and ShapeRestored()
// drops it.
TEST(CellWriterCursorShape, KnownAfterForgettingUntilRestoredFromOutside) {
    TCellWriter writer = MakeWriter(ShapeCodes(TShapes::Style));
    const TScreenBuffer blank(kScreen.x, kScreen.y);
    std::string out;
    writer.Update(TScreenBuffer(), blank, kScreen, Block(3, 1), out);
    EXPECT_TRUE(writer.BlockShown());
    writer.Forget();  // a resize: the terminal keeps the block
    out.clear();
    // The empty old frame draws the whole screen again. The test therefore searches for the
    // shape's sequence instead of comparing all the bytes.
    writer.Update(TScreenBuffer(), blank, kScreen, Block(3, 1), out);
    EXPECT_EQ(out.find(Csi("2 q")), std::string::npos) << out;
    writer.Forget();  // the terminal given back and taken again: its own shape meanwhile
    // Without this call the writer would still take the block as set and leave it out, as the
    // update before has just shown, and the terminal would keep its own shape.
    writer.ShapeRestored();
    out.clear();
    writer.Update(TScreenBuffer(), blank, kScreen, Block(3, 1), out);
    EXPECT_NE(out.find(Csi("2 q")), std::string::npos) << out;
}

}  // namespace
