// TKeyDecoder: turns the bytes a terminal sends into key and mouse events. It is a pure function
// of the bytes and of the times they were read, so that it is tested without a terminal or a clock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/event.h"

class TKeyDecoder {
  public:
    struct TOptions {
        // Text arrives as UTF-8; otherwise one byte per character, read as Latin-1.
        bool Utf8 = true;
        // Only without UTF-8: a byte with the high bit set is Alt plus the character in its low
        // seven bits (a terminal whose Meta key sets the eighth bit) instead of a Latin-1 letter.
        bool MetaBit = false;
        // How long an ESC waits for the rest of its sequence before it counts as the Esc key.
        int EscDelayMs = 50;
    };

    explicit TKeyDecoder(TOptions options) : options_(options) {}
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

    // Adds a key sequence of the terminal (from terminfo, say). It must be a complete ESC [ or
    // ESC O sequence; it then takes precedence over what the decoder would make of those bytes.
    // Returns false, adding nothing, for a sequence of any other form.
    bool AddSequence(std::string_view bytes, TKeyCode code);

  private:
    enum class TState { Ground, Escape, Csi, Ss3, ConsoleFKey, X10Mouse, Utf8 };

    void Byte(std::uint8_t b, std::vector<TEvent>& events);
    void Ground(std::uint8_t b, std::vector<TEvent>& events);
    void Control(std::uint8_t b, std::vector<TEvent>& events);
    void Codepoint(char32_t cp, std::vector<TEvent>& events);
    void FinishCsi(std::vector<TEvent>& events);
    void FinishSs3(std::vector<TEvent>& events);
    void Mouse(int code, int x, int y, bool sgrRelease, std::vector<TEvent>& events);
    // Looks the finished sequence up among the added ones.
    bool Added(std::vector<TEvent>& events) const;
    void Emit(TKeyCode code, std::vector<TEvent>& events) const;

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
    std::uint8_t buttons_ = 0;  // mouse buttons held, as the press and release reports say
};
