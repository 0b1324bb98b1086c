// scripts/install-deps installs only the packages that are missing, asks apt-get to update its
// lists once when one of them is not known yet, names those that stay unknown, goes through sudo
// when not root, and waits while a process holds one of the package manager's locks.
//
// The install path runs against stand-ins first on PATH: dpkg-query answers from a list of
// installed packages, apt-cache from a list of known ones (with a long answer, as the real one
// gives, so that a reader that stops early would cut it off), and apt-get and sudo write down
// what they were asked. The locks are stand-ins in a temporary folder, taken by this test with
// fcntl as apt takes them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

const std::string kScript = SKELWRIGHT_SOURCE_DIR "/scripts/install-deps";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> PackageList(const std::string& what = "") {
    return Lines(RunShell(ShellQuote(kScript) + " --list " + what).Output);
}

// dpkg-query -W -f='${Status}' NAME: installed when NAME is a line of $STANDIN/installed.
const char kDpkgQuery[] = R"sh(#!/bin/sh
for p; do :; done
grep -qxF -- "$p" "$STANDIN/installed" || exit 1
printf 'install ok installed'
)sh";

// apt-cache policy NAME: a candidate when NAME is a line of $STANDIN/known, then a long
// version table, as apt-cache prints for a package with many versions.
const char kAptCache[] = R"sh(#!/bin/bash
p=$2
echo "$p:"
if grep -qxF -- "$p" "$STANDIN/known"; then
    echo "  Installed: (none)"
    echo "  Candidate: 1.0-1"
    echo "  Version table:"
    for ((i = 0; i < 4000; i++)); do
        echo "     1.0-$i 500        500 http://deb.debian.org/debian bookworm/main amd64 Packages"
    done
else
    echo "  Installed: (none)"
    echo "  Candidate: (none)"
fi
)sh";

// apt-get: writes its arguments down; `update` makes the packages of $STANDIN/known-after-update
// known.
const char kAptGet[] = R"sh(#!/bin/sh
echo "apt-get $*" >>"$STANDIN/log"
case " $* " in
*" update "*) cat "$STANDIN/known-after-update" >>"$STANDIN/known" ;;
esac
)sh";

const char kSudo[] = R"sh(#!/bin/sh
echo "sudo" >>"$STANDIN/log"
exec "$@"
)sh";

// id -u: the user id the case gives.
const char kId[] = R"sh(#!/bin/sh
echo "$STANDIN_UID"
)sh";

struct TInstallCase {
    const char* Name;
    const char* Arguments;                 // after the script's name
    std::set<std::string> Missing;         // not installed; everything else is
    std::set<std::string> UnknownAtFirst;  // of the missing, unknown before an update
    std::set<std::string> UnknownForever;  // of the missing, unknown even after it
    int Uid;
    int ExitCode;
    std::string Log;   // what apt-get and sudo were asked, in order
    std::string Says;  // a line of what the script printed
};

void PrintTo(const TInstallCase& c, std::ostream* os) {
    *os << c.Name;
}

const std::string kApt = "apt-get -q -o DPkg::Lock::Timeout=0 ";
const std::string kInstall = kApt + "install -y --no-install-recommends ";

class InstallDepsInstall : public ::testing::TestWithParam<TInstallCase> {};

TEST_P(InstallDepsInstall, InstallsWhatIsMissingAndNamesWhatIsUnknown) {
    const TInstallCase& c = GetParam();
    const TTempDir dir;
    ASSERT_EQ(::mkdir((dir / "bin").c_str(), 0755), 0);
    for (const auto& [name, text] :
         {std::pair{"dpkg-query", kDpkgQuery}, std::pair{"apt-cache", kAptCache},
          std::pair{"apt-get", kAptGet}, std::pair{"sudo", kSudo}, std::pair{"id", kId}}) {
        const std::string path = dir / "bin" + std::string("/") + name;
        ASSERT_TRUE(WriteFile(path, text));
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    std::string installed, known, knownAfter;
    for (const std::string& p : PackageList()) {
        if (!c.Missing.count(p)) installed += p + "\n";
        if (!c.UnknownAtFirst.count(p) && !c.UnknownForever.count(p)) known += p + "\n";
        if (c.UnknownAtFirst.count(p) && !c.UnknownForever.count(p)) knownAfter += p + "\n";
    }
    ASSERT_TRUE(WriteFile(dir / "installed", installed));
    ASSERT_TRUE(WriteFile(dir / "known", known));
    ASSERT_TRUE(WriteFile(dir / "known-after-update", knownAfter));
    ASSERT_TRUE(WriteFile(dir / "log", ""));

    const TProcessResult run =
        RunShell("STANDIN=" + ShellQuote(dir.Path()) + " STANDIN_UID=" + std::to_string(c.Uid) +
                 " PATH=" + ShellQuote(dir / "bin") + ":\"$PATH\" SKELWRIGHT_APT_WAIT=0" +
                 " SKELWRIGHT_APT_LOCKS=" + ShellQuote(dir / "no-lock") + " " +
                 ShellQuote(kScript) + " " + c.Arguments + " 2>&1");
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Output;
    EXPECT_EQ(ReadFile(dir / "log"), c.Log) << run.Output;
    if (!c.Says.empty()) {
        EXPECT_NE(run.Output.find(c.Says), std::string::npos) << run.Output;
    } else {
        EXPECT_EQ(run.Output, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallDepsInstall,
    ::testing::Values(
        TInstallCase{"EverythingInstalled", "", {}, {}, {}, 1000, 0, "", ""},
        TInstallCase{"AKnownPackageMissing",
                     "",
                     {"tmux"},
                     {},
                     {},
                     0,
                     0,
                     kInstall + "tmux\n",
                     "Installing missing packages: tmux"},
        TInstallCase{"SeveralMissingInTheListsOrder",
                     "",
                     {"xterm", "cmake", "tmux"},
                     {},
                     {},
                     0,
                     0,
                     kInstall + "cmake tmux xterm\n",
                     "Installing missing packages: cmake tmux xterm"},
        TInstallCase{"NotRootGoesThroughSudo",
                     "",
                     {"tmux"},
                     {},
                     {},
                     1000,
                     0,
                     "sudo\n" + kInstall + "tmux\n",
                     "Installing missing packages: tmux"},
        TInstallCase{"KnownOnlyAfterAnUpdate",
                     "",
                     {"tmux", "cmake"},
                     {"tmux"},
                     {},
                     0,
                     0,
                     kApt + "update\n" + kInstall + "cmake tmux\n",
                     "Installing missing packages: cmake tmux"},
        TInstallCase{"UnknownEvenAfterTheUpdate",
                     "",
                     {"tmux", "cmake", "xterm"},
                     {},
                     {"tmux", "xterm"},
                     0,
                     1,
                     kApt + "update\n",
                     "error: no Debian package of these names is known: tmux xterm"},
        // An emulator that the release does not package is left out, and the rest goes on.
        TInstallCase{"OptionalEmulatorNotPackaged",
                     "",
                     {"mlterm", "tmux"},
                     {},
                     {"mlterm"},
                     0,
                     0,
                     kApt + "update\n" + kInstall + "tmux\n",
                     "Not packaged on this release, so their tests are skipped: mlterm"},
        TInstallCase{"OptionalEmulatorAloneNotPackaged",
                     "",
                     {"mlterm"},
                     {},
                     {"mlterm"},
                     0,
                     0,
                     kApt + "update\n",
                     "skipped: mlterm"},
        // The program's own packages only: what only the tests need stays missing.
        TInstallCase{"ProgramOnlyWithTheTestPackagesMissing",
                     "program",
                     {"libgtest-dev", "xvfb", "mlterm", "tmux"},
                     {},
                     {},
                     0,
                     0,
                     "",
                     ""},
        TInstallCase{"ProgramOnlyWithTheCompilerMissing",
                     "program",
                     {"build-essential", "xvfb"},
                     {},
                     {},
                     1000,
                     0,
                     "sudo\n" + kInstall + "build-essential\n",
                     "Installing missing packages: build-essential"}),
    [](const auto& test) { return std::string(test.param.Name); });

// The program's packages are a part of the whole list, and no name carries a version that the
// release decides (libclang-rt-14-dev exists on Debian 12 only).
TEST(InstallDepsList, TheProgramNeedsAPartOfTheWholeListAndNoVersionedName) {
    const std::vector<std::string> all = PackageList();
    const std::vector<std::string> program = PackageList("program");
    EXPECT_EQ(program, (std::vector<std::string>{"build-essential", "cmake", "libncurses-dev"}));
    const std::set<std::string> whole(all.begin(), all.end());
    EXPECT_EQ(whole.size(), all.size()) << "a package is listed twice";
    for (const std::string& p : program) EXPECT_TRUE(whole.count(p)) << p;
    const std::regex versioned("-[0-9]+(\\.[0-9]+)?(-|$)");
    for (const std::string& p : all) EXPECT_FALSE(std::regex_search(p, versioned)) << p;
    EXPECT_NE(RunShell(ShellQuote(kScript) + " --list nonsense 2>/dev/null").ExitCode, 0);
}

TProcessResult WaitForLocks(const std::string& locks) {
    return RunShell("SKELWRIGHT_APT_WAIT=0 SKELWRIGHT_APT_LOCKS=" + ShellQuote(locks) + " " +
                    ShellQuote(kScript) + " --wait 2>&1");
}

TEST(InstallDeps, WaitsForAHeldLockAndGoesOnOnceItIsFree) {
    const TTempDir dir;
    const std::string free_lock = dir / "lists-lock";
    const std::string held_lock = dir / "lock-frontend";
    ASSERT_TRUE(WriteFile(free_lock, ""));
    ASSERT_TRUE(WriteFile(held_lock, ""));
    const std::string locks = free_lock + " " + held_lock + " " + (dir / "missing-lock");

    const int fd = ::open(held_lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);

    const TProcessResult busy = WaitForLocks(locks);
    EXPECT_EQ(busy.ExitCode, 1);
    EXPECT_NE(
        busy.Output.find("Waiting for the package manager (process " + std::to_string(::getpid())),
        std::string::npos)
        << busy.Output;
    EXPECT_NE(
        busy.Output.find("error: the package manager is still busy after 0s (" + held_lock + ")"),
        std::string::npos)
        << busy.Output;

    ::close(fd);  // lets the lock go
    const TProcessResult free = WaitForLocks(locks);
    EXPECT_EQ(free.ExitCode, 0);
    EXPECT_EQ(free.Output, "");
}

}  // namespace
