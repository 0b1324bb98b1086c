#include "app/run_command_line.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/disk_file_name.h"
#include "app/locale_text.h"
#include "generator/critical_error_hook.h"
#include "generator/make_program_run.h"
#include "shared/program_info_rec.h"

namespace {

// Writes `text` to `stream` and flushes it: false, with errno saying why, when not all of it
// went out (a full disk, a pipe whose reader has gone).
bool WriteOut(std::FILE* stream, std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

// One line on standard error after the program's name; false when it could not be written.
bool Say(const std::string& line) {
    return WriteOut(stderr, "skelwright: " + line + "\n");
}

// `text` on standard output; when that fails, a line on standard error says so and the exit
// code is 1.
int Print(std::string_view text, const char* what) {
    if (WriteOut(stdout, text)) return 0;
    const int error = errno;
    Say(std::string("cannot write the ") + what + ": " + std::strerror(error));
    return 1;
}

// Stores `given`, converted to code page 437, into `field`; false (with the message printed)
// when it does not fit or holds a character the record cannot take.
template <class TField>
bool StoreText(const std::optional<std::string>& given, const char* what, TField& field) {
    if (!given) return true;
    std::string problem;
    const std::optional<std::string> bytes = LocaleToCp437(*given, problem);
    if (!bytes) {
        Say(std::string("the ") + what + " " + problem);
        return false;
    }
    if (bytes->size() > TField::kCapacity) {
        Say(std::string("the ") + what + " has " + std::to_string(bytes->size()) +
            " characters; it holds at most " + std::to_string(TField::kCapacity));
        return false;
    }
    field = *bytes;
    return true;
}

// The file is written when this returns; a note about it that cannot be written makes the exit
// code 1 (there is nowhere left to say why).
int MakeWithoutScreen(const TCommandLine& line) {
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
    if (!line.Quiet && !Say("wrote " + DiskFileName(rec.ProgramName.View()) + ".PAS")) return 1;
    return 0;
}

}  // namespace

bool ArgumentsNeedTheLocale(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* c = argv[i]; *c != '\0'; ++c) {
            if (*c < 0x20 || *c > 0x7E) return true;
        }
    }
    return false;
}

std::optional<int> RunCommandLine(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const TCommandLine line = ParseCommandLine(args);
    if (line.Action == TCommandAction::Screen) return std::nullopt;
    // A reader that has gone makes a write fail with EPIPE instead of ending the program, so
    // that a make is never turned into a death by the signal after its file is written. A make
    // also ignores SIGXFSZ, so that a file larger than the process may write fails with its
    // report; as the program ends after it, both stay ignored.
    if (line.Action == TCommandAction::Make) {
        IgnoreFileSignalsForGood();
    } else {
        std::signal(SIGPIPE, SIG_IGN);
    }
    switch (line.Action) {
        case TCommandAction::Help:
            return Print(kUsageText, "usage");
        case TCommandAction::Version:
            return Print("skelwright " SKELWRIGHT_VERSION "\n", "version");
        case TCommandAction::Make:
            return MakeWithoutScreen(line);
        case TCommandAction::Refuse:
        case TCommandAction::Screen:
            break;
    }
    Say(line.Error + "\nTry 'skelwright --help'.");
    return 2;
}
