/* The benchmark's launcher: started with a pseudo-terminal as its standard input, output and
 * error, it makes that terminal its controlling one, writes the time (CLOCK_MONOTONIC, seconds)
 * to the file descriptor given first and executes the program with the arguments that follow, so
 * that the time measured starts at the program's exec and not at the measuring script's fork.
 *
 * Usage: launch FD PROGRAM [ARGUMENT...]
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: launch FD PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const int fd = atoi(argv[1]);
    if (setsid() < 0 || ioctl(0, TIOCSCTTY, 0) < 0) {
        perror("launch: taking the terminal");
        return 2;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char text[64];
    const int length =
        snprintf(text, sizeof text, "%lld.%09ld\n", (long long)now.tv_sec, now.tv_nsec);
    if (write(fd, text, (size_t)length) != length) return 2;
    close(fd);
    execvp(argv[2], argv + 2);
    fprintf(stderr, "launch: cannot run %s: %s\n", argv[2], strerror(errno));
    return 127;
}
