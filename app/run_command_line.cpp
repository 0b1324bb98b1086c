#include "app/run_command_line.h"

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/disk_file_name.h"
#include "app/locale_text.h"
#include "generator/critical_error_hook.h"
#include "shared/program_info_rec.h"

namespace {

// Stores `given`, converted to code page 437, into `field`; false (with the message printed)
// when it does not fit or holds a character the record cannot take.
template <class TField>
bool StoreText(const std::optional<std::string>& given, const char* what, TField& field) {
    if (!given) return true;
    std::string problem;
    const std::optional<std::string> bytes = LocaleToCp437(*given, problem);
    if (!bytes) {
        std::fprintf(stderr, "skelwright: the %s %s\n", what, problem.c_str());
        return false;
    }
    if (bytes->size() > TField::kCapacity) {
        std::fprintf(stderr, "skelwright: the %s has %zu characters; it holds at most %zu\n", what,
                     bytes->size(), TField::kCapacity);
        return false;
    }
    field = *bytes;
    return true;
}

int MakeWithoutScreen(const TCommandLine& line) {
    std::setlocale(LC_CTYPE, "");
    TProgramInfoRec& rec = ProgramInfoRec;
    rec.ProgramName = kPlaceholderName;
    rec.ProgramDescription = kPlaceholderDescription;
    rec.AuthorsName = kPlaceholderAuthor;
    const bool stored = StoreText(line.Name, "name", rec.ProgramName) &&
                        StoreText(line.Description, "description", rec.ProgramDescription) &&
                        StoreText(line.Author, "author", rec.AuthorsName);
    if (!stored) return 2;
    SetCriticalErrorHandler(nullptr);  // no prompt: a critical error is cancelled at once
    MakeProgramFile(rec);
    if (!line.Quiet) {
        std::fprintf(stderr, "skelwright: wrote %s.PAS\n",
                     DiskFileName(rec.ProgramName.View()).c_str());
    }
    return 0;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const TCommandLine line = ParseCommandLine(args);
    switch (line.Action) {
        case TCommandAction::Help:
            std::fputs(kUsageText, stdout);
            return 0;
        case TCommandAction::Version:
            std::puts("skelwright " SKELWRIGHT_VERSION);
            return 0;
        case TCommandAction::Make:
            return MakeWithoutScreen(line);
        case TCommandAction::Refuse:
        case TCommandAction::Screen:
            break;
    }
    std::fprintf(stderr, "skelwright: %s\nTry 'skelwright --help'.\n", line.Error.c_str());
    return 2;
}
