// build/skelwright run with arguments, as a script would run it: no terminal, standard input
// from /dev/null. The options that only print, the makes (the file compared with the text the
// dialog route writes), the texts that are refused, and the failures through real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "cli/program_run.h"
#include "support/nobody.h"
#include "support/source_fixture.h"
#include "support/temp_dir.h"

namespace {

// Follows the message when the arguments themselves are wrong. A text refused for what it holds
// also exits with 2 but comes without this line; see RefusedText.
const std::string kTryHelp = "Try 'skelwright --help'.\n";

// The program started in `dir` with `args`.
TProgramStart In(const TTempDir& dir, std::vector<std::string> args) {
    // This only describes the start. Nothing runs before RunProcess, so a test can still set the
    // locale, the user, the mount or the output targets on the result.
    TProgramStart start;
    start.Args = std::move(args);
    start.Dir = dir.Path();
    return start;
}

// One start and all that can be seen of it: the status and both output streams, compared byte for
// byte.
struct TOptionCase {
    const char* Title;
    std::vector<std::string> Args;
    int ExitCode;
    std::string Stdout, Stderr;
};

void PrintTo(const TOptionCase& c, std::ostream* os) {
    *os << c.Title;
}

class PrintingOptions : public ::testing::TestWithParam<TOptionCase> {};

// The folder is empty before the run, so any name found afterwards was written by the program.
TEST_P(PrintingOptions, PrintAndExitTouchingNothing) {
    const TOptionCase& c = GetParam();
    const TTempDir dir;
    const TProcessResult run = RunProcess(AsScript(In(dir, c.Args)));
    // A child that could not be set up says nothing about the program, so the test stops here
    // instead of comparing its output.
    ASSERT_EQ(SetupFailure(run), "");
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_EQ(run.Output, c.Stdout);
    EXPECT_EQ(run.ErrorOutput, c.Stderr);
    // This matters most for BadOptionStopsAMake: "--name Hello" alone would write Hello.PAS, and
    // the bad -z after it must prevent that.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

// What was asked for goes to standard output with status 0, complaints go to standard error with
// status 2. In C1ControlAndStrayByteShownEscaped the argument is the bytes C2 85 78 9B: the first
// two are the control character U+0085 and are escaped one by one, 78 is a plain x and stays, and
// 9B is no character by itself and is escaped too.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintingOptions,
    ::testing::Values(
        TOptionCase{"Help", {"--help"}, 0, kUsageText, ""},
        TOptionCase{"ShortHelp", {"-h"}, 0, kUsageText, ""},
        TOptionCase{"Version", {"--version"}, 0, "skelwright 1.0\n", ""},
        TOptionCase{"UnknownOption",
                    {"--bogus"},
                    2,
                    "",
                    "skelwright: unknown option '--bogus'\n" + kTryHelp},
        TOptionCase{
            "Positional", {"Hello"}, 2, "", "skelwright: unexpected argument 'Hello'\n" + kTryHelp},
        TOptionCase{"MissingValue",
                    {"--name"},
                    2,
                    "",
                    "skelwright: option '--name' needs a value\n" + kTryHelp},
        TOptionCase{"BadOptionStopsAMake",
                    {"--name", "Hello", "-z"},
                    2,
                    "",
                    "skelwright: unknown option '-z'\n" + kTryHelp},
        TOptionCase{"ControlBytesInAnOptionShownEscaped",
                    {"--\x1b]0;pwned\a"},
                    2,
                    "",
                    "skelwright: unknown option '--\\e]0;pwned\\a'\n" + kTryHelp},
        TOptionCase{"C1ControlAndStrayByteShownEscaped",
                    {"\u0085x\x9b"},
                    2,
                    "",
                    "skelwright: unexpected argument '\\xc2\\x85x\\x9b'\n" + kTryHelp},
        TOptionCase{"PrintableCharactersKept",
                    {"--caf\u00e9\u2591"},
                    2,
                    "",
                    "skelwright: unknown option '--caf\u00e9\u2591'\n" + kTryHelp},
        TOptionCase{"DoubleDashEndsTheOptions",
                    {"--", "-n", "X"},
                    2,
                    "",
                    "skelwright: unexpected argument '-n'\n" + kTryHelp},
        TOptionCase{
            "QuietAlone",
            {"--quiet"},
            2,
            "",
            "skelwright: option '--quiet' needs --name, --description or --author\n" + kTryHelp}),
    [](const ::testing::TestParamInfo<TOptionCase>& test) { return test.param.Title; });

// A plain TEST can share the suite's name with the TEST_P above, because that one is registered as
// Cases/PrintingOptions.
TEST(PrintingOptions, UsageFitsAnEightyColumnTerminal) {
    const std::string usage = kUsageText;
    // Each round takes the line from start up to the next line end, and the next line begins one
    // past it.
    for (std::size_t start = 0, end = 0; start < usage.size(); start = end + 1) {
        end = usage.find('\n', start);
        // ASSERT and not EXPECT: without a line end, end is npos, and end + 1 would wrap to 0 and
        // start the loop over without end.
        ASSERT_NE(end, std::string::npos) << "the usage ends with a line end";
        // The length leaves out the line end and is counted in bytes: 79 passes, 80 does not.
        EXPECT_LT(end - start, 80u) << usage.substr(start, end - start);
    }
}

TEST(PrintingOptions, UsageNamesEveryOptionTheFileAndTheExitCodes) {
    // The short options are looked up with their comma because the bare form would be found inside
    // the long one: "-n" is part of "--name", but "-n," is not.
    for (const char* part :
         {"--name", "-n,", "--description", "-d,", "--author", "-a,", "--quiet", "-q,", "--help",
          "-h,", "--version", "NAME.PAS", "current directory", "Exit status", "Alt-X", "80x25"}) {
        EXPECT_NE(std::string(kUsageText).find(part), std::string::npos) << part;
    }
}

// One successful make. The three texts are those expected in the file, after defaults and
// conversion, so they can differ from what Args gives.
struct TMakeCase {
    const char* Title;
    std::vector<std::string> Args;
    std::string File;                       // the name on disk
    std::string Name, Description, Author;  // in the text, code page 437
    bool Quiet = false;
};

void PrintTo(const TMakeCase& c, std::ostream* os) {
    *os << c.Title;
}

class MakeWithoutScreen : public ::testing::TestWithParam<TMakeCase> {};

// Checks the file byte for byte, and also that the program leaves nothing else behind and prints
// nothing but its note.
TEST_P(MakeWithoutScreen, WritesTheFileTheDialogRouteWrites) {
    const TMakeCase& c = GetParam();
    const TTempDir dir;
    const TProcessResult run = RunProcess(AsScript(In(dir, c.Args)));
    ASSERT_EQ(SetupFailure(run), "");
    EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput;
    EXPECT_EQ(run.Output, "");
    // The note goes to standard error, which leaves standard output empty for a script. With Quiet
    // the whole expected line, not just its start, is replaced by an empty string.
    EXPECT_EQ(run.ErrorOutput, c.Quiet ? "" : "skelwright: wrote " + c.File + "\n");
    // The list must hold exactly this one name, so a leftover temporary or backup file would fail
    // the test as well.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{c.File});
    EXPECT_EQ(ReadFile(dir / c.File),
              ExpectedSourceText(c.Name, c.Description, c.Author, ThisYear()));
}

std::string Repeat(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MakeWithoutScreen,
    ::testing::Values(
        TMakeCase{"NameOnlyKeepsThePlaceholders",
                  {"--name", "Hello"},
                  "Hello.PAS",
                  "Hello",
                  "Program Description",
                  "Authors Name"},
        TMakeCase{"AllThreeShort",
                  {"-n", "Demo", "-d", "A small demo", "-a", "Ann Author"},
                  "Demo.PAS",
                  "Demo",
                  "A small demo",
                  "Ann Author"},
        TMakeCase{"JoinedForms",
                  {"--name=Demo", "--description=x=1", "--author=Bo"},
                  "Demo.PAS",
                  "Demo",
                  "x=1",
                  "Bo"},
        TMakeCase{"NoNameMakesThePlaceholdersFile",
                  {"-d", "Desc"},
                  "Program.PAS",
                  "Program",
                  "Desc",
                  "Authors Name"},
        TMakeCase{"EmptyNameAndDescriptionGetTheDefaults",
                  {"--name=", "--description", ""},
                  "TVApp.PAS",
                  "TVApp",
                  "Turbo Vision Application",
                  "Authors Name"},
        TMakeCase{"EmptyAuthorStaysEmpty",
                  {"-n", "X", "-a", ""},
                  "X.PAS",
                  "X",
                  "Program Description",
                  ""},
        TMakeCase{"FullCapacities",
                  {"-n", "ABCDEFGH", "-d", std::string(25, 'd'), "-a", std::string(25, 'a')},
                  "ABCDEFGH.PAS",
                  "ABCDEFGH",
                  std::string(25, 'd'),
                  std::string(25, 'a')},
        // The name on disk in the locale's encoding, the text with the code page's byte.
        TMakeCase{"NameOnDiskInTheLocalesEncoding",
                  {"-n", "B\u00e9"},
                  "B\u00e9.PAS",
                  "B\x82",
                  "Program Description",
                  "Authors Name"},
        TMakeCase{"CharactersNotBytesAreCounted",
                  {"-n", "N", "-d", Repeat("\u00e9", 25), "-a", "J\u00fcrgen \u00df\u2591"},
                  "N.PAS",
                  "N",
                  std::string(25, '\x82'),
                  "J\x81rgen \xe1\xb0"},
        TMakeCase{"SpacesAreAName",
                  {"-n", "   "},
                  "   .PAS",
                  "   ",
                  "Program Description",
                  "Authors Name"},
        TMakeCase{
            "Quiet", {"-q", "-n", "Q"}, "Q.PAS", "Q", "Program Description", "Authors Name", true},
        TMakeCase{"DoubleDashAfterTheOptions",
                  {"-n", "Dash", "--"},
                  "Dash.PAS",
                  "Dash",
                  "Program Description",
                  "Authors Name"},
        TMakeCase{"LastNameWins",
                  {"-n", "First", "--name", "Second"},
                  "Second.PAS",
                  "Second",
                  "Program Description",
                  "Authors Name"}),
    [](const ::testing::TestParamInfo<TMakeCase>& test) { return test.param.Title; });

// An existing file is overwritten without a question. The whole content is compared, so old text
// left before or after the new would show.
TEST(MakeWithoutScreen, ReplacesAnExistingFile) {
    const TTempDir dir;
    ASSERT_TRUE(WriteFile(dir / "Old.PAS", "old text\n"));
    const TProcessResult run = RunProcess(AsScript(In(dir, {"-n", "Old", "-q"})));
    EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput;
    EXPECT_EQ(ReadFile(dir / "Old.PAS"),
              ExpectedSourceText("Old", "Program Description", "Authors Name", ThisYear()));
}

// Standard output or error that cannot be written: a full disk, a pipe nobody reads. The program
// says so where it can and ends with a status that is not 0; a make still writes its file, and a
// lost note about it does not kill the program by SIGPIPE.
struct TOutputCase {
    const char* Title;
    std::vector<std::string> Args;
    // nullopt leaves the stream with the test, which then reads it from the result; a value sends
    // it elsewhere.
    std::optional<std::string> StdoutTo, StderrTo;
    int ExitCode;
    std::string Stderr;     // when standard error is the test's pipe
    // Without the extension, unlike TMakeCase::File: the test adds ".PAS" and uses the bare name
    // as the program name in the expected text.
    std::string File = "";  // the file the make writes; none when empty
};

void PrintTo(const TOutputCase& c, std::ostream* os) {
    *os << c.Title;
}

class OutputErrors : public ::testing::TestWithParam<TOutputCase> {};

TEST_P(OutputErrors, SayWhereTheyCanAndEndWithAFailure) {
    const TOutputCase& c = GetParam();
    const TTempDir dir;
    TProgramStart start = In(dir, c.Args);
    start.StdoutTo = c.StdoutTo;
    start.StderrTo = c.StderrTo;
    const TProcessResult run = RunProcess(AsScript(start));
    ASSERT_EQ(SetupFailure(run), "");
    // A program killed by SIGPIPE shows up here, as a signal and not as an exit status of its own.
    EXPECT_EQ(run.Signal, 0) << strsignal(run.Signal);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    // A redirected standard error never reaches the test, so the row's Stderr means nothing then
    // and is not compared.
    if (!c.StderrTo) {
        EXPECT_EQ(run.ErrorOutput, c.Stderr);
    }
    // The file is checked whatever the status is: in the rows that lose the note, the make ends
    // with 1 and must still have written its file in full.
    if (c.File.empty()) {
        EXPECT_EQ(dir.Names(), std::vector<std::string>{});
    } else {
        EXPECT_EQ(dir.Names(), std::vector<std::string>{c.File + ".PAS"});
        EXPECT_EQ(ReadFile(dir / (c.File + ".PAS")),
                  ExpectedSourceText(c.File, "Program Description", "Authors Name", ThisYear()));
    }
}

// A Linux device on which each write fails with ENOSPC, which gives the "No space left on device"
// of the messages without filling a disk.
const std::string kFull = "/dev/full";

// Losing output turns a status of 0 into 1. A quiet make has nothing to print, so two pipes
// without a reader do it no harm and it ends with 0. A refusal keeps its 2 even when its message
// is lost, so a script can still tell it from a failed write. "Broken pipe" can be reported only
// by a program that outlives the failed write.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputErrors,
    ::testing::Values(
        TOutputCase{"HelpOnAFullDisk",
                    {"--help"},
                    kFull,
                    {},
                    1,
                    "skelwright: cannot write the usage: No space left on device\n"},
        TOutputCase{"VersionOnAFullDisk",
                    {"--version"},
                    kFull,
                    {},
                    1,
                    "skelwright: cannot write the version: No space left on device\n"},
        TOutputCase{"HelpIntoAPipeNobodyReads",
                    {"-h"},
                    kNoReader,
                    {},
                    1,
                    "skelwright: cannot write the usage: Broken pipe\n"},
        TOutputCase{"MakeWithItsNoteIntoAPipeNobodyReads", {"-n", "X"}, {}, kNoReader, 1, "", "X"},
        TOutputCase{"MakeWithItsNoteOnAFullDisk", {"-n", "X"}, {}, kFull, 1, "", "X"},
        TOutputCase{
            "QuietMakeBesideAPipeNobodyReads", {"-q", "-n", "X"}, kNoReader, kNoReader, 0, "", "X"},
        TOutputCase{"RefusalIntoAPipeNobodyReads", {"--bogus"}, {}, kNoReader, 2, ""}),
    [](const ::testing::TestParamInfo<TOutputCase>& test) { return test.param.Title; });

struct TRefusedCase {
    const char* Title;
    std::vector<std::string> Args;
    // The message without the "skelwright: " before it and the line end after it, which the test
    // adds.
    std::string Says;
    // Has a default because just one row needs another locale, the one that gives an accent to the
    // C locale.
    std::string Locale = "C.UTF-8";
};

void PrintTo(const TRefusedCase& c, std::ostream* os) {
    *os << c.Title;
}

class RefusedText : public ::testing::TestWithParam<TRefusedCase> {};

// A text that does not fit or cannot be converted is refused before anything is written; it is not
// shortened or replaced by a default.
TEST_P(RefusedText, SaysWhyExits2AndWritesNothing) {
    const TRefusedCase& c = GetParam();
    const TTempDir dir;
    TProgramStart start = In(dir, c.Args);
    // The locale is set for the program that is started, so unlike the tests of the conversion
    // itself this one does not change its own.
    start.Locale = c.Locale;
    const TProcessResult run = RunProcess(AsScript(start));
    ASSERT_EQ(SetupFailure(run), "");
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.ErrorOutput, "skelwright: " + c.Says + "\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedText,
    ::testing::Values(TRefusedCase{"NameTooLong",
                                   {"-n", "ABCDEFGHI"},
                                   "the name has 9 characters; it holds at most 8"},
                      TRefusedCase{"NameTooLongInCharacters",
                                   {"-n", Repeat("\u00e9", 9)},
                                   "the name has 9 characters; it holds at most 8"},
                      TRefusedCase{"DescriptionTooLong",
                                   {"-n", "A", "-d", std::string(26, 'x')},
                                   "the description has 26 characters; it holds at most 25"},
                      TRefusedCase{"AuthorTooLong",
                                   {"-n", "A", "-a", std::string(40, 'x')},
                                   "the author has 40 characters; it holds at most 25"},
                      TRefusedCase{"EuroInTheAuthor",
                                   {"-n", "A", "-a", "5 \u20ac"},
                                   "the author holds U+20AC, which code page 437 has no place for"},
                      TRefusedCase{"TabInTheDescription",
                                   {"-n", "A", "-d", "a\tb"},
                                   "the description holds a control character (U+0009)"},
                      TRefusedCase{"NotUtf8",
                                   {"-n", "caf\xe9"},
                                   "the name is not valid text in the locale's encoding (byte 4)"},
                      TRefusedCase{"AccentInTheCLocale",
                                   {"-n", "caf\u00e9"},
                                   "the name is not valid text in the locale's encoding (byte 4)",
                                   "C"}),
    [](const ::testing::TestParamInfo<TRefusedCase>& test) { return test.param.Title; });

// A slash is not refused as part of a name, so the make goes ahead and fails because the folder
// "no" does not exist. The error number is also the exit status, and the report goes to standard
// output with CR LF, while standard error stays empty.
TEST(MakeFailure, MissingFolderEndsWithError3AndTheReport) {
    const TTempDir dir;
    const TProcessResult run = RunProcess(AsScript(In(dir, {"--name", "no/x"})));
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Output, "Runtime error 003 at 0001:0001.\r\n");
    EXPECT_EQ(run.ErrorOutput, "");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST(MakeFailure, ReadOnlyFileEndsWithError5AndStaysAsItWas) {
    const TTempDir dir;
    // mkdtemp makes the folder accessible to its owner alone. Opening it to all lets the other
    // user get as far as the file, so that the failure comes from the file's mode and not from the
    // folder's.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    ASSERT_TRUE(WriteFile(dir / "Locked.PAS", "keep me\n"));
    // Has to follow the write above, since a file without write permission could not be filled by
    // an ordinary user.
    ASSERT_EQ(::chmod((dir / "Locked.PAS").c_str(), 0444), 0);
    TProgramStart start = In(dir, {"-n", "Locked"});
    // Root may write to a file whatever its mode says, so under root the make would succeed; the
    // program therefore runs as an unprivileged user.
    start.User = kNobody;
    const TProcessResult run = RunProcess(AsScript(start));
    // Changing the user takes rights that the test may not have, so a failed setup skips the test
    // here and does not fail it.
    if (!SetupFailure(run).empty())
        GTEST_SKIP() << "cannot run as an unprivileged user: " << SetupFailure(run);
    EXPECT_EQ(run.ExitCode, 5);
    EXPECT_EQ(run.Output, "Runtime error 005 at 0001:0001.\r\n");
    EXPECT_EQ(run.ErrorOutput, "");
    // The old content must survive whole: a file emptied before the error was noticed would fail
    // here. The folder is writable to all, so the program could also have removed or replaced the
    // file there, and it must not.
    EXPECT_EQ(ReadFile(dir / "Locked.PAS"), "keep me\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Locked.PAS"});
}

// On a tmpfs of the child's own: a read-only file system is a critical error, cancelled at once
// since there is no prompt; on a full disk the first buffer of text finds no room.
struct TMountCase {
    const char* Title;
    // The options for mounting the tmpfs, such as "ro" or "size=4k".
    std::string Options;
    // Asks for the file system to be filled up before the program starts.
    bool Fill;
    // The same number as in Report, where it is written with three digits: 19 appears as 019.
    int ExitCode;
    std::string Report;
};

void PrintTo(const TMountCase& c, std::ostream* os) {
    *os << c.Title;
}

class MakeFailureOnAMount : public ::testing::TestWithParam<TMountCase> {};

TEST_P(MakeFailureOnAMount, EndsWithTheReportAtOnce) {
    const TMountCase& c = GetParam();
    const TTempDir dir;
    TProgramStart start = In(dir, {"-n", "Full"});
    start.Mount = c.Options;
    start.FillMount = c.Fill;
    const TProcessResult run = RunProcess(AsScript(start));
    // Mounting needs rights that many machines and containers do not give, so a failed setup is a
    // reason to skip.
    if (!SetupFailure(run).empty()) GTEST_SKIP() << "no tmpfs of our own: " << SetupFailure(run);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Output << run.ErrorOutput;
    EXPECT_EQ(run.Output, c.Report);
    EXPECT_EQ(run.ErrorOutput, "");
}

// The two rows fail at different stages: "ro" forbids creating the file at all, while the full
// disk is noticed when text is written, which is why the numbers and the addresses in the reports
// differ.
INSTANTIATE_TEST_SUITE_P(Cases, MakeFailureOnAMount,
                         ::testing::Values(TMountCase{"ReadOnly", "ro", false, 19,
                                                      "Runtime error 019 at 0001:0001.\r\n"},
                                           TMountCase{"DiskFull", "size=4k", true, 101,
                                                      "Runtime error 101 at 0002:000B.\r\n"}),
                         [](const ::testing::TestParamInfo<TMountCase>& test) {
                             // Appended to the suite's and the test's name, so the title must be
                             // unique in this list and free of spaces and punctuation.
                             return test.param.Title;
                         });

}  // namespace
