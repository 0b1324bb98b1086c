// The generator's costs: building the 177-line text, and one whole Begin Make on disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "generator/make_program_run.h"
#include "generator/source_text.h"

namespace {

TProgramInfoRec Placeholders() {
    TProgramInfoRec rec;
    rec.ProgramName = kPlaceholderName;
    rec.ProgramDescription = kPlaceholderDescription;
    rec.AuthorsName = kPlaceholderAuthor;
    return rec;
}

void BM_BuildSourceText(benchmark::State& state) {
    const TProgramInfoRec rec = Placeholders();
    for (auto _ : state) {
        std::string text = BuildSourceText(rec, 2024);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3868);
}
BENCHMARK(BM_BuildSourceText);

// Create, 178 writes through the 128-byte buffer, close (with fsync) and the replace, over the
// file that the previous iteration left: the make of a user who makes again.
void BM_MakeProgram(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / "skelwright-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    TProgramInfoRec rec = Placeholders();
    for (auto _ : state) RunMakeProgram(rec, 2024);
    fs::current_path(previous);
    fs::remove_all(dir);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3868);
}
BENCHMARK(BM_MakeProgram)->Unit(benchmark::kMicrosecond);

}  // namespace
