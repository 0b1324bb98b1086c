#include "generator/make_program_run.h"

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
