#include "app/standard_descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

void OpenMissingStandardDescriptors() {
    // One call looks at all three: poll marks a number that is not open with POLLNVAL, and with
    // no events asked for and no wait it touches nothing else.
    pollfd fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    if (::poll(fds, 3, 0) < 0) {
        // Without poll's answer (no memory in the kernel) each is asked alone.
        for (pollfd& p : fds) {
            p.revents = ::fcntl(p.fd, F_GETFD) == -1 && errno == EBADF ? POLLNVAL : 0;
        }
    }
    for (const pollfd& p : fds) {
        if ((p.revents & POLLNVAL) == 0) continue;
        // The lowest free number is taken, which is this one, since the lower ones are open.
        const int null = ::open("/dev/null", p.fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != p.fd) {
            ::dup2(null, p.fd);
            ::close(null);
        }
    }
}
