/* The limit bench/compare holds skelwright's first frame to: a static program without the C
 * library and without a dynamic loader that writes the bytes skelwright wrote for its first
 * picture (captured by bench/compare from the same terminal size) to its standard output, then
 * waits for a key as skelwright does, until it is ended. Its time from exec to the last byte is
 * what the kernel's exec and the terminal's writes cost, the floor for any program that draws the
 * same picture on the same pseudo-terminal.
 *
 * x86-64 Linux only. Built by bench/compare for each size with the captured bytes inside:
 *   cc -O2 -static -nostdlib -fno-pie -no-pie -fno-stack-protector \
 *      -fno-asynchronous-unwind-tables -DFRAME_FILE='"/path/of/the/bytes"' \
 *      -o limit bench/first_frame_limit.c
 */

#include "captured_frame.h"

enum { kRead = 0, kWrite = 1, kExit = 60 };

static long system_call(long number, long a, long b, long c) {
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c)
                     : "rcx", "r11", "memory");
    return result;
}

__attribute__((noreturn)) void _start(void) {
    const char* next = frame_bytes;
    while (next < frame_end) {
        const long written = system_call(kWrite, 1, (long)next, frame_end - next);
        if (written <= 0) break;
        next += written;
    }
    char key;
    system_call(kRead, 0, (long)&key, 1);
    system_call(kExit, 0, 0, 0);
    __builtin_unreachable();
}
