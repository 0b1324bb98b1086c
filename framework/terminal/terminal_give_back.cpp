#include "framework/terminal/terminal_give_back.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// CAN: ends an escape sequence that a signal may have cut in two, so that what follows is read.
constexpr char kCancel[] = "\x18";

// The give-back on the way out waits at most this long for a terminal that takes no more bytes.
constexpr std::int64_t kGiveBackMs = 2000;

static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Async-signal-safe, as clock_gettime is.
std::int64_t MonotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// After a write that the terminal refused for now (EAGAIN): waits until it takes bytes again,
// while the give-back's time lasts. `refusedAgain`: the last wait said it would take them and it
// did not (a terminal whose output is suspended looks writable), so it pauses a little first.
bool WaitWritable(int fd, bool refusedAgain) {
    if (heldTerminal.WriteDeadlineNs == 0) return false;
    if (refusedAgain) {
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
    const std::int64_t leftNs = heldTerminal.WriteDeadlineNs - MonotonicNs();
    if (leftNs <= 0) return false;
    pollfd out{fd, POLLOUT, 0};
    const int ready = ::poll(&out, 1, static_cast<int>(leftNs / 1'000'000 + 1));
    return ready > 0 || (ready < 0 && errno == EINTR);
}

}  // namespace

TTerminalGiveBack heldTerminal;

void TBytes::Set(const std::string& text) {
    Length = std::min(text.size(), sizeof Data);
    std::memcpy(Data, text.data(), Length);
}

bool WriteAll(int fd, const char* bytes, std::size_t length) {
    bool refused = false;
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            if (!WaitWritable(fd, refused)) return false;
            refused = true;
            continue;
        }
        if (n <= 0) return false;
        refused = false;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

void WriteAll(int fd, const std::string& text) {
    WriteAll(fd, text.data(), text.size());
}

void WriteAll(int fd, const TBytes& bytes) {
    WriteAll(fd, bytes.Data, bytes.Length);
}

void GiveBackSteps(unsigned from, unsigned downTo) {
    TTerminalGiveBack& held = heldTerminal;
    for (unsigned step = from; step >= downTo && step != 0; step >>= 1) {
        if ((held.Taken.load() & step) == 0) continue;
        switch (step) {
            case kCaretShape:
                WriteAll(held.Tty, held.GiveBackShape);
                break;
            case kMouse:
                WriteAll(held.Tty, kMouseOff, sizeof kMouseOff - 1);
                break;
            case kMetaEscape:
                WriteAll(held.Tty, held.GiveBackMetaEscape);
                break;
            case kKeypad:
                WriteAll(held.Tty, held.GiveBackKeypad);
                break;
            case kDrawing:
                WriteAll(held.Tty, held.GiveBackDrawing);
                break;
            default:
                break;
        }
        held.Taken.fetch_and(~step);
    }
}

void GiveBackModes() {
    if ((heldTerminal.Taken.load() & kRawModes) == 0) return;
    ::tcsetattr(heldTerminal.Tty, TCSANOW, &heldTerminal.Saved);
    heldTerminal.Taken.fetch_and(~unsigned{kRawModes});
}

TBoundedWrites::TBoundedWrites()
    : flags_(::fcntl(heldTerminal.Tty, F_GETFL)), previousDeadline_(heldTerminal.WriteDeadlineNs) {
    if (flags_ >= 0) ::fcntl(heldTerminal.Tty, F_SETFL, flags_ | O_NONBLOCK);
    if (heldTerminal.WriteDeadlineNs == 0) {
        heldTerminal.WriteDeadlineNs = MonotonicNs() + kGiveBackMs * 1'000'000;
    }
}

TBoundedWrites::~TBoundedWrites() {
    heldTerminal.WriteDeadlineNs = previousDeadline_;
    if (flags_ >= 0) ::fcntl(heldTerminal.Tty, F_SETFL, flags_);
}

void GiveBackNow() {
    TTerminalGiveBack& held = heldTerminal;
    if (held.Taken.load() == 0) return;
    TBoundedWrites bounded;
    WriteAll(held.Tty, kCancel, sizeof kCancel - 1);
    GiveBackSteps(kLastStep, kDrawing);
    if (held.Taken.load() & kOwnScreen) {
        WriteAll(held.Tty, held.AltScreen ? held.GiveBackScreen
                                          : held.KeepPicture[held.ActivePicture.load()]);
        held.Taken.fetch_and(~unsigned{kOwnScreen});
    }
    GiveBackModes();
}
