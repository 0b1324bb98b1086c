// TTerminalModel: a small VT100/xterm-style terminal for the tests. It reads what the cell writer
// sends (cursor moves, select graphic rendition with 8, 16, 256 and direct colours, repeat, erase,
// clear, the line-drawing set by ESC ( 0 or shift-out, UTF-8, automatic margins with or without
// the delayed wrap, a repeat that wraps as xterm's or stops at the right margin as VTE's and
// tmux's) and keeps the screen that results, so that a test can compare the picture
// with the frame instead of the bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TTerminalModel {
  public:
    // What a repeat does at the right margin: go on into the next row as writing does (xterm),
    // or stop in the last column, the cursor then waiting there for the delayed wrap or standing
    // on the last column with no wrap to come (emulators differ: VTE, tmux).
    enum class TRepeatAtMargin { Wraps, StopsWaiting, StopsInTheLastColumn };

    struct TOptions {
        int Width = 80, Height = 25;
        bool AutoWrap = true;
        bool DelayedWrap = true;
        bool EraseInBackground = true;  // erased cells take the current background
        bool Repeats = true;            // knows the repeat (as tmux does not, beyond ASCII)
        TRepeatAtMargin RepeatAtMargin = TRepeatAtMargin::Wraps;
    };

    // What one cell shows. Colours are the writer's colour values (terminal numbers below
    // 1 << 24, direct colours above); kDefaultForeground and kDefaultBackground the terminal's own.
    struct TShown {
        std::string Text = " ";    // the character as UTF-8, or its line-drawing letter
        bool LineDrawing = false;  // Text is a letter of the line-drawing set
        int Foreground = kDefaultForeground;
        int Background = kDefaultBackground;
        bool Bold = false;
        friend bool operator==(const TShown&, const TShown&) = default;
    };
    static constexpr int kDefaultForeground = -10, kDefaultBackground = -11;

    explicit TTerminalModel(TOptions options);

    // Takes more output. A sequence the model does not know is noted in Errors().
    void Feed(std::string_view bytes);

    // The cell as seen: reverse video already applied, and a blank's foreground and boldness
    // (which nobody can see) set aside.
    TShown At(int x, int y) const;
    // How often the screen scrolled: the writer must never make it.
    int Scrolls() const { return scrolls_; }
    const std::vector<std::string>& Errors() const { return errors_; }
    int CursorX() const { return x_; }
    int CursorY() const { return y_; }

    // A cell as the terminal would show it with these attributes, seen as At() sees it.
    static TShown Seen(std::string text, bool lineDrawing, int foreground, int background,
                       bool bold, bool reverse);

  private:
    struct TCellState {
        std::string Text = " ";
        bool LineDrawing = false;
        int Foreground = kDefaultForeground, Background = kDefaultBackground;
        bool Bold = false, Reverse = false;
    };

    std::size_t Index(int x, int y) const;  // of the cell in cells_
    void Print(const std::string& text);
    void Repeat(int count);
    void Control(char c);
    void Csi(std::string_view parameters, char final);
    // The escape sequence, or the UTF-8 character, at text[i]: the place after it, or npos when
    // it is not whole yet.
    std::size_t Escape(const std::string& text, std::size_t i);
    std::size_t Utf8Character(const std::string& text, std::size_t i);
    void Sgr(std::string_view parameters);
    void Erase(int x, int y);
    void MoveCursor(int x, int y);
    void LineFeed();

    TOptions options_;
    std::vector<TCellState> cells_;
    int x_ = 0, y_ = 0;
    bool waiting_ = false;  // at the right margin, waiting for the delayed wrap
    int foreground_ = kDefaultForeground, background_ = kDefaultBackground;
    bool bold_ = false, reverse_ = false;
    bool g0LineDrawing_ = false, g1LineDrawing_ = false, shifted_ = false;
    std::string last_;  // the last character printed, for the repeat
    std::string pending_;
    int scrolls_ = 0;
    std::vector<std::string> errors_;
};
