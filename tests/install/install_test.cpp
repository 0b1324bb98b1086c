// `make install` puts the program into bin/ and its manual page into share/man/man1/; with
// --strip, as `make install` runs it, the program loses its debugging sections and still runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The prefix is a fresh temporary directory, so whatever turns up under bin/ and share/ was put
// there by this install.
TEST(Install, PutsTheProgramAndItsManualPageUnderThePrefix) {
    const TTempDir temp;
    const fs::path prefix = temp.Path();
    const std::string command = std::string("cmake --install '") + SKELWRIGHT_BUILD_DIR +
                                "' --prefix '" + prefix.string() + "' >/dev/null";
    // Everything below reads what the install wrote, so a failure here ends the test and shows the
    // command.
    ASSERT_EQ(RunShell(command).ExitCode, 0) << command;

    const fs::path program = prefix / "bin" / "skelwright";
    ASSERT_TRUE(fs::exists(program));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
    // Without --strip the installed program is expected to match the built one byte for byte,
    // debugging sections included.
    EXPECT_EQ(ReadFile(program), ReadFile(SKELWRIGHT_BINARY));

    const fs::path manual = prefix / "share" / "man" / "man1" / "skelwright.1";
    ASSERT_TRUE(fs::exists(manual));
    const std::string page = ReadFile(manual);
    // The page is searched as roff source, so headings are looked for with their .SH macro.
    for (const char* part : {".SH KEYS", ".SH OUTPUT FILE", ".SH EXIT STATUS", "Runtime error"}) {
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
}

TEST(Install, StrippedProgramRunsAndTheManualPageDocumentsTheOptions) {
    const TTempDir temp;
    const fs::path prefix = temp.Path();
    const TProcessResult install =
        RunShell("cmake --install " + ShellQuote(SKELWRIGHT_BUILD_DIR) + " --strip --prefix " +
                 ShellQuote(prefix.string()) + " >/dev/null");
    ASSERT_EQ(install.ExitCode, 0);

    const std::string program = (prefix / "bin" / "skelwright").string();
    // The count is compared as text, newline included; the exit code would mislead, because grep
    // exits with 1 when it counts no lines.
    EXPECT_EQ(RunShell("readelf -S " + ShellQuote(program) + " | grep -c '\\.debug_'").Output,
              "0\n");
    // Strictly smaller, so the built program must itself hold something for --strip to remove.
    EXPECT_LT(fs::file_size(program), fs::file_size(SKELWRIGHT_BINARY));
    const TProcessResult version = RunShell(ShellQuote(program) + " --version");
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Output, "skelwright 1.0\n");

    const std::string page = ReadFile(prefix / "share" / "man" / "man1" / "skelwright.1");
    // The close icon as the screen draws it: a black square (U+25A0) in brackets.
    EXPECT_NE(page.find("[\\[u25A0]]"), std::string::npos);
    // Roff writes a literal minus as a backslash and a hyphen, so --name stands in the page as
    // \-\-name, with each backslash doubled again in C++.
    for (const char* option : {".SH OPTIONS", "\\-\\-name", "\\-\\-description", "\\-\\-author",
                               "\\-\\-quiet", "\\-\\-help", "\\-\\-version", "80 columns"}) {
        EXPECT_NE(page.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(page.find("README"), std::string::npos) << "the README is not installed";
}

}  // namespace
