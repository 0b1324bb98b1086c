// Text from outside the program (an argument, an environment variable) made safe to show in a
// message on a terminal: what the terminal would take as a control is written out instead.
#pragma once

#include <string>
#include <string_view>

// `bytes` with every character that the locale's encoding (LC_CTYPE as it is set now) does not
// count as printable, and every byte that is no character of it, written as an escape: \a \b \t
// \n \v \f \r \e for those controls, \xHH (two lower-case hexadecimal digits) for each byte of
// any other; a backslash is written \\, so that what is shown can be read back unambiguously.
// Printable characters, those beyond ASCII included, are kept as they are.
std::string ShownText(std::string_view bytes);
