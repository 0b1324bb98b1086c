// The colours of every part of the screen, by role: the colour scheme and its monochrome form.
#pragma once

#include <cstdint>

enum class TColorRole : std::uint8_t {
    Background,  // the desktop's pattern
    MenuNormal,
    MenuShortcut,
    MenuSelected,
    MenuSelectedShortcut,
    MenuDisabled,
    StatusNormal,
    StatusShortcut,
    StatusSelected,
    StatusSelectedShortcut,
    DialogText,  // dialog interior, static texts, labels
    LabelFocused,
    LabelShortcut,
    FramePassive,
    FrameActive,
    FrameIcon,
    ButtonNormal,
    ButtonDefault,
    ButtonFocused,
    ButtonShortcut,
    ButtonDisabled,
    ButtonShadow,
    InputNormal,
    InputSelected,
    InputArrows,
    Shadow,  // what a dialog or menu box casts on the cells behind it
    ErrorPrompt,
    ErrorPromptKey,
    Count
};

struct TColorScheme {
    std::uint8_t Attr[static_cast<int>(TColorRole::Count)];
    std::uint8_t operator[](TColorRole role) const { return Attr[static_cast<int>(role)]; }
};

// The classic colours of a PC text screen.
extern const TColorScheme kColorScheme;
// Black on white for normal text, its reverse for what is selected or focused.
extern const TColorScheme kMonochromeScheme;

// The scheme the screen is painted in; the application chooses it for its screen.
extern const TColorScheme* ActiveColorScheme;
