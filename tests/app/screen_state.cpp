/*
 * Reduces the drawn screen to a short state string by reading characters and attributes back from
 * the headless driver. ScreenState looks for a dialog first, then an open menu box, then a lit
 * title in the bar, and returns at the first match. InState compares that string and adds a
 * picture of the screen on a mismatch.
 */
#include "screen_state.h"

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The current item of a box whose frame starts at column `frame` on row 1.
std::string CurrentItem(const THeadlessDriver& d, int frame, int width, const char* menu) {
    for (int y = 2; y < d.Size().y; ++y) {
        if (d.Cell(frame, y).Char != 179) break;
        // Tests the blank before the item's text, which has the plain selection colour even when
        // the shortcut letter is drawn in 0x24.
        if (d.Cell(frame + 1, y).Attr == 0x20) {
            return std::string(menu) + ":" + Trim(d.Text(frame + 2, y, width));
        }
    }
    return std::string(menu) + ":none";
}

}  // namespace

::testing::AssertionResult InState(const TPilot& pilot, const std::string& state) {
    const std::string shown = ScreenState(pilot);
    if (shown == state) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "Expected the screen in state \"" << state << "\" but it is \"" << shown << "\"\n"
           << pilot.Picture();
}

std::string ScreenState(const THeadlessDriver& d) {
    const int h = d.Size().y;
    // A dialog: the topmost row with an active frame's corner gives its title.
    for (int y = 1; y < h - 1; ++y) {
        const std::string row = d.Row(y);
        const auto left = row.find('\xC9');
        if (left == std::string::npos) continue;
        const auto right = row.find('\xBB', left);
        std::string title;
        // Without a right corner `right` is npos, and the row's end stops the loop.
        for (auto i = left + 1; i < right && i < row.size(); ++i) {
            const char c = row[i];
            if (c != '\xCD' && c != '[' && c != ']' && c != '\xFE') title += c;
        }
        return "dialog:" + Trim(title);
    }
    if (h > 2 && d.Cell(1, 1).Char == 218 && d.Cell(9, 1).Char == 191) {
        // The text read covers columns 3 to 8, stopping before the frame at 9.
        return CurrentItem(d, 1, 6, "File");
    }
    if (h > 2 && d.Cell(7, 1).Char == 218 && d.Cell(22, 1).Char == 191) {
        return CurrentItem(d, 7, 13, "Make");
    }
    for (int x = 0; x < d.Size().x; ++x) {
        if (d.Cell(x, 0).Attr == 0x20) return "bar:" + Trim(d.Text(x, 0, 6));
    }
    return "main";
}
