#include "framework/terminal/key_decoder.h"

#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "framework/cp437.h"

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// A sequence longer than this is no key of any terminal: it is consumed and dropped.
constexpr std::size_t kMaxSequence = 32;
// An answer string longer than this is no answer to the program's queries: consumed and dropped.
constexpr std::size_t kMaxReply = 256;
// How the terminals' answers in device control strings begin, after ESC P: a capability asked
// for by name (XTGETTCAP: 1 + r, or 0 + r for unknown), a setting (DECRQSS: 1 $ r, 0 $ r), the
// emulator's name and version (XTVERSION: > |). ESC P followed by anything else is Alt+P.
constexpr std::string_view kDcsAnswers[] = {"1+r", "0+r", "1$r", "0$r", ">|"};
// A mouse report's coordinate beyond this (far beyond the largest screen drawn) is clamped to it.
constexpr int kMaxCoordinate = 32767;

bool IsFinal(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
bool IsParameter(std::uint8_t b) {
    return b >= 0x20 && b <= 0x3F;
}
bool IsDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}
bool IsAlnum(std::uint8_t b) {
    return IsDigit(b) || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// The numbers of a CSI's parameter string "1;5" (an empty one counts as 0), at most a few. A
// number too large for an int stays at INT_MAX; a field with anything but digits spoils the lot.
struct TParams {
    std::array<int, 4> Value{};
    int Count = 0;
    bool Valid = true;
};

int SaturatingDigit(int value, int digit) {
    return value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
}

TParams ParseParams(std::string_view text) {
    TParams params;
    int value = 0;
    for (const char c : text) {
        if (c == ';') {
            if (params.Count < static_cast<int>(params.Value.size())) {
                params.Value.at(static_cast<std::size_t>(params.Count++)) = value;
            }
            value = 0;
        } else if (IsDigit(static_cast<std::uint8_t>(c))) {
            value = SaturatingDigit(value, c - '0');
        } else {
            params.Valid = false;
        }
    }
    if (params.Count < static_cast<int>(params.Value.size())) {
        params.Value.at(static_cast<std::size_t>(params.Count++)) = value;
    }
    return params;
}

// A 1-based coordinate of an SGR mouse report as a 0-based one, at most kMaxCoordinate.
int Coordinate(int oneBased) {
    return std::clamp(oneBased - 1, 0, kMaxCoordinate);
}

// ESC [ n ~ (and rxvt's shifted and controlled forms with ^, $ and @ in place of ~).
TKeyCode TildeKey(int n) {
    switch (n) {
        case 1:
        case 7:
            return kbHome;  // 1: Linux console, screen; 7: rxvt
        case 2:
            return kbIns;
        case 3:
            return kbDel;
        case 4:
        case 8:
            return kbEnd;
        case 5:
            return kbPgUp;
        case 6:
            return kbPgDn;
        case 11:
            return kbF1;  // 11 to 15: rxvt and older xterms
        case 12:
            return kbF2;
        case 13:
            return kbF3;
        case 14:
            return kbF4;
        case 15:
            return kbF5;
        case 17:
            return kbF6;
        case 18:
            return kbF7;
        case 19:
            return kbF8;
        case 20:
            return kbF9;
        case 21:
            return kbF10;
        case 23:
            return kbF11;
        case 24:
            return kbF12;
        default:
            return kbNoKey;
    }
}

// The final byte shared by CSI and SS3 forms: arrows, Home, End, F1 to F4.
TKeyCode CursorKey(std::uint8_t final) {
    switch (final) {
        case 'A':
        case 'a':
            return kbUp;  // lower case: rxvt's shifted or controlled arrows
        case 'B':
        case 'b':
            return kbDown;
        case 'C':
        case 'c':
            return kbRight;
        case 'D':
        case 'd':
            return kbLeft;
        case 'H':
            return kbHome;
        case 'F':
            return kbEnd;
        case 'P':
            return kbF1;
        case 'Q':
            return kbF2;
        case 'R':
            return kbF3;
        case 'S':
            return kbF4;
        default:
            return kbNoKey;
    }
}

std::uint8_t ButtonBit(int button) {
    switch (button) {
        case 0:
            return mbLeftButton;
        case 1:
            return mbMiddleButton;
        case 2:
            return mbRightButton;
        default:
            return 0;
    }
}

}  // namespace

TKeyDecoder::TOptions TKeyDecoder::OptionsForLocale(int escDelayMs) {
    TOptions options;
    options.EscDelayMs = escDelayMs;
    const std::string_view codeset = nl_langinfo(CODESET);
    if (codeset == "UTF-8" || codeset == "utf8") return options;
    if (MB_CUR_MAX != 1) {
        options.Text = TText::Multibyte;
        return options;
    }
    bool any = false;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::wint_t wc = std::btowc(b);
        // Control codes (Latin-1's 0x80 to 0x9F) are no characters of the text.
        if (wc == WEOF || std::iswprint(wc) == 0) continue;
        options.HighBytes.at(static_cast<std::size_t>(b - 0x80)) = static_cast<char32_t>(wc);
        any = true;
    }
    // A seven-bit locale has no character above 127.
    if (any) options.Text = TText::EightBit;
    return options;
}

void TKeyDecoder::Feed(std::string_view bytes, std::int64_t nowMs, std::vector<TEvent>& events) {
    if (!bytes.empty()) Expire(nowMs, events);
    for (const char c : bytes) Byte(static_cast<std::uint8_t>(c), events);
    lastByteMs_ = nowMs;
}

void TKeyDecoder::Expire(std::int64_t nowMs, std::vector<TEvent>& events) {
    if (state_ == TState::Ground || nowMs - lastByteMs_ < options_.EscDelayMs) return;
    // Nothing followed in time, so the user typed what has arrived: Esc alone, or Alt+O (whose
    // ESC O also starts the SS3 keys). Any other unfinished sequence means nothing.
    if (state_ == TState::Escape) Emit(kbEsc, events);
    if (state_ == TState::Ss3 && seq_.size() == 2) Emit(GetAltCode('O'), events);
    // An answer's string that ends in a bare ESC (as rxvt-unicode ends some) is whole; one cut
    // off anywhere else is dropped.
    if (state_ == TState::StringEscape) FinishString();
    if (state_ == TState::DcsIntroducer) {
        AltPAndRest(events);
        return;
    }
    state_ = TState::Ground;
}

int TKeyDecoder::WaitMs(std::int64_t nowMs) const {
    if (state_ == TState::Ground) return -1;
    const std::int64_t left = lastByteMs_ + options_.EscDelayMs - nowMs;
    return left <= 0 ? 0 : static_cast<int>(left);
}

void TKeyDecoder::Reset() {
    state_ = TState::Ground;
    seq_.clear();
    buttons_ = 0;
}

std::vector<TTerminalReply> TKeyDecoder::TakeReplies() {
    std::vector<TTerminalReply> replies;
    replies.swap(replies_);
    return replies;
}

bool TKeyDecoder::AddSequence(std::string_view bytes, TKeyCode code) {
    if (bytes.size() < 3 || bytes[0] != '\x1b' || (bytes[1] != '[' && bytes[1] != 'O')) {
        return false;
    }
    const auto final = static_cast<std::uint8_t>(bytes.back());
    const std::string_view middle = bytes.substr(2, bytes.size() - 3);
    const bool console = bytes.size() == 4 && bytes[1] == '[' && bytes[2] == '[';
    bool params = IsFinal(final) || (bytes[1] == '[' && final == '$');
    for (const char c : middle) params = params && IsParameter(static_cast<std::uint8_t>(c));
    if (!console && !params) return false;
    added_[std::string(bytes)] = code;
    return true;
}

void TKeyDecoder::Emit(TKeyCode code, std::vector<TEvent>& events) {
    if (code != kbNoKey) events.push_back(TEvent::Key(code));
}

bool TKeyDecoder::Added(std::vector<TEvent>& events) const {
    const auto it = added_.find(seq_);
    if (it == added_.end()) return false;
    Emit(it->second, events);
    return true;
}

void TKeyDecoder::Begin(TState state, std::string_view prefix) {
    state_ = state;
    seq_.assign(prefix);
    overlong_ = false;
}

void TKeyDecoder::Keep(std::uint8_t b) {
    // A private CSI is an answer (xterm's device attributes run to 34 bytes), not a key.
    const bool answer = seq_.size() > 2 && seq_[1] == '[' && seq_[2] == '?';
    if (seq_.size() < (answer ? kMaxReply : kMaxSequence)) {
        seq_.push_back(static_cast<char>(b));
    } else {
        overlong_ = true;
    }
}

void TKeyDecoder::Byte(std::uint8_t b, std::vector<TEvent>& events) {
    switch (state_) {
        case TState::Ground:
            Ground(b, events);
            return;
        case TState::Escape:
            Escape(b, events);
            return;
        case TState::Csi:
            Csi(b, events);
            return;
        case TState::Ss3:
            Ss3(b, events);
            return;
        case TState::ConsoleFKey:
            ConsoleFKey(b, events);
            return;
        case TState::X10Mouse:
            X10Mouse(b, events);
            return;
        case TState::Utf8:
            Utf8(b, events);
            return;
        case TState::Multibyte:
            Multibyte(b, events);
            return;
        case TState::DcsIntroducer:
            DcsIntroducer(b, events);
            return;
        case TState::ControlString:
            ControlString(b, events);
            return;
        case TState::StringEscape:
            StringEscape(b, events);
            return;
    }
}

void TKeyDecoder::Ground(std::uint8_t b, std::vector<TEvent>& events) {
    if (b == kEsc) {
        Begin(TState::Escape, "\x1b");
    } else if (b < 0x20) {
        Control(b, events);
    } else if (b == 0x7F) {
        Emit(kbBack, events);
    } else if (b < 0x80) {
        Codepoint(b, events);
    } else {
        HighByte(b, events);
    }
}

void TKeyDecoder::HighByte(std::uint8_t b, std::vector<TEvent>& events) {
    if (options_.Text == TText::EightBit) {
        if (const char32_t cp = options_.HighBytes.at(b - 0x80U); cp != 0) {
            Codepoint(cp, events);
        } else if (b == 0x9B) {
            Begin(TState::Csi, "\x1b[");  // the eight-bit CSI
        } else if (b == 0x8F) {
            Begin(TState::Ss3, "\x1bO");  // the eight-bit SS3
        }
        return;
    }
    if (options_.Text == TText::Multibyte) {
        state_ = TState::Multibyte;
        multibyte_.clear();
        Multibyte(b, events);
        return;
    }
    // A lead byte: 110xxxxx, 1110xxxx or 11110xxx; anything else cannot start a character.
    if (b >= 0xC2 && b <= 0xDF) {
        utf8Value_ = b & 0x1FU, utf8Need_ = 1, utf8Min_ = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        utf8Value_ = b & 0x0FU, utf8Need_ = 2, utf8Min_ = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        utf8Value_ = b & 0x07U, utf8Need_ = 3, utf8Min_ = 0x10000;
    } else {
        return;
    }
    state_ = TState::Utf8;
}

void TKeyDecoder::Escape(std::uint8_t b, std::vector<TEvent>& events) {
    if (b == '[') {
        seq_.push_back('[');
        state_ = TState::Csi;
    } else if (b == 'O') {
        seq_.push_back('O');
        state_ = TState::Ss3;
    } else if (b == 'P') {
        // Alt+P, or the start of a device control string that answers a query.
        seq_.push_back('P');
        state_ = TState::DcsIntroducer;
    } else if (b == ']') {
        // An operating system command: the terminal's answer about its palette, say. (Alt+]
        // has no Alt code and means nothing.)
        state_ = TState::ControlString;
        stringKind_ = TTerminalReply::TKind::Osc;
        string_.clear();
        stringOverlong_ = false;
    } else if (b == '\t') {
        state_ = TState::Ground;
        Emit(kbShiftTab, events);  // the Linux console's Shift+Tab
    } else if (IsAlnum(b)) {
        state_ = TState::Ground;
        Emit(GetAltCode(static_cast<char>(b)), events);
    } else if (b != 0x1b && b < 0x80) {
        // Alt with a key that has no Alt code (Alt+Enter, Alt+Backspace, Alt+Space, Alt+-):
        // the chord means nothing here. Read as Esc and that key, it would close the dialog and
        // throw its edits away.
        state_ = TState::Ground;
    } else {
        // No Alt form of that key exists: the ESC was the Esc key, and the byte is decoded on
        // its own (a second ESC starts a sequence of its own).
        state_ = TState::Ground;
        Emit(kbEsc, events);
        Ground(b, events);
    }
}

void TKeyDecoder::Csi(std::uint8_t b, std::vector<TEvent>& events) {
    if (seq_ == "\x1b[" && b == '[') {
        state_ = TState::ConsoleFKey;
        seq_.push_back('[');
    } else if (IsFinal(b) || b == '$') {
        // '$' is an intermediate byte in the grammar, but rxvt ends its shifted keys with it
        // (ESC [ 2 $); no key sequence uses it otherwise.
        seq_.push_back(static_cast<char>(b));
        FinishCsi(events);
    } else if (IsParameter(b)) {
        Keep(b);
    } else {
        // A control byte or ESC breaks the sequence off; it counts on its own.
        state_ = TState::Ground;
        Ground(b, events);
    }
}

void TKeyDecoder::Ss3(std::uint8_t b, std::vector<TEvent>& events) {
    if (IsFinal(b)) {
        seq_.push_back(static_cast<char>(b));
        FinishSs3(events);
    } else if (IsDigit(b)) {
        Keep(b);  // a modifier, as in ESC O 2 P
    } else {
        state_ = TState::Ground;
        Ground(b, events);
    }
}

void TKeyDecoder::ConsoleFKey(std::uint8_t b, std::vector<TEvent>& events) {
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    state_ = TState::Ground;
    seq_.push_back(static_cast<char>(b));
    if (Added(events)) return;
    if (b >= 'A' && b <= 'E') {
        Emit(static_cast<TKeyCode>(kbF1 + ((b - 'A') << 8)), events);
    } else if (b == kEsc) {
        Ground(b, events);
    }
}

void TKeyDecoder::X10Mouse(std::uint8_t b, std::vector<TEvent>& events) {
    // ESC [ M and three bytes: button + 32, column + 33, row + 33.
    seq_.push_back(static_cast<char>(b));
    if (seq_.size() < 6) return;
    state_ = TState::Ground;
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(seq_.at(i)); };
    Mouse(at(3) - 32, {std::max(at(4) - 33, 0), std::max(at(5) - 33, 0)}, false, events);
}

void TKeyDecoder::Utf8(std::uint8_t b, std::vector<TEvent>& events) {
    if ((b & 0xC0U) != 0x80) {
        // The character broke off; what comes now stands on its own.
        state_ = TState::Ground;
        Ground(b, events);
        return;
    }
    utf8Value_ = (utf8Value_ << 6U) | (b & 0x3FU);
    if (--utf8Need_ > 0) return;
    state_ = TState::Ground;
    const bool surrogate = utf8Value_ >= 0xD800 && utf8Value_ <= 0xDFFF;
    if (utf8Value_ >= utf8Min_ && utf8Value_ <= 0x10FFFF && !surrogate) {
        Codepoint(utf8Value_, events);
    }
}

void TKeyDecoder::Multibyte(std::uint8_t b, std::vector<TEvent>& events) {
    multibyte_.push_back(static_cast<char>(b));
    // The bytes so far are converted afresh each time, so that a broken-off character leaves no
    // state behind.
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t n = std::mbrtowc(&wide, multibyte_.data(), multibyte_.size(), &state);
    if (n == static_cast<std::size_t>(-2) && multibyte_.size() < MB_LEN_MAX) return;
    state_ = TState::Ground;
    if (n == multibyte_.size()) {
        Codepoint(static_cast<char32_t>(wide), events);
        return;
    }
    // No character starts with these bytes: the first is dropped, and the rest (a control byte,
    // ESC, the next character) counts on its own.
    const std::string rest = multibyte_.substr(1);
    multibyte_.clear();
    for (const char c : rest) Byte(static_cast<std::uint8_t>(c), events);
}

void TKeyDecoder::DcsIntroducer(std::uint8_t b, std::vector<TEvent>& events) {
    seq_.push_back(static_cast<char>(b));
    const std::string_view introducer = std::string_view(seq_).substr(2);
    for (const std::string_view answer : kDcsAnswers) {
        if (introducer == answer) {
            state_ = TState::ControlString;
            stringKind_ = TTerminalReply::TKind::Dcs;
            string_.assign(introducer);
            stringOverlong_ = false;
            return;
        }
        if (answer.starts_with(introducer)) return;  // may still become one
    }
    AltPAndRest(events);
}

void TKeyDecoder::AltPAndRest(std::vector<TEvent>& events) {
    state_ = TState::Ground;
    Emit(GetAltCode('P'), events);
    const std::string rest = seq_.substr(2);
    seq_.clear();
    for (const char c : rest) Byte(static_cast<std::uint8_t>(c), events);
}

// The string ends at BEL or at ST (ESC and a backslash); CAN and SUB cancel it; other control bytes
// in it are ignored, as terminals ignore them there.
void TKeyDecoder::ControlString(std::uint8_t b, std::vector<TEvent>& events) {
    if (stringKind_ == TTerminalReply::TKind::Osc && string_.empty() && !stringOverlong_ &&
        !IsDigit(b)) {
        // Every answer of this kind starts with its number; this was Alt+] and a key, and the
        // key counts on its own.
        state_ = TState::Ground;
        Ground(b, events);
        return;
    }
    if (b == 0x07) {
        FinishString();
    } else if (b == kEsc) {
        state_ = TState::StringEscape;
    } else if (b == 0x18 || b == 0x1A) {
        state_ = TState::Ground;
    } else if (b >= 0x20) {
        if (string_.size() < kMaxReply) {
            string_.push_back(static_cast<char>(b));
        } else {
            stringOverlong_ = true;
        }
    }
}

void TKeyDecoder::StringEscape(std::uint8_t b, std::vector<TEvent>& events) {
    FinishString();
    if (b == '\\') return;
    // A terminal that ends its answer with a bare ESC (rxvt-unicode, to a query ended by ST):
    // what follows counts on its own, a second ESC as the start of a sequence.
    Begin(TState::Escape, "\x1b");
    if (b != kEsc) Escape(b, events);
}

void TKeyDecoder::FinishString() {
    state_ = TState::Ground;
    if (!stringOverlong_) replies_.push_back({stringKind_, string_});
    string_.clear();
}

void TKeyDecoder::Control(std::uint8_t b, std::vector<TEvent>& events) const {
    switch (b) {
        case 0x00:  // Ctrl+Space
        case 0x03:  // Ctrl-C and Ctrl-\ (Ctrl-Break) are ignored while the program runs
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x1F:
            return;
        case 0x08:
            Emit(kbBack, events);
            return;
        case 0x09:
            Emit(kbTab, events);
            return;
        case 0x0A:  // Enter comes as CR in raw mode; LF from some terminals and pastes
        case 0x0D:
            Emit(kbEnter, events);
            return;
        default:
            // Ctrl+letter: the letter's scan code and the control byte (Ctrl+Y is kbCtrlY,
            // Ctrl+Z kbCtrlZ).
            Emit(static_cast<TKeyCode>(GetAltCode(static_cast<char>('A' + b - 1)) | b), events);
            return;
    }
}

void TKeyDecoder::Codepoint(char32_t cp, std::vector<TEvent>& events) const {
    const int ch = UnicodeToCp437(cp);
    // A character that Alt and an ASCII letter make with the eighth bit set: where code page
    // 437 lacks it no field can take it, so it is that Alt key; otherwise it is the character,
    // marked with the letter.
    const char32_t low = cp & 0x7FU;
    const bool altLetter =
        cp >= 0x80 && cp <= 0xFF && ((low >= 'A' && low <= 'Z') || (low >= 'a' && low <= 'z'));
    const char letter = altLetter ? static_cast<char>(low & ~0x20U) : '\0';
    // Characters code page 437 lacks are ignored, and so are its pictures in the places of the
    // control codes (☺, ♪, ⌂, ...): as keys they would read as Ctrl+letter.
    if (ch < 0x20 || ch == 0x7F) {
        if (altLetter) Emit(GetAltCode(letter), events);
        return;
    }
    TEvent e = TEvent::Key(KeyCodeForChar(static_cast<std::uint8_t>(ch)));
    e.KeyDown.AltLetter = letter;
    events.push_back(e);
}

void TKeyDecoder::FinishCsi(std::vector<TEvent>& events) {
    state_ = TState::Ground;
    if (overlong_ || Added(events)) return;
    if (seq_ == "\x1b[M") {
        state_ = TState::X10Mouse;  // three raw bytes follow
        return;
    }
    const auto final = static_cast<std::uint8_t>(seq_.back());
    std::string_view params(seq_);
    params = params.substr(2, params.size() - 3);

    if (!params.empty() && params.front() == '<') {
        // SGR mouse: ESC [ < button ; column ; row, M for a press or motion, m for a release.
        const TParams p = ParseParams(params.substr(1));
        if ((final == 'M' || final == 'm') && p.Valid && p.Count == 3) {
            Mouse(p.Value[0], {Coordinate(p.Value[1]), Coordinate(p.Value[2])}, final == 'm',
                  events);
        }
        return;
    }
    // The device attributes: the answer that ends the program's queries.
    if (final == 'c' && !params.empty() && params.front() == '?') {
        replies_.push_back({TTerminalReply::TKind::DeviceAttributes, std::string(params)});
        return;
    }
    // Other private or intermediate forms are answers to queries, never keys.
    const TParams p = ParseParams(params);
    if (!p.Valid) return;
    if (final == '~' || final == '^' || final == '$' || final == '@') {
        Emit(TildeKey(p.Value[0]), events);  // modifiers after ';' are not told apart
    } else if (final == 'Z') {
        Emit(kbShiftTab, events);
    } else {
        Emit(CursorKey(final), events);  // ESC [ A, ESC [ 1 ; 5 A, ESC [ H, ESC [ 1 ; 2 P ...
    }
}

void TKeyDecoder::FinishSs3(std::vector<TEvent>& events) {
    state_ = TState::Ground;
    if (overlong_ || Added(events)) return;
    const auto final = static_cast<std::uint8_t>(seq_.back());
    if (final == 'M') {
        Emit(kbEnter, events);  // the keypad's Enter in application mode
    } else if (final >= 'p' && final <= 'y') {
        Codepoint(U'0' + (final - 'p'), events);  // keypad digits in application mode
    } else if (final >= 'j' && final <= 'o') {
        Codepoint(std::u32string_view(U"*+,-./").at(final - 'j'), events);
    } else {
        Emit(CursorKey(final), events);
    }
}

void TKeyDecoder::Mouse(int code, TPoint where, bool sgrRelease, std::vector<TEvent>& events) {
    // The wheel, extra buttons and codes no terminal sends.
    if (code < 0 || code > 0xFF || (code & (64 | 128)) != 0) return;
    const bool motion = (code & 32) != 0;
    const int button = code & 3;
    TEvent e;
    e.Mouse.Where = where;
    if (motion) {
        // With button-event tracking, motion comes only while a button is held.
        e.What = evMouseMove;
        e.Mouse.Buttons = buttons_ != 0 ? buttons_ : ButtonBit(button);
    } else if (sgrRelease || button == 3) {
        // SGR names the released button; the legacy form says only "released", so all go.
        const std::uint8_t released = sgrRelease ? ButtonBit(button) : buttons_;
        e.What = evMouseUp;
        e.Mouse.Buttons = released != 0 ? released : mbLeftButton;
        buttons_ &= static_cast<std::uint8_t>(~e.Mouse.Buttons);
    } else {
        buttons_ |= ButtonBit(button);
        e.What = evMouseDown;
        e.Mouse.Buttons = buttons_;
    }
    events.push_back(e);
}
