// The Pascal source that Begin Make writes: 177 fixed lines with the record's texts and the year
// set in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/program_info_rec.h"

// The values set into the template. The texts are written byte for byte as they stand.
struct TSourceValues {
    std::string_view ProgramName;
    std::string_view ProgramDescription;
    std::string_view AuthorsName;
    std::string_view Year;  // decimal digits, no leading spaces or zeros
};

// The text is 177 lines, each ended by CR LF. The file run writes it in 178 statements:
// line 1 takes two ("PROGRAM " alone, then the name, ";" and the line end), every other line one.
inline constexpr std::size_t kSourceLineCount = 177;
inline constexpr std::size_t kWriteStatementCount = 178;

// The year as the text shows it: decimal, without leading spaces or zeros.
std::string YearText(unsigned year);

// Appends the bytes of write statement `statement` (0 to 177) to `out`.
void AppendWriteStatement(std::string& out, std::size_t statement, const TSourceValues& values);

// The whole text, all 178 statements joined.
std::string BuildSourceText(const TSourceValues& values);
std::string BuildSourceText(const TProgramInfoRec& rec, unsigned year);
