// The current terminal's terminfo entry (set up by the terminal driver), read by name.
#pragma once

#include <string>

// A string capability of the current terminal, or null when it has none.
const char* Capability(const char* name);

// A capability as the bytes to send, padding resolved; empty when the terminal lacks it.
std::string Expanded(const char* capability);
