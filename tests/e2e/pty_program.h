// TPtyProgram: build/skelwright started as the leader of a session of its own on a fresh
// pseudo-terminal, its controlling terminal, with standard input, output and error on it, as a
// terminal window starts a program. The test types into it, reads what it draws, and can close
// the terminal's master side under it: the hang-up of a terminal window that goes away.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

class TPtyProgram {
  public:
    struct TOptions {
        std::filesystem::path WorkDir;   // where the program runs
        bool HangupIgnored = false;      // started with SIGHUP ignored, as under nohup
        std::string Locale = "C.UTF-8";  // LANG and LC_ALL
        // LOCPATH, where locales built for the test are; not set when empty.
        std::string LocalePath = "";
    };

    explicit TPtyProgram(const TOptions& options);
    ~TPtyProgram();
    TPtyProgram(const TPtyProgram&) = delete;
    TPtyProgram& operator=(const TPtyProgram&) = delete;

    pid_t Pid() const { return pid_; }
    void Type(std::string_view bytes) const;
    // Reads what the program draws until `text` shows, at most `timeout`.
    bool WaitForTerminal(std::string_view text,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
    const std::string& Terminal() const { return terminal_; }
    // Closes the master side: the terminal is gone.
    void CloseTerminal();

    struct TEnd {
        bool Ended = false;  // false: still running when the time ran out
        int Status = 0;      // the waitpid status, once ended
        double CpuSeconds = 0;
    };
    // Waits for the program's end at most `timeout`; the CPU time it used, also when it has not
    // ended.
    TEnd Wait(std::chrono::milliseconds timeout);

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    bool reaped_ = false;
    std::string terminal_;
};
