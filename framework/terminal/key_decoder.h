// TKeyDecoder: turns the bytes a terminal sends into key and mouse events. It is a pure function
// of the bytes and of the times they were read (and, for a multibyte character set other than
// UTF-8, of the LC_CTYPE locale in force), so that it is tested without a terminal or a clock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/event.h"

// What the terminal sent in answer to a query, rather than for a key: an operating system
// command (ESC ] ... BEL or ESC \, such as a colour of its palette), a device control string
// (ESC P 1 + r ... ESC \ and the like), or its device attributes (ESC [ ? ... c). Text is what
// stands between the introducer and the terminator ("4;255;rgb:eeee/eeee/eeee", "1+r...",
// "?64;1;2").
struct TTerminalReply {
    enum class TKind : std::uint8_t { Osc, Dcs, DeviceAttributes };
    TKind Kind = TKind::Osc;
    std::string Text;
    friend bool operator==(const TTerminalReply&, const TTerminalReply&) = default;
};

class TKeyDecoder {
  public:
    // How the terminal sends text, after the character set of the locale. Alt comes as ESC and
    // the key where the terminal obeys "meta sends escape"; where it does not (xterm inside tmux
    // or screen), Alt and an ASCII letter come as that letter with the eighth bit set, as the
    // locale encodes it: the characters U+00C1 to U+00DA and U+00E1 to U+00FA ("ð" for Alt+p,
    // C3 B0 in UTF-8, the byte F0 in Latin-1). Such a character that code page 437 lacks can be
    // no text of any field, so it is the Alt key; one that code page 437 has ("â" for Alt+b) is
    // the character, marked with the letter (TKeyDownEvent::AltLetter) for the program to
    // decide by the focus. In a character set where those bytes are other letters (KOI8-R's
    // Cyrillic) they stay what they are.
    enum class TText : std::uint8_t {
        // A UTF-8 sequence is one character. Also for a seven-bit locale (C, POSIX), where the
        // terminal most likely sends UTF-8 all the same; a byte that is no part of a well-formed
        // UTF-8 character is dropped.
        Utf8,
        // One byte, one character, as HighBytes says (Latin-1, KOI8-R, ...).
        EightBit,
        // The multibyte character set of the LC_CTYPE locale in force while decoding (EUC-JP,
        // GB18030, Big5, ...), read with the C library's conversion (mbrtowc), as the command
        // line reads its texts. A byte above 127 starts a character; a sequence that is no
        // character loses its first byte, and the bytes after it are decoded again on their own.
        Multibyte,
    };

    struct TOptions {
        TText Text = TText::Utf8;
        // EightBit only: the character that each byte from 0x80 to 0xFF stands for, 0 where the
        // byte is none (then 0x8F and 0x9B are the eight-bit SS3 and CSI).
        std::array<char32_t, 128> HighBytes{};
        // How long an ESC waits for the rest of its sequence before it counts as the Esc key.
        int EscDelayMs = 50;
    };

    // The options for the character set of the current LC_CTYPE locale.
    static TOptions OptionsForLocale(int escDelayMs);

    explicit TKeyDecoder(const TOptions& options) : options_(options) {}
    TKeyDecoder() : TKeyDecoder(TOptions{}) {}

    // Decodes `bytes`, read at `nowMs` (a monotonic clock in milliseconds), and appends the events
    // they complete to `events`. A sequence cut off at the end of `bytes` waits for the next call;
    // if that call comes EscDelayMs or more after its last byte, it is resolved first (Expire).
    void Feed(std::string_view bytes, std::int64_t nowMs, std::vector<TEvent>& events);
    // Resolves what is still waiting once EscDelayMs have passed since its last byte: a lone ESC
    // becomes kbEsc, ESC O becomes Alt+O, any other unfinished sequence is dropped.
    void Expire(std::int64_t nowMs, std::vector<TEvent>& events);
    // Milliseconds until Expire() has something to resolve: -1 when nothing waits, 0 when due.
    int WaitMs(std::int64_t nowMs) const;
    // Forgets a sequence in progress and the mouse buttons held.
    void Reset();
    // The terminal's answers decoded since the last call, oldest first. They are never keys: an
    // answer cut off, too long or broken is dropped whole.
    std::vector<TTerminalReply> TakeReplies();

    // Adds a key sequence of the terminal (from terminfo, say). It must be a complete ESC [ or
    // ESC O sequence; it then takes precedence over what the decoder would make of those bytes.
    // Returns false, adding nothing, for a sequence of any other form.
    bool AddSequence(std::string_view bytes, TKeyCode code);

  private:
    enum class TState : std::uint8_t {
        Ground,
        Escape,
        Csi,
        Ss3,
        ConsoleFKey,
        X10Mouse,
        Utf8,
        Multibyte,
        DcsIntroducer,  // ESC P and what may start an answer's string, else Alt+P
        ControlString,  // the text of an answer's string
        StringEscape,   // an ESC inside it: the terminator ESC \ or the start of what follows
    };

    // One function per state: each takes the next byte in that state.
    void Byte(std::uint8_t b, std::vector<TEvent>& events);
    void Ground(std::uint8_t b, std::vector<TEvent>& events);
    void Escape(std::uint8_t b, std::vector<TEvent>& events);
    void Csi(std::uint8_t b, std::vector<TEvent>& events);
    void Ss3(std::uint8_t b, std::vector<TEvent>& events);
    void ConsoleFKey(std::uint8_t b, std::vector<TEvent>& events);
    void X10Mouse(std::uint8_t b, std::vector<TEvent>& events);
    void Utf8(std::uint8_t b, std::vector<TEvent>& events);
    void Multibyte(std::uint8_t b, std::vector<TEvent>& events);
    void DcsIntroducer(std::uint8_t b, std::vector<TEvent>& events);
    void ControlString(std::uint8_t b, std::vector<TEvent>& events);
    void StringEscape(std::uint8_t b, std::vector<TEvent>& events);
    // Keeps the string in progress as an answer, unless it outgrew any answer.
    void FinishString();
    // ESC P was Alt+P after all: the key, then the bytes that followed it on their own.
    void AltPAndRest(std::vector<TEvent>& events);

    // A byte with the high bit set in the ground state.
    void HighByte(std::uint8_t b, std::vector<TEvent>& events);
    // Starts a sequence: `prefix` is its first bytes, ESC first.
    void Begin(TState state, std::string_view prefix);
    // Keeps a byte of a sequence's parameters, or marks the sequence as too long.
    void Keep(std::uint8_t b);
    void Control(std::uint8_t b, std::vector<TEvent>& events) const;
    void Codepoint(char32_t cp, std::vector<TEvent>& events) const;
    void FinishCsi(std::vector<TEvent>& events);
    void FinishSs3(std::vector<TEvent>& events);
    void Mouse(int code, TPoint where, bool sgrRelease, std::vector<TEvent>& events);
    // Looks the finished sequence up among the added ones.
    bool Added(std::vector<TEvent>& events) const;
    static void Emit(TKeyCode code, std::vector<TEvent>& events);

    TOptions options_;
    std::map<std::string, TKeyCode, std::less<>> added_;

    TState state_ = TState::Ground;
    std::string seq_;        // the bytes of the sequence in progress, ESC first
    bool overlong_ = false;  // seq_ outgrew any key's and will be dropped
    std::int64_t lastByteMs_ = 0;
    // A UTF-8 character in progress.
    char32_t utf8Value_ = 0;
    char32_t utf8Min_ = 0;
    int utf8Need_ = 0;
    // The bytes of a character of a Multibyte character set in progress.
    std::string multibyte_;
    std::uint8_t buttons_ = 0;  // mouse buttons held, as the press and release reports say
    // The answer string in progress and the answers decoded.
    TTerminalReply::TKind stringKind_ = TTerminalReply::TKind::Osc;
    std::string string_;
    bool stringOverlong_ = false;
    std::vector<TTerminalReply> replies_;
};
