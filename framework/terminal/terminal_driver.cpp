#include "framework/terminal/terminal_driver.h"

#include <err.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "framework/shown_text.h"
#include "framework/terminal/cell_writer.h"
#include "framework/terminal/key_decoder.h"
#include "framework/terminal/terminal_codes.h"
#include "framework/terminal/terminfo.h"

namespace {

// Button-event tracking (press, release, motion while a button is held) reported in SGR form.
constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l";
// Alt+key as ESC and the key ("meta sends escape"): the terminal's own setting is saved first
// and restored at the end (xterm's save and restore of a private mode; terminals that do not
// know them ignore all three). The Meta key's eighth-bit mode is never touched. Inside tmux or
// GNU screen the multiplexer is the terminal, and the keys are the outer terminal's: the same
// request goes on to it in the string that the multiplexer passes through (screen always; tmux
// only with its allow-passthrough option, else it drops the string).
constexpr char kMetaEscapeOn[] = "\x1b[?1036s\x1b[?1036h";
constexpr char kMetaEscapeBack[] = "\x1b[?1036r";
constexpr char kScreenMetaEscapeOn[] = "\x1bP\x1b[?1036s\x1b[?1036h\x1b\\";
constexpr char kScreenMetaEscapeBack[] = "\x1bP\x1b[?1036r\x1b\\";
constexpr char kTmuxMetaEscapeOn[] = "\x1bPtmux;\x1b\x1b[?1036s\x1b\x1b[?1036h\x1b\\";
constexpr char kTmuxMetaEscapeBack[] = "\x1bPtmux;\x1b\x1b[?1036r\x1b\\";
// CAN: ends an escape sequence that a signal may have cut in two, so that what follows is read.
constexpr char kCancel[] = "\x18";

constexpr int kDefaultEscDelayMs = 50;

// The give-back on the way out (an ending signal, the failure report) waits at most this long
// for a terminal that takes no more bytes (a frozen window, output suspended by XOFF); what it
// has not taken by then is dropped, and the modes are put back all the same.
constexpr std::int64_t kGiveBackMs = 2000;

// The stack the ending signals' handlers run on, so that a fault that overflowed the program's
// own stack still finds room to give the terminal back.
constexpr std::size_t kHandlerStackSize = std::size_t{64} * 1024;
alignas(16) char handlerStack[kHandlerStackSize];

// Asked of a terminal whose terminfo entry says 8 colours, since many can show more: the value of
// its palette's colour 255 (the palette query of xterm, OSC 4), which only a terminal with 256
// colours answers, then its device attributes, which every such terminal answers and always
// after the first: once they are in, no answer about the palette is to come. Nothing waits for
// either; an answer that says 256 colours has the screen drawn again with them.
constexpr char kColourQuery[] = "\x1b]4;255;?\x07\x1b[c";
constexpr std::string_view kColour255Answer = "4;255;";
// At the end, answers still to come would reach whatever reads the terminal next (the shell):
// they are waited for while the input is still raw, but only until this long after the query.
constexpr int kAnswerWaitMs = 250;

// What the driver changes on the terminal, in the order it takes them; they are given back in
// the reverse order, each only if it is recorded as taken.
enum TStep : unsigned {
    kRawModes = 1,     // termios: raw input
    kOwnScreen = 2,    // the alternate screen (or, without one, the screen holds our picture)
    kDrawing = 4,      // the cursor hidden or moved, attributes and colours set
    kKeypad = 8,       // keypad transmit (smkx)
    kMetaEscape = 16,  // Alt keys as ESC
    kMouse = 32,       // mouse tracking
    kCaretShape = 64,  // the caret made a block for overwriting (at least once)
};
// The step taken last, where giving back starts.
constexpr unsigned kLastStep = kCaretShape;

// A byte string a signal handler may write: plain data made beforehand.
struct TBytes {
    char Data[256] = {};
    std::size_t Length = 0;
    void Set(const std::string& text) {
        Length = std::min(text.size(), sizeof Data);
        std::memcpy(Data, text.data(), Length);
    }
};

// The signals whose default action ends the process. The first group are faults, raised by the
// instruction that failed: they are never blocked (a blocked fault kills at once).
bool IsFault(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
}

bool IsSynchronous(int sig) {
    return IsFault(sig) || sig == SIGTRAP || sig == SIGSYS;
}

std::vector<int> EndingSignals() {
    std::vector<int> signals = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGTRAP, SIGSYS,  SIGABRT,
                                SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM,
                                SIGPROF, SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGPWR,  SIGIO};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
    return signals;
}

// Resizes, stops and continues are handled in GetEvent, outside the handler.
constexpr std::array<int, 3> kNotifySignals = {SIGWINCH, SIGTSTP, SIGCONT};

// What a signal handler may touch: plain data set up before the handlers are installed. What
// it does uses only write(), tcsetattr(), sigaction(), sigprocmask() and raise(), all
// async-signal-safe.
struct TSignalState {
    int Tty = -1;
    termios Saved{};                 // the terminal's modes before the program took it
    std::atomic<unsigned> Taken{0};  // the TStep bits now in force
    // What gives each step back. The own screen's bytes depend on how the program ends: the
    // normal way leaves the alternate screen (or clears the screen without one); a signal or
    // the failure report leaves it too, or without one keeps the picture and puts the cursor on
    // a new line below it (the second is rewritten on a resize, hence two slots).
    TBytes GiveBackDrawing, GiveBackKeypad, GiveBackScreen, GiveBackShape, GiveBackMetaEscape;
    TBytes KeepPicture[2];
    std::atomic<int> ActivePicture{0};
    bool AltScreen = false;
    int PipeWrite = -1;                             // the self-pipe, read by GetEvent
    sigset_t Blockable{};                           // the ending signals that are not faults
    std::array<struct sigaction, NSIG> Previous{};  // restored at the end
    std::array<bool, NSIG> Installed{};
    std::atomic<void (*)()> Cleanup{nullptr};
    // While the give-back on the way out runs: when its time is up (CLOCK_MONOTONIC, in ns);
    // 0 otherwise, and then writes wait for the terminal as long as it takes.
    std::int64_t WriteDeadlineNs = 0;
    bool OwnHandlerStack = false;  // the handlers' stack is ours (not a sanitizer's)
};
TSignalState g;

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
    if (g.WriteDeadlineNs == 0) return false;
    if (refusedAgain) {
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
    const std::int64_t leftNs = g.WriteDeadlineNs - MonotonicNs();
    if (leftNs <= 0) return false;
    pollfd out{fd, POLLOUT, 0};
    const int ready = ::poll(&out, 1, static_cast<int>(leftNs / 1'000'000 + 1));
    return ready > 0 || (ready < 0 && errno == EINTR);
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

// Gives back the recorded steps from `from` down to `downTo` (kMouse to kKeypad, say), last
// taken first, clearing each mark once its bytes are out.
void GiveBackSteps(unsigned from, unsigned downTo) {
    for (unsigned step = from; step >= downTo && step != 0; step >>= 1) {
        if ((g.Taken.load() & step) == 0) continue;
        switch (step) {
            case kCaretShape:
                WriteAll(g.Tty, g.GiveBackShape);
                break;
            case kMouse:
                WriteAll(g.Tty, kMouseOff, sizeof kMouseOff - 1);
                break;
            case kMetaEscape:
                WriteAll(g.Tty, g.GiveBackMetaEscape);
                break;
            case kKeypad:
                WriteAll(g.Tty, g.GiveBackKeypad);
                break;
            case kDrawing:
                WriteAll(g.Tty, g.GiveBackDrawing);
                break;
            default:
                break;
        }
        g.Taken.fetch_and(~step);
    }
}

void GiveBackModes() {
    if ((g.Taken.load() & kRawModes) == 0) return;
    ::tcsetattr(g.Tty, TCSANOW, &g.Saved);
    g.Taken.fetch_and(~unsigned{kRawModes});
}

// For the give-back on the way out: the terminal's writes do not block, and all of them end
// within kGiveBackMs of the first such give-back (one in a signal handler that interrupted the
// failure report's keeps the report's time). Async-signal-safe.
class TBoundedWrites {
  public:
    TBoundedWrites() : flags_(::fcntl(g.Tty, F_GETFL)), previousDeadline_(g.WriteDeadlineNs) {
        if (flags_ >= 0) ::fcntl(g.Tty, F_SETFL, flags_ | O_NONBLOCK);
        if (g.WriteDeadlineNs == 0) g.WriteDeadlineNs = MonotonicNs() + kGiveBackMs * 1'000'000;
    }
    ~TBoundedWrites() {
        g.WriteDeadlineNs = previousDeadline_;
        if (flags_ >= 0) ::fcntl(g.Tty, F_SETFL, flags_);
    }
    TBoundedWrites(const TBoundedWrites&) = delete;
    TBoundedWrites& operator=(const TBoundedWrites&) = delete;

  private:
    int flags_;
    std::int64_t previousDeadline_;
};

// From a signal handler: the terminal as found, the picture kept where there is no alternate
// screen to leave.
void GiveBackNow() {
    if (g.Taken.load() == 0) return;
    TBoundedWrites bounded;
    WriteAll(g.Tty, kCancel, sizeof kCancel - 1);
    GiveBackSteps(kLastStep, kDrawing);
    if (g.Taken.load() & kOwnScreen) {
        WriteAll(g.Tty, g.AltScreen ? g.GiveBackScreen : g.KeepPicture[g.ActivePicture.load()]);
        g.Taken.fetch_and(~unsigned{kOwnScreen});
    }
    GiveBackModes();
}

// Holds the ending signals (not the faults) back while the terminal's state changes, so that a
// handler finds it either before or after a step, never in the middle.
class TSignalsHeld {
  public:
    TSignalsHeld() { pthread_sigmask(SIG_BLOCK, &g.Blockable, &previous_); }
    ~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

  private:
    sigset_t previous_{};
};

void Unblock(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void RunCleanup() {
    if (void (*cleanup)() = g.Cleanup.load()) cleanup();
}

// Dies of `sig` as if the program had not caught it.
[[noreturn]] void DieOf(int sig) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    Unblock(sig);
    raise(sig);
    // A signal that is not fatal after all (it cannot happen for these): end anyway.
    ::_exit(128 + sig);
}

void OnEndingSignal(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    GiveBackNow();
    RunCleanup();
    if (IsFault(sig) && info != nullptr && info->si_code > 0) {
        // A real fault: put back whatever handled it before (the default action, or a
        // sanitizer's report) and return; the faulting instruction runs again and meets it.
        struct sigaction previous = g.Previous[static_cast<std::size_t>(sig)];
        if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
        sigaction(sig, &previous, nullptr);
        errno = savedErrno;
        return;
    }
    DieOf(sig);
}

void OnNotifySignal(int sig) {
    const int savedErrno = errno;
    const char token = sig == SIGWINCH ? 'W' : sig == SIGTSTP ? 'T' : 'C';
    if (g.PipeWrite >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(g.PipeWrite, &token, 1);
    }
    errno = savedErrno;
}

void Install(int sig, const struct sigaction& action) {
    const auto index = static_cast<std::size_t>(sig);
    sigaction(sig, &action, &g.Previous[index]);
    g.Installed[index] = true;
}

// The ending signals' handlers get a stack of their own, unless one is set up already (a
// sanitizer's, which is kept).
void InstallHandlerStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t ours{};
    ours.ss_sp = handlerStack;
    ours.ss_size = sizeof handlerStack;
    g.OwnHandlerStack = sigaltstack(&ours, nullptr) == 0;
}

void RemoveHandlerStack() {
    if (!g.OwnHandlerStack) return;
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
    g.OwnHandlerStack = false;
}

void InstallSignalHandlers() {
    InstallHandlerStack();
    const std::vector<int> ending = EndingSignals();
    sigemptyset(&g.Blockable);
    for (const int sig : ending) {
        if (!IsSynchronous(sig)) sigaddset(&g.Blockable, sig);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    Install(SIGINT, ignore);  // Ctrl-C does nothing, and neither does kill -INT
    // A write to a closed pipe fails like any other write; the terminal does not die of it.
    Install(SIGPIPE, ignore);

    struct sigaction notify {};
    notify.sa_handler = OnNotifySignal;
    notify.sa_flags = SA_RESTART;  // file writes elsewhere must not see EINTR
    sigemptyset(&notify.sa_mask);
    for (const int sig : kNotifySignals) Install(sig, notify);

    struct sigaction end {};
    end.sa_sigaction = OnEndingSignal;
    end.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // One handler at a time: a second signal waits until the first has given the terminal back.
    end.sa_mask = g.Blockable;
    for (const int sig : kNotifySignals) sigaddset(&end.sa_mask, sig);
    for (const int sig : ending) {
        struct sigaction current {};
        sigaction(sig, nullptr, &current);
        // A signal the program was started with ignored (nohup) stays ignored; a fault cannot be.
        if (current.sa_handler == SIG_IGN && !IsSynchronous(sig)) continue;
        Install(sig, end);
    }
}

void RestoreSignalHandlers() {
    for (std::size_t sig = 1; sig < g.Installed.size(); ++sig) {
        if (!g.Installed[sig]) continue;
        sigaction(static_cast<int>(sig), &g.Previous[sig], nullptr);
        g.Installed[sig] = false;
    }
    RemoveHandlerStack();
}

std::int64_t NowMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

// The environment's ESCDELAY in milliseconds, as curses programs honour it, or 50.
int EscDelayMs() {
    const char* text = std::getenv("ESCDELAY");
    if (text == nullptr || *text == '\0') return kDefaultEscDelayMs;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0 || value > 10000) return kDefaultEscDelayMs;
    return static_cast<int>(value);
}

// Raw input: no echo, no signals from keys, no CR translation, all eight bits, no XON/XOFF,
// every byte as it comes. Output is left as it was.
termios RawModes(termios modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

TTerminalDriver::TImpl* instance = nullptr;

}  // namespace

struct TTerminalDriver::TImpl {
    int Tty = -1;
    int PipeRead = -1;
    std::string OldLocale;
    bool TerminfoLoaded = false;
    bool HandlersInstalled = false;

    TTerminalTraits Traits;  // what the cell writer is built from
    std::string TakeScreen, TakeKeypad, ClearScreen, TakeMetaEscape;
    // Inside GNU screen no mouse tracking is asked for: while a window tracks the mouse, screen
    // holds a lone ESC until the next key comes, so that Esc would do nothing.
    bool TrackMouse = true;

    TKeyDecoder Decoder;
    std::deque<TEvent> Queue;
    TCellWriter Writer;
    TScreenBuffer Last;  // what the terminal shows (empty: unknown, all is written next time)
    TCursorState LastCursor;
    const TScreenBuffer* LastSource = nullptr;  // the buffer the last Flush showed
    TPoint ScreenSize;
    bool Resized = false, Stopped = false, Continued = false;
    bool Asking = false;  // the colour query is out and its answers not all in
    std::int64_t AskedMs = 0;

    TImpl() = default;
    ~TImpl();
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;
    // The steps of Open, in their order.
    void TakeLocale();
    bool OpenTerminal(int tty, std::string& error);
    bool CreateSignalPipe(std::string& error);
    bool ReadTerminfo(const char* term, std::string& error);
    void LearnTerminal();
    void BuildDecoder();
    int TakeModes();
    [[noreturn]] static void Fail(const char* what, int error);
    void AskForColours(const char* term);

    TPoint AskSize() const;
    void BuildKeepPicture();
    void GiveBack();
    void ReleaseForReport();
    void Retake();
    void Suspend(bool wholeGroup);
    void ReadSignals();
    void HandleSignals();
    void ReadInput();
    // Takes the terminal's answers the decoder has found; with `redraw`, draws the screen anew
    // when they change its colours.
    void TakeAnswers(bool redraw);
    void AwaitAnswers();
    void CheckSize();
    void Draw(const TScreenBuffer& previous, const TScreenBuffer& frame, const TRect& changed);
};

TTerminalDriver::TImpl::~TImpl() {
    if (g.Taken.load() != 0) {
        TSignalsHeld held;
        GiveBack();
    }
    if (HandlersInstalled) RestoreSignalHandlers();
    if (PipeRead >= 0) ::close(PipeRead);
    if (g.PipeWrite >= 0) ::close(g.PipeWrite);
    g.PipeWrite = -1;
    if (Tty >= 0) ::close(Tty);
    g.Tty = -1;
    if (TerminfoLoaded) UnloadTerminfo();
    if (!OldLocale.empty()) std::setlocale(LC_CTYPE, OldLocale.c_str());
}

// The locale's character set decides between Unicode and the line-drawing set. Only the
// character classification is taken from the environment; numbers and dates stay "C". First,
// while the most file descriptors are free: the locale's files are read here.
void TTerminalDriver::TImpl::TakeLocale() {
    OldLocale = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = nl_langinfo(CODESET);
    Traits.Utf8 = codeset == "UTF-8" || codeset == "utf8";
}

bool TTerminalDriver::TImpl::OpenTerminal(int tty, std::string& error) {
    Tty = tty >= 0 ? ::fcntl(tty, F_DUPFD_CLOEXEC, 0)
                   : ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Tty < 0) {
        error = std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno);
        return false;
    }
    if (::tcgetattr(Tty, &g.Saved) != 0) {
        error = std::string("/dev/tty is not a terminal: ") + std::strerror(errno);
        return false;
    }
    g.Tty = Tty;
    return true;
}

bool TTerminalDriver::TImpl::CreateSignalPipe(std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    PipeRead = fds[0];
    g.PipeWrite = fds[1];
    return true;
}

bool TTerminalDriver::TImpl::ReadTerminfo(const char* term, std::string& error) {
    if (!LoadTerminfo(term, Tty, error)) return false;
    TerminfoLoaded = true;
    if (Capability("cup") == nullptr) {
        error = "terminal type \"" + ShownText(term) + "\" cannot move the cursor";
        return false;
    }
    if (NumericCapability("cup") == nullptr) {
        error = "terminal type \"" + ShownText(term) +
                "\" has a malformed cursor motion (cup) in its terminfo entry";
        return false;
    }
    return true;
}

// Colours, line drawing, the program's own screen, and the bytes that give each mode back.
void TTerminalDriver::TImpl::LearnTerminal() {
    const int colors = Number("colors");
    const bool setsColors =
        (NumericCapability("setaf") != nullptr && NumericCapability("setab") != nullptr) ||
        (NumericCapability("setf") != nullptr && NumericCapability("setb") != nullptr);
    if (colors >= 8 && setsColors) {
        Traits.Colors = true;
        Traits.ColorCount = colors;
    }
    Traits.CursorNormal = Expanded(Capability("cnorm"));
    // The block caret of overwriting: the cursor style's steady block (Ss 2), and Se for the
    // terminal's own style again; else the very visible cursor, where it differs from the
    // normal one (the Linux console's block), and cnorm.
    if (const char* style = Capability("Ss"); style != nullptr && Capability("Se") != nullptr) {
        Traits.CaretBlock = Expanded(style, 2, 0);
        Traits.CaretNormal = Expanded(Capability("Se"));
    } else if (const std::string veryVisible = Expanded(Capability("cvvis"));
               !veryVisible.empty() && !Traits.CursorNormal.empty() &&
               veryVisible != Traits.CursorNormal) {
        Traits.CaretBlock = veryVisible;
        Traits.CaretNormal = Traits.CursorNormal;
    }
    // Where the normal caret is that same block already (xterm's Se is its steady block), there
    // is nothing to change.
    if (Traits.CaretBlock == Traits.CaretNormal) {
        Traits.CaretBlock.clear();
        Traits.CaretNormal.clear();
    }
    g.GiveBackShape.Set(Traits.CaretNormal);
    if (const char* acsc = Capability("acsc"); acsc != nullptr && Capability("smacs") != nullptr) {
        for (std::size_t i = 0; acsc[i] != '\0' && acsc[i + 1] != '\0'; i += 2) {
            Traits.AcsMap[static_cast<unsigned char>(acsc[i]) & 0x7F] = acsc[i + 1];
        }
    }
    g.AltScreen = Capability("smcup") != nullptr && Capability("rmcup") != nullptr;
    if (g.AltScreen) {
        TakeScreen = Expanded(Capability("smcup"));
        g.GiveBackScreen.Set(Expanded(Capability("rmcup")));
    }
    ClearScreen = Expanded(Capability("clear"));
    const bool tmux = std::getenv("TMUX") != nullptr;
    const bool screen = !tmux && std::getenv("STY") != nullptr;
    TakeMetaEscape = std::string(kMetaEscapeOn) + (tmux     ? kTmuxMetaEscapeOn
                                                   : screen ? kScreenMetaEscapeOn
                                                            : "");
    g.GiveBackMetaEscape.Set(std::string(tmux     ? kTmuxMetaEscapeBack
                                         : screen ? kScreenMetaEscapeBack
                                                  : "") +
                             kMetaEscapeBack);
    TrackMouse = !screen;
    TakeKeypad = Expanded(Capability("smkx"));
    g.GiveBackKeypad.Set(Expanded(Capability("rmkx")));
    g.GiveBackDrawing.Set(Expanded(Capability("sgr0")) + Traits.CursorNormal);
    Writer = BuildCellWriter(Traits);
}

void TTerminalDriver::TImpl::BuildDecoder() {
    // Bytes above 127 are text of the locale's character set; Alt comes as the ESC prefix.
    Decoder = TKeyDecoder(TKeyDecoder::OptionsForLocale(EscDelayMs()));
    // The terminal's own key sequences, where terminfo knows them, over the common forms.
    static constexpr std::pair<const char*, TKeyCode> kKeys[] = {
        {"kcuu1", kbUp},   {"kcud1", kbDown}, {"kcub1", kbLeft},    {"kcuf1", kbRight},
        {"khome", kbHome}, {"kend", kbEnd},   {"kich1", kbIns},     {"kdch1", kbDel},
        {"kpp", kbPgUp},   {"knp", kbPgDn},   {"kcbt", kbShiftTab}, {"kent", kbEnter},
        {"kf1", kbF1},     {"kf2", kbF2},     {"kf3", kbF3},        {"kf4", kbF4},
        {"kf5", kbF5},     {"kf6", kbF6},     {"kf7", kbF7},        {"kf8", kbF8},
        {"kf9", kbF9},     {"kf10", kbF10},   {"kf11", kbF11},      {"kf12", kbF12},
    };
    for (const auto& [name, code] : kKeys) {
        if (const char* sequence = Capability(name)) Decoder.AddSequence(sequence, code);
    }
}

// The terminal's size from the terminal itself (else from terminfo, else 80 × 24), at most the
// largest screen drawn.
TPoint TTerminalDriver::TImpl::AskSize() const {
    winsize ws{};
    TPoint size{80, 24};
    if (::ioctl(Tty, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        size = {ws.ws_col, ws.ws_row};
    } else if (Number("cols") > 0 && Number("lines") > 0) {
        size = {Number("cols"), Number("lines")};
    }
    return {std::min(size.x, kMaxColumns), std::min(size.y, kMaxRows)};
}

// Without a screen of its own to leave, the picture stays: the cursor goes to a new line below
// it, so that what is printed next follows it.
void TTerminalDriver::TImpl::BuildKeepPicture() {
    const std::string text =
        Expanded(Capability("sgr0")) + Expanded(Capability("cup"), ScreenSize.y - 1, 0) + "\r\n";
    const int next = 1 - g.ActivePicture.load();
    g.KeepPicture[next].Set(text);
    g.ActivePicture.store(next);
}

// Raw input, the program's own screen, the cursor hidden, keypad transmit, Alt keys as ESC,
// mouse tracking: each recorded as taken before its bytes go out (giving a step back that did
// not happen yet is harmless), all with the ending signals held back; raw input only once the
// terminal has taken it. Terminals that clear the alternate screen on entering it do; otherwise
// the first frame writes every cell. When the terminal refuses raw input nothing is taken and
// the error is returned (0 otherwise).
int TTerminalDriver::TImpl::TakeModes() {
    TSignalsHeld held;
    const termios raw = RawModes(g.Saved);
    int result = 0;
    while ((result = ::tcsetattr(Tty, TCSANOW, &raw)) != 0 && errno == EINTR) {
    }
    if (result != 0) return errno;
    g.Taken.fetch_or(kRawModes);
    std::string text;
    g.Taken.fetch_or(kOwnScreen);
    text += TakeScreen;
    g.Taken.fetch_or(kDrawing);
    Writer.Forget();
    Writer.Update(TScreenBuffer(), TScreenBuffer(), ScreenSize, {}, false, text);
    if (!TakeKeypad.empty()) {
        g.Taken.fetch_or(kKeypad);
        text += TakeKeypad;
    }
    g.Taken.fetch_or(kMetaEscape);
    text += TakeMetaEscape;
    if (TrackMouse) {
        g.Taken.fetch_or(kMouse);
        text += kMouseOn;
    }
    WriteAll(Tty, text);
    return 0;
}

// The terminal cannot be used any more while the program runs: it is given back as before a
// failure report (the last picture stays), the unfinished temporary file goes, and one line
// naming the cause follows on standard error; the exit code is 1. Memory that ran out ends the
// program as an exhausted heap does anywhere (the new handler's report).
void TTerminalDriver::TImpl::Fail(const char* what, int error) {
    if (const std::new_handler handler = std::get_new_handler(); error == ENOMEM && handler) {
        handler();
    }
    TTerminalDriver::ReleaseForReport();
    RunCleanup();
    warnx("%s: %s", what, std::strerror(error));
    ::_exit(1);
}

// The terminal's entry says 8 colours: asks whether it has more. Not the Linux console, which
// knows neither query and would show their text.
void TTerminalDriver::TImpl::AskForColours(const char* term) {
    if (!Traits.Colors || Traits.ColorCount >= 16 || std::string_view(term).starts_with("linux")) {
        return;
    }
    WriteAll(Tty, kColourQuery, sizeof kColourQuery - 1);
    Asking = true;
    AskedMs = NowMs();
}

void TTerminalDriver::TImpl::TakeAnswers(bool redraw) {
    for (const TTerminalReply& reply : Decoder.TakeReplies()) {
        if (reply.Kind == TTerminalReply::TKind::DeviceAttributes) {
            Asking = false;
        } else if (reply.Kind == TTerminalReply::TKind::Osc &&
                   reply.Text.starts_with(kColour255Answer) && Traits.Colors &&
                   Traits.ColorCount < 256) {
            // 256 colours: the classic colours by value, as on any such terminal.
            Traits.ColorCount = 256;
            Traits.ColorsFromAnswer = true;
            Writer = BuildCellWriter(Traits);
            if (redraw && Last.Width() > 0) Draw(TScreenBuffer(), Last, Last.Extent());
        }
    }
}

// Reads what is still to come of the answers, while that is soon after the query; keys read
// meanwhile are kept for later.
void TTerminalDriver::TImpl::AwaitAnswers() {
    while (Asking) {
        const auto left = AskedMs + kAnswerWaitMs - NowMs();
        if (left <= 0) break;
        pollfd fd = {Tty, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (fd.revents & POLLIN) == 0) break;
        char bytes[4096];
        const ssize_t n = ::read(Tty, bytes, sizeof bytes);
        if (n <= 0) break;
        std::vector<TEvent> events;
        Decoder.Feed(std::string_view(bytes, static_cast<std::size_t>(n)), NowMs(), events);
        Queue.insert(Queue.end(), events.begin(), events.end());
        TakeAnswers(false);
    }
    Asking = false;
}

// The normal way back (end of the program, a suspend). The program's picture is cleared
// before the alternate screen is left: a terminal whose alternate screen is off (GNU screen's
// default, although its terminal type names one) shows a cleared screen then, the others their
// own screen as it was. Ending signals are held by the caller.
void TTerminalDriver::TImpl::GiveBack() {
    AwaitAnswers();
    GiveBackSteps(kLastStep, kDrawing);
    if (g.Taken.load() & kOwnScreen) {
        WriteAll(Tty, ClearScreen);
        if (g.AltScreen) WriteAll(Tty, g.GiveBackScreen);
        g.Taken.fetch_and(~unsigned{kOwnScreen});
    }
    GiveBackModes();
    Writer.Forget();
    Writer.ShapeRestored();
}

// Before the failure report: the last picture drawn again on the normal screen, then the cursor
// on a new line below it.
void TTerminalDriver::TImpl::ReleaseForReport() {
    GiveBackSteps(kLastStep, kKeypad);
    if (g.Taken.load() & kOwnScreen) {
        if (g.AltScreen) {
            WriteAll(Tty, g.GiveBackScreen);
            // The picture needs memory: when there is none, it is left out, the rest goes on.
            const std::new_handler previous = std::set_new_handler(nullptr);
            try {
                std::string picture;
                Writer.Forget();
                Writer.Update(TScreenBuffer(), Last, ScreenSize, {}, false, picture);
                // The picture sets the cursor and the attributes: they are given back after it,
                // also where the report came before the first frame.
                g.Taken.fetch_or(kDrawing);
                WriteAll(Tty, picture);
            } catch (const std::bad_alloc&) {
            }
            std::set_new_handler(previous);
        }
        GiveBackSteps(kDrawing, kDrawing);
        WriteAll(Tty, g.KeepPicture[g.ActivePicture.load()]);
        g.Taken.fetch_and(~unsigned{kOwnScreen});
    }
    GiveBackSteps(kDrawing, kDrawing);
    GiveBackModes();
}

// Takes the terminal again after a stop and repaints the whole last frame.
void TTerminalDriver::TImpl::Retake() {
    if (const int error = TakeModes()) {
        // A terminal that hung up meanwhile: the next read finds it gone and ends the program
        // as a hang-up does.
        if (error == EIO) return;
        Fail("cannot set the terminal's modes", error);
    }
    CheckSize();
    Draw(TScreenBuffer(), Last, Last.Extent());
}

void TTerminalDriver::TImpl::Suspend(bool wholeGroup) {
    {
        TSignalsHeld held;
        GiveBack();
    }
    // Stop the way the terminal would have stopped us: Ctrl-Z stops the whole foreground job.
    struct sigaction stop = {};
    struct sigaction ours = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    Unblock(SIGTSTP);
    if (wholeGroup) {
        ::kill(0, SIGTSTP);
    } else {
        raise(SIGTSTP);
    }
    // Here the process has been continued (or was never stopped, when its process group is
    // orphaned and the kernel discards the stop).
    sigaction(SIGTSTP, &ours, nullptr);
    ReadSignals();
    Stopped = Continued = false;
    Retake();
}

void TTerminalDriver::TImpl::ReadSignals() {
    char tokens[64];
    for (;;) {
        const ssize_t n = ::read(PipeRead, tokens, sizeof tokens);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            Resized |= tokens[i] == 'W';
            Stopped |= tokens[i] == 'T';
            Continued |= tokens[i] == 'C';
        }
    }
}

void TTerminalDriver::TImpl::HandleSignals() {
    ReadSignals();
    if (Stopped) {
        Stopped = false;
        Suspend(false);  // a SIGTSTP from outside stops only this process
    }
    if (Continued) {
        // A SIGSTOP that the driver could not see, then SIGCONT: the shell may have written on the
        // screen and changed the modes in between.
        Continued = false;
        {
            TSignalsHeld held;
            GiveBack();
        }
        Retake();
    }
    if (Resized) CheckSize();
}

// Asks the terminal for its size; a change (or any SIGWINCH) becomes evScreenResized.
void TTerminalDriver::TImpl::CheckSize() {
    const TPoint now = AskSize();
    if (!Resized && now == ScreenSize) return;
    Resized = false;
    ScreenSize = now;
    // The terminal may have reflowed or scrolled what it showed: draw everything anew.
    Last = TScreenBuffer();
    Writer.Forget();
    BuildKeepPicture();
    TEvent event;
    event.What = evScreenResized;
    event.Mouse.Where = ScreenSize;
    Queue.push_back(event);
}

void TTerminalDriver::TImpl::ReadInput() {
    char bytes[4096];
    const ssize_t n = ::read(Tty, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        // The terminal has gone (hung up, closed): end as a hang-up ends a terminal program,
        // even where SIGHUP was ignored, since nothing can be shown or read any more.
        {
            TSignalsHeld held;
            GiveBackNow();
        }
        RunCleanup();
        DieOf(SIGHUP);
    }
    std::vector<TEvent> events;
    Decoder.Feed(std::string_view(bytes, static_cast<std::size_t>(n)), NowMs(), events);
    TakeAnswers(true);
    for (const TEvent& event : events) {
        if (event.What == evKeyDown && event.KeyDown.KeyCode == kbCtrlZ) {
            Suspend(true);
        } else {
            Queue.push_back(event);
        }
    }
}

// Sends what turns `previous` into `frame`, and the cursor, in one write.
void TTerminalDriver::TImpl::Draw(const TScreenBuffer& previous, const TScreenBuffer& frame,
                                  const TRect& changed) {
    std::string out;
    Writer.Update(previous, frame, changed, ScreenSize, LastCursor, out);
    // Recorded before the block's bytes go out, so that every way of ending gives the shape back.
    if (Writer.BlockShown()) g.Taken.fetch_or(kCaretShape);
    WriteAll(Tty, out);
}

std::unique_ptr<TTerminalDriver> TTerminalDriver::Open(std::string& error) {
    return Open(-1, error);
}

std::unique_ptr<TTerminalDriver> TTerminalDriver::Open(int tty, std::string& error) {
    if (instance != nullptr) {
        error = "the terminal is already in use";
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = "no terminal type: TERM is not set";
        return nullptr;
    }
    auto impl = std::make_unique<TImpl>();
    impl->TakeLocale();
    if (!impl->OpenTerminal(tty, error) || !impl->CreateSignalPipe(error) ||
        !impl->ReadTerminfo(term, error)) {
        return nullptr;
    }
    impl->ScreenSize = impl->AskSize();
    impl->LearnTerminal();
    impl->BuildKeepPicture();
    impl->BuildDecoder();
    // In place before the terminal changes, so that a failure report from here on (memory
    // running out while the modes are taken, say) finds the driver and gives the terminal back.
    std::unique_ptr<TTerminalDriver> driver(new TTerminalDriver(std::move(impl)));
    TImpl& d = *driver->impl_;
    instance = &d;
    InstallSignalHandlers();
    d.HandlersInstalled = true;
    if (const int failed = d.TakeModes()) {
        error = std::string("cannot set the terminal's modes: ") + std::strerror(failed);
        return nullptr;  // the driver gives back its handlers and whatever it took
    }
    d.AskForColours(term);
    return driver;
}

TTerminalDriver::TTerminalDriver(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}

TTerminalDriver::~TTerminalDriver() {
    instance = nullptr;
    impl_.reset();
}

void TTerminalDriver::ReleaseForReport() {
    if (instance == nullptr) return;
    // Held from here to the end of the process, which prints the report and exits.
    pthread_sigmask(SIG_BLOCK, &g.Blockable, nullptr);
    if (g.Taken.load() == 0) return;
    TBoundedWrites bounded;
    instance->ReleaseForReport();
}

void TTerminalDriver::SetSignalCleanup(void (*cleanup)()) {
    g.Cleanup.store(cleanup);
}

TPoint TTerminalDriver::Size() const {
    return impl_->ScreenSize;
}

bool TTerminalDriver::HasColors() const {
    return impl_->Traits.Colors;
}

void TTerminalDriver::Flush(const TScreenBuffer& frame, const TCursorState& cursor) {
    TImpl& d = *impl_;
    d.LastCursor = cursor;
    // The same buffer as last time differs from what the terminal shows only where it says it
    // changed: only that is compared and copied, so that a small change costs the same on any
    // size of screen. Another buffer is compared whole.
    const bool sameSource = &frame == d.LastSource;
    d.LastSource = &frame;
    const TRect changed = sameSource ? frame.Changed() : frame.Extent();
    d.Draw(d.Last, frame, changed);
    if (d.Last.Width() == frame.Width() && d.Last.Height() == frame.Height()) {
        d.Last.CopyArea(frame, changed);  // in place: nothing to allocate
        return;
    }
    // A new size needs memory. Were it to run out in the middle of the copy, the failure
    // report's exit hook would find the new size without its cells and draw past them: the old
    // frame goes first, and the copy takes its place only once whole. Without it the report
    // leaves the last picture out.
    d.Last = TScreenBuffer();
    TScreenBuffer copy = frame;
    d.Last = std::move(copy);
}

TEvent TTerminalDriver::GetEvent() {
    TImpl& d = *impl_;
    for (;;) {
        if (!d.Queue.empty()) {
            const TEvent event = d.Queue.front();
            d.Queue.pop_front();
            return event;
        }
        // Sleeps until input or a signal comes; only a sequence in progress sets a time limit.
        pollfd fds[2] = {{d.Tty, POLLIN, 0}, {d.PipeRead, POLLIN, 0}};
        const int ready = ::poll(fds, 2, d.Decoder.WaitMs(NowMs()));
        if (ready < 0 && errno == EINTR) continue;  // a signal, whose token is in the pipe
        if (ready < 0) TImpl::Fail("cannot wait for the terminal's input", errno);
        if (fds[1].revents & POLLIN) d.HandleSignals();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) d.ReadInput();
        if (ready == 0) {
            std::vector<TEvent> events;
            d.Decoder.Expire(NowMs(), events);
            d.Queue.insert(d.Queue.end(), events.begin(), events.end());
        }
    }
}

void TTerminalDriver::DiscardInput() {
    TImpl& d = *impl_;
    ::tcflush(d.Tty, TCIFLUSH);
    d.Decoder.Reset();
    std::erase_if(d.Queue, [](const TEvent& e) { return e.What != evScreenResized; });
}
