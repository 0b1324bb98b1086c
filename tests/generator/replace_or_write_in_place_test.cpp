// Whose file it stays: a make over a file that is not simply the maker's replaces it only where
// the new file can be the old one with a new text (owner, group, permission bits, extended
// attributes), and writes it in place otherwise; it never writes what opening the name would
// not reach. The cases need root, for files and links of other users.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "generator/make_program_run.h"
#include "support/child_process.h"
#include "support/nobody.h"
#include "support/private_mounts.h"
#include "support/source_fixture.h"
#include "support/temp_dir.h"

namespace {

// Checks, for makers with different rights, what becomes of a file that the make writes over. A
// case's Setup lays out the folder d as root; Observe then runs the make in a second child that
// has taken on the case's user, and looks at the watched file again afterwards. Describe turns the
// outcome into one text, Expected turns the table row into the same form, and the test compares
// the two strings. A setup that the machine does not support prints a line starting with "skip: "
// and exits with 0, which the test turns into a skip.
constexpr uid_t kOwner = 1001;      // the usual owner of the file
constexpr uid_t kColleague = 1002;  // in the owner's team
constexpr gid_t kTeam = 1234;       // the team's group
constexpr uid_t kStranger = 12345;  // no relation to the file
const std::string kOldText = "old text\r\n";

using TAttributes = std::vector<std::pair<std::string, std::string>>;

// An access control list as the kernel stores it: user::rw-, user:12345:r--, group::r--,
// mask::r--, other::---.
std::string AccessControlList() {
    std::string acl;
    // Low byte first: 12345 is 0x3039 and add32 writes it as 39 30 00 00. The halves are split by
    // arithmetic, so the result does not depend on the byte order of the machine.
    auto add16 = [&](std::uint16_t v) { acl += {char(v & 0xFF), char(v >> 8)}; };
    auto add32 = [&](std::uint32_t v) {
        add16(static_cast<std::uint16_t>(v & 0xFFFF));
        add16(static_cast<std::uint16_t>(v >> 16));
    };
    add32(2);  // version
    const std::uint32_t none = 0xFFFFFFFF;
    // Each row is tag, permission bits and id, eight bytes once written, so the whole list takes 4
    // + 5 * 8 = 44 bytes. The kernel accepts the entries only in this order, and just the named
    // user has a real id.
    const std::uint32_t entries[][3] = {
        {0x01, 6, none}, {0x02, 4, kStranger}, {0x04, 4, none}, {0x10, 4, none}, {0x20, 0, none}};
    for (const auto& e : entries) {
        add16(static_cast<std::uint16_t>(e[0]));
        add16(static_cast<std::uint16_t>(e[1]));
        add32(e[2]);
    }
    return acl;
}

// --- Setups, as root, in the test folder: the make runs in its subfolder d -----------------

void Folder(const std::string& dir, uid_t uid, gid_t gid, mode_t mode) {
    const std::string d = dir + "/d";
    // chmod comes last: the mode given to mkdir is cut by the umask, and a mode such as 01777 has
    // to be set exactly. Until then 0700 keeps other users out.
    if (::mkdir(d.c_str(), 0700) != 0 || ::chown(d.c_str(), uid, gid) != 0 ||
        ::chmod(d.c_str(), mode) != 0) {
        ChildFail("folder");
    }
}

void OldFile(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
    if (!WriteFile(path, kOldText) || ::chown(path.c_str(), uid, gid) != 0 ||
        ::chmod(path.c_str(), mode) != 0) {
        ChildFail("old file");
    }
}

void Attribute(const std::string& path, const std::string& name, const std::string& value) {
    if (::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
        // A file system without such attributes is no failure of the make. The exit code has to be
        // 0, because Observe reports any other as a failed child and the skip line would not be
        // recognised.
        if (errno == ENOTSUP) {
            ChildWrite("skip: the file system takes no " + name + "\n");
            ::_exit(0);
        }
        ChildFail("setxattr " + name);
    }
}

void OthersFileInStickyFolder(const std::string& dir) {
    // In a sticky folder only the owner of the file or of the folder, or root, may rename over a
    // file. The stranger may create files here and may write this one (0666), but cannot replace
    // it, so the table expects the same inode.
    Folder(dir, 0, 0, 01777);
    OldFile(dir + "/d/TVApp.PAS", kNobody, kNobody, 0666);
}

void ColleaguesFileInTeamFolder(const std::string& dir) {
    // The team may write both folder and file, so kColleague could rename a new file into place.
    // That file would belong to 1002, and only root could give it to 1001, so keeping the owner
    // means writing in place.
    Folder(dir, kOwner, kTeam, 0775);
    OldFile(dir + "/d/TVApp.PAS", kOwner, kTeam, 0664);
}

void OwnFileWithUserAttribute(const std::string& dir) {
    Folder(dir, kOwner, kOwner, 0755);
    OldFile(dir + "/d/TVApp.PAS", kOwner, kOwner, 0644);
    Attribute(dir + "/d/TVApp.PAS", "user.note", "kept");
}

void OwnFileWithAccessControlList(const std::string& dir) {
    Folder(dir, kOwner, kOwner, 0755);
    // The list is set after the mode and agrees with it: user 6, mask 4 and other 0 make 0640.
    // With a list present the group digit of the mode shows the mask, so a later chmod would
    // change the list.
    OldFile(dir + "/d/TVApp.PAS", kOwner, kOwner, 0640);
    Attribute(dir + "/d/TVApp.PAS", "system.posix_acl_access", AccessControlList());
}

// The owner may write the file but not read its attribute, so it cannot be copied.
void OwnWriteOnlyFileWithUserAttribute(const std::string& dir) {
    Folder(dir, kOwner, kOwner, 0755);
    OldFile(dir + "/d/TVApp.PAS", kOwner, kOwner, 0644);
    Attribute(dir + "/d/TVApp.PAS", "user.note", "kept");
    // Reading a user attribute takes read permission on the file, which 0200 denies to its owner.
    // Observe looks at the file as root, so it can still read both text and attribute.
    if (::chmod((dir + "/d/TVApp.PAS").c_str(), 0200) != 0) ChildFail("chmod");
}

// Another file mounted onto TVApp.PAS: no rename can replace it.
void FileThatIsAMountPoint(const std::string& dir) {
    Folder(dir, 0, 0, 0755);
    OldFile(dir + "/d/TVApp.PAS", 0, 0, 0644);
    OldFile(dir + "/source.PAS", 0, 0, 0644);
    // After the mount the name d/TVApp.PAS reaches source.PAS. Observe takes its first stat after
    // the setup, so the inode it compares is that of source.PAS. The row asks for private mounts,
    // which keeps the mount out of the rest of the system.
    if (::mount((dir + "/source.PAS").c_str(), (dir + "/d/TVApp.PAS").c_str(), nullptr, MS_BIND,
                nullptr) != 0) {
        ChildFail("bind mount");
    }
}

const char* const kProtectedSymlinks = "/proc/sys/fs/protected_symlinks";

// A link that another user planted in a sticky folder, to a file only root may write.
void StrangersLinkInStickyFolder(const std::string& dir) {
    if (ReadFile(kProtectedSymlinks) != "1\n") {
        ChildWrite(
            "skip: fs.protected_symlinks went off while the test ran (another test "
            "put it back?), so the kernel follows any link\n");
        ::_exit(0);
    }
    // Under the rule the kernel follows a link in a sticky folder that everyone may write only if
    // the link belongs to the one who follows it or to the folder's owner. Here both are root and
    // the link is nobody's, so even root is refused.
    Folder(dir, 0, 0, 01777);
    if (::mkdir((dir + "/secret").c_str(), 0700) != 0) ChildFail("secret");
    OldFile(dir + "/secret/root.PAS", 0, 0, 0600);
    const std::string link = dir + "/d/TVApp.PAS";
    // lchown changes the link itself; chown would follow it and give root.PAS away.
    if (::symlink((dir + "/secret/root.PAS").c_str(), link.c_str()) != 0 ||
        ::lchown(link.c_str(), kNobody, kNobody) != 0) {
        ChildFail("link");
    }
}

// --- The table ------------------------------------------------------------------------------

struct TMaker {
    uid_t Uid = 0;
    gid_t Gid = 0;
    std::vector<gid_t> Groups;
};

// Same demands that the old file stays, written in place or left alone. Any leaves the choice
// between replacing and writing in place to the make.
enum class TInode { Same, Any };

struct TKeepCase {
    const char* Label;
    void (*Setup)(const std::string& dir);
    bool PrivateMounts;  // setup and make in a mount namespace of their own
    TMaker Maker;
    std::string Watched;  // the file whose fate is checked, below the test folder
    // What is expected:
    std::string Output;
    int ExitCode;
    bool NewText;  // the watched file holds the made text (or else the old one)
    TInode Inode;
    uid_t Uid;
    gid_t Gid;
    mode_t Mode;
    // The names also tell Observe which attributes to read; a lost one is reported as "(none)".
    TAttributes Attributes;
    bool ProtectedSymlinks = false;  // the case needs the kernel's protected-symlinks rule on
};

// Sets a kernel setting under /proc/sys for the guard's life and puts the old value back when
// it ends, however the test ends. Problem() says why it could not be set, if it could not.
class TKernelSetting {
  public:
    TKernelSetting(std::string path, const std::string& value) : path_(std::move(path)) {
        const std::string old = ReadFile(path_);
        // An empty read counts as unreadable, which leaves the empty old_ free to mean that there
        // is nothing to put back.
        if (old.empty()) {
            problem_ = "cannot read " + path_;
            return;
        }
        // Nothing to do, and old_ stays empty, so the destructor writes nothing.
        if (old == value + "\n") return;
        if (!Write(value)) {
            problem_ = "cannot write " + path_ + ": " + std::strerror(errno);
            return;
        }
        // Set only after a successful write but before the check, so that a value the kernel
        // altered is undone as well.
        old_ = old;
        if (ReadFile(path_) != value + "\n") problem_ = path_ + " does not keep " + value;
    }
    ~TKernelSetting() {
        if (!old_.empty()) Write(old_);
    }
    TKernelSetting(const TKernelSetting&) = delete;
    TKernelSetting& operator=(const TKernelSetting&) = delete;

    const std::string& Problem() const { return problem_; }

  private:
    bool Write(const std::string& value) const {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool whole =
            ::write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
        // close may change errno, and the constructor builds its message from the error of the
        // write.
        const int error = errno;
        ::close(fd);
        errno = error;
        return whole;
    }

    std::string path_;
    std::string old_;  // the value to put back; empty when nothing was changed
    std::string problem_;
};

void PrintTo(const TKeepCase& c, std::ostream* os) {
    *os << c.Label;
}

std::string Describe(const std::string& output, int exitCode, const std::string& text,
                     const std::string& inode, uid_t uid, gid_t gid, mode_t mode,
                     const TAttributes& attributes, const std::string& leftovers) {
    char line[160];
    std::snprintf(line, sizeof line, "exit %d, owner %u:%u, mode %04o, inode %s, text %s\n",
                  exitCode, uid, gid, mode, inode.c_str(), text.c_str());
    // The output brings its own line ends. For the refused link the error line comes first and
    // then "exit 5, owner 0:0, mode 0600, inode same, text old"; a silent make starts right with
    // "output exit 0".
    std::string all = "output " + output + line;
    for (const auto& [name, value] : attributes)
        all.append(name).append(" = ").append(value).append("\n");
    return all + "temporary files:" + leftovers + "\n";
}

std::string Expected(const TKeepCase& c) {
    // The last argument, the leftovers, is empty for every row: a single hidden file left behind
    // makes the two texts differ.
    return Describe(c.Output, c.ExitCode, c.NewText ? "new" : "old",
                    c.Inode == TInode::Same ? "same" : "any", c.Uid, c.Gid, c.Mode, c.Attributes,
                    "");
}

// Runs the case in a child and describes what it left in the same form as Expected.
std::string Observe(const TKeepCase& c, const std::string& dir) {
    // Two children are nested: the outer one stays root to prepare and inspect, while the inner
    // one takes on the maker's ids, which an ordinary user could not undo.
    const TProcessResult outer = RunInChild([&] {
        if (c.PrivateMounts) {
            if (const std::string why = EnterPrivateMountNamespace(); !why.empty()) {
                ChildWrite("skip: " + why);
                return;
            }
        }
        c.Setup(dir);
        const std::string watched = dir + "/" + c.Watched;
        struct stat before {};
        if (::stat(watched.c_str(), &before) != 0) ChildFail("stat before");
        const TProcessResult make = RunInChild([&] {
            // Groups and group id change first, while the process is still root; after setuid an
            // ordinary user could not set them.
            if (::setgroups(c.Maker.Groups.size(), c.Maker.Groups.data()) != 0 ||
                ::setgid(c.Maker.Gid) != 0 || ::setuid(c.Maker.Uid) != 0) {
                ChildFail("become the maker");
            }
            if (::chdir((dir + "/d").c_str()) != 0) ChildFail("chdir");
            TProgramInfoRec rec;
            rec.ProgramName = "TVApp";
            RunMakeProgram(rec, 2024);
        });
        struct stat after {};
        if (::stat(watched.c_str(), &after) != 0) ChildFail("stat after");
        const std::string text = ReadFile(watched);
        TAttributes attributes;
        for (const auto& [name, value] : c.Attributes) {
            char got[512];
            // 512 bytes hold the longest expected value, the 44-byte list. A missing or unreadable
            // attribute gives -1 and becomes "(none)", which matches no row.
            const ssize_t n = ::getxattr(watched.c_str(), name.c_str(), got, sizeof got);
            attributes.emplace_back(name,
                                    n < 0 ? "(none)" : std::string(got, static_cast<size_t>(n)));
        }
        std::string leftovers;
        for (const std::string& folder : {dir, dir + "/d"}) {
            for (const std::string& name : ListDir(folder)) {
                if (name.front() == '.') leftovers += " " + name;
            }
        }
        // A text that is neither old nor new, such as one cut short, shows as "other" and matches
        // no row.
        ChildWrite(Describe(make.Output, make.ExitCode,
                            text == FixtureText() ? "new"
                            : text == kOldText    ? "old"
                                                  : "other",
                            after.st_ino == before.st_ino ? "same" : "changed", after.st_uid,
                            after.st_gid, after.st_mode & 07777, attributes, leftovers));
    });
    if (outer.ExitCode != 0) return "the case's child failed: " + outer.Output;
    return outer.Output;
}

class ReplaceOrWriteInPlaceTest : public ::testing::TestWithParam<TKeepCase> {};

TEST_P(ReplaceOrWriteInPlaceTest, KeepsTheFileWhoseItIs) {
    const TKeepCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: files and links of other users";
    // The rule is off on some machines (and in containers): turn it on for this case only.
    std::optional<TKernelSetting> protectedSymlinks;
    if (c.ProtectedSymlinks) {
        // The guard is built inside the optional, as it cannot be copied, and lives until the test
        // ends, so the rule is on while Observe runs and is put back after a skip or a failure
        // too.
        protectedSymlinks.emplace(kProtectedSymlinks, "1");
        if (!protectedSymlinks->Problem().empty()) {
            GTEST_SKIP() << "the kernel's protected-symlinks rule is off and cannot be turned on ("
                         << protectedSymlinks->Problem() << "), so the kernel follows any link";
        }
    }
    TTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);  // the makers must reach their folder
    std::string observed = Observe(c, dir.Path());
    if (observed.rfind("skip: ", 0) == 0) GTEST_SKIP() << observed.substr(6);
    std::string expected = Expected(c);
    if (c.Inode == TInode::Any) {
        // Expected writes "inode any" for such a row, so the observed words are rewritten to
        // match: "inode changed, text new" becomes "inode any, text new". Rows with Same are not
        // touched, and there "inode changed" is a failure.
        for (const char* seen : {"inode same", "inode changed"}) {
            const std::size_t at = observed.find(seen);
            if (at != std::string::npos)
                observed.replace(at, std::string(seen).size(), "inode any");
        }
    }
    EXPECT_EQ(observed, expected);
}

// The row with this text also expects exit code 5, the number in the message.
const std::string kAccessDenied = "Runtime error 005 at 0001:0001.\r\n";

// Rows that expect a new text with Same are those where a rename is refused or would lose the
// owner or an attribute. The colleague's row becomes "output exit 0, owner 1001:1234, mode 0664,
// inode same, text new" and a bare "temporary files:" line; a file replaced by the colleague would
// show owner 1002 there. Only the last row sets ProtectedSymlinks, and it watches the link's
// target instead of the made name.
INSTANTIATE_TEST_SUITE_P(Files, ReplaceOrWriteInPlaceTest,
                         ::testing::Values(TKeepCase{"OthersFileInStickyFolder",
                                                     OthersFileInStickyFolder,
                                                     false,
                                                     TMaker{kStranger, kStranger, {}},
                                                     "d/TVApp.PAS",
                                                     "",
                                                     0,
                                                     true,
                                                     TInode::Same,
                                                     kNobody,
                                                     kNobody,
                                                     0666,
                                                     {}},
                                           TKeepCase{"ColleaguesFileInTeamFolder",
                                                     ColleaguesFileInTeamFolder,
                                                     false,
                                                     TMaker{kColleague, kColleague, {kTeam}},
                                                     "d/TVApp.PAS",
                                                     "",
                                                     0,
                                                     true,
                                                     TInode::Same,
                                                     kOwner,
                                                     kTeam,
                                                     0664,
                                                     {}},
                                           TKeepCase{"OwnFileWithUserAttribute",
                                                     OwnFileWithUserAttribute,
                                                     false,
                                                     TMaker{kOwner, kOwner, {}},
                                                     "d/TVApp.PAS",
                                                     "",
                                                     0,
                                                     true,
                                                     TInode::Any,
                                                     kOwner,
                                                     kOwner,
                                                     0644,
                                                     {{"user.note", "kept"}}},
                                           TKeepCase{
                                               "OwnFileWithAccessControlList",
                                               OwnFileWithAccessControlList,
                                               false,
                                               TMaker{kOwner, kOwner, {}},
                                               "d/TVApp.PAS",
                                               "",
                                               0,
                                               true,
                                               TInode::Any,
                                               kOwner,
                                               kOwner,
                                               0640,
                                               {{"system.posix_acl_access", AccessControlList()}}},
                                           TKeepCase{"AttributeThatCannotBeCopied",
                                                     OwnWriteOnlyFileWithUserAttribute,
                                                     false,
                                                     TMaker{kOwner, kOwner, {}},
                                                     "d/TVApp.PAS",
                                                     "",
                                                     0,
                                                     true,
                                                     TInode::Same,
                                                     kOwner,
                                                     kOwner,
                                                     0200,
                                                     {{"user.note", "kept"}}},
                                           TKeepCase{"FileThatIsAMountPoint",
                                                     FileThatIsAMountPoint,
                                                     true,
                                                     TMaker{},
                                                     "d/TVApp.PAS",
                                                     "",
                                                     0,
                                                     true,
                                                     TInode::Same,
                                                     0,
                                                     0,
                                                     0644,
                                                     {}},
                                           TKeepCase{"StrangersLinkInStickyFolder",
                                                     StrangersLinkInStickyFolder,
                                                     false,
                                                     TMaker{},
                                                     "secret/root.PAS",
                                                     kAccessDenied,
                                                     5,
                                                     false,
                                                     TInode::Same,
                                                     0,
                                                     0,
                                                     0600,
                                                     {},
                                                     true}),
                         [](const auto& test) { return std::string(test.param.Label); });

}  // namespace
