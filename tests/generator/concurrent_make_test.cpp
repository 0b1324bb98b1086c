// Many makes of one file at the same time: whatever way each one writes, the file ends up as
// one whole text, never a mixture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "generator/make_program_run.h"
#include "support/child_process.h"
#include "support/source_fixture.h"
#include "support/temp_dir.h"

namespace {

constexpr int kRounds = 6;
constexpr int kMakers = 24;

// Texts of different lengths, so that a mixture shows wherever it is cut.
std::string Description(int maker) {
    return std::string(static_cast<std::size_t>(maker + 1), static_cast<char>('a' + maker));
}

// Starts kMakers children that each make TVApp.PAS in `dir` with a description of their own,
// all released at once; true when every one ended well.
bool MakeAtOnce(const std::string& dir) {
    int gate[2];
    if (::pipe(gate) != 0) return false;
    std::vector<TProcess> makers;
    makers.reserve(kMakers);
    for (int m = 0; m < kMakers; ++m) {
        makers.push_back(StartChild([&, m] {
            ::close(gate[1]);
            char c = 0;
            if (::read(gate[0], &c, 1) != 0) ChildFail("gate");  // open until all are there
            if (::chdir(dir.c_str()) != 0) ChildFail("chdir");
            TProgramInfoRec rec;
            rec.ProgramName = "TVApp";
            rec.ProgramDescription = Description(m);
            RunMakeProgram(rec, 2024);
        }));
    }
    ::close(gate[0]);
    ::close(gate[1]);
    bool ok = true;
    for (TProcess& maker : makers) {
        const TProcessResult result = WaitChild(maker);
        ok = ok && result.ExitCode == 0;
    }
    return ok;
}

// The maker whose whole text `text` is, or -1.
int WholeTextOf(const std::string& text) {
    for (int m = 0; m < kMakers; ++m) {
        if (text == ExpectedSourceText("TVApp", Description(m), "", "2024")) return m;
    }
    return -1;
}

struct TSharingCase {
    const char* Label;
    bool HardLinked;  // a second name for the file: it is written in place
};

void PrintTo(const TSharingCase& c, std::ostream* os) {
    *os << c.Label;
}

class ConcurrentMakeTest : public ::testing::TestWithParam<TSharingCase> {};

TEST_P(ConcurrentMakeTest, FileIsOneWholeText) {
    TTempDir dir;
    ASSERT_TRUE(WriteFile(dir / "TVApp.PAS", "old\r\n"));
    if (GetParam().HardLinked) {
        ASSERT_EQ(::link((dir / "TVApp.PAS").c_str(), (dir / "Other.PAS").c_str()), 0);
    }
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(MakeAtOnce(dir.Path()));
        const std::string text = ReadFile(dir / "TVApp.PAS");
        EXPECT_GE(WholeTextOf(text), 0) << "a mixed text of " << text.size() << " bytes";
        if (GetParam().HardLinked) {
            EXPECT_EQ(ReadFile(dir / "Other.PAS"), text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ConcurrentMakeTest,
                         ::testing::Values(TSharingCase{"Replaced", false},
                                           TSharingCase{"HardLinked", true}),
                         [](const auto& test) { return std::string(test.param.Label); });

}  // namespace
