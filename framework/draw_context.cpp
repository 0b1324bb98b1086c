/*
 * Maps coordinates relative to a view onto the screen buffer and drops what falls outside the
 * clip. Put tests one cell at a time, while Fill and Recolor clip their rectangle once through
 * OnScreen. The text writers go through Put, so their column advances even where nothing shows.
 */
#include "framework/draw_context.h"

#include <algorithm>

TDrawContext::TDrawContext(TScreenBuffer& screen, TPoint origin, TRect clip)
    : screen_(&screen), origin_(origin), clip_(clip) {
    // Confined to the buffer, the clip alone decides whether a cell may be touched.
    clip_.Intersect(screen.Extent());
}

// With origin (10,5), bounds (2,1)-(8,4) give origin (12,6) and a clip of at most (12,6)-(18,9);
// nesting can only shrink the clip.
TDrawContext TDrawContext::Sub(const TRect& bounds) const {
    TRect clip(bounds.a + origin_, bounds.b + origin_);
    clip.Intersect(clip_);
    return TDrawContext(*screen_, bounds.a + origin_, clip);
}

void TDrawContext::Put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
    const TPoint p{x + origin_.x, y + origin_.y};
    if (!clip_.Contains(p)) return;
    screen_->At(p.x, p.y) = TCell{ch, attr};
}

TRect TDrawContext::OnScreen(const TRect& area) const {
    TRect r(area.a + origin_, area.b + origin_);
    r.Intersect(clip_);
    return r;
}

void TDrawContext::Fill(const TRect& area, std::uint8_t ch, std::uint8_t attr) {
    const TRect r = OnScreen(area);
    if (r.Empty()) return;
    for (int y = r.a.y; y < r.b.y; ++y) {
        TCell* row = &screen_->At(r.a.x, y);
        std::fill(row, row + r.Width(), TCell{ch, attr});
    }
}

int TDrawContext::Text(int x, int y, std::string_view text, std::uint8_t attr) {
    for (char c : text) Put(x++, y, static_cast<std::uint8_t>(c), attr);
    return x;
}

int TDrawContext::TildeText(int x, int y, std::string_view text, std::uint8_t normal,
                            std::uint8_t shortcut, int maxWidth) {
    bool lit = false;
    int written = 0;
    for (char c : text) {
        if (c == '~') {
            lit = !lit;
            continue;
        }
        // Tildes are skipped before this test and do not count: "~F~ile" with maxWidth 2 writes
        // "Fi".
        if (maxWidth >= 0 && written >= maxWidth) break;
        Put(x++, y, static_cast<std::uint8_t>(c), lit ? shortcut : normal);
        ++written;
    }
    return x;
}

void TDrawContext::Recolor(const TRect& area, std::uint8_t attr) {
    const TRect r = OnScreen(area);
    if (r.Empty()) return;
    for (int y = r.a.y; y < r.b.y; ++y) {
        TCell* row = &screen_->At(r.a.x, y);
        for (int x = 0; x < r.Width(); ++x) row[x].Attr = attr;
    }
}

int TildeTextWidth(std::string_view text) {
    int n = 0;
    for (char c : text) n += c != '~';
    return n;
}
