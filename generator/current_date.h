// The system date as the Make Program run reads it: year, month, day and day of the week.
#pragma once

#include <cstdint>

struct TDate {
    std::uint16_t Year = 0;
    std::uint16_t Month = 0;      // 1 to 12
    std::uint16_t Day = 0;        // 1 to 31
    std::uint16_t DayOfWeek = 0;  // 0 = Sunday
};

// Today's date in local time.
TDate GetDate();
