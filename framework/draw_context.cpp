#include "framework/draw_context.h"

TDrawContext::TDrawContext(TScreenBuffer& screen, TPoint origin, TRect clip)
    : screen_(&screen), origin_(origin), clip_(clip) {
    clip_.Intersect(screen.Extent());
}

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

void TDrawContext::Fill(const TRect& area, std::uint8_t ch, std::uint8_t attr) {
    for (int y = area.a.y; y < area.b.y; ++y) {
        for (int x = area.a.x; x < area.b.x; ++x) Put(x, y, ch, attr);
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
        if (maxWidth >= 0 && written >= maxWidth) break;
        Put(x++, y, static_cast<std::uint8_t>(c), lit ? shortcut : normal);
        ++written;
    }
    return x;
}

void TDrawContext::Recolor(const TRect& area, std::uint8_t attr) {
    for (int y = area.a.y; y < area.b.y; ++y) {
        for (int x = area.a.x; x < area.b.x; ++x) {
            const TPoint p{x + origin_.x, y + origin_.y};
            if (clip_.Contains(p)) screen_->At(p.x, p.y).Attr = attr;
        }
    }
}

int CStrLen(std::string_view text) {
    int n = 0;
    for (char c : text) n += c != '~';
    return n;
}
