// The generated file on its way to disk: a 128-byte text buffer in front of a temporary file
// that takes the target's place only when everything has been written. The temporary file has
// no name while it is written, where the file system can make such a file, so that nothing is
// left of it when the process is killed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "generator/fatal_signal_cleanup.h"

class TOutputFile {
  public:
    // The size of the text buffer; full buffers go to the file system as they fill.
    static constexpr std::size_t kBufferSize = 128;

    enum class TMode {
        Replace,  // a new temporary file beside the target, renamed onto it at the end
        InPlace,  // the existing file itself, emptied and written under a lock
        Direct,   // straight to a target that is no regular file (a FIFO, a device)
    };

    // `name` is the file's name as it goes to the file system; `textSize`, when not 0, the
    // number of bytes that will be written, for which room is reserved before the first write.
    explicit TOutputFile(std::string name, std::size_t textSize = 0);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Each operation returns 0 or the host's error code. After a failure the same call may be
    // made again: it repeats the operation that failed and goes on from there.

    // Opens the name for writing as a plain create would (the kernel follows symbolic links and
    // applies its rules for them; a FIFO without a reader gives ENXIO instead of waiting) and
    // prepares the way to it: a missing directory, a directory of that name or an existing
    // file that may not be written fail here, and nothing is emptied yet unless it is written
    // in place.
    int Create();
    // Appends bytes[done..] to the buffer, handing it to the file system each time it fills;
    // `done` counts the bytes taken so far.
    int Write(std::string_view bytes, std::size_t& done);
    // Hands the rest of the buffer to the file system and closes the file (a new file is synced
    // first). After a failed sync or close a repeat writes the whole text into the file again,
    // since what reached the disk is not known, and syncs and closes it again; a stream (a FIFO,
    // a device), which cannot take the text twice, gets only its close repeated.
    int Close();
    // Puts the finished temporary file in the target's place (nothing to do in the other modes).
    // Where the folder refuses the rename, or its entry no longer is the file that was opened,
    // the text is written into that file in place instead; a repeat after a failure of that
    // copy makes the whole copy again.
    int Replace();
    // Gives up: closes what is open and removes the temporary file, leaving the target as it was.
    void Discard();

    // How long a file written in place is waited for while another process holds a lock on it;
    // then the operation fails with EWOULDBLOCK.
    static constexpr int kLockWaitMs = 3000;

    TMode Mode() const { return mode_; }
    // The folder entry that is replaced, once known (where the opened file was found).
    const std::string& Target() const { return target_; }
    // The temporary file's name while it has one (empty while it has none).
    const std::string& TemporaryName() const { return temporary_; }

  private:
    int OpenNew();
    int WriteInPlace();
    bool FindReachedEntry(const struct stat& reached);
    int CreateTemporary();
    int CreateNamedTemporary();
    int LinkUnnamed(const std::string& path) const;
    int LinkUnnamedTemporary();
    int NameTemporaryOnTarget();
    bool KeepAttributes(const struct stat& reached);
    bool ReserveRoom();
    int CopyIntoReached();
    int Flush();
    int Rewrite(int fd);
    int CloseKeepingACopy(int& fd, int* kept = nullptr);
    void RemoveTemporary();
    void CloseReached();

    std::string name_;
    std::size_t textSize_ = 0;
    std::string target_;
    std::string temporary_;
    TMode mode_ = TMode::Replace;
    int fd_ = -1;       // where the text goes
    int reached_ = -1;  // the file that opening the name reached, while it is to be replaced
    struct stat reachedStat_ {};  // that file's status, read once at the open
    bool followed_ = false;       // the open followed a link at the end of the name
    // A second descriptor of the finished unnamed temporary file, kept past the close, through
    // which it gets its name.
    int finished_ = -1;
    bool unnamed_ = false;         // the temporary file has no name yet
    bool appendOnly_ = false;      // the target's folder takes new names but removes none
    bool createdReached_ = false;  // the open made that file (a link to a missing file)
    bool closed_ = false;
    bool rewrite_ = false;     // a sync or close failed: a repeat writes the whole text again
    bool copying_ = false;     // the text is being copied into the reached file at the end
    std::string text_;         // all the text handed to Write, for a repeat and the copy
    std::size_t fill_ = 0;     // bytes in the buffer
    std::size_t flushed_ = 0;  // of those, bytes already taken by the file system
    char buffer_[kBufferSize] = {};
    // The handlers that remove the temporary file's name, in while it has one.
    TFatalSignalCleanup signalCleanup_;
};
