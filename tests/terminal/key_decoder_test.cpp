// Key decoding: terminal byte sequences of several terminals to key and mouse events, with the
// ESC wait given as a number; every case also decodes the same when its bytes come one by one.
#include "framework/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Describe(const TEvent& e) {
    char text[64];
    switch (e.What) {
        case evKeyDown:
            std::snprintf(text, sizeof text, "key %04X", unsigned{e.KeyDown.KeyCode});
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
    for (const TEvent& e : events) out.push_back(Describe(e));
    return out;
}

TEvent K(TKeyCode code) {
    return TEvent::Key(code);
}
TEvent Ch(char c) {
    return TEvent::Key(KeyCodeForChar(static_cast<std::uint8_t>(c)));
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
};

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

constexpr TKeyDecoder::TOptions kLatin1{false, false, 50};
constexpr TKeyDecoder::TOptions kMetaBit{false, true, 50};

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
        {"EscThenEnter", At0("\x1b\r"), {K(kbEsc), K(kbEnter)}},
        {"EscOAloneIsAltO", At0("\x1bO"), {K(kbAltO)}},
        {"EscBracketAloneDropped", At0("\x1b["), {}},
        {"LinuxConsoleShiftTab", At0("\x1b\t"), {K(kbShiftTab)}},

        // The meta bit, Latin-1 and UTF-8 text.
        {"MetaBitIsAlt", At0("\xf8\xe1"), {K(kbAltX), K(kbAltA)}, kMetaBit},
        {"MetaBitOnOtherKeyDropped", At0("\xa0"), {}, kMetaBit},
        {"Latin1Letter", At0("\xe9\xfc"), {K(0x0082), K(0x0081)}, kLatin1},
        {"Latin1WithoutCp437Dropped",
         At0("\xfe"
             "a"),
         {Ch('a')},
         kLatin1},
        {"EightBitCsi",
         At0("\x9b"
             "A"),
         {K(kbUp)},
         kLatin1},
        {"Utf8Letters", At0("\xc3\xa9\xc3\xbc\xc3\x91"), {K(0x0082), K(0x0081), K(0x00A5)}},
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
        {"X10PressDragRelease",
         At0(X10(0, 9, 4) + X10(32, 10, 4) + X10(3, 10, 4)),
         {Down(9, 4), Move(10, 4), Up(10, 4)}},
        {"X10HighColumnIsRaw", At0(X10(0, 200, 1)), {Down(200, 1)}},

        // Unknown and broken sequences are consumed, and nothing after them is lost.
        {"UnknownTildeDropped", At0("\x1b[99~x"), {Ch('x')}},
        {"QueryAnswerDropped",
         At0("\x1b[?1;2c"
             "a"),
         {Ch('a')}},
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
        {"LongerWaitFromTheUser", {{"\x1b", 0}, {"x", 150}}, {K(kbAltX)}, {true, false, 200}},
        {"NoWait", {{"\x1b", 0}, {"", 0}, {"x", 0}}, {K(kbEsc), Ch('x')}, {true, false, 0}},

        // Sequences the driver adds from terminfo.
        {"AddedSequence", At0("\x1b[L"), {K(kbIns)}, {}, {{"\x1b[L", kbIns}}},
        {"AddedSequenceWins", At0("\x1bOA"), {K(kbDown)}, {}, {{"\x1bOA", kbDown}}},
        {"AddedOverX10Prefix", At0("\x1b[M"), {K(kbF1)}, {}, {{"\x1b[M", kbF1}}},
    };
    return cases;
}

// Feeds the steps, `whole` reads at once or one byte per read, then waits a long time.
std::vector<TEvent> Decode(const DecodeCase& c, bool whole) {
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
    return events;
}

class KeyDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoding, GivesTheEvents) {
    EXPECT_EQ(DescribeAll(Decode(GetParam(), true)), DescribeAll(GetParam().Expected));
}

TEST_P(KeyDecoding, GivesTheSameEventsByteByByte) {
    EXPECT_EQ(DescribeAll(Decode(GetParam(), false)), DescribeAll(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(Sequences, KeyDecoding, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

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

}  // namespace
