// Programs that the emulator tests start: short commands whose output we read, and long-lived
// ones (the X server, a terminal emulator) that run in a process group of their own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// What a short command left: its standard output and its exit status (-1 when it did not exit
// on its own within the time allowed, or could not start).
struct TCommandResult {
    std::string Output;
    int Status = -1;
};

// Runs `argv` with this process's environment plus `env` ("NAME=value"), its standard error
// thrown away, and waits at most `timeout` for it.
TCommandResult RunCommand(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {},
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A program that runs beside the test. It is started in a process group of its own, so that
// Stop() also ends what it started; the destructor stops it when it still runs.
class TBackgroundProcess {
  public:
    TBackgroundProcess() = default;
    ~TBackgroundProcess();
    TBackgroundProcess(const TBackgroundProcess&) = delete;
    TBackgroundProcess& operator=(const TBackgroundProcess&) = delete;

    // Starts `argv` with exactly the environment `env`, its standard output and error into
    // `logPath`. `keepFd`, when not -1, is passed on as descriptor 3. False when fork fails.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& logPath, int keepFd = -1);
    pid_t Pid() const { return pid_; }
    // Whether it still runs (it is reaped once it has ended).
    bool Running();
    // Waits for its end, at most `timeout`; its exit status, or -1 when it still runs.
    int WaitForExit(std::chrono::milliseconds timeout);
    // SIGTERM to its group, then SIGKILL when it has not ended within a second.
    void Stop();

  private:
    pid_t pid_ = -1;
    int status_ = -1;
};
