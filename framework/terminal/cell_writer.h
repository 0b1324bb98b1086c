// TCellWriter: the bytes that bring a terminal from one frame to the next. It remembers where the
// terminal's cursor is and which attributes and colours are set, so that nothing is sent twice:
// a character typed after the last one goes out as that character alone.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/geometry.h"
#include "framework/screen_buffer.h"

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
    // Sets exactly these attributes, all others off: by kBold | kReverse | kLineDrawing.
    std::array<std::string, 8> Rendition;
    // The line-drawing character set on and off alone, leaving the other attributes.
    std::string LineDrawingOn, LineDrawingOff;
    // By terminal colour number (0-15).
    std::array<std::string, 16> Foreground, Background;
    std::string ShowCursor, HideCursor;
    // Writing the bottom right cell scrolls the screen (automatic margins without the delayed
    // wrap); MarginsOff and MarginsOn switch the margins around it where the terminal can,
    // else that cell is left alone.
    bool LastCellScrolls = false;
    std::string MarginsOff, MarginsOn;
};

// How one attribute byte looks on the terminal.
struct TCellLook {
    static constexpr std::uint8_t kBold = 1, kReverse = 2, kLineDrawing = 4;
    std::uint8_t Rendition = 0;   // kBold | kReverse
    std::int8_t Foreground = -1;  // terminal colour number, -1 for none (no colours)
    std::int8_t Background = -1;
};

// How one code page 437 byte is sent: its bytes, and whether in the line-drawing set.
struct TGlyphCode {
    std::string Bytes;
    bool LineDrawing = false;
};

class TCellWriter {
  public:
    TCellWriter() = default;
    TCellWriter(TTerminalCodes codes, const std::array<TCellLook, 256>& looks,
                const std::array<TGlyphCode, 256>& glyphs);

    // Appends to `out` what turns `previous` into `next` on a terminal of `screen` cells (the
    // cells of either frame beyond it are left out) and puts the caret at `cursor` when
    // `cursorVisible`, else hides it. Every cell is written when the sizes of the frames differ.
    void Update(const TScreenBuffer& previous, const TScreenBuffer& next, TPoint screen,
                TPoint cursor, bool cursorVisible, std::string& out);
    // The terminal's state is unknown from now on (it was resized, stopped, or written by another
    // program): the next bytes assume nothing about the cursor or the attributes.
    void Forget();
    // Appends what sets the attributes back to normal, as before the program started, and
    // forgets the state.
    void Release(std::string& out);

  private:
    // `frame` is what the terminal shows once the update is out.
    void MoveTo(int x, int y, const TScreenBuffer& frame, std::string& out);
    void SetLook(std::uint8_t attr, bool lineDrawing, std::string& out);
    void PutCell(int x, int y, const TScreenBuffer& frame, TPoint screen, std::string& out);

    TTerminalCodes codes_;
    std::array<TCellLook, 256> looks_{};
    std::array<TGlyphCode, 256> glyphs_{};

    // What the terminal is known to have set; -2 for unknown.
    int x_ = -2, y_ = -2;
    int rendition_ = -2;  // TCellLook::Rendition | kLineDrawing
    int foreground_ = -2, background_ = -2;
    int cursorShown_ = -2;
};
