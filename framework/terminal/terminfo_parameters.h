// The parameters of a terminfo string capability put in, as terminfo's tparm puts them (its
// stack language: %p, %d, %{n}, %+, %?...%t...%e...%;, ...), without curses: the cell writer's
// tables need dozens of such expansions at start, and tparm analyses the text anew each time.
#pragma once

#include <array>
#include <optional>
#include <string>

// `text` with the numbers `parameters` put in, byte for byte what tparm makes of it; nothing
// where the text uses what is left to tparm (text parameters, the variables, the old form
// without %p, a stack deeper than tparm's or one that runs empty), and then the caller asks
// tparm.
std::optional<std::string> ExpandParameters(const char* text,
                                            const std::array<long, 9>& parameters);
