// The expected generated text: the stored fixture for the defaults, and the same with other
// values set into the places where the name, the description, the year and the author stand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// tests/generator/fixtures/TVApp.PAS: name "TVApp", description "Turbo Vision Application",
// no author, year 2024.
const std::string& FixtureText();

// The fixture with the values replaced.
std::string ExpectedSourceText(std::string_view name, std::string_view description,
                               std::string_view author, std::string_view year);

// This year as the generated text shows it.
std::string ThisYear();

// The lines of `text` without their CR LF (the text must end with CR LF).
std::vector<std::string> SplitLines(const std::string& text);

// The write statement (0 = "PROGRAM ", 1 = the rest of line 1, n = line n) that carries byte
// `offset` of the fixture.
std::size_t FixtureStatementOfByte(std::size_t offset);
