/* The first picture bench/compare captured from skelwright, built into the program that includes
 * this: the file FRAME_FILE names (a string, given on the compiler's command line) between
 * frame_bytes and frame_end. */
#ifndef SKELWRIGHT_BENCH_CAPTURED_FRAME_H
#define SKELWRIGHT_BENCH_CAPTURED_FRAME_H

__asm__(
    ".section .rodata\n"
    ".globl frame_bytes\n"
    "frame_bytes:\n"
    ".incbin \"" FRAME_FILE
    "\"\n"
    ".globl frame_end\n"
    "frame_end:\n"
    ".previous\n");

extern const char frame_bytes[];
extern const char frame_end[];

#endif
