// The current terminal's terminfo entry: read once by the terminal driver, then its capabilities
// by name. Curses is used for nothing else (no screens of its own).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

// The longest terminal type looked up: a terminfo entry is a file named after the type.
inline constexpr std::size_t kMaxTerminalTypeLength = 255;

// Reads the entry of terminal type `term` for the terminal open on `fd` and makes it current.
// False, with `error` saying why (without the program's name), when there is none to use.
bool LoadTerminfo(const char* term, int fd, std::string& error);
// Frees the current entry.
void UnloadTerminfo();

// A string capability of the current terminal, or null when it has none.
const char* Capability(const char* name);
// A numeric capability, or -1 when absent.
int Number(const char* name);

// Whether the parameterised capability `text` can be given numbers: well-formed, and without
// the operations that take a text parameter (%s, %l), which would read a number as an address.
bool TakesNumbers(const char* text);
// A parameterised string capability of the current terminal, or null when it has none or it
// cannot be given numbers (see TakesNumbers).
const char* NumericCapability(const char* name);

// A capability as the bytes to send, padding resolved; empty when the terminal lacks it.
std::string Expanded(const char* capability);
// The same with up to nine numeric parameters (the rest are 0); empty also where the
// capability cannot be given numbers.
std::string Expanded(const char* capability, std::initializer_list<long> parameters);
// The same for a capability already known to take numbers (from NumericCapability), which is
// not checked again: the colours and moves are expanded often.
std::string ExpandedNumeric(const char* numeric, std::initializer_list<long> parameters);
// The same with two numeric parameters (a row and a column for cup).
std::string Expanded(const char* capability, int first, int second);
