#include "generator/current_date.h"

#include <chrono>
#include <ctime>

TDate GetDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return {};
    return TDate{static_cast<std::uint16_t>(local.tm_year + 1900),
                 static_cast<std::uint16_t>(local.tm_mon + 1),
                 static_cast<std::uint16_t>(local.tm_mday),
                 static_cast<std::uint16_t>(local.tm_wday)};
}

unsigned CurrentYear() {
    using namespace std::chrono;
    // Local time is never more than a day off UTC (a zone's offset stays within 25 hours, leap
    // seconds add less than a minute): where UTC two days earlier and two days later are in the
    // same year, that is the local year too. Only near the turn is the zone read.
    constexpr days kMargin{2};
    const sys_days today = floor<days>(system_clock::now());
    const year_month_day earlier{today - kMargin};
    const year_month_day later{today + kMargin};
    if (earlier.year() == later.year()) return static_cast<unsigned>(int{earlier.year()});
    return GetDate().Year;
}
