// A NAME.PAS that is a link to a file whose path comes close to the path limit (4095 bytes): a
// hidden temporary name beside it would be 8 bytes longer, so where that passes the limit the
// file is written in place, and the make does not fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "generator/make_program_run.h"
#include "support/child_process.h"
#include "support/source_fixture.h"
#include "support/temp_dir.h"

namespace {

const std::string kOldText = "old text\r\n";

struct TLongPathCase {
    const char* Label;
    std::size_t Length;  // of the path the link leads to
    bool OldFile;        // a file is there (or else the make creates it)
};

void PrintTo(const TLongPathCase& c, std::ostream* os) {
    *os << c.Label;
}

class LongPathMakeTest : public ::testing::TestWithParam<TLongPathCase> {};

TEST_P(LongPathMakeTest, WritesTheFile) {
    const TLongPathCase& c = GetParam();
    static_assert(PATH_MAX == 4096);
    TTempDir dir;
    // Folders of 200 bytes down to where one last name makes up the length.
    std::string folder = dir.Path();
    while (c.Length - folder.size() - 1 > 250) {
        folder += "/" + std::string(200, 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder.size();
    }
    const std::string name = std::string(c.Length - folder.size() - 1 - 4, 'f') + ".PAS";
    const std::string target = folder + "/" + name;
    ASSERT_EQ(target.size(), c.Length);
    if (c.OldFile) {
        ASSERT_TRUE(WriteFile(target, kOldText));
    }
    ASSERT_EQ(::mkdir((dir / "work").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(target.c_str(), (dir / "work/TVApp.PAS").c_str()), 0);

    const TProcessResult result = RunInChild([&] {
        if (::chdir((dir / "work").c_str()) != 0) ChildFail("chdir");
        TProgramInfoRec rec;
        rec.ProgramName = "TVApp";
        RunMakeProgram(rec, 2024);
    });
    EXPECT_EQ(result.Output, "");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(ReadFile(target) == FixtureText()) << "the file holds: " << ReadFile(target);
    EXPECT_EQ(ListDir(folder), std::vector<std::string>{name});
    EXPECT_EQ(ListDir(dir / "work"), std::vector<std::string>{"TVApp.PAS"});
}

// 4087 bytes leave room for the temporary name (4095 bytes), 4088 no longer.
INSTANTIATE_TEST_SUITE_P(Lengths, LongPathMakeTest,
                         ::testing::Values(TLongPathCase{"OldFile4087", 4087, true},
                                           TLongPathCase{"OldFile4088", 4088, true},
                                           TLongPathCase{"OldFile4095", 4095, true},
                                           TLongPathCase{"MissingFile4087", 4087, false},
                                           TLongPathCase{"MissingFile4088", 4088, false},
                                           TLongPathCase{"MissingFile4095", 4095, false}),
                         [](const auto& test) { return std::string(test.param.Label); });

}  // namespace
