// Key decoding: terminal byte sequences of several terminals to key and mouse events, with the
// ESC wait given as a number; every case also decodes the same when its bytes come one by one.
#include "framework/terminal/key_decoder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/scoped_locale.h"
#include "support/temp_dir.h"

namespace {

std::string Describe(const TEvent& e) {
    char text[64];
    switch (e.What) {
        case evKeyDown:
            if (e.KeyDown.AltLetter != 0) {
                std::snprintf(text, sizeof text, "key %04X or Alt+%c", unsigned{e.KeyDown.KeyCode},
                              e.KeyDown.AltLetter);
            } else {
                std::snprintf(text, sizeof text, "key %04X", unsigned{e.KeyDown.KeyCode});
            }
            break;
        case evMouseDown:
        case evMouseUp:
        case evMouseMove:
            std::snprintf(text, sizeof text, "%s buttons %d at %d,%d",
                          e.What == evMouseDown ? "down"
                          : e.What == evMouseUp ? "up"
                                                : "move",
                          e.Mouse.Buttons, e.Mouse.Where.x, e.Mouse.Where.y);
            break;
        default:
            std::snprintf(text, sizeof text, "event %04X", unsigned{e.What});
    }
    return text;
}

std::vector<std::string> DescribeAll(const std::vector<TEvent>& events) {
    std::vector<std::string> out;
    out.reserve(events.size());
    for (const TEvent& e : events) out.push_back(Describe(e));
    return out;
}

TEvent K(TKeyCode code) {
    return TEvent::Key(code);
}
TEvent Ch(char c) {
    return TEvent::Key(KeyCodeForChar(static_cast<std::uint8_t>(c)));
}
// A character that is also Alt and `letter` from a terminal that sets the eighth bit for Alt.
TEvent ChOrAlt(std::uint8_t cp437, char letter) {
    TEvent e = TEvent::Key(KeyCodeForChar(cp437));
    e.KeyDown.AltLetter = letter;
    return e;
}
TEvent Down(int x, int y, std::uint8_t buttons = mbLeftButton) {
    return TEvent::MouseAt(evMouseDown, {x, y}, buttons);
}
TEvent Up(int x, int y, std::uint8_t buttons = mbLeftButton) {
    return TEvent::MouseAt(evMouseUp, {x, y}, buttons);
}
TEvent Move(int x, int y, std::uint8_t buttons = mbLeftButton) {
    return TEvent::MouseAt(evMouseMove, {x, y}, buttons);
}

// Bytes read at a time; a step without bytes is a wait that ends at that time (Expire).
struct Step {
    std::string Bytes;
    std::int64_t At = 0;
};

struct DecodeCase {
    const char* Name;
    std::vector<Step> Steps;
    std::vector<TEvent> Expected;
    TKeyDecoder::TOptions Options{};
    std::vector<std::pair<std::string, TKeyCode>> Added{};
    // The terminal's answers among the bytes, never keys.
    std::vector<TTerminalReply> Replies{};
};

std::string Describe(const TTerminalReply& r) {
    const char* kind = r.Kind == TTerminalReply::TKind::Osc   ? "osc "
                       : r.Kind == TTerminalReply::TKind::Dcs ? "dcs "
                                                              : "attributes ";
    return kind + r.Text;
}

std::vector<std::string> DescribeAll(const std::vector<TTerminalReply>& replies) {
    std::vector<std::string> out;
    out.reserve(replies.size());
    for (const TTerminalReply& r : replies) out.push_back(Describe(r));
    return out;
}

TTerminalReply Osc(std::string text) {
    return {TTerminalReply::TKind::Osc, std::move(text)};
}
TTerminalReply Dcs(std::string text) {
    return {TTerminalReply::TKind::Dcs, std::move(text)};
}
TTerminalReply Attributes(std::string text) {
    return {TTerminalReply::TKind::DeviceAttributes, std::move(text)};
}

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.Name;
}

std::vector<Step> At0(std::string bytes) {
    return {Step{std::move(bytes), 0}};
}

// X10 mouse report: button code, column and row from 0.
std::string X10(int code, int x, int y) {
    return std::string("\x1b[M") + static_cast<char>(32 + code) + static_cast<char>(33 + x) +
           static_cast<char>(33 + y);
}

// One byte per character, with `table` giving the characters from 0x80 on.
TKeyDecoder::TOptions EightBit(std::initializer_list<std::pair<std::uint8_t, char32_t>> table) {
    TKeyDecoder::TOptions options;
    options.Text = TKeyDecoder::TText::EightBit;
    for (const auto& [byte, cp] : table) options.HighBytes.at(byte - 0x80U) = cp;
    return options;
}

// Latin-1: the letters from 0xA0 on, control codes below.
TKeyDecoder::TOptions Latin1() {
    TKeyDecoder::TOptions options = EightBit({});
    for (char32_t cp = 0xA0; cp <= 0xFF; ++cp) options.HighBytes.at(cp - 0x80) = cp;
    return options;
}

TKeyDecoder::TOptions WithWait(int escDelayMs) {
    TKeyDecoder::TOptions options;
    options.EscDelayMs = escDelayMs;
    return options;
}

const std::vector<DecodeCase>& Cases() {
    static const std::vector<DecodeCase> cases = {
        // Plain characters and control keys.
        {"Letters", At0("aZ"), {K(0x1E61), K(0x2C5A)}},
        {"SpaceAndDigit", At0(" 1"), {K(kbSpace), K(0x0031)}},
        {"EnterAsCrAndLf", At0("\r\n"), {K(kbEnter), K(kbEnter)}},
        {"Tab", At0("\t"), {K(kbTab)}},
        {"BothBackspaceCodes", At0("\x7f\x08"), {K(kbBack), K(kbBack)}},
        {"CtrlY", At0("\x19"), {K(kbCtrlY)}},
        {"CtrlLetterHasScanCode", At0("\x01"), {K(0x1E01)}},
        {"CtrlCIgnored",
         At0("a\x03"
             "b"),
         {Ch('a'), Ch('b')}},
        {"CtrlBackslashIgnored", At0("\x1c"), {}},
        {"NulIgnored", At0(std::string(1, '\0')), {}},
        {"CtrlZReported", At0("\x1a"), {K(kbCtrlZ)}},

        // Alt by ESC prefix, the Esc key itself.
        {"AltLetter", At0("\x1bx"), {K(kbAltX)}},
        {"AltUpperLetter", At0("\x1bX"), {K(kbAltX)}},
        {"AltDigit",
         At0("\x1b"
             "1"),
         {K(kbAlt1)}},
        {"EscAloneAfterTheWait", At0("\x1b"), {K(kbEsc)}},
        {"EscEsc", At0("\x1b\x1b"), {K(kbEsc), K(kbEsc)}},
        {"AltEnterIgnored", At0("\x1b\r"), {}},
        {"AltBackspaceIgnored", At0("\x1b\x7f\x1b\x08"), {}},
        {"AltSpaceAndPunctuationIgnored", At0("\x1b \x1b-\x1b=\x1b.a"), {Ch('a')}},
        {"EscThenEnterAfterTheWait", {{"\x1b", 0}, {"\r", 100}}, {K(kbEsc), K(kbEnter)}},
        {"EscOAloneIsAltO", At0("\x1bO"), {K(kbAltO)}},
        {"EscBracketAloneDropped", At0("\x1b["), {}},
        {"LinuxConsoleShiftTab", At0("\x1b\t"), {K(kbShiftTab)}},

        // A byte with the high bit set is text, never Alt: UTF-8, Latin-1 and other eight-bit
        // character sets.
        {"Utf8PoundIsNoAltB", At0("\xc2\xa3"), {K(0x009C)}},
        {"Utf8FullwidthAIsNoAltO", At0("\xef\xbc\xa1"), {}},
        {"MetaBitBytesAreNoAlt",
         At0("\xf8\xe1"
             "a"),
         {Ch('a')}},
        {"Latin1Letter", At0("\xe9\xfc"), {ChOrAlt(0x82, 'I'), K(0x0081)}, Latin1()},
        {"Latin1PoundIsNoAltB",
         At0("\xa3\xf8\xe1"),
         {K(0x009C), K(kbAltX), ChOrAlt(0xA0, 'A')},
         Latin1()},
        // Alt and a letter with the eighth bit set (xterm's default where "meta sends escape"
        // does not reach it): what code page 437 lacks is the Alt key (ð Alt+p, ø Alt+x, Ð
        // Alt+P, × Alt+W, ã Alt+c, õ Alt+u), what it has stays the character and says which Alt
        // key it may be (â Alt+b, á Alt+a, í Alt+m, æ Alt+f, ï Alt+o, ÷ Alt+w, Ä Alt+D); a high
        // character that is no letter with the eighth bit (°, ü, ¿) is only text.
        {"Utf8EightBitAltWithoutCp437IsTheAltKey",
         At0("\xc3\xb0\xc3\xb8\xc3\x90\xc3\x97\xc3\xa3\xc3\xb5"),
         {K(kbAltP), K(kbAltX), K(kbAltP), K(kbAltW), K(kbAltC), K(kbAltU)}},
        {"Utf8EightBitAltInCp437IsAMarkedCharacter",
         At0("\xc3\xa2\xc3\xa1\xc3\xad\xc3\xa6\xc3\xaf\xc3\xb7\xc3\x84"),
         {ChOrAlt(0x83, 'B'), ChOrAlt(0xA0, 'A'), ChOrAlt(0xA1, 'M'), ChOrAlt(0x91, 'F'),
          ChOrAlt(0x8B, 'O'), ChOrAlt(0xF6, 'W'), ChOrAlt(0x8E, 'D')}},
        {"Utf8HighCharacterThatIsNoAltLetter",
         At0("\xc2\xb0\xc3\xbc\xc2\xbf"),
         {K(0x00F8), K(0x0081), K(0x00A8)}},
        {"Latin1EightBitAlt",
         At0("\xf0\xe2\xf8"),
         {K(kbAltP), ChOrAlt(0x83, 'B'), K(kbAltX)},
         Latin1()},
        {"Latin1WithoutCp437Dropped",
         At0("\xfe"
             "a"),
         {Ch('a')},
         Latin1()},
        {"Latin1ControlCodeDropped",
         At0("\x85"
             "a"),
         {Ch('a')},
         Latin1()},
        {"EightBitCsi",
         At0("\x9b"
             "A"),
         {K(kbUp)},
         Latin1()},
        {"EightBitCharacterOnTheCsiByte",
         At0("\x9b"
             "A"),
         {K(0x00F5), Ch('A')},
         EightBit({{0x9B, U'\u2321'}})},
        {"EightBitUtf8IsTwoCharacters", At0("\xc4\xa5"), {ChOrAlt(0x8E, 'D'), K(0x009D)}, Latin1()},
        {"Utf8Letters",
         At0("\xc3\xa9\xc3\xbc\xc3\x91"),
         {ChOrAlt(0x82, 'I'), K(0x0081), ChOrAlt(0xA5, 'Q')}},
        {"Utf8BoxAndShade", At0("\xe2\x94\x80\xe2\x96\x91"), {K(0x00C4), K(0x00B0)}},
        {"Utf8WithoutCp437Dropped",
         At0("\xe2\x82\xac"
             "a"),
         {Ch('a')}},
        {"Utf8FourBytesDropped", At0("\xf0\x9f\x98\x80"), {}},
        {"Utf8ControlPictureDropped", At0("\xe2\x98\xba"), {}},
        {"Utf8BrokenOff",
         At0("\xc3"
             "a"),
         {Ch('a')}},
        {"Utf8OverlongDropped",
         At0("\xc0\xaf\xe0\x80\xaf"
             "b"),
         {Ch('b')}},

        // Cursor keys in CSI and SS3 forms, with and without modifiers.
        {"CsiArrows", At0("\x1b[A\x1b[B\x1b[C\x1b[D"), {K(kbUp), K(kbDown), K(kbRight), K(kbLeft)}},
        {"Ss3Arrows", At0("\x1bOA\x1bOB\x1bOC\x1bOD"), {K(kbUp), K(kbDown), K(kbRight), K(kbLeft)}},
        {"ModifiedArrow", At0("\x1b[1;5C"), {K(kbRight)}},
        {"RxvtShiftedArrows", At0("\x1b[a\x1bOd"), {K(kbUp), K(kbLeft)}},
        {"HomeAndEndInAllForms",
         At0("\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1bOH\x1bOF"),
         {K(kbHome), K(kbEnd), K(kbHome), K(kbEnd), K(kbHome), K(kbEnd), K(kbHome), K(kbEnd)}},
        {"InsDelPgUpPgDn",
         At0("\x1b[2~\x1b[3~\x1b[5~\x1b[6~"),
         {K(kbIns), K(kbDel), K(kbPgUp), K(kbPgDn)}},
        {"ModifiedDel", At0("\x1b[3;5~"), {K(kbDel)}},
        {"RxvtShiftedDel", At0("\x1b[3$"), {K(kbDel)}},
        {"ShiftTab", At0("\x1b[Z"), {K(kbShiftTab)}},
        {"KeypadInApplicationMode", At0("\x1bOM\x1bOp\x1bOk"), {K(kbEnter), Ch('0'), Ch('+')}},

        // Function keys of several terminals.
        {"XtermAndVt100F1ToF4",
         At0("\x1bOP\x1bOQ\x1bOR\x1bOS"),
         {K(kbF1), K(kbF2), K(kbF3), K(kbF4)}},
        {"XtermF5ToF12",
         At0("\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"),
         {K(kbF5), K(kbF6), K(kbF7), K(kbF8), K(kbF9), K(kbF10), K(kbF11), K(kbF12)}},
        {"LinuxConsoleF1ToF5",
         At0("\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"),
         {K(kbF1), K(kbF2), K(kbF3), K(kbF4), K(kbF5)}},
        {"RxvtF1ToF4",
         At0("\x1b[11~\x1b[12~\x1b[13~\x1b[14~"),
         {K(kbF1), K(kbF2), K(kbF3), K(kbF4)}},
        {"ModifiedF1", At0("\x1b[1;2P\x1bO2P"), {K(kbF1), K(kbF1)}},

        // Mouse: SGR press, drag and release, 1-based on the wire; the legacy X10 form.
        {"SgrPressDragRelease",
         At0("\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<32;12;6M\x1b[<0;12;6m"),
         {Down(9, 4), Move(10, 4), Move(11, 5), Up(11, 5)}},
        {"SgrRightButton",
         At0("\x1b[<2;1;1M\x1b[<2;1;1m"),
         {Down(0, 0, mbRightButton), Up(0, 0, mbRightButton)}},
        {"SgrModifiersIgnored", At0("\x1b[<16;3;4M"), {Down(2, 3)}},
        {"SgrFarCoordinates", At0("\x1b[<0;300;100M"), {Down(299, 99)}},
        {"SgrWheelDropped", At0("\x1b[<64;5;5M\x1b[<65;5;5M"), {}},
        {"SgrZeroCoordinatesAreTheFirstCell", At0("\x1b[<0;0;0M"), {Down(0, 0)}},
        {"SgrHugeColumnClamped", At0("\x1b[<0;99999999999;5M"), {Down(32767, 4)}},
        {"SgrRowPastIntClamped", At0("\x1b[<0;5;2147483648M"), {Down(4, 32767)}},
        {"SgrNegativeCoordinateDropped",
         At0("\x1b[<0;-2147483648;5M"
             "a"),
         {Ch('a')}},
        {"SgrHugeButtonDropped", At0("\x1b[<2147483647;1;1M\x1b[<99999999999;1;1M"), {}},
        {"SgrButtonPastByteDropped", At0("\x1b[<256;1;1M"), {}},
        {"X10PressDragRelease",
         At0(X10(0, 9, 4) + X10(32, 10, 4) + X10(3, 10, 4)),
         {Down(9, 4), Move(10, 4), Up(10, 4)}},
        {"X10HighColumnIsRaw", At0(X10(0, 200, 1)), {Down(200, 1)}},

        // Unknown and broken sequences are consumed, and nothing after them is lost.
        {"UnknownTildeDropped", At0("\x1b[99~x"), {Ch('x')}},
        {"HugeTildeNumberDropped", At0("\x1b[4294967298~\x1b[99999999999~"), {}},
        {"HugeModifierIgnored", At0("\x1b[1;99999999999A"), {K(kbUp)}},
        {"QueryAnswerDropped",
         At0("\x1b[?1;2c"
             "a"),
         {Ch('a')},
         {},
         {},
         {Attributes("?1;2")}},
        {"FocusReportDropped", At0("\x1b[I\x1b[O"), {}},
        {"UnknownSs3Dropped",
         At0("\x1bOz"
             "b"),
         {Ch('b')}},
        {"OverlongSequenceDropped", At0("\x1b[" + std::string(100, '1') + "~b"), {Ch('b')}},
        {"BrokenByControlByte", At0("\x1b[1\r"), {K(kbEnter)}},
        {"BrokenByEsc", At0("\x1b[1\x1bx"), {K(kbAltX)}},
        {"MixedStream",
         At0("ab\x1b[Acd\x1bx"),
         {Ch('a'), Ch('b'), K(kbUp), Ch('c'), Ch('d'), K(kbAltX)}},

        // The ESC wait: 50 ms after the last byte, given by the times of the reads.
        {"EscAndLetterWithinTheWait", {{"\x1b", 0}, {"x", 49}}, {K(kbAltX)}},
        {"EscAndLetterAfterTheWait", {{"\x1b", 0}, {"x", 50}}, {K(kbEsc), Ch('x')}},
        {"WaitNotYetOver", {{"\x1b", 0}, {"", 49}, {"x", 49}}, {K(kbAltX)}},
        {"WaitOver", {{"\x1b", 0}, {"", 50}, {"x", 50}}, {K(kbEsc), Ch('x')}},
        {"SplitSequenceWithinTheWait", {{"\x1b[", 0}, {"1;5", 30}, {"A", 60}}, {K(kbUp)}},
        {"SplitSequenceAfterTheWait", {{"\x1b[", 0}, {"A", 100}}, {Ch('A')}},
        {"SplitMouseReport", {{"\x1b[<0;1", 0}, {"0;5M", 10}}, {Down(9, 4)}},
        {"SplitUtf8", {{"\xe2\x96", 0}, {"\x91", 10}}, {K(0x00B0)}},
        {"LongerWaitFromTheUser", {{"\x1b", 0}, {"x", 150}}, {K(kbAltX)}, WithWait(200)},
        {"NoWait", {{"\x1b", 0}, {"", 0}, {"x", 0}}, {K(kbEsc), Ch('x')}, WithWait(0)},

        // The terminal's answers to queries: swallowed whole, never keys, and kept as answers.
        {"XtermsDeviceAttributes",
         At0("\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"),
         {},
         {},
         {},
         {Attributes("?64;1;2;6;9;15;16;17;18;21;22;28")}},
        {"PaletteAnswerEndedByBel",
         At0("\x1b]4;255;rgb:eeee/eeee/eeee\x07"
             "a"),
         {Ch('a')},
         {},
         {},
         {Osc("4;255;rgb:eeee/eeee/eeee")}},
        {"PaletteAnswerEndedBySt",
         At0("\x1b]4;8;rgb:7f7f/7f7f/7f7f\x1b\\"
             "b"),
         {Ch('b')},
         {},
         {},
         {Osc("4;8;rgb:7f7f/7f7f/7f7f")}},
        {"AnswerEndedByBareEscThenAttributes",
         At0("\x1b]4;8;rgb:4d4d/4d4d/4d4d\x1b\x1b[?1;2c"),
         {},
         {},
         {},
         {Osc("4;8;rgb:4d4d/4d4d/4d4d"), Attributes("?1;2")}},
        {"AnswerEndedByBareEscIsNoEscKey",
         At0("\x1b]4;8;rgb:4d4d/4d4d/4d4d\x1b"),
         {},
         {},
         {},
         {Osc("4;8;rgb:4d4d/4d4d/4d4d")}},
        {"AnswerEndedByBareEscThenAltLetter",
         At0("\x1b]4;1;rgb:cdcd/0/0\x1bx"),
         {K(kbAltX)},
         {},
         {},
         {Osc("4;1;rgb:cdcd/0/0")}},
        {"CapabilityAnswer",
         At0("\x1bP1+r636f6c6f7273=323536\x1b\\"
             "x"),
         {Ch('x')},
         {},
         {},
         {Dcs("1+r636f6c6f7273=323536")}},
        {"UnknownCapabilityAnswer", At0("\x1bP0+r524742\x1b\\"), {}, {}, {}, {Dcs("0+r524742")}},
        {"VersionAnswer", At0("\x1bP>|XTerm(379)\x1b\\"), {}, {}, {}, {Dcs(">|XTerm(379)")}},
        {"SettingAnswer", At0("\x1bP1$r0;1m\x1b\\"), {}, {}, {}, {Dcs("1$r0;1m")}},
        {"AnswerSplitOverReads",
         {{"\x1b]4;25", 0}, {"5;rgb:0/0/0", 10}, {"\x07", 20}},
         {},
         {},
         {},
         {Osc("4;255;rgb:0/0/0")}},
        {"CapabilityAnswerSplitInItsIntroducer",
         {{"\x1bP1", 0}, {"+r63=32\x1b", 10}, {"\\", 20}},
         {},
         {},
         {},
         {Dcs("1+r63=32")}},
        {"AnswerCutOffDropped", {{"\x1b]4;255;rgb:ee", 0}, {"a", 100}}, {Ch('a')}},
        {"CancelledAnswerDropped",
         At0("\x1b]4;255\x18"
             "a"),
         {Ch('a')}},
        {"OverlongAnswerDropped",
         At0("\x1b]4;" + std::string(300, '1') +
             "\x07"
             "a"),
         {Ch('a')}},
        {"EscPAloneIsAltP", At0("\x1bP"), {K(GetAltCode('P'))}},
        {"EscPAndLetterIsAltPAndTheLetter", At0("\x1bPx"), {K(GetAltCode('P')), Ch('x')}},
        {"EscPAndDigitIsAltPAndTheDigit",
         At0("\x1bP"
             "1"),
         {K(GetAltCode('P')), Ch('1')}},
        {"EscPAndStartOfNoAnswer",
         At0("\x1bP"
             "1+x"),
         {K(GetAltCode('P')), Ch('1'), Ch('+'), Ch('x')}},
        {"EscPThenTheNextKeyAfterTheWait",
         {{"\x1bP", 0}, {"1", 80}},
         {K(GetAltCode('P')), Ch('1')}},
        {"AltBracketAndLetter", At0("\x1b]x"), {Ch('x')}},

        // Sequences the driver adds from terminfo.
        {"AddedSequence", At0("\x1b[L"), {K(kbIns)}, {}, {{"\x1b[L", kbIns}}},
        {"AddedSequenceWins", At0("\x1bOA"), {K(kbDown)}, {}, {{"\x1bOA", kbDown}}},
        {"AddedOverX10Prefix", At0("\x1b[M"), {K(kbF1)}, {}, {{"\x1b[M", kbF1}}},
    };
    return cases;
}

// Feeds the steps, `whole` reads at once or one byte per read, then waits a long time; the
// answers decoded go to `replies`.
std::vector<TEvent> Decode(const DecodeCase& c, bool whole,
                           std::vector<TTerminalReply>* replies = nullptr) {
    TKeyDecoder decoder(c.Options);
    for (const auto& [bytes, code] : c.Added) EXPECT_TRUE(decoder.AddSequence(bytes, code));
    std::vector<TEvent> events;
    std::int64_t last = 0;
    for (const Step& step : c.Steps) {
        if (step.Bytes.empty()) {
            decoder.Expire(step.At, events);
        } else if (whole) {
            decoder.Feed(step.Bytes, step.At, events);
        } else {
            for (const char b : step.Bytes) decoder.Feed(std::string(1, b), step.At, events);
        }
        last = step.At;
    }
    decoder.Expire(last + 1000, events);
    if (replies != nullptr) *replies = decoder.TakeReplies();
    return events;
}

class KeyDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoding, GivesTheEvents) {
    std::vector<TTerminalReply> replies;
    EXPECT_EQ(DescribeAll(Decode(GetParam(), true, &replies)), DescribeAll(GetParam().Expected));
    EXPECT_EQ(DescribeAll(replies), DescribeAll(GetParam().Replies));
}

TEST_P(KeyDecoding, GivesTheSameEventsByteByByte) {
    std::vector<TTerminalReply> replies;
    EXPECT_EQ(DescribeAll(Decode(GetParam(), false, &replies)), DescribeAll(GetParam().Expected));
    EXPECT_EQ(DescribeAll(replies), DescribeAll(GetParam().Replies));
}

INSTANTIATE_TEST_SUITE_P(Sequences, KeyDecoding, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(KeyDecoderWait, TellsHowLongThePendingInputMayWait) {
    TKeyDecoder decoder;
    std::vector<TEvent> events;
    EXPECT_EQ(decoder.WaitMs(0), -1);  // idle: block without a limit
    decoder.Feed("\x1b", 100, events);
    EXPECT_EQ(decoder.WaitMs(110), 40);
    EXPECT_EQ(decoder.WaitMs(170), 0);
    decoder.Feed("[", 120, events);  // the wait counts from the last byte
    EXPECT_EQ(decoder.WaitMs(130), 40);
    decoder.Feed("A", 130, events);
    EXPECT_EQ(decoder.WaitMs(130), -1);
    EXPECT_EQ(DescribeAll(events), DescribeAll({K(kbUp)}));
}

TEST(KeyDecoderWait, ResetDropsASequenceInProgressAndHeldButtons) {
    TKeyDecoder decoder;
    std::vector<TEvent> events;
    decoder.Feed("\x1b[<0;5;5M\x1b[1;", 0, events);
    decoder.Reset();
    EXPECT_EQ(decoder.WaitMs(0), -1);
    // The rest of the broken sequence is plain text; the left button no longer counts as held.
    decoder.Feed("5A\x1b[<2;6;6M", 1, events);
    EXPECT_EQ(DescribeAll(events),
              DescribeAll({Down(4, 4), Ch('5'), Ch('A'), Down(5, 5, mbRightButton)}));
}

TEST(KeyDecoderAdded, RefusesWhatIsNoCompleteEscapeSequence) {
    TKeyDecoder decoder;
    for (const char* bytes : {"\x1bx", "abc", "\x1b[", "\x1b[1", "\x7f", "\x1bO1"}) {
        EXPECT_FALSE(decoder.AddSequence(bytes, kbF1)) << bytes;
    }
}

// The decoder's options from the locale's character set, and what it makes of text typed in that
// set. The eight-bit and multibyte locales are compiled into a temporary folder, so that the test
// needs none installed.
struct LocaleCase {
    const char* Name;
    const char* Source;  // localedef's input and character map, or null for a built-in locale
    const char* Charmap;
    TKeyDecoder::TText Text;
    std::string Typed;
    std::vector<TEvent> Expected;
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << c.Name;
}

class KeyDecoderLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(KeyDecoderLocale, ReadsHighBytesAsTheLocalesText) {
    const LocaleCase& c = GetParam();
    TTempDir dir;
    if (c.Source != nullptr) {
        const std::string command = std::string("localedef -i ") + c.Source + " -f " + c.Charmap +
                                    " " + (dir / c.Name) + " >/dev/null 2>&1";
        const int code = RunShell(command).ExitCode;
        if (code < 0 || code > 1) {  // 1: warnings only
            GTEST_SKIP() << "localedef cannot build " << c.Name << " (package locales missing?)";
        }
        ASSERT_EQ(::setenv("LOCPATH", dir.Path().c_str(), 1), 0);
    }
    const TScopedLocale locale(c.Name);
    ASSERT_TRUE(locale.Ok()) << c.Name;
    const TKeyDecoder::TOptions options = TKeyDecoder::OptionsForLocale(25);
    // In one read and one byte per read: a character may come cut into several reads. A
    // multibyte character set is decoded under its locale, as the driver keeps it while it runs.
    std::vector<TEvent> whole, byByte;
    TKeyDecoder decoder(options);
    decoder.Feed(c.Typed, 0, whole);
    decoder.Expire(1000, whole);
    TKeyDecoder bytewise(options);
    for (const char b : c.Typed) bytewise.Feed(std::string(1, b), 0, byByte);
    bytewise.Expire(1000, byByte);
    ::unsetenv("LOCPATH");

    EXPECT_EQ(options.Text, c.Text);
    EXPECT_EQ(options.EscDelayMs, 25);
    EXPECT_EQ(DescribeAll(whole), DescribeAll(c.Expected));
    EXPECT_EQ(DescribeAll(byByte), DescribeAll(c.Expected)) << "one byte per read";
}

INSTANTIATE_TEST_SUITE_P(
    Locales, KeyDecoderLocale,
    ::testing::Values(
        // Seven-bit: what a UTF-8 terminal sends is still its character, a stray byte nothing.
        LocaleCase{"C",
                   nullptr,
                   nullptr,
                   TKeyDecoder::TText::Utf8,
                   "\xc2\xa3\xef\xbc\xa1\xe1\xf8x",
                   {K(0x009C), Ch('x')}},
        LocaleCase{"C.UTF-8",
                   nullptr,
                   nullptr,
                   TKeyDecoder::TText::Utf8,
                   "\xc2\xa3\xef\xbc\xa1\xe1\xf8x",
                   {K(0x009C), Ch('x')}},
        // Latin-1: 0x9B is a control code there, the eight-bit CSI.
        LocaleCase{"en_US.ISO-8859-1",
                   "en_US",
                   "ISO-8859-1",
                   TKeyDecoder::TText::EightBit,
                   "\xa3\xe9\x9b"
                   "A",
                   {K(0x009C), ChOrAlt(0x82, 'I'), K(kbUp)}},
        // KOI8-R: 0x9B is the integral's lower half, 0x80 a line; its Cyrillic letters are not
        // in code page 437.
        LocaleCase{"ru_RU.KOI8-R",
                   "ru_RU",
                   "KOI8-R",
                   TKeyDecoder::TText::EightBit,
                   "\x9b\x80\xc1"
                   "A",
                   {K(0x00F5), K(0x00C4), Ch('A')}},
        // EUC-JP: two bytes for JIS X 0208 (°, ─), three from 0x8F (the eight-bit SS3
        // elsewhere) for JIS X 0212 (é), a half-width katakana that code page 437 lacks; a
        // lead byte broken off by a letter or an escape sequence.
        LocaleCase{"ja_JP.EUC-JP",
                   "ja_JP",
                   "EUC-JP",
                   TKeyDecoder::TText::Multibyte,
                   "X\xa1\xebY\x8f\xab\xb1\xa8\xa1\x8e\xb1\xa1"
                   "Z\xa1\x1b[A",
                   {Ch('X'), K(0x00F8), Ch('Y'), ChOrAlt(0x82, 'I'), K(0x00C4), Ch('Z'), K(kbUp)}},
        // GB18030: two bytes (°, ─) and four with ASCII digits inside (£, ░).
        LocaleCase{"zh_CN.GB18030",
                   "zh_CN",
                   "GB18030",
                   TKeyDecoder::TText::Multibyte,
                   "X\xa1\xe3Y\x81\x30\x84\x35\x81\x37\x99\x34\xa9\xa4\x81\x1b[B",
                   {Ch('X'), K(0x00F8), Ch('Y'), K(0x009C), K(0x00B0), K(0x00C4), K(kbDown)}},
        // Big5: trail bytes in the ASCII range ('X' in °, '\\' in α).
        LocaleCase{"zh_TW.BIG5",
                   "zh_TW",
                   "BIG5",
                   TKeyDecoder::TText::Multibyte,
                   "X\xa2\x58Y\xa3\x5c\xa2\x77\xa2\r",
                   {Ch('X'), K(0x00F8), Ch('Y'), K(0x00E0), K(0x00C4), K(kbEnter)}}),
    [](const auto& test) {
        std::string name = test.param.Name;
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        return name;
    });

}  // namespace

// The terminfo entries of real terminals: with keypad transmit mode on, each sends its key
// capabilities, which the driver adds to the decoder. Curses last: its macros clash with names.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace {

struct TerminfoKey {
    const char* Capability;
    TKeyCode Code;
    bool Added;  // the driver adds it; the others (shifted forms) the decoder knows by itself
};

constexpr TerminfoKey kTerminfoKeys[] = {
    {"kcuu1", kbUp, true},
    {"kcud1", kbDown, true},
    {"kcub1", kbLeft, true},
    {"kcuf1", kbRight, true},
    {"khome", kbHome, true},
    {"kend", kbEnd, true},
    {"kich1", kbIns, true},
    {"kdch1", kbDel, true},
    {"kpp", kbPgUp, true},
    {"knp", kbPgDn, true},
    {"kcbt", kbShiftTab, true},
    {"kent", kbEnter, true},
    {"kf1", kbF1, true},
    {"kf2", kbF2, true},
    {"kf3", kbF3, true},
    {"kf4", kbF4, true},
    {"kf5", kbF5, true},
    {"kf6", kbF6, true},
    {"kf7", kbF7, true},
    {"kf8", kbF8, true},
    {"kf9", kbF9, true},
    {"kf10", kbF10, true},
    {"kf11", kbF11, true},
    {"kf12", kbF12, true},
    // Shift with a cursor key: modifiers are not told apart, the key is the plain one.
    {"kri", kbUp, false},
    {"kind", kbDown, false},
    {"kLFT", kbLeft, false},
    {"kRIT", kbRight, false},
    {"kHOM", kbHome, false},
    {"kEND", kbEnd, false},
    {"kIC", kbIns, false},
    {"kDC", kbDel, false},
    {"kPRV", kbPgUp, false},
    {"kNXT", kbPgDn, false},
};

// The forms xterm sends, which must decode whatever the terminfo entry added.
const std::vector<std::pair<std::string, TKeyCode>>& XtermForms() {
    static const std::vector<std::pair<std::string, TKeyCode>> forms = {
        {"\x1b[A", kbUp},       {"\x1b[B", kbDown},  {"\x1b[C", kbRight}, {"\x1b[D", kbLeft},
        {"\x1bOA", kbUp},       {"\x1bOB", kbDown},  {"\x1bOC", kbRight}, {"\x1bOD", kbLeft},
        {"\x1b[H", kbHome},     {"\x1b[F", kbEnd},   {"\x1bOH", kbHome},  {"\x1bOF", kbEnd},
        {"\x1b[2~", kbIns},     {"\x1b[3~", kbDel},  {"\x1b[5~", kbPgUp}, {"\x1b[6~", kbPgDn},
        {"\x1b[Z", kbShiftTab}, {"\x1bOM", kbEnter}, {"\x1bOP", kbF1},    {"\x1bOQ", kbF2},
        {"\x1bOR", kbF3},       {"\x1bOS", kbF4},    {"\x1b[15~", kbF5},  {"\x1b[17~", kbF6},
        {"\x1b[18~", kbF7},     {"\x1b[19~", kbF8},  {"\x1b[20~", kbF9},  {"\x1b[21~", kbF10},
        {"\x1b[23~", kbF11},    {"\x1b[24~", kbF12}, {"\x1b[1;2A", kbUp}, {"\x1b[3;5~", kbDel},
    };
    return forms;
}

std::string Visible(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) out += c == '\x1b' ? std::string("\\E") : std::string(1, c);
    return out;
}

// The key capabilities of terminal type `term` that it has, or nothing without an entry.
std::vector<std::pair<TerminfoKey, std::string>> ReadKeys(const char* term, bool& found) {
    std::vector<std::pair<TerminfoKey, std::string>> keys;
    int status = 0;
    found = setupterm(term, STDERR_FILENO, &status) == OK;
    if (!found) return keys;
    for (const TerminfoKey& key : kTerminfoKeys) {
        const char* value = tigetstr(key.Capability);
        // Curses answers "not a string capability" with (char *) -1.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
        if (value != nullptr && value != reinterpret_cast<char*>(-1)) keys.emplace_back(key, value);
    }
    del_curterm(cur_term);
    return keys;
}

std::vector<TEvent> DecodeOnce(TKeyDecoder& decoder, const std::string& bytes) {
    std::vector<TEvent> events;
    decoder.Feed(bytes, 0, events);
    decoder.Expire(1000, events);
    return events;
}

class TerminfoKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminfoKeys, DecodeToTheirKeys) {
    bool found = false;
    const auto keys = ReadKeys(GetParam(), found);
    if (!found) GTEST_SKIP() << "no terminfo entry for " << GetParam();
    ASSERT_FALSE(keys.empty());

    // As the driver sets it up, and with nothing added: the decoder knows every form itself.
    for (const bool added : {true, false}) {
        TKeyDecoder decoder;
        if (added) {
            for (const auto& [key, bytes] : keys) {
                // The Linux console's Shift+Tab, ESC TAB, is no ESC [ or ESC O sequence.
                if (key.Added && bytes != "\x1b\t") {
                    EXPECT_TRUE(decoder.AddSequence(bytes, key.Code));
                }
            }
        }
        for (const auto& [key, bytes] : keys) {
            EXPECT_EQ(DescribeAll(DecodeOnce(decoder, bytes)), DescribeAll({K(key.Code)}))
                << key.Capability << "=" << Visible(bytes) << (added ? ", added" : "");
        }
        for (const auto& [bytes, code] : XtermForms()) {
            EXPECT_EQ(DescribeAll(DecodeOnce(decoder, bytes)), DescribeAll({K(code)}))
                << Visible(bytes) << (added ? ", added" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminfoKeys,
                         ::testing::Values("xterm", "xterm-256color", "st-256color",
                                           "rxvt-unicode-256color", "linux", "screen",
                                           "tmux-256color", "mlterm", "vte-256color", "putty"),
                         [](const auto& test) {
                             std::string name = test.param;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name;
                         });

}  // namespace
