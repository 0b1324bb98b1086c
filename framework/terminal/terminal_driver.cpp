#include "framework/terminal/terminal_driver.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "framework/terminal/cell_writer.h"
#include "framework/terminal/key_decoder.h"
#include "framework/terminal/terminal_codes.h"
#include "framework/terminal/terminfo.h"
#include "shared/run_error.h"

// Curses last: it defines macros (move, clear, erase, timeout, and one per terminfo capability in
// term.h) that would clash with names above.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace {

// Button-event tracking (press, release, motion while a button is held) reported in SGR form.
constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l";
// CAN: ends an escape sequence that a signal may have cut in two, so that what follows is read.
constexpr char kCancel[] = "\x18";

constexpr int kDefaultEscDelayMs = 50;

// The signals the driver handles while it runs: those that end the process (the terminal is
// given back before it dies of them), SIGINT (ignored), and resize, stop and continue.
constexpr std::array<int, 12> kHandledSignals = {SIGTERM, SIGHUP,   SIGQUIT, SIGSEGV,
                                                 SIGBUS,  SIGFPE,   SIGILL,  SIGABRT,
                                                 SIGINT,  SIGWINCH, SIGTSTP, SIGCONT};

// What a signal handler may touch: plain data set up before the handlers are installed. The
// restore it performs uses only write() and tcsetattr(), both async-signal-safe.
struct TRestoreText {
    char Bytes[512];
    std::size_t Length;
};

struct TSignalState {
    int Tty = -1;
    termios Saved{};                 // the terminal's modes before the program took it
    TRestoreText Text[2]{};          // what puts the screen back, see BuildRestoreText
    std::atomic<int> ActiveText{0};  // which of the two is current (rewritten on resize)
    std::atomic<bool> Taken{false};  // the terminal is in the program's modes
    int PipeWrite = -1;              // the self-pipe, read by GetEvent
    std::array<struct sigaction, kHandledSignals.size()> Previous{};  // restored at the end
};
TSignalState g;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void WriteAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void WriteAll(int fd, const std::string& text) {
    WriteAll(fd, text.data(), text.size());
}

// Gives the terminal back at once, from a signal handler or the failure report's exit hook:
// attributes off, mouse tracking off, cursor shown, the program's screen left, modes as found.
void RestoreNow() {
    if (!g.Taken.exchange(false)) return;
    const TRestoreText& text = g.Text[g.ActiveText.load()];
    WriteAll(g.Tty, text.Bytes, text.Length);
    ::tcsetattr(g.Tty, TCSANOW, &g.Saved);
}

void UnblockSignal(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool IsFault(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
}

std::size_t SignalIndex(int sig) {
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        if (kHandledSignals[i] == sig) return i;
    }
    return 0;
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    RestoreNow();
    if (IsFault(sig) && info != nullptr && info->si_code > 0) {
        // A real fault: put back whatever handled it before (the default action, or a
        // sanitizer's report) and return; the faulting instruction runs again and meets it.
        struct sigaction previous = g.Previous[SignalIndex(sig)];
        if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
        sigaction(sig, &previous, nullptr);
        errno = savedErrno;
        return;
    }
    // Sent or raised: die of the same signal, as if the program had not caught it.
    signal(sig, SIG_DFL);
    UnblockSignal(sig);
    raise(sig);
    errno = savedErrno;
}

// Resizes, stops and continues are handled in GetEvent, outside the handler.
void OnNotifySignal(int sig) {
    const int savedErrno = errno;
    const char token = sig == SIGWINCH ? 'W' : sig == SIGTSTP ? 'T' : 'C';
    if (g.PipeWrite >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(g.PipeWrite, &token, 1);
    }
    errno = savedErrno;
}

void ExitHook() {
    RestoreNow();
}

void InstallSignalHandlers() {
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        const int sig = kHandledSignals[i];
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        if (sig == SIGINT) {
            action.sa_handler = SIG_IGN;  // Ctrl-C does nothing, and neither does kill -INT
        } else if (sig == SIGWINCH || sig == SIGTSTP || sig == SIGCONT) {
            action.sa_handler = OnNotifySignal;
            action.sa_flags = SA_RESTART;  // file writes elsewhere must not see EINTR
        } else {
            action.sa_sigaction = OnFatalSignal;
            action.sa_flags = SA_SIGINFO;
        }
        sigaction(sig, &action, &g.Previous[i]);
    }
}

void RestoreSignalHandlers() {
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        sigaction(kHandledSignals[i], &g.Previous[i], nullptr);
    }
}

std::int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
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

TTerminalDriver* instance = nullptr;

}  // namespace

struct TTerminalDriver::TImpl {
    int Tty = -1;
    FILE* Out = nullptr;
    FILE* In = nullptr;
    SCREEN* Screen = nullptr;
    int PipeRead = -1;
    std::string OldLocale;

    TTerminalTraits Traits;  // what the cell writer is built from
    bool AltScreen = false;  // the terminal has a screen of its own for the program (smcup)
    // Switch the terminal's Meta key between setting the eighth bit (on) and sending ESC (off).
    std::string MetaOn, MetaOff;
    std::string ClearScreen;

    TKeyDecoder Decoder;
    std::deque<TEvent> Queue;
    // Draws the frames; curses only starts the screen, resizes it and gives it back.
    TCellWriter Writer;
    TScreenBuffer Last;  // what the terminal shows (empty: unknown, all is written next time)
    TPoint LastCursor;
    bool LastCursorVisible = false;
    TPoint ScreenSize;
    bool Resized = false, Stopped = false, Continued = false;

    ~TImpl();
    void BuildRestoreText();
    void TakeModes();
    void GiveBack();
    void Retake();
    void Suspend(bool wholeGroup);
    void ReadSignals();
    void HandleSignals();
    void ReadInput();
    void CheckSize();
    void Draw(const TScreenBuffer& previous, const TScreenBuffer& frame);
};

TTerminalDriver::TImpl::~TImpl() {
    if (Screen != nullptr) {
        if (g.Taken.exchange(false)) GiveBack();
        ::tcsetattr(Tty, TCSANOW, &g.Saved);
        delscreen(Screen);
    }
    if (Out != nullptr) std::fclose(Out);
    if (In != nullptr) std::fclose(In);
    if (Screen != nullptr || g.PipeWrite >= 0) RestoreSignalHandlers();
    if (PipeRead >= 0) ::close(PipeRead);
    if (g.PipeWrite >= 0) ::close(g.PipeWrite);
    g.PipeWrite = -1;
    if (Tty >= 0) ::close(Tty);
    g.Tty = -1;
    if (!OldLocale.empty()) std::setlocale(LC_CTYPE, OldLocale.c_str());
}

// The bytes that give the terminal back from a signal handler. They are made beforehand, since
// a handler may not call curses; remade when the size changes (without an alternate screen they
// put the cursor on the bottom row, so that a report printed then stays in sight).
void TTerminalDriver::TImpl::BuildRestoreText() {
    std::string text = kCancel;
    text += Expanded(Capability("sgr0"));
    text += kMouseOff;
    text += MetaOn;
    text += Traits.CursorNormal;
    if (AltScreen) {
        text += Expanded(Capability("rmcup"));
    } else if (const char* cup = Capability("cup")) {
        text += Expanded(tparm(cup, ScreenSize.y - 1, 0));
        text += "\r\n";
    }
    const int next = 1 - g.ActiveText.load();
    TRestoreText& slot = g.Text[next];
    slot.Length = std::min(text.size(), sizeof slot.Bytes);
    std::memcpy(slot.Bytes, text.data(), slot.Length);
    g.ActiveText.store(next);
}

// Raw input (no echo, no signals from keys, no CR translation, all eight bits, no XON/XOFF),
// recorded as curses' program mode so that a resume after a stop brings it back.
void TTerminalDriver::TImpl::TakeModes() {
    raw();
    noecho();
    nonl();
    termios modes{};
    if (::tcgetattr(Tty, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | IXON | IXOFF | ICRNL | INLCR | IGNCR);
        modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        ::tcsetattr(Tty, TCSANOW, &modes);
    }
    def_prog_mode();
}

// The normal way back (end of the program, a suspend): curses leaves its screen and restores the
// modes it found; the driver adds what curses does not know of.
void TTerminalDriver::TImpl::GiveBack() {
    std::string text;
    Writer.Release(text);
    WriteAll(Tty, text + kMouseOff + MetaOn);
    curs_set(1);
    endwin();
    WriteAll(Tty, Traits.CursorNormal);
    // Without a screen of its own the program's picture would stay; clear it instead.
    if (!AltScreen) WriteAll(Tty, ClearScreen);
    ::tcsetattr(Tty, TCSANOW, &g.Saved);
}

// Takes the terminal again after a stop and repaints the whole last frame.
void TTerminalDriver::TImpl::Retake() {
    reset_prog_mode();
    WriteAll(Tty, std::string(kMouseOn) + MetaOff);
    g.Taken.store(true);
    CheckSize();
    // Curses takes its screen again (the alternate screen, cleared) in its next update.
    clearok(curscr, TRUE);
    doupdate();
    Writer.Forget();
    Draw(TScreenBuffer(), Last);
}

void TTerminalDriver::TImpl::Suspend(bool wholeGroup) {
    if (g.Taken.exchange(false)) GiveBack();
    // Stop the way the terminal would have stopped us: Ctrl-Z stops the whole foreground job.
    struct sigaction stop = {};
    struct sigaction ours = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    UnblockSignal(SIGTSTP);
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
        Retake();
    }
    if (Resized) CheckSize();
}

// Asks the terminal for its size; a change (or any SIGWINCH) becomes evScreenResized.
void TTerminalDriver::TImpl::CheckSize() {
    winsize ws{};
    const bool known = ::ioctl(Tty, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0;
    const TPoint now = known ? TPoint{ws.ws_col, ws.ws_row} : ScreenSize;
    if (!Resized && now == ScreenSize) return;
    Resized = false;
    // curses grows its screens here; when it cannot, its sizes no longer match its buffers and
    // nothing may be drawn again: the heap is exhausted.
    if (known && resizeterm(ws.ws_row, ws.ws_col) != OK) RunError(203, {kSegmentHeap, 0});
    ScreenSize = {COLS, LINES};
    // The terminal may have reflowed or scrolled what it showed: draw everything anew.
    Last = TScreenBuffer();
    Writer.Forget();
    BuildRestoreText();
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
        // The terminal has gone (hung up, closed): end as a hang-up ends a terminal program.
        raise(SIGHUP);
        return;
    }
    std::vector<TEvent> events;
    Decoder.Feed(std::string_view(bytes, static_cast<std::size_t>(n)), NowMs(), events);
    for (const TEvent& event : events) {
        if (event.What == evKeyDown && event.KeyDown.KeyCode == kbCtrlZ) {
            Suspend(true);
        } else {
            Queue.push_back(event);
        }
    }
}

// Sends what turns `previous` into `frame`, and the cursor, in one write.
void TTerminalDriver::TImpl::Draw(const TScreenBuffer& previous, const TScreenBuffer& frame) {
    std::string out;
    Writer.Update(previous, frame, ScreenSize, LastCursor, LastCursorVisible, out);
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
    impl->Tty = tty >= 0 ? ::fcntl(tty, F_DUPFD_CLOEXEC, 0)
                         : ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (impl->Tty < 0) {
        error = std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno);
        return nullptr;
    }
    if (::tcgetattr(impl->Tty, &g.Saved) != 0) {
        error = std::string("/dev/tty is not a terminal: ") + std::strerror(errno);
        return nullptr;
    }
    g.Tty = impl->Tty;

    // The locale's character set decides between Unicode and the line-drawing set. Only the
    // character classification is taken from the environment; numbers and dates stay "C".
    impl->OldLocale = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = nl_langinfo(CODESET);
    impl->Traits.Utf8 = codeset == "UTF-8" || codeset == "utf8";

    // Look the terminal type up first with the form that reports errors instead of exiting.
    int status = 0;
    if (setupterm(term, impl->Tty, &status) != OK) {
        if (status == 0) {
            error = std::string("unknown terminal type \"") + term + "\" (not in terminfo)";
        } else if (status == 1) {
            error = std::string("terminal type \"") + term + "\" is a hard-copy terminal";
        } else {
            error = "no terminfo database found";
        }
        return nullptr;
    }
    const bool canMove = Capability("cup") != nullptr;
    del_curterm(cur_term);
    if (!canMove) {
        error = std::string("terminal type \"") + term + "\" cannot move the cursor";
        return nullptr;
    }

    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    impl->PipeRead = fds[0];
    g.PipeWrite = fds[1];
    // Before curses starts, so that it installs no handlers of its own (it only takes signals
    // left at their defaults).
    InstallSignalHandlers();

    // Curses writes and reads through streams of its own on the terminal, never on standard
    // output, which stays free for the failure report.
    impl->Out = ::fdopen(::fcntl(impl->Tty, F_DUPFD_CLOEXEC, 0), "w");
    impl->In = ::fdopen(::fcntl(impl->Tty, F_DUPFD_CLOEXEC, 0), "r");
    if (impl->Out == nullptr || impl->In == nullptr) {
        error = std::string("cannot open the terminal: ") + std::strerror(errno);
        return nullptr;
    }
    use_tioctl(TRUE);  // the size from the terminal, not from LINES and COLUMNS
    impl->Screen = newterm(term, impl->Out, impl->In);
    if (impl->Screen == nullptr) {
        error = std::string("cannot start curses on terminal type \"") + term + "\"";
        return nullptr;
    }
    set_term(impl->Screen);
    impl->TakeModes();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // keys are decoded here, from the raw bytes
    typeahead(-1);          // curses must finish every update, even with input waiting
    scrollok(stdscr, FALSE);

    if (has_colors() && start_color() == OK && COLORS >= 8 &&
        (Capability("setaf") != nullptr || Capability("setf") != nullptr)) {
        impl->Traits.Colors = true;
        impl->Traits.ColorCount = COLORS;
    }
    impl->AltScreen = Capability("smcup") != nullptr && Capability("rmcup") != nullptr;
    impl->Traits.CursorNormal = Expanded(Capability("cnorm"));
    impl->ClearScreen = Expanded(Capability("clear"));
    // xterm can send Alt+key as ESC and the key instead of setting the eighth bit, which the
    // decoder prefers; it is switched back on the way out.
    if (tigetflag("km") > 0 && Capability("smm") != nullptr && Capability("rmm") != nullptr) {
        impl->MetaOn = Expanded(Capability("smm"));
        impl->MetaOff = Expanded(Capability("rmm"));
    }
    if (const char* acsc = Capability("acsc"); acsc != nullptr && Capability("smacs") != nullptr) {
        for (std::size_t i = 0; acsc[i] != '\0' && acsc[i + 1] != '\0'; i += 2) {
            impl->Traits.AcsMap[static_cast<unsigned char>(acsc[i]) & 0x7F] = acsc[i + 1];
        }
    }
    impl->ScreenSize = {COLS, LINES};
    impl->Writer = BuildCellWriter(impl->Traits);

    impl->Decoder = TKeyDecoder(TKeyDecoder::OptionsForLocale(EscDelayMs()));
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
        if (const char* sequence = Capability(name)) impl->Decoder.AddSequence(sequence, code);
    }

    WriteAll(impl->Tty, std::string(kMouseOn) + impl->MetaOff);
    impl->BuildRestoreText();
    g.Taken.store(true);
    AddExitHook(ExitHook);
    // Curses' one update: it sends what it has kept back from starting the screen, and clears
    // it. From here on the cell writer draws; the cursor is hidden until a frame shows it.
    doupdate();
    impl->Draw(TScreenBuffer(), TScreenBuffer());

    std::unique_ptr<TTerminalDriver> driver(new TTerminalDriver(std::move(impl)));
    instance = driver.get();
    return driver;
}

TTerminalDriver::TTerminalDriver(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}

TTerminalDriver::~TTerminalDriver() {
    RemoveExitHook(ExitHook);
    impl_.reset();
    instance = nullptr;
}

TPoint TTerminalDriver::Size() const {
    return impl_->ScreenSize;
}

bool TTerminalDriver::HasColors() const {
    return impl_->Traits.Colors;
}

void TTerminalDriver::Flush(const TScreenBuffer& frame, TPoint cursor, bool cursorVisible) {
    TImpl& d = *impl_;
    d.LastCursor = cursor;
    d.LastCursorVisible = cursorVisible;
    d.Draw(d.Last, frame);
    d.Last = frame;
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
        if (ready < 0) continue;  // EINTR: a signal, whose token is in the pipe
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
