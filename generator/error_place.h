// Where in the Make Program run a failure report points: the kind of operation and which check.
#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/source_text.h"
#include "shared/run_error.h"

// Segments: the kind of operation that failed.
inline constexpr std::uint16_t kSegmentCreate = 0x0001;
inline constexpr std::uint16_t kSegmentWrite = 0x0002;
inline constexpr std::uint16_t kSegmentClose = 0x0003;
inline constexpr std::uint16_t kSegmentReplace = 0x0004;

// Offsets: the number of the check among the run's 180 (1 = the create, 2 to 179 = the write
// statements 1 to 178, 180 = the close), and 181 for the final replace step.
inline constexpr std::uint16_t kCheckCreate = 1;
inline constexpr std::uint16_t kCheckFirstWrite = 2;
inline constexpr std::uint16_t kCheckClose = kCheckFirstWrite + kWriteStatementCount;
inline constexpr std::uint16_t kCheckReplace = kCheckClose + 1;
static_assert(kCheckClose == 0x00B4 && kCheckReplace == 0x00B5);

inline constexpr TErrorPlace kCreatePlace{kSegmentCreate, kCheckCreate};
inline constexpr TErrorPlace kClosePlace{kSegmentClose, kCheckClose};
inline constexpr TErrorPlace kReplacePlace{kSegmentReplace, kCheckReplace};

// The place of write statement `statement` (0 to 177, so its number is statement + 1).
constexpr TErrorPlace WritePlace(std::size_t statement) {
    return {kSegmentWrite, static_cast<std::uint16_t>(kCheckFirstWrite + statement)};
}
