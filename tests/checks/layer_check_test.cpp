// scripts/check-layers holds every include of the program to the layer table of README.md: a
// folder includes its own headers and those of the folders its row names, nothing else of the
// program. Each case runs the check over a small tree, the README's own table and one header per
// layer, with one file added that includes one header, and says whether the check lets it pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kScript = SKELWRIGHT_SOURCE_DIR "/scripts/check-layers";

struct TLayerCase {
    const char* Name;
    const char* File;     // the file added to the tree
    const char* Include;  // its one line
    bool Passes;
};

void PrintTo(const TLayerCase& c, std::ostream* out) {
    *out << c.File << " with " << c.Include;
}

// A tree with the README's table and one header in every layer.
class LayerCheck : public ::testing::TestWithParam<TLayerCase> {
  protected:
    void SetUp() override {
        fs::copy_file(SKELWRIGHT_SOURCE_DIR "/README.md", Tree / "README.md");
        for (const char* header : {"shared/record.h", "generator/source_text.h", "framework/view.h",
                                   "framework/terminal/driver.h", "dialogs/about_box.h",
                                   "app/application.h", "tests/support/pilot.h"}) {
            Add(header, "#pragma once\n");
        }
        Add("app/main.cpp", "#include \"app/application.h\"\n");
    }

    void Add(const std::string& file, const std::string& text) const {
        fs::create_directories(fs::path(Tree / file).parent_path());
        ASSERT_TRUE(WriteFile(Tree / file, text)) << file;
    }

    TProcessResult Check() const {
        TProcessOptions options;
        options.Argv = {kScript, Tree.Path()};
        return RunProcess(options);
    }

    TTempDir Tree;
};

TEST_P(LayerCheck, AnIncludeOutsideTheRowOfItsFolderFailsTheCheck) {
    const TLayerCase& c = GetParam();
    Add(c.File, std::string("// a file of the tree\n") + c.Include + "\n");
    const TProcessResult result = Check();
    if (c.Passes) {
        EXPECT_EQ(result.ExitCode, 0) << result.Output;
    } else {
        EXPECT_EQ(result.ExitCode, 1) << result.Output;
        EXPECT_EQ(result.Output.rfind(std::string(c.File) + ":", 0), 0U) << result.Output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerCheck,
    ::testing::Values(
        // The framework knows nothing of the program, however the include is spelt.
        TLayerCase{"FrameworkUsesTheGenerator", "framework/group.cpp",
                   "#include \"generator/source_text.h\"", false},
        TLayerCase{"FrameworkUsesTheGeneratorByARelativePath", "framework/group.cpp",
                   "#include \"../generator/source_text.h\"", false},
        TLayerCase{"FrameworkUsesTheGeneratorInBrackets", "framework/group.cpp",
                   "#include <generator/source_text.h>", false},
        TLayerCase{"FrameworkHeaderUsesTheRecord", "framework/group.h",
                   "  #  include \"shared/record.h\"", false},
        TLayerCase{"FrameworkUsesADialog", "framework/group.cpp",
                   "#include \"dialogs/about_box.h\"", false},
        // nor of its terminal driver, which uses it.
        TLayerCase{"FrameworkUsesItsDriver", "framework/group.cpp",
                   "#include \"framework/terminal/driver.h\"", false},
        TLayerCase{"DriverUsesTheFramework", "framework/terminal/modes.cpp",
                   "#include \"framework/view.h\"", true},
        TLayerCase{"DriverUsesItsOwnFolder", "framework/terminal/modes.cpp",
                   "#include \"driver.h\"", true},
        TLayerCase{"DriverUsesTheRecord", "framework/terminal/modes.cpp",
                   "#include \"shared/record.h\"", false},
        TLayerCase{"FrameworkUsesItsOwnFolder", "framework/group.cpp", "#include \"view.h\"", true},
        TLayerCase{"IncludeInACommentIsNoInclude", "framework/group.cpp",
                   "// #include \"generator/source_text.h\"", true},
        TLayerCase{"SystemHeader", "framework/group.cpp", "#include <string>", true},
        // The generator and the record below everything on screen.
        TLayerCase{"GeneratorUsesTheRecord", "generator/make.cpp", "#include \"shared/record.h\"",
                   true},
        TLayerCase{"GeneratorUsesTheFramework", "generator/make.cpp",
                   "#include \"framework/view.h\"", false},
        TLayerCase{"RecordUsesTheGenerator", "shared/error.cpp",
                   "#include \"generator/source_text.h\"", false},
        TLayerCase{"DialogUsesTheRecord", "dialogs/info.cpp", "#include \"shared/record.h\"", true},
        TLayerCase{"DialogUsesTheGenerator", "dialogs/info.cpp",
                   "#include \"generator/source_text.h\"", false},
        // Only main() chooses the real terminal; it also installs the generator's hooks.
        TLayerCase{"ApplicationUsesTheDriver", "app/menu.cpp",
                   "#include \"framework/terminal/driver.h\"", false},
        TLayerCase{"ApplicationUsesTheGenerator", "app/menu.cpp",
                   "#include \"generator/source_text.h\"", true},
        TLayerCase{"MainUsesTheDriver", "app/main.cpp", "#include \"framework/terminal/driver.h\"",
                   true},
        TLayerCase{"MainUsesTheGenerator", "app/main.cpp", "#include \"generator/source_text.h\"",
                   true},
        TLayerCase{"MainUsesTheRecord", "app/main.cpp", "#include \"shared/record.h\"", true},
        // The tests use every layer; a new folder needs a row before it may hold sources.
        TLayerCase{"TestUsesTheDriver", "tests/app/menu_test.cpp",
                   "#include \"framework/terminal/driver.h\"", true},
        TLayerCase{"FolderWithoutARow", "widgets/list.cpp", "#include \"framework/view.h\"",
                   false}),
    [](const auto& test) { return std::string(test.param.Name); });

// The table is the one place the rule is written: a row that lets the framework use the generator
// lets the include through, and without the table there is nothing to check against.
TEST_F(LayerCheck, TheReadmeTableIsWhatTheCheckObeys) {
    Add("framework/group.cpp", "#include \"generator/source_text.h\"\n");
    EXPECT_EQ(Check().ExitCode, 1);

    std::string readme = ReadFile(Tree / "README.md");
    const std::string row = "| `framework/` | nothing of the program";
    const std::size_t at = readme.find(row);
    ASSERT_NE(at, std::string::npos) << "the README's table has no row for framework/";
    readme.replace(at, row.size(),
                   "| `framework/` | `generator/`, and nothing else of the program");
    ASSERT_TRUE(WriteFile(Tree / "README.md", readme));
    EXPECT_EQ(Check().ExitCode, 0);

    ASSERT_TRUE(WriteFile(Tree / "README.md", "# Skelwright\n"));
    EXPECT_EQ(Check().ExitCode, 2);
}

}  // namespace
