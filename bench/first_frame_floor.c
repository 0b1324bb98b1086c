/* The floor bench/compare sets beside the limit: the least that any terminal program linked like
 * skelwright (dynamically with the C library, libtinfo inside) does before its first picture,
 * and nothing more. It takes the locale's character set, opens the terminal, reads the terminal's
 * terminfo entry, puts the terminal's input in raw mode, writes the bytes skelwright wrote for its
 * first picture (captured by bench/compare from the same terminal size) in one write, and waits for
 * a key. Its time from exec to the last byte is what those steps cost on this machine; what
 * skelwright takes beyond it is its own work (the views, the cell writer, the handlers).
 *
 * Built by bench/compare for each size with the captured bytes inside:
 *   cc -O2 -DFRAME_FILE='"/path/of/the/bytes"' -o floor bench/first_frame_floor.c -l:libtinfo.a
 */
#include <curses.h>
#include <fcntl.h>
#include <locale.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include "captured_frame.h"

int main(void) {
    setlocale(LC_CTYPE, "");
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return 1;
    int status = 0;
    if (setupterm(NULL, tty, &status) != OK) return 1;
    struct termios modes;
    if (tcgetattr(tty, &modes) != 0) return 1;
    const tcflag_t output = modes.c_oflag;
    cfmakeraw(&modes);
    modes.c_oflag = output; /* output processing stays as skelwright leaves it */
    if (tcsetattr(tty, TCSANOW, &modes) != 0) return 1;
    const char* next = frame_bytes;
    while (next < frame_end) {
        const ssize_t written = write(tty, next, (size_t)(frame_end - next));
        if (written <= 0) return 1;
        next += written;
    }
    char key;
    return read(tty, &key, 1) == 1 ? 0 : 1;
}
