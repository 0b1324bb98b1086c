// Hot keys: the letter a text marks with tildes ("~O~K" → 'O') and the keys that call it.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/keys.h"

// The marked character in upper case, or 0 when the text has no tilde mark.
char HotLetter(std::string_view text);

// Whether `code` calls the hot letter `letter`: always as Alt+letter, and as the plain character
// when `plainToo` (the caller decides when a plain letter counts, e.g. in the post-process phase).
bool IsHotKey(TKeyCode code, char letter, bool plainToo);
