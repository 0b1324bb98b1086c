// The hot key of a text with a tilde mark: the first letter between tildes ("~O~K" → 'O').
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/keys.h"

// The marked character in upper case, or 0 when the text has no tilde mark.
char HotKey(std::string_view text);

// Whether `code` calls the hot key `hotKey`: always as Alt+letter, and as the plain character
// when `plainToo` (the caller decides when a plain letter counts, e.g. in the post-process phase).
bool IsHotKey(TKeyCode code, char hotKey, bool plainToo);
