#include "framework/color_scheme.h"

// Listed in the order of TColorRole.
const TColorScheme kColorScheme = {{
    0x71,                          // Background
    0x70, 0x74, 0x20, 0x24, 0x78,  // menu: normal, shortcut, selected, selected shortcut, disabled
    0x70, 0x74, 0x20, 0x24,        // status line: normal, shortcut, pressed, pressed shortcut
    0x70, 0x7F, 0x7E,              // dialog text, focused label, label shortcut
    0x70, 0x7F, 0x7A,              // frame: passive, active, close icon
    0x20, 0x2B, 0x2F, 0x2E, 0x78,  // button: normal, default, focused, shortcut, disabled
    0x70,                          // button shadow
    0x1F, 0x2F, 0x1A,              // input line: normal, selected text, scroll marks
    0x08,                          // shadow
    0x4F, 0x4E,                    // critical-error prompt, its key names
}};

const TColorScheme kMonochromeScheme = {{
    0x70,                          // Background
    0x70, 0x7F, 0x07, 0x0F, 0x70,  // menu
    0x70, 0x7F, 0x07, 0x0F,        // status line
    0x70, 0x7F, 0x7F,              // dialog text, focused label, label shortcut
    0x70, 0x7F, 0x7F,              // frame
    0x07, 0x0F, 0x0F, 0x0F, 0x70,  // button
    0x70,                          // button shadow
    0x07, 0x70, 0x0F,              // input line
    0x07,                          // shadow
    0x70, 0x7F,                    // critical-error prompt
}};

static_assert(sizeof(kColorScheme.Attr) == static_cast<int>(TColorRole::Count));

const TColorScheme* ActiveColorScheme = &kColorScheme;
