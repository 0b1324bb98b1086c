#include "generator/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "generator/link_target.h"

namespace {

constexpr std::size_t kNameMax = 255;   // longest name of one directory entry
constexpr std::size_t kSuffixSize = 6;  // the random part of a temporary name
constexpr int kTemporaryAttempts = 100;
// Permission bits carried over to the new file; set-user-ID and set-group-ID are dropped,
// as writing to such a file clears them too.
constexpr mode_t kKeptModeBits = 01777;

std::string RandomSuffix() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kSuffixSize];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        auto seed = static_cast<unsigned long long>(
                        std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (static_cast<unsigned long long>(::getpid()) << 20) ^ ++counter;
        for (unsigned char& b : bytes) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            b = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string suffix(kSuffixSize, 'X');
    for (std::size_t i = 0; i < kSuffixSize; ++i) suffix[i] = kLetters[bytes[i] % 62];
    return suffix;
}

}  // namespace

TOutputFile::TOutputFile(std::string name) : name_(std::move(name)) {}

TOutputFile::~TOutputFile() {
    Discard();
}

int TOutputFile::Create() {
    Discard();  // a repeated create starts afresh
    mode_ = TMode::Replace;
    closed_ = false;
    close_error_ = 0;
    fill_ = flushed_ = 0;

    // A name with a NUL byte would reach the file system cut short: refuse it instead.
    if (name_.find('\0') != std::string::npos) return EINVAL;
    if (const int error = FollowLinks(name_, target_)) return error;
    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return OpenDirect();
    if (exists) {
        // Ask whether the existing entry may be written, without emptying it.
        probe_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe_ < 0) return errno;
        if (::fstat(probe_, &st) != 0) {
            const int error = errno;
            CloseProbe();
            return error;
        }
        if (!S_ISREG(st.st_mode)) {
            CloseProbe();
            return OpenDirect();
        }
        // Other names share this file: write through it so that they see the new text too.
        if (st.st_nlink > 1) return OpenInPlace(probe_);
    }

    int fd = -1;
    if (const int error = CreateTemporary(fd)) {
        // The directory takes no new file, but the existing one may be written: write it.
        if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
            return OpenInPlace(probe_);
        }
        CloseProbe();
        return error;
    }
    fd_ = fd;
    if (exists) {
        // The new file takes the old one's owner (where allowed) and permission bits.
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
            // Not allowed for others' files; the file stays ours.
        }
        if (::fchmod(fd_, st.st_mode & kKeptModeBits) != 0) {
            const int error = errno;
            Discard();
            return error;
        }
        CloseProbe();
    }
    return 0;
}

int TOutputFile::OpenInPlace(int probe) {
    const int flags = ::fcntl(probe, F_GETFL);
    if (flags < 0 || ::fcntl(probe, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        ::ftruncate(probe, 0) != 0) {
        const int error = errno;
        CloseProbe();
        return error;
    }
    fd_ = probe;
    probe_ = -1;
    mode_ = TMode::InPlace;
    return 0;
}

int TOutputFile::OpenDirect() {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0) return errno;
    mode_ = TMode::Direct;
    return 0;
}

int TOutputFile::CreateTemporary(int& fd) {
    // A hidden name beside the target: ".NAME.PAS.XXXXXX".
    const std::size_t slash = target_.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    if (base.size() + kSuffixSize + 2 > kNameMax) base.resize(kNameMax - kSuffixSize - 2);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::string name = directory + "." + base + "." + RandomSuffix();
        // Mode 0666 less the umask, as any new file; an existing target's bits come later.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary_ = std::move(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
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
        fill_ += n;
        done += n;
    }
}

int TOutputFile::Close() {
    if (closed_) return close_error_;
    if (fd_ < 0) return EBADF;
    if (const int error = Flush()) return error;
    if (mode_ == TMode::Replace) {
        // The text must be on the disk before its name is: a crash may not leave an empty file.
        while (::fsync(fd_) != 0) {
            if (errno == EINTR) continue;
            if (errno == EINVAL || errno == ENOTSUP || errno == ENOSYS) break;
            // Once failed, a repeat would not tell whether the text reached the disk.
            closed_ = true;
            close_error_ = errno;
            return close_error_;
        }
    }
    closed_ = true;
    const int result = ::close(fd_);
    fd_ = -1;
    // The descriptor is gone even when close fails, so the failure stays for a repeat.
    close_error_ = result != 0 && errno != EINTR ? errno : 0;
    return close_error_;
}

int TOutputFile::Replace() {
    if (mode_ != TMode::Replace || temporary_.empty()) return 0;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
    temporary_.clear();
    return 0;
}

void TOutputFile::Discard() {
    CloseProbe();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void TOutputFile::CloseProbe() {
    if (probe_ >= 0) {
        ::close(probe_);
        probe_ = -1;
    }
}
