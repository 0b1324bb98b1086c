// The name Begin Make's file gets on disk: the typed name (code page 437) in the encoding of the
// user's locale, while the text inside keeps the typed bytes.
#include "app/disk_file_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/source_fixture.h"
#include "support/temp_dir.h"

namespace {

struct TNameCase {
    const char* Label;
    const char* Locale;  // LC_CTYPE while the make runs
    std::string Typed;   // the name as typed, code page 437
    std::string OnDisk;  // the file's name in the folder
};

void PrintTo(const TNameCase& c, std::ostream* os) {
    *os << c.Label;
}

class DiskFileNameTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(DiskFileNameTest, FileIsNamedInTheLocalesEncodingAndHoldsTheTypedBytes) {
    const TNameCase& c = GetParam();
    TTempDir dir;
    const TProcessResult result = RunInChild([&] {
        if (std::setlocale(LC_CTYPE, c.Locale) == nullptr) {
            ChildWrite(std::string("skip: no locale ") + c.Locale);
            return;
        }
        if (::chdir(dir.Path().c_str()) != 0) ChildFail("chdir");
        TProgramInfoRec rec;
        rec.ProgramName = c.Typed;
        MakeProgramFile(rec);
    });
    if (result.Output.rfind("skip: ", 0) == 0) GTEST_SKIP() << result.Output.substr(6);
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    ASSERT_EQ(ListDir(dir.Path()), std::vector<std::string>{c.OnDisk});
    EXPECT_EQ(ReadFile(dir / c.OnDisk),
              ExpectedSourceText(c.Typed, "Turbo Vision Application", "", ThisYear()));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DiskFileNameTest,
    ::testing::Values(TNameCase{"Ascii", "C.UTF-8", "Plain", "Plain.PAS"},
                      TNameCase{"AcuteE", "C.UTF-8", "B\x82", "B\xC3\xA9.PAS"},
                      TNameCase{"Umlaut", "C.UTF-8",
                                "\x81"
                                "ber",
                                "\xC3\xBC"
                                "ber.PAS"},
                      TNameCase{"BoxDrawing", "C.UTF-8", "\xC4\xB3\xDA",
                                "\xE2\x94\x80\xE2\x94\x82\xE2\x94\x8C.PAS"},
                      TNameCase{"PathStaysAPath", "C.UTF-8", "./\x82", "\xC3\xA9.PAS"},
                      TNameCase{"CLocaleKeepsTheBytes", "C", "B\x82\xC4", "B\x82\xC4.PAS"},
                      TNameCase{"CLocaleAscii", "C", "Plain", "Plain.PAS"}),
    [](const auto& test) { return std::string(test.param.Label); });

}  // namespace
