// Texts between the locale's multibyte encoding (the command line, messages) and code page 437
// (the program's record): one byte per character, only characters the dialog can take.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// `text` in code page 437, one byte per character, or nullopt with `problem` saying why not:
// a byte sequence that is no character in the locale's encoding, a character code page 437
// lacks, or a control character.
std::optional<std::string> LocaleToCp437(std::string_view text, std::string& problem);
