#include "framework/terminal/terminal_driver.h"

#include <err.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
#include "framework/terminal/ending_signals.h"
#include "framework/terminal/key_decoder.h"
#include "framework/terminal/terminal_codes.h"
#include "framework/terminal/terminal_give_back.h"
#include "framework/terminal/terminfo.h"

namespace {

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

constexpr int kDefaultEscDelayMs = 50;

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
    int PipeRead = -1, PipeWrite = -1;  // the self-pipe the signal handlers write to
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
    void TakeCharacterSet();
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
    if (heldTerminal.Taken.load() != 0) {
        TEndingSignalsBlocked held;
        GiveBack();
    }
    if (HandlersInstalled) RestoreSignalHandlers();
    if (PipeRead >= 0) ::close(PipeRead);
    if (PipeWrite >= 0) ::close(PipeWrite);
    if (Tty >= 0) ::close(Tty);
    heldTerminal.Tty = -1;
    if (TerminfoLoaded) UnloadTerminfo();
}

// The character set of the locale in force (the program's main takes it from the environment)
// decides between Unicode and the line-drawing set.
void TTerminalDriver::TImpl::TakeCharacterSet() {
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
    if (::tcgetattr(Tty, &heldTerminal.Saved) != 0) {
        error = std::string("/dev/tty is not a terminal: ") + std::strerror(errno);
        return false;
    }
    heldTerminal.Tty = Tty;
    return true;
}

bool TTerminalDriver::TImpl::CreateSignalPipe(std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    PipeRead = fds[0];
    PipeWrite = fds[1];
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
    heldTerminal.GiveBackShape.Set(Traits.CaretNormal);
    if (const char* acsc = Capability("acsc"); acsc != nullptr && Capability("smacs") != nullptr) {
        for (std::size_t i = 0; acsc[i] != '\0' && acsc[i + 1] != '\0'; i += 2) {
            Traits.AcsMap[static_cast<unsigned char>(acsc[i]) & 0x7F] = acsc[i + 1];
        }
    }
    heldTerminal.AltScreen = Capability("smcup") != nullptr && Capability("rmcup") != nullptr;
    if (heldTerminal.AltScreen) {
        TakeScreen = Expanded(Capability("smcup"));
        heldTerminal.GiveBackScreen.Set(Expanded(Capability("rmcup")));
    }
    ClearScreen = Expanded(Capability("clear"));
    const bool tmux = std::getenv("TMUX") != nullptr;
    const bool screen = !tmux && std::getenv("STY") != nullptr;
    TakeMetaEscape = std::string(kMetaEscapeOn) + (tmux     ? kTmuxMetaEscapeOn
                                                   : screen ? kScreenMetaEscapeOn
                                                            : "");
    heldTerminal.GiveBackMetaEscape.Set(std::string(tmux     ? kTmuxMetaEscapeBack
                                                    : screen ? kScreenMetaEscapeBack
                                                             : "") +
                                        kMetaEscapeBack);
    TrackMouse = !screen;
    TakeKeypad = Expanded(Capability("smkx"));
    heldTerminal.GiveBackKeypad.Set(Expanded(Capability("rmkx")));
    heldTerminal.GiveBackDrawing.Set(Expanded(Capability("sgr0")) + Traits.CursorNormal);
    BuildCellWriter(Traits, Writer);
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
    const int next = 1 - heldTerminal.ActivePicture.load();
    heldTerminal.KeepPicture[next].Set(text);
    heldTerminal.ActivePicture.store(next);
}

// Raw input, the program's own screen, the cursor hidden, keypad transmit, Alt keys as ESC,
// mouse tracking: each recorded as taken before its bytes go out (giving a step back that did
// not happen yet is harmless), all with the ending signals held back; raw input only once the
// terminal has taken it. Terminals that clear the alternate screen on entering it do; otherwise
// the first frame writes every cell. When the terminal refuses raw input nothing is taken and
// the error is returned (0 otherwise).
int TTerminalDriver::TImpl::TakeModes() {
    TEndingSignalsBlocked held;
    const termios raw = RawModes(heldTerminal.Saved);
    int result = 0;
    while ((result = ::tcsetattr(Tty, TCSANOW, &raw)) != 0 && errno == EINTR) {
    }
    if (result != 0) return errno;
    heldTerminal.Taken.fetch_or(kRawModes);
    std::string text;
    heldTerminal.Taken.fetch_or(kOwnScreen);
    text += TakeScreen;
    heldTerminal.Taken.fetch_or(kDrawing);
    Writer.Forget();
    Writer.Update(TScreenBuffer(), TScreenBuffer(), ScreenSize, {}, false, text);
    if (!TakeKeypad.empty()) {
        heldTerminal.Taken.fetch_or(kKeypad);
        text += TakeKeypad;
    }
    heldTerminal.Taken.fetch_or(kMetaEscape);
    text += TakeMetaEscape;
    if (TrackMouse) {
        heldTerminal.Taken.fetch_or(kMouse);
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
    RunEndingCleanup();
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
            BuildCellWriter(Traits, Writer);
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
    if (heldTerminal.Taken.load() & kOwnScreen) {
        WriteAll(Tty, ClearScreen);
        if (heldTerminal.AltScreen) WriteAll(Tty, heldTerminal.GiveBackScreen);
        heldTerminal.Taken.fetch_and(~unsigned{kOwnScreen});
    }
    GiveBackModes();
    Writer.Forget();
    Writer.ShapeRestored();
}

// Before the failure report: the last picture drawn again on the normal screen, then the cursor
// on a new line below it.
void TTerminalDriver::TImpl::ReleaseForReport() {
    GiveBackSteps(kLastStep, kKeypad);
    if (heldTerminal.Taken.load() & kOwnScreen) {
        if (heldTerminal.AltScreen) {
            WriteAll(Tty, heldTerminal.GiveBackScreen);
            // The picture needs memory: when there is none, it is left out, the rest goes on.
            const std::new_handler previous = std::set_new_handler(nullptr);
            try {
                std::string picture;
                Writer.Forget();
                Writer.Update(TScreenBuffer(), Last, ScreenSize, {}, false, picture);
                // The picture sets the cursor and the attributes: they are given back after it,
                // also where the report came before the first frame.
                heldTerminal.Taken.fetch_or(kDrawing);
                WriteAll(Tty, picture);
            } catch (const std::bad_alloc&) {
            }
            std::set_new_handler(previous);
        }
        GiveBackSteps(kDrawing, kDrawing);
        WriteAll(Tty, heldTerminal.KeepPicture[heldTerminal.ActivePicture.load()]);
        heldTerminal.Taken.fetch_and(~unsigned{kOwnScreen});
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
        TEndingSignalsBlocked held;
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
            TEndingSignalsBlocked held;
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
    Queue.push_back(TEvent::ScreenResized(ScreenSize));
}

void TTerminalDriver::TImpl::ReadInput() {
    char bytes[4096];
    const ssize_t n = ::read(Tty, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        // The terminal has gone (hung up, closed): end as a hang-up ends a terminal program,
        // even where SIGHUP was ignored, since nothing can be shown or read any more.
        {
            TEndingSignalsBlocked held;
            GiveBackNow();
        }
        RunEndingCleanup();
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
    if (Writer.BlockShown()) heldTerminal.Taken.fetch_or(kCaretShape);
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
    impl->TakeCharacterSet();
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
    InstallSignalHandlers(d.PipeWrite);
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
    BlockEndingSignalsForGood();
    if (heldTerminal.Taken.load() == 0) return;
    TBoundedWrites bounded;
    instance->ReleaseForReport();
}

void TTerminalDriver::SetSignalCleanup(void (*cleanup)()) {
    SetEndingCleanup(cleanup);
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
    InstallLaterSignalHandlers();  // the first picture is out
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
        InstallLaterSignalHandlers();  // where nothing was drawn before the first wait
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
