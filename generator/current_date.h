// The system date as the Make Program run reads it: year, month, day and day of the week.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

struct TDate {
    std::uint16_t Year = 0;
    std::uint16_t Month = 0;      // 1 to 12
    std::uint16_t Day = 0;        // 1 to 31
    std::uint16_t DayOfWeek = 0;  // 0 = Sunday
};

// Today's date in local time.
TDate GetDate();

// The year of every local date that the UTC date `today` can be in some time zone (a zone's
// offset stays within 26 hours, leap seconds add less than a minute), or nothing near the turn
// of a year, where the zone decides.
std::optional<unsigned> YearInEveryZone(std::chrono::sys_days today);

// Today's year in local time: away from the turn of a year taken from the clock alone
// (YearInEveryZone), without reading the time zone.
unsigned CurrentYear();
