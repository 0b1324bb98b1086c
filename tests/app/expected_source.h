// The text Begin Make is expected to write: the generator's stored fixture (name "TVApp",
// description "Turbo Vision Application", no author, year 2024) with other values set in.
#pragma once

#include <string>
#include <string_view>

std::string ExpectedSource(std::string_view name, std::string_view description,
                           std::string_view author, std::string_view year);

// This year as the generated text shows it.
std::string ThisYear();
