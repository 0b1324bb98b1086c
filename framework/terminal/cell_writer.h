// TCellWriter: the bytes that bring a terminal from one frame to the next. It remembers where the
// terminal's cursor is and which attributes and colours are set, so that nothing is sent twice:
// a character typed after the last one goes out as that character alone; runs of equal cells go
// out as one glyph and a repeat, blank ends of rows as an erase.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/geometry.h"
#include "framework/screen_buffer.h"
#include "framework/screen_driver.h"

// The control sequences of one terminal, as the bytes to send (padding resolved); an empty string
// or function where the terminal lacks the capability.
struct TTerminalCodes {
    std::function<std::string(int row, int col)> MoveTo;  // absolute (required)
    std::function<std::string(int col)> ToColumn;         // in the same row
    std::function<std::string(int row)> ToRow;            // in the same column
    std::function<std::string(int count)> Right;          // count columns right
    std::string Home;                                     // to the top left corner
    std::string CarriageReturn;                           // to column 0
    std::string Left;                                     // one column left
    // Sent right after a character: `count` more of it, as if written again. Never sent to go
    // over the right margin: some terminals wrap there as writing does, others stop.
    std::function<std::string(int count)> RepeatLast;
    std::string EraseToEnd;  // blanks from the cursor to the end of its row, cursor unmoved
    std::string Clear;       // blanks the whole screen, cursor to the top left corner
    // Erasing paints the current background colour (else the terminal's default one).
    bool EraseInBackground = false;
    // Sets exactly these attributes, all others off: by kBold | kReverse | kLineDrawing.
    std::array<std::string, 8> Rendition;
    // The line-drawing character set on and off alone, leaving the other attributes.
    std::string LineDrawingOn, LineDrawingOff;
    // Makes the line-drawing set available (sent before the first frame, and again after the
    // state was forgotten).
    std::string EnableLineDrawing;
    // By colour value (TCellLook::Foreground, Background).
    std::function<std::string(int color)> Foreground, Background;
    // The terminal takes ECMA-48's select graphic rendition: Foreground and Background are
    // "ESC [ parameters m", bold is parameter 1, reverse 7 and 0 sets all off, so any of them go
    // together into one sequence. The line-drawing set is still switched on its own.
    bool CombinedRendition = false;
    std::string ShowCursor, HideCursor;
    // The shown caret as a block, and back in the terminal's normal shape (empty where the
    // terminal cannot change it). ShowCursor may set the normal shape too (as cnorm does where
    // the block is cvvis): then NormalCaret is the same bytes.
    std::string BlockCaret, NormalCaret;
    // Automatic margins: writing the last column moves on to the next row; with the delayed wrap
    // (DelayedWrap) only when the next character comes, so that the cursor waits at the margin.
    bool AutoWrap = false;
    bool DelayedWrap = false;
    // Writing the bottom right cell scrolls the screen (automatic margins without the delayed
    // wrap); MarginsOff and MarginsOn switch the margins around it where the terminal can,
    // else that cell is left alone.
    bool LastCellScrolls = false;
    std::string MarginsOff, MarginsOn;
};

// How one attribute byte looks on the terminal.
struct TCellLook {
    static constexpr std::uint8_t kBold = 1, kReverse = 2, kLineDrawing = 4;
    // Colour values above this are direct colours, 0xRRGGBB in the low 24 bits; below it the
    // terminal's own colour numbers.
    static constexpr int kDirect = 1 << 24;
    std::uint8_t Rendition = 0;  // kBold | kReverse
    int Foreground = -1;         // colour value, -1 for none (no colours)
    int Background = -1;
    friend bool operator==(const TCellLook&, const TCellLook&) = default;
};

// How one code page 437 byte is sent: its bytes, and whether in the line-drawing set. A glyph
// the terminal cannot show whose shape is a block of the foreground colour is sent as a blank
// drawn in the foreground colour (BlankInForeground: its bytes are a space).
struct TGlyphCode {
    std::string Bytes;
    bool LineDrawing = false;
    bool BlankInForeground = false;
};

class TCellWriter {
  public:
    TCellWriter() = default;
    TCellWriter(TTerminalCodes codes, const std::array<TCellLook, 256>& looks,
                const std::array<TGlyphCode, 256>& glyphs) {
        Reset(std::move(codes), looks, glyphs);
    }
    // Makes this writer what the constructor would, in place (its tables are some 15 KB).
    void Reset(TTerminalCodes codes, const std::array<TCellLook, 256>& looks,
               const std::array<TGlyphCode, 256>& glyphs);

    // Appends to `out` what turns `previous` into `next` on a terminal of `screen` cells (the
    // cells of either frame beyond it are left out) and puts the cursor as `cursor` says: shown
    // as the caret (a block where it asks for one and the terminal has it) or hidden, and moved
    // to its place when that is on the screen, else left where writing ended. When the previous
    // frame is unknown (empty, or its size differs) the screen is first cleared in the colour
    // most of the frame's cells have, and only what differs from that is written.
    void Update(const TScreenBuffer& previous, const TScreenBuffer& next, TPoint screen,
                const TCursorState& cursor, std::string& out) {
        Update(previous, next, next.Extent(), screen, cursor, out);
    }
    // The same where `next` differs from `previous` at most inside `changed`: nothing else is
    // compared.
    void Update(const TScreenBuffer& previous, const TScreenBuffer& next, const TRect& changed,
                TPoint screen, const TCursorState& cursor, std::string& out);
    // The same with the caret at `cursor` when `cursorVisible`, else hidden where writing ended.
    void Update(const TScreenBuffer& previous, const TScreenBuffer& next, TPoint screen,
                TPoint cursor, bool cursorVisible, std::string& out) {
        Update(previous, next, screen,
               TCursorState{cursorVisible ? cursor : TPoint{-1, -1}, cursorVisible, false}, out);
    }
    // Whether the caret has been made a block since the terminal's normal shape was last set.
    bool BlockShown() const { return blockShown_; }
    // The terminal's state is unknown from now on (it was resized, stopped, or written by another
    // program): the next bytes assume nothing about the cursor or the attributes. The caret's
    // shape is still known: a resize leaves it.
    void Forget();
    // The caret has been given its normal shape from outside (the terminal given back).
    void ShapeRestored() { blockShown_ = false; }
    // Appends what sets the attributes back to normal, as before the program started, and
    // forgets the state.
    void Release(std::string& out);

    // How the cell is drawn: its look (with the glyph's blank drawn in the foreground colour
    // already applied) and the glyph.
    TCellLook LookOf(TCell cell) const;
    const TGlyphCode& GlyphOf(TCell cell) const { return glyphs_[cell.Char]; }

    // Cells in screen order from (X, Y) on; a run may go on past the end of its row into the
    // next one, where the terminal wraps as the cells are written.
    struct TRun {
        int X = 0;
        int Y = 0;
        int Length = 0;
    };

  private:
    // The cells of a frame by their place in screen order (y * width + x); straight from the
    // frame when its rows are the screen's.
    class TCellsInOrder {
      public:
        TCellsInOrder(const TScreenBuffer& frame, int width)
            : frame_(frame),
              width_(width),
              cells_(&frame.At(0, 0)),
              straight_(frame.Width() == width) {}
        TCell operator()(int i) const;
        int Width() const { return width_; }

      private:
        const TScreenBuffer& frame_;
        int width_;
        const TCell* cells_;
        bool straight_;
    };
    int GroupLength(const TCellsInOrder& cellAt, int at, int end, int nextRun, int lastCell) const;

    // Shows or hides the caret, and gives it the block shape or the normal one.
    void SetCaret(bool visible, bool block, std::string& out);
    // The attribute the screen is cleared in for `frame`: the one whose background most cells
    // share.
    std::uint8_t ClearAttribute(const TScreenBuffer& frame, TPoint screen) const;
    // Clears the screen in the colour of ClearAttribute; false where the terminal cannot.
    bool ClearScreen(const TScreenBuffer& frame, TPoint screen, std::string& out);
    // The runs of `frame` that a clear in the look now set has not drawn already (all of them
    // when not `cleared`).
    std::vector<TRun> RunsNotCleared(const TScreenBuffer& frame, TPoint screen, bool cleared) const;
    // Writes the changed runs, `frame` being what the terminal shows once they are out.
    void WriteRuns(const std::vector<TRun>& runs, const TScreenBuffer& frame, TPoint screen,
                   std::string& out);
    void WriteLastCell(int x, int y, TCell cell, const TScreenBuffer& frame, TPoint screen,
                       std::string& out);
    // Writes `count` equal cells from (x, y) on, `frame` being what the terminal shows once the
    // update is out.
    void WriteEqualCells(int x, int y, int count, TCell cell, const TScreenBuffer& frame,
                         TPoint screen, std::string& out);
    // The same within one row, to its end at most.
    void WriteEqualCellsInRow(int x, int y, int count, TCell cell, const TScreenBuffer& frame,
                              TPoint screen, std::string& out);
    // `frame` is what the terminal shows once the update is out; `forWriting` when a character
    // is written right after the move.
    void MoveTo(int x, int y, const TScreenBuffer& frame, TPoint screen, bool forWriting,
                std::string& out);
    // `candidate` in place of `best` where it is shorter (and not empty: the terminal lacks it).
    static void Consider(std::string candidate, std::string& best);
    // The moves within the cursor's row to column `x` weighed against `best`; `waiting`: the
    // cursor waits at the right margin.
    void ConsiderInRow(int x, const TScreenBuffer& frame, bool waiting, std::string& best) const;
    // The cells from the cursor up to column `x` of row `y` written again, where they already
    // show what the attributes set would draw and that is shorter than `shorterThan` bytes;
    // empty otherwise.
    std::string CellsAgain(int x, int y, const TScreenBuffer& frame, std::size_t shorterThan) const;
    void SetLook(TCell cell, std::string& out);
    // The same where one select-graphic-rendition sequence sets the attributes and colours
    // together, and where each goes out in the terminal's own sequence.
    void SetLookInOneSequence(const TCellLook& look, int rendition, std::string& out);
    void SetLookPieceByPiece(const TCellLook& look, int rendition, std::string& out);
    // Whether erasing can draw the cell once its look is set, and whether an erase with the
    // look that is set draws it.
    bool Erasable(TCell cell) const;
    bool ErasedLooksLike(TCell cell) const;
    // The cursor after writing up to column `x` of row `y` (x may be the screen's width).
    void Advance(int x, int y, TPoint screen);

    TTerminalCodes codes_;
    std::array<TCellLook, 256> looks_{};
    std::array<TGlyphCode, 256> glyphs_{};
    std::array<bool, 256> blank_{};   // the glyph is sent as a blank
    std::size_t shortestRepeat_ = 0;  // the bytes of a repeat of one more

    // What the terminal is known to have set; -2 for unknown. x_ equal to the screen's width is
    // the cursor waiting at the right margin of row y_ for the delayed wrap.
    int x_ = -2, y_ = -2;
    int rendition_ = -2;  // TCellLook::Rendition | kLineDrawing
    int foreground_ = -2, background_ = -2;
    // The attribute and glyph kind (SetLook's key) the look now set was set for; -2 for none.
    int lookSet_ = -2;
    int cursorShown_ = -2;
    bool blockShown_ = false;
    bool lineDrawingEnabled_ = false;
};
