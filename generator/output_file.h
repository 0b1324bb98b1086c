// The generated file on its way to disk: a 128-byte text buffer in front of a temporary file
// that takes the target's place only when everything has been written.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

class TOutputFile {
  public:
    // The size of the text buffer; full buffers go to the file system as they fill.
    static constexpr std::size_t kBufferSize = 128;

    enum class TMode {
        Replace,  // a new temporary file beside the target, renamed onto it at the end
        InPlace,  // the existing file itself, emptied (its directory takes no new file)
        Direct,   // straight to a target that is no regular file (a FIFO, a device)
    };

    explicit TOutputFile(std::string name);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Each operation returns 0 or the host's error code. After a failure the same call may be
    // made again: it repeats the operation that failed and goes on from there.

    // Opens the way to the target without touching it: a missing directory, a directory of
    // that name or an existing file that may not be written fail here.
    int Create();
    // Appends bytes[done..] to the buffer, handing it to the file system each time it fills;
    // `done` counts the bytes taken so far.
    int Write(std::string_view bytes, std::size_t& done);
    // Hands the rest of the buffer to the file system and closes the file.
    int Close();
    // Puts the finished temporary file in the target's place (nothing to do in the other modes).
    int Replace();
    // Gives up: closes what is open and removes the temporary file, leaving the target as it was.
    void Discard();

    TMode Mode() const { return mode_; }
    // The entry that is written (the name after following symbolic links).
    const std::string& Target() const { return target_; }
    // The temporary file while there is one.
    const std::string& TemporaryName() const { return temporary_; }

  private:
    int OpenInPlace(int probe);
    int OpenDirect();
    int CreateTemporary(int& fd);
    int Flush();
    void CloseProbe();

    std::string name_;
    std::string target_;
    std::string temporary_;
    TMode mode_ = TMode::Replace;
    int fd_ = -1;
    int probe_ = -1;
    bool closed_ = false;
    int close_error_ = 0;
    std::size_t fill_ = 0;     // bytes in the buffer
    std::size_t flushed_ = 0;  // of those, bytes already taken by the file system
    char buffer_[kBufferSize] = {};
};
