// The year without the time zone: wherever it answers, every zone's local date has that year, so
// that skipping the zone never gives a file another year than the local clock; and it answers
// on ordinary days, so that the zone is read only near the turn of a year.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "generator/current_date.h"

namespace {

using namespace std::chrono;

// The offsets from UTC that local time can take, in quarter hours, and one beyond on each side.
constexpr int kQuarterHoursOfMostOffset = 26 * 4;

TEST(CurrentYear, AgreesWithEveryZoneAroundTheTurnOfTheYear) {
    for (const int y : {1999, 2023, 2024, 2099, 2100}) {
        const sys_days newYear{year{y} / January / 1};
        for (sys_days today = newYear - days{5}; today < newYear + days{5}; today += days{1}) {
            const std::optional<unsigned> answer = YearInEveryZone(today);
            if (!answer) continue;
            // Any moment of the UTC day, shifted by any offset, falls on a date of that year.
            for (const hours atUtc : {hours{0}, hours{12}, hours{23}}) {
                for (int q = -kQuarterHoursOfMostOffset; q <= kQuarterHoursOfMostOffset; ++q) {
                    const sys_seconds local = today + atUtc + minutes{15 * q};
                    const year_month_day date{floor<days>(local)};
                    ASSERT_EQ(static_cast<int>(*answer), int{date.year()})
                        << "UTC " << int{year_month_day{today}.year()} << "-"
                        << unsigned{year_month_day{today}.month()} << "-"
                        << unsigned{year_month_day{today}.day()} << ", offset " << q * 15
                        << " minutes";
                }
            }
        }
    }
}

TEST(CurrentYear, NeedsTheZoneOnlyNearTheTurn) {
    struct TDay {
        year_month_day Date{};
        std::optional<unsigned> Answer;
    };
    for (const TDay& d :
         {TDay{2024y / January / 2, std::nullopt}, TDay{2024y / January / 3, 2024U},
          TDay{2024y / February / 29, 2024U}, TDay{2024y / June / 15, 2024U},
          TDay{2024y / December / 29, 2024U}, TDay{2024y / December / 30, std::nullopt},
          TDay{2024y / December / 31, std::nullopt}}) {
        EXPECT_EQ(YearInEveryZone(sys_days{d.Date}), d.Answer)
            << unsigned{d.Date.month()} << "-" << unsigned{d.Date.day()};
    }
}

}  // namespace
