// TPoint and TRect: positions and rectangles in character cells. A rectangle's right column and
// bottom row lie outside it.
#pragma once

#include <algorithm>

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
    TPoint operator+(TPoint o) const { return {x + o.x, y + o.y}; }
    TPoint operator-(TPoint o) const { return {x - o.x, y - o.y}; }
};

struct TRect {
    TPoint a;  // top-left, inside
    TPoint b;  // bottom-right, outside

    TRect() = default;
    TRect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
    TRect(TPoint pa, TPoint pb) : a(pa), b(pb) {}

    void Assign(int ax, int ay, int bx, int by) { *this = TRect(ax, ay, bx, by); }
    void Move(int dx, int dy) {
        a.x += dx, a.y += dy;
        b.x += dx, b.y += dy;
    }
    void Grow(int dx, int dy) {
        a.x -= dx, a.y -= dy;
        b.x += dx, b.y += dy;
    }
    // Keeps only the part that lies inside `r`; where they do not meet, the empty rectangle
    // (0,0)-(0,0), so that no width or height is ever negative.
    void Intersect(const TRect& r) {
        a.x = std::max(a.x, r.a.x), a.y = std::max(a.y, r.a.y);
        b.x = std::min(b.x, r.b.x), b.y = std::min(b.y, r.b.y);
        if (Empty()) *this = TRect();
    }
    // Grows to cover `r` as well; an empty rectangle adds nothing and takes `r`'s place.
    void Union(const TRect& r) {
        if (r.Empty()) return;
        if (Empty()) {
            *this = r;
            return;
        }
        a.x = std::min(a.x, r.a.x), a.y = std::min(a.y, r.a.y);
        b.x = std::max(b.x, r.b.x), b.y = std::max(b.y, r.b.y);
    }
    bool Empty() const { return a.x >= b.x || a.y >= b.y; }
    bool Contains(TPoint p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }
    int Width() const { return b.x - a.x; }
    int Height() const { return b.y - a.y; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
