#include "generator/make_program_run.h"

#include <signal.h>

#include <cerrno>
#include <string>

#include "generator/critical_error_hook.h"
#include "generator/current_date.h"
#include "generator/error_place.h"
#include "generator/file_error_number.h"
#include "generator/output_file.h"
#include "generator/source_text.h"
#include "shared/run_error.h"

namespace {

// Runs `operation` until it succeeds. A failure ends the program with the report for `place`;
// a hardware-class failure first asks the critical-error handler whether to repeat it.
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

// While the file is written, a file larger than the process may write fails the write (EFBIG,
// reported as 101) instead of killing the program with SIGXFSZ.
class TFileSizeSignalIgnored {
  public:
    TFileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        saved_ok_ = ::sigaction(SIGXFSZ, &ignore, &saved_) == 0;
    }
    ~TFileSizeSignalIgnored() {
        if (saved_ok_) ::sigaction(SIGXFSZ, &saved_, nullptr);
    }
    TFileSizeSignalIgnored(const TFileSizeSignalIgnored&) = delete;
    TFileSizeSignalIgnored& operator=(const TFileSizeSignalIgnored&) = delete;

  private:
    struct sigaction saved_ {};
    bool saved_ok_ = false;
};

}  // namespace

void ApplyMakeDefaults(TProgramInfoRec& rec) {
    if (rec.ProgramName.Empty()) rec.ProgramName = kDefaultProgramName;
    if (rec.ProgramDescription.Empty()) rec.ProgramDescription = kDefaultDescription;
}

void RunMakeProgram(TProgramInfoRec& rec) {
    RunMakeProgram(rec, GetDate().Year);
}

void RunMakeProgram(TProgramInfoRec& rec, unsigned year) {
    ApplyMakeDefaults(rec);
    const std::string year_text = YearText(year);
    const TSourceValues values{rec.ProgramName.View(), rec.ProgramDescription.View(),
                               rec.AuthorsName.View(), year_text};

    const TFileSizeSignalIgnored file_size_signal_ignored;
    TOutputFile file(rec.ProgramName.Str() + ".PAS");
    Check(file, TFileStep::Create, kCreatePlace, [&] { return file.Create(); });

    std::string statement;
    for (std::size_t s = 0; s < kWriteStatementCount; ++s) {
        statement.clear();
        AppendWriteStatement(statement, s, values);
        std::size_t done = 0;
        Check(file, TFileStep::Write, WritePlace(s), [&] { return file.Write(statement, done); });
    }

    Check(file, TFileStep::Close, kClosePlace, [&] { return file.Close(); });
    Check(file, TFileStep::Replace, kReplacePlace, [&] { return file.Replace(); });
}
