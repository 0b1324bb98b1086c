/*
 * Fills the view's whole extent with one character in the background role's colour.
 */
#include "framework/background.h"

TBackground::TBackground(const TRect& bounds, std::uint8_t pattern)
    : TView(bounds), Pattern(pattern) {}

void TBackground::Draw(TDrawContext& dc) {
    dc.Fill(GetExtent(), Pattern, GetColor(TColorRole::Background));
}
