// Where the Program Information dialog's controls appear on an 80x25 screen when it has not been
// moved, and which of them the user sees focused.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/headless_driver.h"
#include "support/pilot.h"

namespace program_info_screen {

// The dialog's top-left corner: desktop (16,2) is screen (16,3).
inline constexpr TPoint kOrigin{16, 3};
// The first character of each input line (one column in from the line's left edge).
inline constexpr TPoint kNameText{33, 6};
inline constexpr TPoint kDescriptionText{24, 9};
inline constexpr TPoint kAuthorText{24, 12};
// A cell on each button's face, and the close icon.
inline constexpr TPoint kOkFace{23, 14};
inline constexpr TPoint kCancelFace{42, 14};
inline constexpr TPoint kCloseIcon{19, 3};

// The control that shows the focus: the input line with the cursor, or the button drawn in the
// focused colour; "none" when nothing does.
inline std::string Focused(const THeadlessDriver& d, TPoint offset = {}) {
    if (d.CursorVisible()) {
        const int y = d.CursorPos().y - offset.y;
        if (y == kNameText.y) return "name";
        if (y == kDescriptionText.y) return "description";
        if (y == kAuthorText.y) return "author";
        return "cursor elsewhere";
    }
    const TPoint ok = kOkFace + offset;
    const TPoint cancel = kCancelFace + offset;
    if (d.Cell(ok.x, ok.y).Attr == 0x2F) return "OK";
    if (d.Cell(cancel.x, cancel.y).Attr == 0x2F) return "Cancel";
    return "none";
}

// The control named `control` (as Focused names it) shows the focus; a mismatch shows the screen.
inline ::testing::AssertionResult Focuses(const TPilot& pilot, const std::string& control,
                                          TPoint offset = {}) {
    const std::string shown = Focused(pilot, offset);
    if (shown == control) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "Expected the focus on " << control << " but it is on " << shown << "\n"
           << pilot.Picture();
}

}  // namespace program_info_screen
