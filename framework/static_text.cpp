/*
 * Draws a string row by row, with line breaks, word wrap and optional centring. Each pass of the
 * loop in Draw takes one row's text off the front of a view into Text, until the text or the rows
 * run out.
 */
#include "framework/static_text.h"

#include <string_view>

TStaticText::TStaticText(const TRect& bounds, std::string text)
    : TView(bounds), Text(std::move(text)) {}

void TStaticText::Draw(TDrawContext& dc) {
    const std::uint8_t attr = GetColor(TColorRole::DialogText);
    dc.Fill(GetExtent(), ' ', attr);
    const auto width = static_cast<std::size_t>(Size.x > 0 ? Size.x : 0);
    if (width == 0) return;

    std::string_view rest = Text;
    bool center = false;
    for (int y = 0; y < Size.y && !rest.empty(); ++y) {
        // The mark centres the rest of the text, from the line it starts.
        if (rest.front() == kCenterMark) {
            center = true;
            rest.remove_prefix(1);
        }
        const std::size_t lineBreak = rest.find('\n');
        const std::string_view line = rest.substr(0, lineBreak);
        std::string_view shown = line;
        std::size_t skip = line.size() + (lineBreak != std::string_view::npos ? 1 : 0);
        // At width 5, "hello world" has its space at index 5, just past the edge: "hello" is shown
        // and 6 characters are skipped.
        if (line.size() > width) {
            // Wrap at the last space that fits; the space shows on neither row.
            const std::size_t space = line.rfind(' ', width);
            if (space != std::string_view::npos && space > 0) {
                shown = line.substr(0, space);
                skip = space + 1;
            } else {
                shown = line.substr(0, width);
                skip = width;
            }
        }
        // The text shown is at most width characters, so this unsigned subtraction can't wrap.
        const int x = center ? static_cast<int>((width - shown.size()) / 2) : 0;
        dc.Text(x, y, shown, attr);
        rest.remove_prefix(skip);
    }
}
