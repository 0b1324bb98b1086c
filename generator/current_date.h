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

// Today's year in local time. Away from the turn of a year, where no time zone can put the local
// year apart from the year in UTC, it is taken from the clock alone, without reading the zone.
unsigned CurrentYear();
