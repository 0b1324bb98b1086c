#include "framework/terminal/cell_writer.h"

#include <algorithm>
#include <utility>

#include "framework/terminal/frame_diff.h"

namespace {

constexpr int kUnknown = -2;
// Leftward moves of up to this many single steps are weighed against the other forms.
constexpr int kMaxLeftSteps = 4;

}  // namespace

TCellWriter::TCellWriter(TTerminalCodes codes, const std::array<TCellLook, 256>& looks,
                         const std::array<TGlyphCode, 256>& glyphs)
    : codes_(std::move(codes)), looks_(looks), glyphs_(glyphs) {}

void TCellWriter::Forget() {
    x_ = y_ = kUnknown;
    rendition_ = foreground_ = background_ = kUnknown;
    cursorShown_ = kUnknown;
}

void TCellWriter::Release(std::string& out) {
    out += codes_.Rendition[0];
    Forget();
}

// The shortest of the ways the terminal has to get there: the absolute move always, home to the
// top left corner; in the same row a carriage return, steps left, a move to the column or to the
// right, or writing the cells in between again when they already look as the current attributes
// would draw them; in the same column a move to the row.
void TCellWriter::MoveTo(int x, int y, const TScreenBuffer& frame, std::string& out) {
    if (x == x_ && y == y_) return;
    std::string best = codes_.MoveTo(y, x);
    const auto consider = [&best](std::string candidate) {
        if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
    };
    if (x == 0 && y == 0) consider(codes_.Home);
    if (y == y_ && x_ >= 0) {
        if (x == 0) consider(codes_.CarriageReturn);
        if (x < x_ && x_ - x <= kMaxLeftSteps && !codes_.Left.empty()) {
            std::string steps;
            for (int i = x; i < x_; ++i) steps += codes_.Left;
            consider(std::move(steps));
        }
        if (codes_.ToColumn) consider(codes_.ToColumn(x));
        if (x > x_) {
            if (codes_.Right) consider(codes_.Right(x - x_));
            std::string cells;
            bool same = frame.Inside(x - 1, y);
            for (int i = x_; same && i < x; ++i) {
                const TCell cell = frame.At(i, y);
                const TCellLook& look = looks_[cell.Attr];
                const TGlyphCode& glyph = glyphs_[cell.Char];
                same = (look.Rendition | (glyph.LineDrawing ? TCellLook::kLineDrawing : 0)) ==
                           rendition_ &&
                       (look.Foreground < 0 || look.Foreground == foreground_) &&
                       (look.Background < 0 || look.Background == background_);
                cells += glyph.Bytes;
                same = same && cells.size() < best.size();
            }
            if (same) consider(std::move(cells));
        }
    } else if (x == x_ && y_ >= 0 && codes_.ToRow) {
        consider(codes_.ToRow(y));
    }
    out += best;
    x_ = x;
    y_ = y;
}

void TCellWriter::SetLook(std::uint8_t attr, bool lineDrawing, std::string& out) {
    const TCellLook& look = looks_[attr];
    const int rendition = look.Rendition | (lineDrawing ? TCellLook::kLineDrawing : 0);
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
    if (look.Foreground >= 0 && look.Foreground != foreground_) {
        out += codes_.Foreground[static_cast<std::size_t>(look.Foreground)];
        foreground_ = look.Foreground;
    }
    if (look.Background >= 0 && look.Background != background_) {
        out += codes_.Background[static_cast<std::size_t>(look.Background)];
        background_ = look.Background;
    }
}

void TCellWriter::PutCell(int x, int y, const TScreenBuffer& frame, TPoint screen,
                          std::string& out) {
    const bool lastCell = x == screen.x - 1 && y == screen.y - 1;
    const bool guard = lastCell && codes_.LastCellScrolls;
    if (guard && codes_.MarginsOff.empty()) return;
    const TCell cell = frame.At(x, y);
    const TGlyphCode& glyph = glyphs_[cell.Char];
    MoveTo(x, y, frame, out);
    SetLook(cell.Attr, glyph.LineDrawing, out);
    if (guard) out += codes_.MarginsOff;
    out += glyph.Bytes;
    if (guard) out += codes_.MarginsOn;
    x_ = x + 1;
    // At the right margin terminals differ in where the cursor stays.
    if (x_ >= screen.x) x_ = y_ = kUnknown;
}

void TCellWriter::Update(const TScreenBuffer& previous, const TScreenBuffer& next, TPoint screen,
                         TPoint cursor, bool cursorVisible, std::string& out) {
    cursorVisible = cursorVisible && cursor.x >= 0 && cursor.y >= 0 && cursor.x < screen.x &&
                    cursor.y < screen.y;
    const int shown = cursorVisible ? 1 : 0;
    if (shown != cursorShown_) {
        out += cursorVisible ? codes_.ShowCursor : codes_.HideCursor;
        cursorShown_ = shown;
    }
    for (const TCellRun& run : ChangedRuns(previous, next)) {
        if (run.Y >= screen.y) continue;
        const int end = std::min(run.X + run.Length, screen.x);
        for (int x = run.X; x < end; ++x) PutCell(x, run.Y, next, screen, out);
    }
    if (cursorVisible) MoveTo(cursor.x, cursor.y, next, out);
}
