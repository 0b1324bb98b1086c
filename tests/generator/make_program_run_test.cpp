// Begin Make on the real file system: the defaults, the file it leaves, and how it replaces one.
#include "generator/make_program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fifo_reader.h"
#include "support/child_process.h"
#include "support/nobody.h"
#include "support/source_fixture.h"
#include "support/temp_dir.h"

namespace {

// Each test prepares a fresh temporary folder, runs RunMakeProgram in a child process and then
// checks from the parent what was left behind. MakeIn is the usual way in; tests that need a umask
// or fewer rights build their own child around the same call. Where a folder listing is compared,
// it is compared whole, so a temporary file left behind fails the test just as a wrong text does.
// Inode and link checks tell whether the old file itself was written or another one took its name.
constexpr unsigned kYear = 2024;

// Makes `name` in `dir` in a child (so that only the child changes its working directory) and
// returns what the child printed: the three fields of the record after the make.
TProcessResult MakeIn(const std::string& dir, const std::string& name,
                      const std::string& description = "", const std::string& author = "") {
    return RunInChild([&] {
        if (::chdir(dir.c_str()) != 0) ChildFail("chdir");
        TProgramInfoRec rec;
        rec.ProgramName = name;
        rec.ProgramDescription = description;
        rec.AuthorsName = author;
        RunMakeProgram(rec, kYear);
        // The record is printed after the make, so it shows what the make stored back: for three
        // empty inputs the line is "TVApp|Turbo Vision Application|", with nothing after the last
        // bar because the author has no default.
        ChildWrite(rec.ProgramName.Str() + "|" + rec.ProgramDescription.Str() + "|" +
                   rec.AuthorsName.Str() + "\n");
    });
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    // The mask 07777 drops the file type and keeps the permission, set-id and sticky bits. A
    // failed lstat gives 0, which no caller expects, so a missing file fails the comparison.
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    // Follows links, unlike ModeOf. Two failed calls would both give 0 and compare equal, so the
    // callers also compare the files' text.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

void DropToNobody() {
    if (::geteuid() != 0) return;
    // The user id goes last: once root is given up, the process may no longer change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ChildFail("setuid nobody");
    }
}

TEST(MakeProgramRun, EmptyNameAndDescriptionTakeTheDefaultsAndKeepThem) {
    TTempDir dir;
    const TProcessResult result = MakeIn(dir.Path(), "");
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_EQ(result.Output, "TVApp|Turbo Vision Application|\n");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"TVApp.PAS"});
    EXPECT_EQ(ReadFile(dir / "TVApp.PAS"), FixtureText());
}

TEST(MakeProgramRun, TypedTextsAreUsedAsTheyStand) {
    TTempDir dir;
    const TProcessResult result =
        MakeIn(dir.Path(), "Program", "Program Description", "Authors Name");
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_EQ(result.Output, "Program|Program Description|Authors Name\n");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"Program.PAS"});
    const std::string text = ReadFile(dir / "Program.PAS");
    EXPECT_EQ(text.size(), 3868u);
    EXPECT_EQ(text, ExpectedSourceText("Program", "Program Description", "Authors Name", "2024"));
}

TEST(MakeProgramRun, NameWithAFolderLandsInThatFolder) {
    TTempDir dir;
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    const TProcessResult result = MakeIn(dir.Path(), "sub/Ab");
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_EQ(ListDir(dir / "sub"), std::vector<std::string>{"Ab.PAS"});
    // The folder is part of the typed name, so the text contains "sub/Ab" while the file itself is
    // called Ab.PAS.
    EXPECT_EQ(ReadFile(dir / "sub/Ab.PAS"),
              ExpectedSourceText("sub/Ab", "Turbo Vision Application", "", "2024"));
}

TEST(MakeProgramRun, ExistingFileIsReplacedWholeAndKeepsItsPermissionBits) {
    TTempDir dir;
    const std::string target = dir / "TVApp.PAS";
    ASSERT_TRUE(WriteFile(target, std::string(10000, 'x')));  // longer than the new text
    // Under the common umask 022 a new file would get 0644, so 0640 tells kept bits from fresh
    // ones.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    for (int make = 1; make <= 2; ++make) {
        SCOPED_TRACE(make);
        const TProcessResult result = MakeIn(dir.Path(), "TVApp");
        EXPECT_EQ(result.ExitCode, 0) << result.Output;
        EXPECT_EQ(ReadFile(target), FixtureText());
        EXPECT_EQ(ModeOf(target), 0640u);
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"TVApp.PAS"});
    }
}

TEST(MakeProgramRun, NewFileTakesTheUmask) {
    // The expected modes are 0644, 0600 and 0666. The last shows that a narrower mode of a
    // temporary file, if it had one, does not reach the finished file.
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        TTempDir dir;
        const TProcessResult result = RunInChild([&] {
            ::umask(mask);
            if (::chdir(dir.Path().c_str()) != 0) ChildFail("chdir");
            TProgramInfoRec rec;
            RunMakeProgram(rec, kYear);
        });
        EXPECT_EQ(result.ExitCode, 0) << result.Output;
        EXPECT_EQ(ModeOf(dir / "TVApp.PAS"), 0666u & ~mask) << "umask " << mask;
    }
}

struct TLinkCase {
    const char* Label;
    const char* Link;    // the link's text; "@" stands for the test folder
    const char* Target;  // the file that must receive the text, below the test folder
};

void PrintTo(const TLinkCase& c, std::ostream* os) {
    *os << c.Label;
}

class MakeThroughLinkTest : public ::testing::TestWithParam<TLinkCase> {};

TEST_P(MakeThroughLinkTest, WritesTheLinksTarget) {
    const TLinkCase& c = GetParam();
    TTempDir dir;
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
    // The link is there in the other cases too, which keeps the expected listing the same for
    // each.
    ASSERT_EQ(::symlink("real/two.PAS", (dir / "one.PAS").c_str()), 0);  // for chains
    // For the dangling link the make has to create real/two.PAS through the link, as there is no
    // old file.
    const bool existing = std::string(c.Label) != "Dangling";
    if (existing) {
        ASSERT_TRUE(WriteFile(dir / c.Target, "old\r\n"));
    }
    std::string link = c.Link;
    // With the test folder /tmp/x, "@/real/two.PAS" becomes "/tmp/x/real/two.PAS".
    if (link.front() == '@') link = dir.Path() + link.substr(1);
    ASSERT_EQ(::symlink(link.c_str(), (dir / "TVApp.PAS").c_str()), 0);

    const TProcessResult result = MakeIn(dir.Path(), "TVApp");
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    struct stat st {};
    // lstat looks at the link itself; stat would report the type of its target.
    ASSERT_EQ(::lstat((dir / "TVApp.PAS").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(ReadFile(dir / c.Target), FixtureText());
    EXPECT_EQ(ListDir(dir / "real"), std::vector<std::string>{"two.PAS"}) << "no temporary file";
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"TVApp.PAS", "one.PAS", "real/"}));
}

INSTANTIATE_TEST_SUITE_P(Links, MakeThroughLinkTest,
                         ::testing::Values(TLinkCase{"Relative", "real/two.PAS", "real/two.PAS"},
                                           TLinkCase{"Absolute", "@/real/two.PAS", "real/two.PAS"},
                                           TLinkCase{"Chain", "one.PAS", "real/two.PAS"},
                                           TLinkCase{"Dangling", "real/two.PAS", "real/two.PAS"}),
                         [](const auto& test) { return std::string(test.param.Label); });

// Where a temporary file cannot be put beside the target, or must not be, the existing file is
// written in place, as a plain create would have done.
TEST(MakeProgramRun, FolderThatTakesNoNewFileGetsTheExistingFileWrittenInPlace) {
    TTempDir dir;
    const std::string target = dir / "TVApp.PAS";
    ASSERT_TRUE(WriteFile(target, std::string(5000, 'x')));
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    // With 0555 nobody but root can add or rename entries, while the file's 0666 still lets anyone
    // write into it.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    const ino_t inode = InodeOf(target);
    const TProcessResult result = RunInChild([&] {
        // Comes before the make, since root may create files in the folder whatever its mode.
        DropToNobody();
        if (::chdir(dir.Path().c_str()) != 0) ChildFail("chdir");
        TProgramInfoRec rec;
        RunMakeProgram(rec, kYear);
    });
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_EQ(ReadFile(target), FixtureText());
    // The same inode means that the text went into the old file and no rename took its place.
    EXPECT_EQ(InodeOf(target), inode);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"TVApp.PAS"});
}

TEST(MakeProgramRun, FileWithSeveralNamesIsWrittenThroughAllOfThem) {
    TTempDir dir;
    const std::string target = dir / "TVApp.PAS";
    ASSERT_TRUE(WriteFile(target, "old\r\n"));
    ASSERT_EQ(::link(target.c_str(), (dir / "other").c_str()), 0);
    // A rename would give only TVApp.PAS the new text and leave "other" with the old one.
    const TProcessResult result = MakeIn(dir.Path(), "TVApp");
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_EQ(ReadFile(target), FixtureText());
    EXPECT_EQ(ReadFile(dir / "other"), FixtureText());
    EXPECT_EQ(InodeOf(target), InodeOf(dir / "other"));
}

TEST(MakeProgramRun, FifoOfThatNameIsWrittenStraightThrough) {
    TTempDir dir;
    const std::string fifo = dir / "TVApp.PAS";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The reader starts before the make because opening a FIFO for writing blocks until somebody
    // opens it for reading, and MakeIn returns only after the maker has ended.
    TProcess reader = StartFifoReader(fifo);
    const TProcessResult maker = MakeIn(dir.Path(), "TVApp");
    const TProcessResult read = WaitChild(reader);
    EXPECT_EQ(maker.ExitCode, 0) << maker.Output;
    EXPECT_EQ(read.Output, FixtureText());
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"TVApp.PAS"});
}

TEST(MakeProgramRun, DeviceOfThatNameIsWrittenStraightThrough) {
    TTempDir dir;
    ASSERT_EQ(::symlink("/dev/null", (dir / "TVApp.PAS").c_str()), 0);
    const TProcessResult result = MakeIn(dir.Path(), "TVApp");
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    // The link leads into /dev, so a temporary file beside the target would show up there. rfind
    // with position 0 gives 0 only for names that begin with ".null.".
    for (const std::string& name : ListDir("/dev")) {
        EXPECT_NE(name.rfind(".null.", 0), 0u) << "a temporary file beside the device: " << name;
    }
}

}  // namespace
