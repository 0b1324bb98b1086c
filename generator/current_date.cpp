#include "generator/current_date.h"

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
