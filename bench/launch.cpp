// The benchmark's launcher: started with a pseudo-terminal as its standard input, output and
// error, it makes that terminal its controlling one, writes the time (the monotonic clock, in
// seconds) to the file descriptor given first and executes the program with the arguments that
// follow, so that the time measured starts at the program's exec and not at the measuring
// script's fork.
//
// Usage: launch FD PROGRAM [ARGUMENT...]
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: launch FD PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const int fd = std::atoi(argv[1]);
    if (setsid() < 0 || ioctl(0, TIOCSCTTY, 0) < 0) {
        std::perror("launch: taking the terminal");
        return 2;
    }
    // steady_clock is CLOCK_MONOTONIC, the clock bench/compare reads with time.monotonic().
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds);
    char text[64];
    const int length =
        std::snprintf(text, sizeof text, "%lld.%09lld\n", static_cast<long long>(seconds.count()),
                      static_cast<long long>(nanoseconds.count()));
    if (write(fd, text, static_cast<std::size_t>(length)) != length) return 2;
    close(fd);
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "launch: cannot run %s: %s\n", argv[2], std::strerror(errno));
    return 127;
}
