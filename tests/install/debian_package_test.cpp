// `make deb`: the package CPack builds from the install rules holds the program in /usr/bin
// (stripped, and it runs from a root of its own), the manual page gzipped, the copyright file
// and the changelog; its dependencies are what dpkg-shlibdeps found; lintian finds no error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class DebianPackage : public ::testing::Test {
  protected:
    // One package for all the tests here, built into a temporary folder.
    static void SetUpTestSuite() {
        temp_.emplace();
        dir_ = fs::path(temp_->Path());
        const std::string command = "cd " + ShellQuote(SKELWRIGHT_BUILD_DIR) +
                                    " && cpack -G DEB -B " + ShellQuote(dir_->string()) + " >" +
                                    ShellQuote((*dir_ / "cpack.log").string()) + " 2>&1 && ls " +
                                    ShellQuote(dir_->string()) + "/*.deb";
        const TProcessResult made = RunShell(command);
        if (made.ExitCode == 0) {
            package_ = made.Output.substr(0, made.Output.find('\n'));
        }
    }
    static void TearDownTestSuite() {
        dir_.reset();
        temp_.reset();
        package_.reset();
    }
    void SetUp() override { ASSERT_TRUE(package_) << "cpack failed; see its log above"; }
    static std::string Field(const std::string& name) {
        const TProcessResult r =
            RunShell("dpkg-deb -f " + ShellQuote(*package_) + " " + ShellQuote(name));
        return r.Output.substr(0, r.Output.find('\n'));
    }

    // Set up once for the suite; static so that every test of it finds them.
    inline static std::optional<TTempDir> temp_;
    inline static std::optional<fs::path> dir_;
    inline static std::optional<std::string> package_;
};

TEST_F(DebianPackage, NamedAfterTheProgramItsVersionAndTheMachine) {
    const std::string arch = RunShell("dpkg --print-architecture").Output;
    EXPECT_EQ(fs::path(*package_).filename().string(),
              "skelwright_1.0_" + arch.substr(0, arch.find('\n')) + ".deb");
    EXPECT_EQ(Field("Package"), "skelwright");
    EXPECT_EQ(Field("Version"), "1.0");
}

TEST_F(DebianPackage, UnpackedIntoATemporaryRootTheProgramRuns) {
    const fs::path root = *dir_ / "root";
    ASSERT_EQ(
        RunShell("dpkg-deb -x " + ShellQuote(*package_) + " " + ShellQuote(root.string())).ExitCode,
        0);
    const TProcessResult version =
        RunShell(ShellQuote((root / "usr/bin/skelwright").string()) + " --version");
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Output, "skelwright 1.0\n");

    const std::string listing =
        RunShell("cd " + ShellQuote(root.string()) + " && find . -type f | sort").Output;
    EXPECT_EQ(listing,
              "./usr/bin/skelwright\n"
              "./usr/share/doc/skelwright/changelog.gz\n"
              "./usr/share/doc/skelwright/copyright\n"
              "./usr/share/lintian/overrides/skelwright\n"
              "./usr/share/man/man1/skelwright.1.gz\n");
    const TProcessResult page =
        RunShell("gzip -dc " + ShellQuote((root / "usr/share/man/man1/skelwright.1.gz").string()));
    EXPECT_EQ(page.ExitCode, 0);
    EXPECT_NE(page.Output.find(".SH OPTIONS"), std::string::npos);
    // The licence in the machine-readable form: MIT, which Debian names Expat.
    const TProcessResult copyright =
        RunShell("cat " + ShellQuote((root / "usr/share/doc/skelwright/copyright").string()));
    EXPECT_NE(copyright.Output.find("\nFiles: *\nCopyright: 2026 the Skelwright developers\n"
                                    "License: Expat\n"),
              std::string::npos)
        << copyright.Output;
    EXPECT_NE(copyright.Output.find("Permission is hereby granted, free of charge"),
              std::string::npos);
    // Stripped: no debugging sections left.
    EXPECT_EQ(RunShell("readelf -S " + ShellQuote((root / "usr/bin/skelwright").string()) +
                       " | grep -c '\\.debug_'")
                  .Output,
              "0\n");
}

TEST_F(DebianPackage, DependsOnWhatTheProgramLinks) {
    const std::string needed =
        RunShell("readelf -d " + ShellQuote(SKELWRIGHT_BINARY) + " | grep NEEDED").Output;
    const std::string depends = Field("Depends");
    EXPECT_NE(depends.find("libc6 (>= "), std::string::npos) << depends;
    if (needed.find("libstdc++") == std::string::npos &&
        needed.find("libncurses") == std::string::npos) {
        // The release program carries the C++ runtime and ncursesw itself: libc alone.
        EXPECT_EQ(depends.find(','), std::string::npos) << depends;
    } else {
        EXPECT_NE(depends.find("libstdc++6"), std::string::npos) << depends;
    }
}

TEST_F(DebianPackage, LintianFindsNoError) {
    if (RunShell("command -v lintian >/dev/null").ExitCode != 0) {
        GTEST_SKIP() << "lintian is not installed (scripts/install-deps installs it)";
    }
    const TProcessResult lint =
        RunShell("lintian --fail-on error " + ShellQuote(*package_) + " 2>/dev/null");
    EXPECT_EQ(lint.ExitCode, 0) << lint.Output;
}

}  // namespace
