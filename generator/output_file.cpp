#include "generator/output_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "generator/extended_attributes.h"
#include "generator/pending_temporary_file.h"

namespace {

constexpr std::size_t kNameMax = 255;   // longest name of one directory entry
constexpr std::size_t kSuffixSize = 6;  // the random part of a temporary name
constexpr int kTemporaryAttempts = 100;
// Permission bits carried over to the new file; set-user-ID and set-group-ID are dropped,
// as writing to such a file clears them too.
constexpr mode_t kKeptModeBits = 01777;
constexpr int kOpenFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The random part of a temporary name, from the kernel's random numbers, so that nobody who can
// write to the folder can take the names before they are tried (every name is made exclusively,
// but a name taken beforehand would cost an attempt). Where the kernel gives none, the clock,
// the process number and a count, mixed (splitmix64).
std::string RandomSuffix() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, kSuffixSize> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) !=
        static_cast<ssize_t>(bytes.size())) {
        static std::uint64_t counter = 0;
        std::uint64_t x = static_cast<std::uint64_t>(
                              std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (static_cast<std::uint64_t>(::getpid()) << 20) ^
                          (++counter * 0x9E3779B97F4A7C15ULL);
        for (unsigned char& b : bytes) {
            x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
            x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
            x ^= x >> 31;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string suffix(kSuffixSize, 'X');
    for (std::size_t i = 0; i < kSuffixSize; ++i) suffix[i] = kLetters[bytes[i] % 62];
    return suffix;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder entry `path` (not followed if it is a link) is the file `st` describes.
bool EntryIs(const std::string& path, const struct stat& st) {
    struct stat entry {};
    return ::lstat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && SameFile(entry, st);
}

// A refused rename that writing in place may still get round: the folder takes no new name
// (sticky, not ours), the file is a mount point or lies on another file system.
bool RenameRefused(int error) {
    return error == EACCES || error == EPERM || error == EBUSY || error == EXDEV;
}

// No room for one more file, or for the text: no free inode or block, or the quota's end.
bool NoRoom(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// A temporary file the folder does not take, while the file itself may be written: the folder
// refuses new entries, or has no room for one.
bool TemporaryRefused(int error) {
    return error == EACCES || error == EPERM || error == EROFS || NoRoom(error);
}

// A file system (or a kernel) that cannot make a file without a name.
bool UnnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The folder part of `path`, with its slash ("" for a name in the current folder).
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The hidden temporary name beside `target`: ".NAME.PAS.XXXXXX", the name cut short where the
// whole would pass the length of one entry. Without the suffix when `suffix` is empty.
std::string TemporaryNameBeside(const std::string& target, const std::string& suffix) {
    const std::string folder = FolderOf(target);
    std::string base = target.substr(folder.size());
    if (base.size() + kSuffixSize + 2 > kNameMax) base.resize(kNameMax - kSuffixSize - 2);
    return folder + "." + base + "." + suffix;
}

// Whether a temporary name beside `target` stays within the length of a path.
bool TemporaryNameFits(const std::string& target) {
    return TemporaryNameBeside(target, "").size() + kSuffixSize < PATH_MAX;
}

// Whether the folder only takes new entries and removes none (chattr +a). The file attributes
// are asked for where statx does not tell.
bool AppendOnlyFolder(const std::string& folder) {
    const char* const path = folder.empty() ? "." : folder.c_str();
    struct statx st {};
    if (::statx(AT_FDCWD, path, AT_STATX_SYNC_AS_STAT, 0, &st) == 0 &&
        (st.stx_attributes_mask & STATX_ATTR_APPEND) != 0) {
        return (st.stx_attributes & STATX_ATTR_APPEND) != 0;
    }
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    const bool appendOnly =
        ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
    ::close(fd);
    return appendOnly;
}

// The name through which the kernel reaches the file behind a descriptor.
std::string DescriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Finds a free temporary name beside `target` and calls make(name), which returns 0 or the
// host's error; the name is recorded for the signal handlers. Call with signals held.
template <class Make>
int WithTemporaryName(const std::string& target, std::string& made, Make&& make) {
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::string name = TemporaryNameBeside(target, RandomSuffix());
        if (!PreparePendingTemporaryFile(name)) return ENAMETOOLONG;
        const int error = make(name);
        if (error == 0) {
            ArmPendingTemporaryFile();
            made = std::move(name);
            return 0;
        }
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

// Takes the lock, waiting at most TOutputFile::kLockWaitMs while another process holds it, so
// that a lock that is never given up fails the make instead of holding it for ever.
int LockExclusive(int fd) {
    constexpr long kPauseNs = 10'000'000;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(TOutputFile::kLockWaitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // A file system without locks: nothing to wait for.
        if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return 0;
        if (errno != EWOULDBLOCK) return errno;
        if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
        const timespec pause{0, kPauseNs};
        ::nanosleep(&pause, nullptr);
    }
    return 0;
}

// Opens `name` with `flags`; a file under a lease refuses an open that does not wait, which is
// then made again waiting for the lease to break.
int OpenName(const std::string& name, int flags) {
    const int fd = ::open(name.c_str(), flags);
    if (fd >= 0 || errno != EWOULDBLOCK) return fd;
    return ::open(name.c_str(), flags & ~O_NONBLOCK);
}

}  // namespace

TOutputFile::TOutputFile(std::string name, std::size_t textSize)
    : name_(std::move(name)), textSize_(textSize) {}

TOutputFile::~TOutputFile() {
    Discard();
}

int TOutputFile::Create() {
    Discard();  // a repeated create starts afresh
    mode_ = TMode::Replace;
    target_.clear();
    createdReached_ = false;
    appendOnly_ = false;
    closed_ = false;
    rewrite_ = false;
    copying_ = false;
    text_.clear();
    text_.reserve(textSize_);
    fill_ = flushed_ = 0;

    // A name with a NUL byte would reach the file system cut short: refuse it instead.
    if (name_.find('\0') != std::string::npos) return EINVAL;

    // The open goes first and decides what may be written: the kernel follows the links as
    // for any program, and refuses what this user may not write. It is tried without following
    // a link at the end first: where it succeeds, the name's own entry is the file it reached.
    followed_ = false;
    reached_ = OpenName(name_, kOpenFlags | O_NOFOLLOW);
    if (reached_ < 0 && errno == ELOOP) {
        followed_ = true;
        reached_ = OpenName(name_, kOpenFlags);
    }
    if (reached_ < 0) {
        if (errno != ENOENT) return errno;
        // No entry of that name at all: a new file.
        if (!followed_) return OpenNew();
        // A link to a missing file: the open makes the file the link leads to.
        reached_ = ::open(name_.c_str(), kOpenFlags | O_CREAT, 0666);
        if (reached_ < 0) return errno;
        createdReached_ = true;
    }
    struct stat& st = reachedStat_;
    if (::fstat(reached_, &st) != 0) {
        const int error = errno;
        CloseReached();
        return error;
    }
    // A regular file's writes never wait, O_NONBLOCK or not; a FIFO or a device is written
    // waiting, as any program writes it.
    if (!S_ISREG(st.st_mode)) {
        const int flags = ::fcntl(reached_, F_GETFL);
        if (flags < 0 || ::fcntl(reached_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            const int error = errno;
            CloseReached();
            return error;
        }
    }
    // A file that no one may write is read-only, also for root, whom the open lets through.
    if (S_ISREG(st.st_mode) && !createdReached_ && (st.st_mode & 0222) == 0) {
        CloseReached();
        return EACCES;
    }
    if (!S_ISREG(st.st_mode)) {
        fd_ = reached_;
        reached_ = -1;
        mode_ = TMode::Direct;
        return 0;
    }
    // Other names share this file: write through it so that they see the new text too.
    if (st.st_nlink > 1 || !FindReachedEntry(st)) return WriteInPlace();
    // A folder that removes no entry would refuse the rename onto the file and keep a temporary
    // file for good; a temporary name that passes the length of a path cannot be made at all.
    appendOnly_ = AppendOnlyFolder(FolderOf(target_));
    if (appendOnly_ || !TemporaryNameFits(target_)) return WriteInPlace();

    if (const int error = CreateTemporary()) {
        if (TemporaryRefused(error)) return WriteInPlace();
        CloseReached();
        return error;
    }
    // The new file must be the old one with a new text: where its owner, group, permission
    // bits or extended attributes cannot be kept, the old file is written in place instead.
    if (!KeepAttributes(st)) {
        RemoveTemporary();
        return WriteInPlace();
    }
    // A disk without room for a second copy of the text: where the old file's blocks would hold
    // it, the text goes there instead.
    if (!ReserveRoom() && static_cast<std::size_t>(st.st_size) >= textSize_) {
        RemoveTemporary();
        return WriteInPlace();
    }
    return 0;
}

int TOutputFile::OpenNew() {
    target_ = name_;
    appendOnly_ = AppendOnlyFolder(FolderOf(target_));
    return CreateTemporary();
}

int TOutputFile::WriteInPlace() {
    fd_ = reached_;
    reached_ = -1;
    mode_ = TMode::InPlace;
    // One make at a time: another make of the same file waits here until this one has closed.
    if (const int error = LockExclusive(fd_)) return error;
    if (::ftruncate(fd_, 0) != 0) return errno;
    return 0;
}

bool TOutputFile::FindReachedEntry(const struct stat& reached) {
    if (!followed_ || EntryIs(name_, reached)) {
        target_ = name_;
        return true;
    }
    // Reached through a link: the kernel knows where the opened file lies.
    const std::string self = "/proc/self/fd/" + std::to_string(reached_);
    char path[PATH_MAX];
    const ssize_t n = ::readlink(self.c_str(), path, sizeof path);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path || path[0] != '/') return false;
    const std::string found(path, static_cast<std::size_t>(n));
    if (!EntryIs(found, reached)) return false;
    target_ = found;
    return true;
}

int TOutputFile::CreateTemporary() {
    // A file without a name first: a killed make leaves nothing of it behind.
    const std::string folder = FolderOf(target_);
    // Mode 0666 less the umask, as any new file; an existing target's bits come later.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(),
                          O_TMPFILE | O_RDWR | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // Its name is given through the kernel's path of the descriptor: without one, it
        // could never get a name.
        if (::access(DescriptorPath(fd).c_str(), F_OK) == 0) {
            fd_ = fd;
            unnamed_ = true;
            return 0;
        }
        ::close(fd);
    } else if (!UnnamedUnsupported(errno)) {
        return errno;
    }
    // A named temporary file could not be removed again from a folder that removes nothing.
    if (appendOnly_) return EPERM;
    return CreateNamedTemporary();
}

int TOutputFile::CreateNamedTemporary() {
    // The name lasts while the text is written: the handlers remove it if a signal ends the
    // program meanwhile.
    const TSignalsHeld held;
    signalCleanup_.Install();
    const int error = WithTemporaryName(target_, temporary_, [this](const std::string& name) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) return errno;
        fd_ = fd;
        return 0;
    });
    if (error != 0) signalCleanup_.Restore();
    return error;
}

int TOutputFile::LinkUnnamed(const std::string& path) const {
    if (finished_ < 0) return EBADF;
    if (::linkat(AT_FDCWD, DescriptorPath(finished_).c_str(), AT_FDCWD, path.c_str(),
                 AT_SYMLINK_FOLLOW) != 0) {
        return errno;
    }
    return 0;
}

int TOutputFile::LinkUnnamedTemporary() {
    const int error = WithTemporaryName(
        target_, temporary_, [this](const std::string& name) { return LinkUnnamed(name); });
    if (error == 0) unnamed_ = false;
    return error;
}

bool TOutputFile::ReserveRoom() {
    if (textSize_ == 0) return true;
    while (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(textSize_)) != 0) {
        if (errno == EINTR) continue;
        // Only a refusal for want of room counts; a file system that reserves nothing
        // ahead finds out at the writes, as before.
        return !NoRoom(errno);
    }
    return true;
}

bool TOutputFile::KeepAttributes(const struct stat& reached) {
    // Most often the new file has the owner, group and bits already: then they stay untouched.
    struct stat made {};
    if (::fstat(fd_, &made) != 0) return false;
    const mode_t bits = reached.st_mode & kKeptModeBits;
    if ((made.st_uid != reached.st_uid || made.st_gid != reached.st_gid) &&
        ::fchown(fd_, reached.st_uid, reached.st_gid) != 0) {
        return false;
    }
    // A change of owner clears the set-group-ID bit, so the bits are compared afresh after it.
    if (((made.st_mode & 07777) != bits || made.st_uid != reached.st_uid ||
         made.st_gid != reached.st_gid) &&
        ::fchmod(fd_, bits) != 0) {
        return false;
    }
    return CopyExtendedAttributes(reached_, fd_);
}

int TOutputFile::Flush() {
    while (flushed_ < fill_) {
        const ssize_t n = ::write(fd_, buffer_ + flushed_, fill_ - flushed_);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        flushed_ += static_cast<std::size_t>(n);
    }
    fill_ = flushed_ = 0;
    return 0;
}

int TOutputFile::Write(std::string_view bytes, std::size_t& done) {
    if (fd_ < 0 || closed_) return EBADF;
    for (;;) {
        if (fill_ == kBufferSize) {
            if (const int error = Flush()) return error;
        }
        if (done >= bytes.size()) return 0;
        const std::size_t n = std::min(kBufferSize - fill_, bytes.size() - done);
        std::memcpy(buffer_ + fill_, bytes.data() + done, n);
        text_.append(bytes.data() + done, n);
        fill_ += n;
        done += n;
    }
}

int TOutputFile::Rewrite(int fd) {
    if (::ftruncate(fd, 0) != 0) return errno;
    for (std::size_t at = 0; at < text_.size();) {
        const ssize_t n =
            ::pwrite(fd, text_.data() + at, text_.size() - at, static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        at += static_cast<std::size_t>(n);
    }
    return 0;
}

int TOutputFile::CloseKeepingACopy(int& fd, int* kept) {
    // The descriptor is gone even when close fails: a copy of it keeps the file open, so that
    // a repeat can write and close it again. Without a free descriptor for the copy, that is
    // the close's failure.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    const int error = ::close(fd) != 0 && errno != EINTR ? errno : 0;
    if (error != 0) {
        fd = copy;
        return error;
    }
    // After a close that succeeded, the copy is handed to `kept` where the caller wants one.
    if (kept != nullptr) {
        *kept = copy;
    } else {
        ::close(copy);
    }
    fd = -1;
    return 0;
}

int TOutputFile::Close() {
    if (closed_) return 0;
    if (fd_ < 0) return EBADF;
    if (rewrite_ && mode_ != TMode::Direct) {
        if (const int error = Rewrite(fd_)) return error;
        fill_ = flushed_ = 0;
    } else if (const int error = Flush()) {
        return error;
    }
    if (mode_ == TMode::Replace) {
        // The text must be on the disk before its name is: a crash may not leave an empty file.
        while (::fsync(fd_) != 0) {
            if (errno == EINTR) continue;
            if (errno == EINVAL || errno == ENOTSUP || errno == ENOSYS) break;
            // A repeat would not tell whether the text reached the disk: it writes it again.
            rewrite_ = true;
            return errno;
        }
    }
    // An unnamed file gets its name at the replace through a descriptor of it: the copy that
    // the close makes is kept for that.
    if (const int error = CloseKeepingACopy(fd_, unnamed_ ? &finished_ : nullptr)) {
        rewrite_ = true;
        return error;
    }
    closed_ = true;
    rewrite_ = false;
    return 0;
}

int TOutputFile::Replace() {
    if (copying_) return CopyIntoReached();  // a repeat of a copy that failed
    if (mode_ != TMode::Replace || (temporary_.empty() && !unnamed_)) return 0;
    if (reached_ >= 0) {
        // Only the file that was opened may be replaced: if the folder's entry is something
        // else by now, the text goes into the opened file (whose device and inode numbers are
        // those it had at the open).
        if (!EntryIs(target_, reachedStat_)) return CopyIntoReached();
    }
    const int error = NameTemporaryOnTarget();
    if (error == 0) {
        if (finished_ >= 0) {
            ::close(finished_);
            finished_ = -1;
        }
        CloseReached();
        return 0;
    }
    if (reached_ >= 0 && (RenameRefused(error) || NoRoom(error))) return CopyIntoReached();
    return error;
}

int TOutputFile::NameTemporaryOnTarget() {
    // Signals held throughout: an unnamed file's temporary name lasts two calls.
    const TSignalsHeld held;
    if (unnamed_ && reached_ < 0) {
        // A new file gets its name at once; that fails, rather than replaces, where a file of
        // that name has appeared meanwhile, which the rename below then replaces as before.
        const int error = LinkUnnamed(target_);
        if (error == 0) {
            unnamed_ = false;
            return 0;
        }
        if (error != EEXIST || appendOnly_) return error;
    }
    if (unnamed_) {
        if (const int error = LinkUnnamedTemporary()) return error;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        // The name stays (a file that had one cannot go back to having none) until a repeat
        // or the removal: from now on the handlers remove it if a signal ends the program.
        const int error = errno;
        signalCleanup_.Install();
        return error;
    }
    ForgetPendingTemporaryFile();
    temporary_.clear();
    signalCleanup_.Restore();
    return 0;
}

int TOutputFile::CopyIntoReached() {
    copying_ = true;
    if (const int error = LockExclusive(reached_)) return error;
    if (const int error = Rewrite(reached_)) return error;
    if (const int error = CloseKeepingACopy(reached_)) return error;
    copying_ = false;
    mode_ = TMode::InPlace;
    RemoveTemporary();
    return 0;
}

void TOutputFile::RemoveTemporary() {
    if (fd_ >= 0 && (!temporary_.empty() || unnamed_)) {
        ::close(fd_);
        fd_ = -1;
    }
    if (finished_ >= 0) {
        ::close(finished_);
        finished_ = -1;
    }
    unnamed_ = false;
    if (temporary_.empty()) return;
    const TSignalsHeld held;
    ::unlink(temporary_.c_str());
    ForgetPendingTemporaryFile();
    temporary_.clear();
    signalCleanup_.Restore();
}

void TOutputFile::Discard() {
    RemoveTemporary();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    CloseReached();
    signalCleanup_.Restore();
}

void TOutputFile::CloseReached() {
    if (reached_ < 0) return;
    // A file that the open made for a replace that did not happen goes again.
    struct stat st {};
    if (createdReached_ && mode_ == TMode::Replace && ::fstat(reached_, &st) == 0 &&
        st.st_size == 0 && !target_.empty() && EntryIs(target_, st)) {
        ::unlink(target_.c_str());
    }
    createdReached_ = false;
    ::close(reached_);
    reached_ = -1;
}
