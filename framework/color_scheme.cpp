/*
 * Builds two colour tables, one attribute per role, at compile time. Each is written as pairs of
 * role and attribute, checked by EveryRoleOnceInOrder, then reduced by SchemeOf to an array
 * indexed by the role's number. ActiveColorScheme is a changeable pointer that starts on the
 * colour table.
 */
#include "framework/color_scheme.h"

#include <cstddef>

namespace {

// One role's attribute. A scheme lists every role once, in the order of TColorRole, and the
// build checks that it does: a role left out or put in the wrong place does not compile.
struct TRoleAttr {
    TColorRole Role;
    std::uint8_t Attr;
};

// Count serves as the number of roles, so it must stay the enum's last entry, with no gaps before
// it.
constexpr std::size_t kRoles = static_cast<std::size_t>(TColorRole::Count);

template <std::size_t N>
constexpr bool EveryRoleOnceInOrder(const TRoleAttr (&entries)[N]) {
    if (N != kRoles) return false;
    for (std::size_t i = 0; i < N; ++i) {
        // Entry i must hold role i, so two swapped entries or a repeated role fail here even when
        // the length is right.
        if (entries[i].Role != static_cast<TColorRole>(i)) return false;
    }
    return true;
}

template <std::size_t N>
constexpr TColorScheme SchemeOf(const TRoleAttr (&entries)[N]) {
    TColorScheme scheme{};
    // The role is dropped here and only the position counts, which is why the order is asserted
    // for both tables.
    for (std::size_t i = 0; i < N; ++i) scheme.Attr[i] = entries[i].Attr;
    return scheme;
}

using R = TColorRole;

// The high hex digit is the background and the low one the text: 0x1F is white on blue.
constexpr TRoleAttr kColorAttrs[] = {
    {R::Background, 0x71},           {R::MenuNormal, 0x70},
    {R::MenuShortcut, 0x74},         {R::MenuSelected, 0x20},
    {R::MenuSelectedShortcut, 0x24}, {R::MenuDisabled, 0x78},
    {R::StatusNormal, 0x70},         {R::StatusShortcut, 0x74},
    {R::StatusSelected, 0x20},       {R::StatusSelectedShortcut, 0x24},
    {R::DialogText, 0x70},           {R::LabelFocused, 0x7F},
    {R::LabelShortcut, 0x7E},        {R::FramePassive, 0x70},
    {R::FrameActive, 0x7F},          {R::FrameIcon, 0x7A},
    {R::ButtonNormal, 0x20},         {R::ButtonDefault, 0x2B},
    {R::ButtonFocused, 0x2F},        {R::ButtonShortcut, 0x2E},
    {R::ButtonDisabled, 0x78},       {R::ButtonShadow, 0x70},
    {R::InputNormal, 0x1F},          {R::InputSelected, 0x2F},
    {R::InputArrows, 0x1A},          {R::Shadow, 0x08},
    {R::ErrorPrompt, 0x4F},          {R::ErrorPromptKey, 0x4E},
};
static_assert(EveryRoleOnceInOrder(kColorAttrs),
              "the colour scheme must list every TColorRole once, in the enum's order");

// Only 0x07, 0x0F, 0x70 and 0x7F occur here, so selection shows by reversal or brightness instead
// of hue.
constexpr TRoleAttr kMonochromeAttrs[] = {
    {R::Background, 0x70},           {R::MenuNormal, 0x70},
    {R::MenuShortcut, 0x7F},         {R::MenuSelected, 0x07},
    {R::MenuSelectedShortcut, 0x0F}, {R::MenuDisabled, 0x70},
    {R::StatusNormal, 0x70},         {R::StatusShortcut, 0x7F},
    {R::StatusSelected, 0x07},       {R::StatusSelectedShortcut, 0x0F},
    {R::DialogText, 0x70},           {R::LabelFocused, 0x7F},
    {R::LabelShortcut, 0x7F},        {R::FramePassive, 0x70},
    {R::FrameActive, 0x7F},          {R::FrameIcon, 0x7F},
    {R::ButtonNormal, 0x07},         {R::ButtonDefault, 0x0F},
    {R::ButtonFocused, 0x0F},        {R::ButtonShortcut, 0x0F},
    {R::ButtonDisabled, 0x70},       {R::ButtonShadow, 0x70},
    {R::InputNormal, 0x07},          {R::InputSelected, 0x70},
    {R::InputArrows, 0x0F},          {R::Shadow, 0x07},
    {R::ErrorPrompt, 0x70},          {R::ErrorPromptKey, 0x7F},
};
static_assert(EveryRoleOnceInOrder(kMonochromeAttrs),
              "the monochrome scheme must list every TColorRole once, in the enum's order");

}  // namespace

// constinit guarantees initialisation at compile time, so the schemes are ready before the
// constructor of any static object runs.
constinit const TColorScheme kColorScheme = SchemeOf(kColorAttrs);
constinit const TColorScheme kMonochromeScheme = SchemeOf(kMonochromeAttrs);

const TColorScheme* ActiveColorScheme = &kColorScheme;
