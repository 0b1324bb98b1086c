// Editing the Program Information dialog's lines: what the line shows, where the caret is, and
// what the record holds after Enter.
#include <gtest/gtest.h>

#include <initializer_list>

#include "dialogs/program_info_dialog.h"
#include "framework/commands.h"
#include "tests/dialogs/dialog_test_fixture.h"
#include "tests/dialogs/program_info_screen.h"

namespace {

namespace pis = program_info_screen;

// A run of keys: a key code, or a text typed character by character.
struct TKeys {
    std::vector<TKeyCode> codes;
    // Converts implicitly, as does the constructor from text, so that one braced list can mix
    // both: Keys({kbEnd, "X"}) works only because neither is explicit.
    TKeys(TKeyCode code) : codes{code} {}  // NOLINT: a key stands for itself in a table
    TKeys(const char* text) {              // NOLINT
        for (const char* p = text; *p != '\0'; ++p) {
            // The cast keeps a byte above 0x7F from turning negative where char is signed: "\x82"
            // has to arrive as 0x82, not as a sign-extended value.
            codes.push_back(KeyCodeForChar(static_cast<std::uint8_t>(*p)));
        }
    }
};

// Joins the parts in order into one flat run: Keys({kbEnd, kbLeft, kbLeft, "X"}) gives four codes.
// An empty text adds nothing.
std::vector<TKeyCode> Keys(std::initializer_list<TKeys> parts) {
    std::vector<TKeyCode> out;
    for (const TKeys& part : parts) out.insert(out.end(), part.codes.begin(), part.codes.end());
    return out;
}

// The order is that of the dialog's Tab stops, since the test uses the value as the number of Tabs
// to press: 0, 1 or 2.
enum class TLine { Name, Description, Author };

struct TEditCase {
    const char* label;
    TLine line;
    std::vector<TKeyCode> keys;  // after the focus is on the line, its placeholder selected
    // Without padding: the record must equal it exactly, while the screen check pads a copy.
    std::string expected;
    int caret;  // characters from the start of the text
};

// Found by GoogleTest through the argument's namespace, so a failing case prints its label rather
// than its raw bytes.
void PrintTo(const TEditCase& c, std::ostream* os) {
    *os << c.label;
}

class ProgramInfoEditing : public DialogTest, public ::testing::WithParamInterface<TEditCase> {};

// Relies on the fixture having put the placeholders back: the name line has the focus at the start
// only while the record still holds its placeholder name. The script is set before the dialog
// runs, and the record is read after it closes.
TEST_P(ProgramInfoEditing, LineShowsTheEditAndTheRecordTakesIt) {
    const TEditCase& c = GetParam();
    const int tabs = static_cast<int>(c.line);
    const TPoint text = c.line == TLine::Name          ? pis::kNameText
                        : c.line == TLine::Description ? pis::kDescriptionText
                                                       : pis::kAuthorText;
    const int capacity = c.line == TLine::Name ? 8 : 25;
    // The steps capture locals by reference and run inside RunProgramInfo below, while those
    // locals are still alive.
    Script({[&](TPilot& d) {
                // The dialog opens on the name line; Tab reaches the others.
                for (int i = 0; i < tabs; ++i) d.PushKey(kbTab);
                for (TKeyCode k : c.keys) d.PushKey(k);
            },
            [&](TPilot& d) {
                std::string shown = c.expected;
                // Padding to the full width catches leftovers of the old text: "x" is compared as
                // x and seven spaces, so a remaining "rogram" would fail.
                shown.resize(static_cast<std::size_t>(capacity), ' ');
                EXPECT_TRUE(d.ShowsText(text, Cp437Text(shown)));
                // On a full name line the caret stands one column past the last character: 33 + 8
                // = column 41.
                EXPECT_TRUE(d.CursorAt(text + TPoint{c.caret, 0}));
                d.PushKey(kbEnter);
            }});
    EXPECT_EQ(RunProgramInfo(ProgramInfoRec), cmOK);
    // Shows that the second step, with its checks, did run; cmOK alone would not tell.
    EXPECT_TRUE(ScriptDone());

    const TProgramInfoRec& r = ProgramInfoRec;
    // The two lines not edited must still hold their placeholders, so keys that land in the wrong
    // line fail here too.
    EXPECT_EQ(r.ProgramName.Str(), c.line == TLine::Name ? c.expected : "Program");
    EXPECT_EQ(r.ProgramDescription.Str(),
              c.line == TLine::Description ? c.expected : "Program Description");
    EXPECT_EQ(r.AuthorsName.Str(), c.line == TLine::Author ? c.expected : "Authors Name");
}

// "Program" has seven characters and the line takes eight, so one more fits: End, Ins and "ABC"
// leave "ProgramA". Home, End or an arrow drops the opening selection, so what follows edits the
// placeholder instead of replacing it; Ins alone keeps it selected. Labels become test names, so
// they must be unique within a suite and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Name, ProgramInfoEditing,
    ::testing::Values(
        TEditCase{"TypingReplacesTheSelection", TLine::Name, Keys({"x"}), "x", 1},
        TEditCase{"NinthCharacterIgnored", TLine::Name, Keys({"ABCDEFGHI"}), "ABCDEFGH", 8},
        TEditCase{"FullLineIgnoresAnInsertion", TLine::Name, Keys({"ABCDEFGH", kbHome, "X"}),
                  "ABCDEFGH", 0},
        TEditCase{"EndThenType", TLine::Name, Keys({kbEnd, "X"}), "ProgramX", 8},
        TEditCase{"HomeThenType", TLine::Name, Keys({kbHome, "X"}), "XProgram", 1},
        TEditCase{"RightThenType", TLine::Name, Keys({kbRight, "X"}), "PXrogram", 2},
        TEditCase{"LeftThenType", TLine::Name, Keys({kbEnd, kbLeft, kbLeft, "X"}), "ProgrXam", 6},
        TEditCase{"LeftAtTheStartStays", TLine::Name, Keys({kbLeft, "X"}), "XProgram", 1},
        TEditCase{"InsOverwrites", TLine::Name, Keys({kbHome, kbIns, "XY"}), "XYogram", 2},
        TEditCase{"OverwriteAtTheEndAppendsUpToTheCapacity", TLine::Name,
                  Keys({kbEnd, kbIns, "ABC"}), "ProgramA", 8},
        TEditCase{"InsAgainInserts", TLine::Name, Keys({kbHome, kbIns, kbIns, "X"}), "XProgram", 1},
        TEditCase{"OverwriteStillReplacesTheSelection", TLine::Name, Keys({kbIns, "X"}), "X", 1},
        TEditCase{"BackspaceDeletesTheSelection", TLine::Name, Keys({kbBack}), "", 0},
        TEditCase{"BackspaceDeletesBeforeTheCaret", TLine::Name, Keys({kbEnd, kbBack}), "Progra",
                  6},
        TEditCase{"BackspaceAtTheStartDoesNothing", TLine::Name, Keys({kbHome, kbBack}), "Program",
                  0},
        TEditCase{"DelDeletesTheSelection", TLine::Name, Keys({kbDel}), "", 0},
        TEditCase{"DelDeletesAtTheCaret", TLine::Name, Keys({kbHome, kbDel}), "rogram", 0},
        TEditCase{"DelAtTheEndDoesNothing", TLine::Name, Keys({kbEnd, kbDel}), "Program", 7},
        TEditCase{"CtrlYClears", TLine::Name, Keys({kbEnd, kbCtrlY}), "", 0},
        TEditCase{"OIsTypedNotTheOkHotKey", TLine::Name, Keys({"Ok"}), "Ok", 2},
        TEditCase{"SpacesAndCodePageLetters", TLine::Name, Keys({"A B\x82\x9A"}), "A B\x82\x9A",
                  5}),
    [](const ::testing::TestParamInfo<TEditCase>& test) { return test.param.label; });

// These lines take 25 characters. "Program Description" has 19, so six of the seven typed fit and
// the G is dropped.
INSTANTIATE_TEST_SUITE_P(
    DescriptionAndAuthor, ProgramInfoEditing,
    ::testing::Values(TEditCase{"Description26thCharacterIgnored", TLine::Description,
                                Keys({"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}), "ABCDEFGHIJKLMNOPQRSTUVWXY",
                                25},
                      TEditCase{"DescriptionAppendedUpToTheCapacity", TLine::Description,
                                Keys({kbEnd, "ABCDEFG"}), "Program DescriptionABCDEF", 25},
                      TEditCase{"Author26thCharacterIgnored", TLine::Author,
                                Keys({"abcdefghijklmnopqrstuvwxyz"}), "abcdefghijklmnopqrstuvwxy",
                                25},
                      TEditCase{"AuthorCleared", TLine::Author, Keys({kbCtrlY}), "", 0}),
    [](const ::testing::TestParamInfo<TEditCase>& test) { return test.param.label; });

}  // namespace
