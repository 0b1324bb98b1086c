// scripts/check-tidy keeps each file's result under a hash of what clang-tidy reads for it, so a
// file is checked again exactly when something it reads changed: a header it includes (also in a
// part only clang sees), the compile command or .clang-tidy. A stale result would let a finding
// through. The steps below change one thing at a time in a small project (a copy of the script,
// one source, one header, a one-check .clang-tidy) and run the check after each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const char kNullptrCheck[] =
    "Checks: '-*,modernize-use-nullptr'\nWarningsAsErrors: '*'\n"
    "HeaderFilterRegex: '.*'\n";
const char kOtherCheck[] =
    "Checks: '-*,modernize-use-bool-literals'\nWarningsAsErrors: '*'\n"
    "HeaderFilterRegex: '.*'\n";
const char kHeader[] = "#pragma once\ninline int Seven() { return 7; }\n";
const char kNullInHeader[] =
    "#pragma once\ninline int Seven() { return 7; }\n"
    "inline int* Nothing() { return 0; }\n";
const char kNullForClangOnly[] =
    "#pragma once\ninline int Seven() { return 7; }\n"
    "#ifdef __clang__\ninline int* Nothing() { return 0; }\n#endif\n";

struct TStep {
    const char* What;
    std::string File;  // the file the step writes, empty for none
    std::string Text;
    int Exit;             // of the check after the step
    const char* Counted;  // how the check's closing line counts the file
};

class TidyCache : public ::testing::Test {
  protected:
    void SetUp() override {
        if (RunCommand({"sh", "-c", "command -v clang-tidy && command -v clang++"}).ExitCode != 0) {
            GTEST_SKIP() << "clang-tidy or clang++ is not installed";
        }
        fs::create_directories(Project / "scripts");
        fs::create_directories(Project / "build");
        fs::copy_file(SKELWRIGHT_SOURCE_DIR "/scripts/check-tidy", Project / "scripts/check-tidy");
        Write(".clang-tidy", kNullptrCheck);
        Write("probe.h", kHeader);
        Write("probe.cpp", "#include \"probe.h\"\nint Probe() { return Seven(); }\n");
        Write("build/compile_commands.json", Database("-std=c++20"));
    }

    void Write(const std::string& file, const std::string& text) const {
        ASSERT_TRUE(WriteFile(Project / file, text)) << file;
    }

    std::string Database(const std::string& options) const {
        const std::string source = Project / "probe.cpp";
        return R"([{"directory": ")" + (Project / "build") + R"(", "file": ")" + source +
               R"(", "command": "c++ )" + options + " -o probe.o -c " + source + "\"}]\n";
    }

    TProcessResult Check() const {
        TProcessOptions options;
        options.Argv = {Project / "scripts/check-tidy", Project / "build"};
        options.Env = EnvSettings({"JOBS=1"});
        return RunProcess(options);
    }

    TTempDir Project;
};

TEST_F(TidyCache, AFileIsCheckedAgainExactlyWhenWhatClangTidyReadsChanged) {
    const std::vector<TStep> steps = {
        {"the first run", "", "", 0, "(1 checked, 0 unchanged)"},
        {"nothing changed", "", "", 0, "(0 checked, 1 unchanged)"},
        {"a finding in the header", "probe.h", kNullInHeader, 1, "(1 checked, 0 unchanged)"},
        {"nothing changed: the finding comes from the cache", "", "", 1,
         "(0 checked, 1 unchanged)"},
        {"the header as it was before", "probe.h", kHeader, 0, "(0 checked, 1 unchanged)"},
        {"a finding where only clang looks", "probe.h", kNullForClangOnly, 1,
         "(1 checked, 0 unchanged)"},
        {".clang-tidy without the check", ".clang-tidy", kOtherCheck, 0,
         "(1 checked, 0 unchanged)"},
        {"a compile option", "build/compile_commands.json", Database("-std=c++20 -DPROBE"), 0,
         "(1 checked, 0 unchanged)"},
    };
    for (const TStep& step : steps) {
        if (!step.File.empty()) Write(step.File, step.Text);
        const TProcessResult result = Check();
        EXPECT_EQ(result.ExitCode, step.Exit) << step.What << ":\n"
                                              << result.Output << result.ErrorOutput;
        EXPECT_NE(result.Output.find(std::string("in 1 files ") + step.Counted), std::string::npos)
            << step.What << ":\n"
            << result.Output;
        if (step.Exit == 1) {
            EXPECT_NE(result.Output.find("probe.h:"), std::string::npos) << step.What;
        }
    }
}

}  // namespace
