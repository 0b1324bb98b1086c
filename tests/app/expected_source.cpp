/*
 * Builds the expected text from the stored fixture, apart from the generator's own code. The
 * fixture is split into lines, the name is set in throughout, then the description, year and
 * author on one line each. The lines are joined again with CR LF.
 */
#include "expected_source.h"

#include <ctime>
#include <vector>

#include "temp_dir.h"

namespace {

// The search goes on behind the inserted text, so a name that itself contains "TVApp" is not
// replaced again without end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string ExpectedSource(std::string_view name, std::string_view description,
                           std::string_view author, std::string_view year) {
    const std::string fixture =
        ReadWholeFile(SKELWRIGHT_SOURCE_DIR "/tests/generator/fixtures/TVApp.PAS");
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = fixture.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        lines.push_back(fixture.substr(start, end - start));
    }
    if (lines.size() != 177) return "fixture not readable";
    // The fixed text never says "TVApp" itself, so every occurrence is the name.
    for (std::string& line : lines) ReplaceAll(line, "TVApp", name);
    // Comes after the name, so a description containing "TVApp" keeps it.
    ReplaceAll(lines[75 - 1], "Turbo Vision Application", description);
    ReplaceAll(lines[79 - 1], "2024", year);
    ReplaceAll(lines[81 - 1], "'\x03'", "'\x03" + std::string(author) + "'");
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string ThisYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_year + 1900);
}
