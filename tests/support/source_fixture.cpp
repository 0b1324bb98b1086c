/*
 * Derives expected texts from one stored file, whose line ends are CR LF. The file is read once
 * and kept. To get a variant it is split into lines, edited at a few fixed lines and joined again,
 * so the stored text itself stays unchanged. A byte offset is turned into a statement number by
 * counting line ends in the same text.
 */
#include "support/source_fixture.h"

#include <ctime>

#include "support/temp_dir.h"

namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search goes on after the inserted text, so a value that contains `from` ends too:
    // "TVApp" replaced by "MyTVApp" is not found again.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

const std::string& FixtureText() {
    static const std::string text =
        ReadFile(SKELWRIGHT_SOURCE_DIR "/tests/generator/fixtures/TVApp.PAS");
    return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos;
         end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // What follows the last CR LF is dropped, and a text without one gives no lines.
    return lines;
}

std::string ExpectedSourceText(std::string_view name, std::string_view description,
                               std::string_view author, std::string_view year) {
    std::vector<std::string> lines = SplitLines(FixtureText());
    // The fixed text never says "TVApp" itself, so every occurrence is the name.
    for (std::string& line : lines) ReplaceAll(line, "TVApp", name);
    // The line numbers count from 1 and are tied to the fixture, which needs at least 81 lines;
    // moving its lines means changing them here.
    ReplaceAll(lines[75 - 1], "Turbo Vision Application", description);
    ReplaceAll(lines[79 - 1], "2024", year);
    // The author goes between the control character and the closing quote.
    ReplaceAll(lines[81 - 1], "'\x03'", "'\x03" + std::string(author) + "'");
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::size_t FixtureStatementOfByte(std::size_t offset) {
    constexpr std::size_t kProgramWord = 8;  // "PROGRAM ", the first statement
    if (offset < kProgramWord) return 0;
    const std::string& text = FixtureText();
    std::size_t line = 1;
    // `at + 1` is the LF, which still belongs to its line: with a CR at 20, offset 21 is statement
    // 1 and offset 22 is statement 2.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos && at + 1 < offset;
         at = text.find("\r\n", at + 2)) {
        ++line;
    }
    return line;
}

std::string ThisYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_year + 1900);
}
