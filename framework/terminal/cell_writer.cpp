#include "framework/terminal/cell_writer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/terminal/frame_diff.h"

namespace {

constexpr int kUnknown = -2;
// Leftward moves of up to this many single steps are weighed against the other forms.
constexpr int kMaxLeftSteps = 4;
// What a move costs at least when a row's end is erased instead of written (the erase leaves the
// cursor where it was).
constexpr std::size_t kMoveAfterErase = 4;

// The parameters of an "ESC [ parameters m" sequence.
std::string_view SgrParameters(const std::string& sequence) {
    std::string_view text(sequence);
    if (text.size() >= 3 && text.starts_with("\x1b[") && text.ends_with('m')) {
        return text.substr(2, text.size() - 3);
    }
    return {};
}

}  // namespace

void TCellWriter::Reset(TTerminalCodes codes, const std::array<TCellLook, 256>& looks,
                        const std::array<TGlyphCode, 256>& glyphs) {
    codes_ = std::move(codes);
    looks_ = looks;
    glyphs_ = glyphs;
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        blank_[i] = glyphs_[i].Bytes == " " && !glyphs_[i].LineDrawing;
    }
    shortestRepeat_ = codes_.RepeatLast ? codes_.RepeatLast(1).size() : 0;
    Forget();
    blockShown_ = false;
}

void TCellWriter::Forget() {
    x_ = y_ = kUnknown;
    rendition_ = foreground_ = background_ = kUnknown;
    lookSet_ = kUnknown;
    cursorShown_ = kUnknown;
    lineDrawingEnabled_ = false;
}

void TCellWriter::Release(std::string& out) {
    out += codes_.Rendition[0];
    Forget();
}

TCellLook TCellWriter::LookOf(TCell cell) const {
    TCellLook look = looks_[cell.Attr];
    if (glyphs_[cell.Char].BlankInForeground) {
        if (look.Foreground >= 0) {
            look.Background = look.Foreground;
        } else {
            look.Rendition ^= TCellLook::kReverse;
        }
    }
    return look;
}

bool TCellWriter::Erasable(TCell cell) const {
    if (!blank_[cell.Char]) return false;
    const TCellLook look = LookOf(cell);
    if ((look.Rendition & TCellLook::kReverse) != 0) return false;
    // Without colours an erased cell is a plain blank; with them it takes the background the
    // terminal paints erased cells in, where it does.
    return look.Background < 0 || codes_.EraseInBackground;
}

bool TCellWriter::ErasedLooksLike(TCell cell) const {
    if (!Erasable(cell) || rendition_ < 0 || (rendition_ & TCellLook::kReverse) != 0) return false;
    const int background = LookOf(cell).Background;
    return background < 0 || background == background_;
}

// The shortest of the ways the terminal has to get there: the absolute move always, home to the
// top left corner; in the same row a carriage return, steps left, a move to the column or to the
// right, or writing the cells in between again when they already look as the current attributes
// would draw them; in the same column a move to the row. From the right margin, where the cursor
// waits for the delayed wrap, the next character goes to the start of the next row by itself;
// only absolute moves are trusted from there.
void TCellWriter::MoveTo(int x, int y, const TScreenBuffer& frame, TPoint screen, bool forWriting,
                         std::string& out) {
    if (x == x_ && y == y_) return;
    const bool waiting = x_ == screen.x;
    if (waiting && forWriting && x == 0 && y == y_ + 1 && y < screen.y) {
        x_ = x;
        y_ = y;
        return;
    }
    std::string best = codes_.MoveTo(y, x);
    if (x == 0 && y == 0) Consider(codes_.Home, best);
    if (y == y_ && x_ >= 0) {
        ConsiderInRow(x, frame, waiting, best);
    } else if (x == x_ && !waiting && y_ >= 0 && codes_.ToRow) {
        Consider(codes_.ToRow(y), best);
    }
    out += best;
    x_ = x;
    y_ = y;
}

void TCellWriter::Consider(std::string candidate, std::string& best) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
}

void TCellWriter::ConsiderInRow(int x, const TScreenBuffer& frame, bool waiting,
                                std::string& best) const {
    if (x == 0) Consider(codes_.CarriageReturn, best);
    if (codes_.ToColumn) Consider(codes_.ToColumn(x), best);
    if (!waiting && x < x_ && x_ - x <= kMaxLeftSteps && !codes_.Left.empty()) {
        std::string steps;
        for (int i = x; i < x_; ++i) steps += codes_.Left;
        Consider(std::move(steps), best);
    }
    if (!waiting && x > x_) {
        if (codes_.Right) Consider(codes_.Right(x - x_), best);
        Consider(CellsAgain(x, y_, frame, best.size()), best);
    }
}

std::string TCellWriter::CellsAgain(int x, int y, const TScreenBuffer& frame,
                                    std::size_t shorterThan) const {
    std::string cells;
    if (!frame.Inside(x - 1, y)) return {};
    for (int i = x_; i < x; ++i) {
        const TCell cell = frame.At(i, y);
        const TCellLook look = LookOf(cell);
        const TGlyphCode& glyph = glyphs_[cell.Char];
        const bool same =
            (look.Rendition | (glyph.LineDrawing ? TCellLook::kLineDrawing : 0)) == rendition_ &&
            (look.Foreground < 0 || look.Foreground == foreground_) &&
            (look.Background < 0 || look.Background == background_);
        cells += glyph.Bytes;
        if (!same || cells.size() >= shorterThan) return {};
    }
    return cells;
}

void TCellWriter::SetLook(TCell cell, std::string& out) {
    // What decides the look: the attribute, and whether the glyph is in the line-drawing set or
    // a blank in the foreground colour. The same as last set, nothing changes.
    const TGlyphCode& glyph = glyphs_[cell.Char];
    const int key =
        cell.Attr | (glyph.LineDrawing ? 0x100 : 0) | (glyph.BlankInForeground ? 0x200 : 0);
    if (key == lookSet_) return;
    const TCellLook look = LookOf(cell);
    const bool lineDrawing = glyph.LineDrawing;
    const int rendition = look.Rendition | (lineDrawing ? TCellLook::kLineDrawing : 0);
    if (codes_.CombinedRendition) {
        SetLookInOneSequence(look, rendition, out);
    } else {
        SetLookPieceByPiece(look, rendition, out);
    }
    lookSet_ = key;
}

void TCellWriter::SetLookInOneSequence(const TCellLook& look, int rendition, std::string& out) {
    const bool lineDrawing = (rendition & TCellLook::kLineDrawing) != 0;
    if (rendition_ < 0 || ((rendition ^ rendition_) & TCellLook::kLineDrawing) != 0) {
        out += lineDrawing ? codes_.LineDrawingOn : codes_.LineDrawingOff;
    }
    constexpr int kAttributes = TCellLook::kBold | TCellLook::kReverse;
    const int wanted = rendition & kAttributes;
    std::string parameters;
    const auto add = [&parameters](std::string_view p) {
        if (!parameters.empty()) parameters += ';';
        parameters += p;
    };
    if (rendition_ < 0 || (rendition_ & kAttributes & ~wanted) != 0) {
        add("0");
        foreground_ = background_ = -1;  // the terminal's own colours
        if (wanted & TCellLook::kBold) add("1");
        if (wanted & TCellLook::kReverse) add("7");
    } else {
        if ((wanted & ~rendition_) & TCellLook::kBold) add("1");
        if ((wanted & ~rendition_) & TCellLook::kReverse) add("7");
    }
    if (look.Foreground >= 0 && look.Foreground != foreground_) {
        add(SgrParameters(codes_.Foreground(look.Foreground)));
        foreground_ = look.Foreground;
    }
    if (look.Background >= 0 && look.Background != background_) {
        add(SgrParameters(codes_.Background(look.Background)));
        background_ = look.Background;
    }
    if (!parameters.empty()) out += "\x1b[" + parameters + "m";
    rendition_ = rendition;
}

void TCellWriter::SetLookPieceByPiece(const TCellLook& look, int rendition, std::string& out) {
    const bool lineDrawing = (rendition & TCellLook::kLineDrawing) != 0;
    if (rendition != rendition_) {
        const std::string& toggle = lineDrawing ? codes_.LineDrawingOn : codes_.LineDrawingOff;
        if (rendition_ >= 0 && (rendition ^ rendition_) == TCellLook::kLineDrawing &&
            !toggle.empty()) {
            out += toggle;
        } else {
            out += codes_.Rendition[static_cast<std::size_t>(rendition)];
            // Setting the attributes may also have reset the colours.
            foreground_ = background_ = kUnknown;
        }
        rendition_ = rendition;
    }
    if (look.Foreground >= 0 && look.Foreground != foreground_ && codes_.Foreground) {
        out += codes_.Foreground(look.Foreground);
        foreground_ = look.Foreground;
    }
    if (look.Background >= 0 && look.Background != background_ && codes_.Background) {
        out += codes_.Background(look.Background);
        background_ = look.Background;
    }
}

void TCellWriter::Advance(int x, int y, TPoint screen) {
    if (x < screen.x) {
        x_ = x;
        y_ = y;
    } else if (codes_.AutoWrap && codes_.DelayedWrap) {
        x_ = screen.x;  // waiting at the margin
        y_ = y;
    } else {
        // Terminals without the delayed wrap differ in where the cursor stays.
        x_ = y_ = kUnknown;
    }
}

// A repeat never goes over a row's end: emulators differ there (xterm wraps, VTE and tmux stop at
// the margin), so each row's part of the cells goes out on its own.
void TCellWriter::WriteEqualCells(int x, int y, int count, TCell cell, const TScreenBuffer& frame,
                                  TPoint screen, std::string& out) {
    while (count > 0) {
        const int inRow = std::min(count, screen.x - x);
        count -= inRow;
        WriteEqualCellsInRow(x, y, inRow, cell, frame, screen, out);
        x = 0;
        ++y;
    }
}

void TCellWriter::WriteEqualCellsInRow(int x, int y, int count, TCell cell,
                                       const TScreenBuffer& frame, TPoint screen,
                                       std::string& out) {
    const std::string& glyph = glyphs_[cell.Char].Bytes;
    if (count == 1) {  // a cell on its own: written as it is, never erased
        MoveTo(x, y, frame, screen, true, out);
        SetLook(cell, out);
        out += glyph;
        Advance(x + 1, y, screen);
        return;
    }
    const auto repeatOf = [this](int more) {
        return more >= 1 && codes_.RepeatLast ? codes_.RepeatLast(more) : std::string();
    };
    // Written one by one, or as the glyph and a repeat when that is shorter.
    // (No repeat is shorter than that of one more: below that it is not asked for.)
    const auto shortest = [this, &glyph, &repeatOf](int n) {
        const std::size_t plainSize = glyph.size() * static_cast<std::size_t>(n);
        std::string text;
        if (n >= 2 && plainSize > glyph.size() + shortestRepeat_) {
            const std::string repeat = repeatOf(n - 1);
            if (!repeat.empty() && glyph.size() + repeat.size() < plainSize) {
                text = glyph;
                text += repeat;
                return text;
            }
        }
        text.reserve(plainSize);
        for (int i = 0; i < n; ++i) text += glyph;
        return text;
    };
    std::string written = shortest(count);
    bool cursorLost = false;
    const bool toMargin = x + count == screen.x;
    if (toMargin && written.size() < glyph.size() * static_cast<std::size_t>(count)) {
        // Where the cursor stands after a repeat to the last column differs between emulators.
        // With the delayed wrap, the last cell written on its own leaves it waiting at the margin,
        // from where the next row starts without a move (and any other move is absolute anyway).
        if (codes_.AutoWrap && codes_.DelayedWrap) {
            written = shortest(count - 1) + glyph;
        } else {
            cursorLost = true;
        }
    }
    // A blank end of the row, erased in the cell's background once that is set. The erase
    // writes no character, so the cursor must really be there: no wrap from the margin.
    const bool erase = toMargin && !codes_.EraseToEnd.empty() && Erasable(cell) &&
                       codes_.EraseToEnd.size() + kMoveAfterErase < written.size();
    MoveTo(x, y, frame, screen, !erase, out);
    SetLook(cell, out);
    if (erase) {
        out += codes_.EraseToEnd;
        return;
    }
    out += written;
    if (cursorLost) {
        x_ = y_ = kUnknown;
    } else {
        Advance(x + count, y, screen);
    }
}

// Each run goes out as groups of equal cells. Where the terminal repeats, a group that reaches the
// end of its run goes on over the unchanged cells of its row that already show the same, when that
// takes it into a later run: the repeat costs no more and the move there is saved.
TCell TCellWriter::TCellsInOrder::operator()(int i) const {
    return straight_ ? cells_[i] : frame_.At(i % width_, i / width_);
}

// Equal cells as far as they go within the run; an erase only reaches the end of the row.
// Where the terminal repeats and the group reaches the run's end, it goes on over the equal
// cells after it up to the row's end, where the repeat stops, when that takes it into the next
// run (which starts at `nextRun`).
int TCellWriter::GroupLength(const TCellsInOrder& cellAt, int at, int end, int nextRun,
                             int lastCell) const {
    const TCell cell = cellAt(at);
    int count = 1;
    const int limit = codes_.LastCellScrolls ? std::min(end, lastCell) : end;
    while (at + count < limit && cellAt(at + count) == cell) ++count;
    if (at + count != end || !codes_.RepeatLast) return count;
    const int width = cellAt.Width();
    const int rowEnd = ((at + count - 1) / width + 1) * width;
    const int reach = codes_.LastCellScrolls ? std::min(rowEnd, lastCell) : rowEnd;
    int further = count;
    while (at + further < reach && cellAt(at + further) == cell) ++further;
    return nextRun < at + further ? further : count;
}

// The bottom right cell of a terminal that scrolls when it is written: with the margins off
// around it where they can be switched, else left alone.
void TCellWriter::WriteLastCell(int x, int y, TCell cell, const TScreenBuffer& frame, TPoint screen,
                                std::string& out) {
    if (codes_.MarginsOff.empty()) return;
    MoveTo(x, y, frame, screen, true, out);
    SetLook(cell, out);
    out += codes_.MarginsOff + glyphs_[cell.Char].Bytes + codes_.MarginsOn;
    x_ = y_ = kUnknown;
}

void TCellWriter::WriteRuns(const std::vector<TRun>& runs, const TScreenBuffer& frame,
                            TPoint screen, std::string& out) {
    if (runs.empty()) return;
    const int width = screen.x;
    const int lastCell = width * screen.y - 1;
    const TCellsInOrder cellAt(frame, width);
    int at = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const int end = runs[r].Y * width + runs[r].X + runs[r].Length;
        at = std::max(at, runs[r].Y * width + runs[r].X);
        while (at < end) {
            const int x = at % width;
            const int y = at / width;
            const TCell cell = cellAt(at);
            if (at == lastCell && codes_.LastCellScrolls) {
                WriteLastCell(x, y, cell, frame, screen, out);
                ++at;
                continue;
            }
            const int nextRun =
                r + 1 < runs.size() ? runs[r + 1].Y * width + runs[r + 1].X : lastCell + 1;
            const int count = GroupLength(cellAt, at, end, nextRun, lastCell);
            WriteEqualCells(x, y, count, cell, frame, screen, out);
            at += count;
        }
    }
}

void TCellWriter::SetCaret(bool visible, bool block, std::string& out) {
    const int shown = visible ? 1 : 0;
    if (shown != cursorShown_) {
        // Where showing the cursor gives it the normal shape, the block's bytes show it too.
        const bool showsNormal = codes_.ShowCursor == codes_.NormalCaret;
        if (visible && showsNormal) blockShown_ = false;
        if (!(block && showsNormal)) out += visible ? codes_.ShowCursor : codes_.HideCursor;
        cursorShown_ = shown;
    }
    if (block && !blockShown_) {
        out += codes_.BlockCaret;
        blockShown_ = true;
    } else if (visible && !block && blockShown_) {
        out += codes_.NormalCaret;
        blockShown_ = false;
    }
}

// The attribute whose background the most cells of the screen have (a cell in reverse video
// does not count: its background is drawn in the foreground colour), the one of them most cells
// have where several share it; light grey on black when every cell is in reverse.
std::uint8_t TCellWriter::ClearAttribute(const TScreenBuffer& frame, TPoint screen) const {
    std::array<int, 256> count{};
    for (int y = 0; y < screen.y; ++y) {
        const TCell* row = &frame.At(0, y);
        for (int x = 0; x < screen.x; ++x) ++count[row[x].Attr];
    }
    std::vector<int> used;  // the attributes the frame has, in order
    for (int a = 0; a < 256; ++a) {
        if (count[a] != 0) used.push_back(a);
    }
    int best = 0, bestTotal = -1;
    for (const int a : used) {
        if ((looks_[a].Rendition & TCellLook::kReverse) != 0) continue;
        int total = 0;
        for (const int b : used) {
            if (looks_[b].Background == looks_[a].Background) total += count[b];
        }
        if (total > bestTotal || (total == bestTotal && count[a] > count[best])) {
            best = a;
            bestTotal = total;
        }
    }
    return bestTotal < 0 ? 0x07 : static_cast<std::uint8_t>(best);
}

bool TCellWriter::ClearScreen(const TScreenBuffer& frame, TPoint screen, std::string& out) {
    if (codes_.Clear.empty()) return false;
    SetLook({' ', ClearAttribute(frame, screen)}, out);
    out += codes_.Clear;
    x_ = y_ = 0;
    return true;
}

std::vector<TCellWriter::TRun> TCellWriter::RunsNotCleared(const TScreenBuffer& frame,
                                                           TPoint screen, bool cleared) const {
    // Whether the clear drew the cell already, by attribute for the plain blanks.
    std::array<bool, 256> erased{};
    for (std::size_t a = 0; a < erased.size(); ++a) {
        erased[a] = cleared && ErasedLooksLike({' ', static_cast<std::uint8_t>(a)});
    }
    const auto drawn = [&](TCell cell) {
        if (!cleared || !blank_[cell.Char]) return false;
        return glyphs_[cell.Char].BlankInForeground ? ErasedLooksLike(cell) : erased[cell.Attr];
    };
    std::vector<TRun> runs;
    for (int y = 0; y < screen.y; ++y) {
        const TCell* row = &frame.At(0, y);
        int x = 0;
        while (x < screen.x) {
            if (drawn(row[x])) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < screen.x && !drawn(row[x])) ++x;
            runs.push_back({start, y, x - start});
        }
    }
    return runs;
}

namespace {

// The runs of cells that differ, cut to the screen.
std::vector<TCellWriter::TRun> ChangedRunsOnScreen(const TScreenBuffer& previous,
                                                   const TScreenBuffer& next, const TRect& changed,
                                                   TPoint screen) {
    std::vector<TCellWriter::TRun> runs;
    for (const TCellRun& run : ChangedRuns(previous, next, changed)) {
        if (run.Y >= screen.y || run.X >= screen.x) continue;
        runs.push_back({run.X, run.Y, std::min(run.X + run.Length, screen.x) - run.X});
    }
    return runs;
}

// Runs that meet at a row's end as one, for a terminal that wraps there as the cells are written.
std::vector<TCellWriter::TRun> JoinedAtRowEnds(const std::vector<TCellWriter::TRun>& runs,
                                               int width) {
    std::vector<TCellWriter::TRun> joined;
    for (const TCellWriter::TRun& run : runs) {
        if (!joined.empty()) {
            TCellWriter::TRun& last = joined.back();
            if (last.Y * width + last.X + last.Length == run.Y * width + run.X && run.X == 0) {
                last.Length += run.Length;
                continue;
            }
        }
        joined.push_back(run);
    }
    return joined;
}

}  // namespace

void TCellWriter::Update(const TScreenBuffer& previous, const TScreenBuffer& next,
                         const TRect& changed, TPoint screen, const TCursorState& cursor,
                         std::string& out) {
    const TPoint at = cursor.Where;
    const bool placed = at.x >= 0 && at.y >= 0 && at.x < std::min(screen.x, next.Width()) &&
                        at.y < std::min(screen.y, next.Height());
    const bool cursorVisible = cursor.Visible && placed;
    // The shape changes only while the caret shows (the normal shape's bytes may show it).
    SetCaret(cursorVisible, cursorVisible && cursor.Block && !codes_.BlockCaret.empty(), out);
    if (!lineDrawingEnabled_) {
        out += codes_.EnableLineDrawing;
        lineDrawingEnabled_ = true;
    }
    screen = {std::min(screen.x, next.Width()), std::min(screen.y, next.Height())};
    std::vector<TRun> runs;
    const bool unknown =
        previous.Width() != next.Width() || previous.Height() != next.Height() || next.Width() == 0;
    if (unknown && screen.x > 0 && screen.y > 0) {
        // The screen is cleared in the colour most cells have, then what differs from a blank in
        // that colour is written.
        const bool cleared = ClearScreen(next, screen, out);
        runs = RunsNotCleared(next, screen, cleared);
    } else if (!unknown) {
        runs = ChangedRunsOnScreen(previous, next, changed, screen);
    }
    // Runs that meet at a row's end become one where the terminal wraps predictably.
    if (codes_.AutoWrap && codes_.DelayedWrap && !codes_.LastCellScrolls) {
        runs = JoinedAtRowEnds(runs, screen.x);
    }
    WriteRuns(runs, next, screen, out);
    // Shown or hidden, the cursor goes to its place: a hidden one rests on the focused item.
    if (placed) MoveTo(at.x, at.y, next, screen, false, out);
}
