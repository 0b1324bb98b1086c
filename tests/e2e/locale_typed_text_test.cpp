// The same name and description, typed into Program Information in a terminal that speaks the
// locale's character set and given with -n and -d, make the same file in every locale: UTF-8,
// eight-bit (Latin-1, KOI8-R) and multibyte ones (EUC-JP, GB18030, Big5). The locales other than
// C.UTF-8 are compiled into a temporary folder, so that the test needs none installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/run_steps.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

struct TLocaleCase {
    const char* Name;
    const char* Source;   // localedef's input, or null for a built-in locale
    const char* Charmap;  // localedef's character map
    std::string Degree;   // the degree sign, U+00B0, in the locale's character set
};

void PrintTo(const TLocaleCase& c, std::ostream* out) {
    *out << c.Name;
}

// The degree sign is 0xF8 in code page 437, the file's text.
constexpr char kDegreeCp437 = '\xf8';

// Runs `skelwright args` in `dir` under the locale, without a terminal; its exit code.
int RunCommandLine(const std::string& dir, const TLocaleCase& c, const std::string& localePath,
                   const std::vector<std::string>& args) {
    TProcessOptions options;
    options.Argv = {SKELWRIGHT_BINARY};
    options.Argv.insert(options.Argv.end(), args.begin(), args.end());
    options.Dir = dir;
    options.NewSession = true;
    options.Stderr.Kind = TOutputTo::TKind::Inherit;
    options.Env = {{"LC_ALL", c.Name}, {"LANG", c.Name}};
    if (!localePath.empty()) options.Env.emplace_back("LOCPATH", localePath);
    return RunProcess(options).ExitCode;
}

class LocaleTypedText : public ::testing::TestWithParam<TLocaleCase> {};

TEST_P(LocaleTypedText, DialogAndCommandLineMakeTheSameFile) {
    const TLocaleCase& c = GetParam();
    TTempDir locales;
    std::string localePath;
    if (c.Source != nullptr) {
        const std::string command = std::string("localedef -i ") + c.Source + " -f " + c.Charmap +
                                    " " + (locales / c.Name) + " >/dev/null 2>&1";
        const int code = RunShell(command).ExitCode;
        if (code < 0 || code > 1) {  // 1: warnings only
            GTEST_SKIP() << "localedef cannot build " << c.Name << " (package locales missing?)";
        }
        localePath = locales.Path();
    }
    const TFacts typed{"X" + c.Degree + "Y", "Typed " + c.Degree + " text", "Authors Name"};
    const TFacts inText{std::string("X") + kDegreeCp437 + "Y",
                        std::string("Typed ") + kDegreeCp437 + " text", typed.Author};
    const std::string fileName = typed.Name + ".PAS";
    const unsigned year = ThisYear();

    // On the screen: the About box closed, Alt-P, the name replacing the placeholder, Tab, the
    // description, Enter for OK, Alt-B, the notice closed, Alt-X.
    TTempDir onScreen;
    {
        TProcess program(ProgramOnTerminal(onScreen.Path(), c.Name, localePath));
        ASSERT_TRUE(program.WaitForTerminal("A Turbo Vision Program Generator"))
            << program.Terminal();
        program.Type("\r\x1bp");
        ASSERT_TRUE(program.WaitForTerminal("Program Information")) << program.Terminal();
        program.Type(typed.Name + "\t" + typed.Description + "\r\x1b" + "b");
        ASSERT_TRUE(program.WaitForTerminal("Operation Complete")) << program.Terminal();
        program.Type("\r\x1bx");
        const TProcessEnd end = program.Wait(std::chrono::seconds(10));
        ASSERT_TRUE(end.Ended) << "still running after Alt-X";
        EXPECT_TRUE(WIFEXITED(end.Status) && WEXITSTATUS(end.Status) == 0)
            << "wait status " << end.Status;
    }

    TTempDir byOptions;
    ASSERT_EQ(RunCommandLine(byOptions.Path(), c, localePath,
                             {"-q", "-n", typed.Name, "-d", typed.Description}),
              0);

    EXPECT_EQ(byOptions.Names(), std::vector<std::string>{fileName});
    ASSERT_EQ(onScreen.Names(), std::vector<std::string>{fileName});
    const std::string typedText = ReadFileBytes(onScreen / fileName);
    EXPECT_TRUE(IsSourceFor(typedText, inText, year));
    EXPECT_TRUE(typedText == ReadFileBytes(byOptions / fileName)) << "the two files differ";
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleTypedText,
    ::testing::Values(TLocaleCase{"C.UTF-8", nullptr, nullptr, "\xc2\xb0"},
                      TLocaleCase{"en_US.ISO-8859-1", "en_US", "ISO-8859-1", "\xb0"},
                      TLocaleCase{"ru_RU.KOI8-R", "ru_RU", "KOI8-R", "\x9c"},
                      TLocaleCase{"ja_JP.EUC-JP", "ja_JP", "EUC-JP", "\xa1\xeb"},
                      TLocaleCase{"zh_CN.GB18030", "zh_CN", "GB18030", "\xa1\xe3"},
                      // The second byte is the letter X.
                      TLocaleCase{"zh_TW.BIG5", "zh_TW", "BIG5", "\xa2\x58"}),
    [](const ::testing::TestParamInfo<TLocaleCase>& test) {
        std::string name = test.param.Name;
        for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
        return name;
    });

}  // namespace
