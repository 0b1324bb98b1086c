/*
 * Reads today's local date through the C library, and takes the local year from the UTC day alone
 * unless that day lies too near New Year to be certain.
 */
#include "generator/current_date.h"

#include <chrono>
#include <ctime>

TDate GetDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return {};
    // tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
    return TDate{static_cast<std::uint16_t>(local.tm_year + 1900),
                 static_cast<std::uint16_t>(local.tm_mon + 1),
                 static_cast<std::uint16_t>(local.tm_mday),
                 static_cast<std::uint16_t>(local.tm_wday)};
}

std::optional<unsigned> YearInEveryZone(std::chrono::sys_days today) {
    // Two days either side cover every offset from UTC.
    constexpr std::chrono::days kMargin{2};
    // 29 December gives the 27th and the 31st, one year; 30 December reaches 1 January, so the
    // result is empty.
    const std::chrono::year_month_day earlier{today - kMargin};
    const std::chrono::year_month_day later{today + kMargin};
    if (earlier.year() != later.year()) return std::nullopt;
    return static_cast<unsigned>(int{earlier.year()});
}

unsigned CurrentYear() {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    if (const std::optional<unsigned> year = YearInEveryZone(today)) return *year;
    return GetDate().Year;
}
