#include "generator/make_program_run.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>

#include "generator/critical_error_hook.h"
#include "generator/current_date.h"
#include "generator/error_place.h"
#include "generator/file_error_number.h"
#include "generator/output_file.h"
#include "generator/source_text.h"
#include "shared/run_error.h"

namespace {

// Whether the process ignores the file signals for good (IgnoreFileSignalsForGood).
bool fileSignalsIgnoredForGood = false;

// Runs `operation` until it succeeds. A failure ends the program with the report for `place`
// (the temporary removed and the signals' dispositions as they were before the make); a
// hardware-class failure first asks the critical-error handler whether to repeat it.
template <class Operation>
void Check(TOutputFile& file, TFileStep step, TErrorPlace place, Operation&& operation) {
    for (;;) {
        const int error = operation();
        if (error == 0) return;
        if (error == EINTR) continue;
        const TFileErrorNumber number = ClassifyFileError(error, step);
        if (number.Critical && CallCriticalErrorHandler(number.Number)) continue;
        file.Discard();
        RunError(number.Critical ? kCriticalErrorBase + number.Number : number.Number, place);
    }
}

// While the file is written, the signals that a failed write raises are ignored, so that the
// write fails instead (reported as 101) and the program goes on to its report: SIGXFSZ for a
// file larger than the process may write (EFBIG), SIGPIPE for a FIFO whose reader has gone
// (EPIPE).
class TFileSignalsIgnored {
  public:
    TFileSignalsIgnored() {
        if (fileSignalsIgnoredForGood) return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (std::size_t i = 0; i < kCount; ++i) {
            savedOk_[i] = ::sigaction(kSignals[i], &ignore, &saved_[i]) == 0;
        }
    }
    ~TFileSignalsIgnored() {
        for (std::size_t i = 0; i < kCount; ++i) {
            if (savedOk_[i]) ::sigaction(kSignals[i], &saved_[i], nullptr);
        }
    }
    TFileSignalsIgnored(const TFileSignalsIgnored&) = delete;
    TFileSignalsIgnored& operator=(const TFileSignalsIgnored&) = delete;

  private:
    static constexpr std::size_t kCount = 2;
    static constexpr int kSignals[kCount] = {SIGXFSZ, SIGPIPE};
    struct sigaction saved_[kCount] {};
    bool savedOk_[kCount] = {};
};

}  // namespace

void IgnoreFileSignalsForGood() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    fileSignalsIgnoredForGood = true;
}

void ApplyMakeDefaults(TProgramInfoRec& rec) {
    if (rec.ProgramName.Empty()) rec.ProgramName = kDefaultProgramName;
    if (rec.ProgramDescription.Empty()) rec.ProgramDescription = kDefaultDescription;
}

void RunMakeProgram(TProgramInfoRec& rec, TDiskFileName diskName) {
    RunMakeProgram(rec, CurrentYear(), diskName);
}

void RunMakeProgram(TProgramInfoRec& rec, unsigned year, TDiskFileName diskName) {
    ApplyMakeDefaults(rec);
    const std::string yearText = YearText(year);
    const TSourceValues values{rec.ProgramName.View(), rec.ProgramDescription.View(),
                               rec.AuthorsName.View(), yearText};

    // The whole text is composed first, each statement's start noted, so that its length is
    // known before the first write and its room can be reserved.
    std::string text;
    std::array<std::size_t, kWriteStatementCount + 1> starts{};
    for (std::size_t s = 0; s < kWriteStatementCount; ++s) {
        starts[s] = text.size();
        AppendWriteStatement(text, s, values);
    }
    starts[kWriteStatementCount] = text.size();

    const TFileSignalsIgnored fileSignalsIgnored;
    const std::string typed = rec.ProgramName.Str() + ".PAS";
    TOutputFile file(diskName != nullptr ? diskName(typed) : typed, text.size());
    Check(file, TFileStep::Create, kCreatePlace, [&] { return file.Create(); });

    for (std::size_t s = 0; s < kWriteStatementCount; ++s) {
        const std::string_view statement =
            std::string_view(text).substr(starts[s], starts[s + 1] - starts[s]);
        std::size_t done = 0;
        Check(file, TFileStep::Write, WritePlace(s), [&] { return file.Write(statement, done); });
    }

    Check(file, TFileStep::Close, kClosePlace, [&] { return file.Close(); });
    Check(file, TFileStep::Replace, kReplacePlace, [&] { return file.Replace(); });
}
