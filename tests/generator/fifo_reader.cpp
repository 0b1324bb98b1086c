#include "fifo_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

TProcess StartFifoReader(const std::string& fifo) {
    TProcess reader = StartChild([&] {
        ::alarm(30);  // never hang the suite if no writer comes
        // Opened without waiting, so that a writer that opens without waiting finds a reader.
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) ChildFail("open fifo");
        ChildWrite("ready\n");
        // Until a writer has come, the FIFO shows neither data nor a hang-up.
        pollfd wait{fd, POLLIN, 0};
        while (::poll(&wait, 1, -1) < 0) {
        }
        if (::fcntl(fd, F_SETFL, 0) != 0) ChildFail("blocking reads");
        std::string text;
        char buffer[512];
        for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ChildWrite(text);
    });
    reader.ReadStdoutLine();
    return reader;
}
