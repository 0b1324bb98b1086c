// Every way a user ends each of the three dialogs, the command the run returns and whether the
// Program Information dialog stored its edits. Before its closing action each Program
// Information case types "Hello" over the selected name, so that a stored edit shows.
#include <gtest/gtest.h>

#include "framework/commands.h"
#include "tests/dialogs/dialog_test_fixture.h"
#include "tests/dialogs/program_info_screen.h"
#include "tests/dialogs/run_dialog.h"

namespace {

namespace pis = program_info_screen;

// One user action: keys, or a click at a screen position.
struct TAction {
    std::vector<TKeyCode> keys;
    std::optional<TPoint> click;
    TAction(std::initializer_list<TKeyCode> k) : keys(k) {}  // NOLINT
    TAction(TPoint where) : click(where) {}                  // NOLINT
};

struct TClosingCase {
    const char* label;
    TDialogKind dialog;
    std::vector<TAction> actions;
    std::uint16_t command;
    bool stored;  // the edited name reached ProgramInfoRec
};

void PrintTo(const TClosingCase& c, std::ostream* os) {
    *os << c.label;
}

class DialogClosing : public DialogTest, public ::testing::WithParamInterface<TClosingCase> {};

TEST_P(DialogClosing, EndsWithItsCommand) {
    const TClosingCase& c = GetParam();
    const bool edits = c.dialog == TDialogKind::ProgramInfo;
    if (edits) pilot.Type("Hello");
    for (const TAction& a : c.actions) {
        for (TKeyCode k : a.keys) pilot.PushKey(k);
        if (a.click) pilot.Click(*a.click);
    }
    EXPECT_EQ(RunDialog(c.dialog), c.command);
    EXPECT_EQ(pilot.Pending(), 0u) << "the dialog ended before the last action";

    EXPECT_EQ(ProgramInfoRec.ProgramName.Str(), c.stored ? "Hello" : "Program");
    EXPECT_EQ(ProgramInfoRec.ProgramDescription.Str(), "Program Description");
    EXPECT_EQ(ProgramInfoRec.AuthorsName.Str(), "Authors Name");
}

// Screen places: the OK and Cancel faces and the close icons of each dialog.
constexpr TPoint kAboutOk{38, 18};
constexpr TPoint kAboutClose{23, 6};
constexpr TPoint kCompleteOk{31, 11};
constexpr TPoint kCompleteClose{20, 7};

// From the name line Shift+Tab reaches Cancel, and once more OK.
const TAction kToCancel{kbShiftTab};
const TAction kToOk{kbShiftTab, kbShiftTab};

INSTANTIATE_TEST_SUITE_P(
    AllDialogs, DialogClosing,
    ::testing::Values(
        // Program Information.
        TClosingCase{"InfoEnterOnTheNameLine", TDialogKind::ProgramInfo, {{kbEnter}}, cmOK, true},
        TClosingCase{"InfoEnterOnTheAuthorLine",
                     TDialogKind::ProgramInfo,
                     {{kbTab, kbTab, kbEnter}},
                     cmOK,
                     true},
        TClosingCase{"InfoEnterOnOk", TDialogKind::ProgramInfo, {kToOk, {kbEnter}}, cmOK, true},
        TClosingCase{
            "InfoEnterOnCancel", TDialogKind::ProgramInfo, {kToCancel, {kbEnter}}, cmCancel, false},
        TClosingCase{"InfoEnterAfterLeavingCancel",
                     TDialogKind::ProgramInfo,
                     {kToCancel, {kbTab, kbEnter}},
                     cmOK,
                     true},
        TClosingCase{"InfoSpaceOnOk", TDialogKind::ProgramInfo, {kToOk, {kbSpace}}, cmOK, true},
        TClosingCase{
            "InfoSpaceOnCancel", TDialogKind::ProgramInfo, {kToCancel, {kbSpace}}, cmCancel, false},
        TClosingCase{"InfoAltOFromTheNameLine", TDialogKind::ProgramInfo, {{kbAltO}}, cmOK, true},
        TClosingCase{"InfoOWhileOnCancel",
                     TDialogKind::ProgramInfo,
                     {kToCancel, {KeyCodeForChar('O')}},
                     cmOK,
                     true},
        TClosingCase{"InfoLowerOWhileOnOk",
                     TDialogKind::ProgramInfo,
                     {kToOk, {KeyCodeForChar('o')}},
                     cmOK,
                     true},
        TClosingCase{"InfoEsc", TDialogKind::ProgramInfo, {{kbEsc}}, cmCancel, false},
        TClosingCase{"InfoClickOk", TDialogKind::ProgramInfo, {pis::kOkFace}, cmOK, true},
        TClosingCase{
            "InfoClickCancel", TDialogKind::ProgramInfo, {pis::kCancelFace}, cmCancel, false},
        TClosingCase{
            "InfoClickCloseIcon", TDialogKind::ProgramInfo, {pis::kCloseIcon}, cmCancel, false},
        // About box.
        TClosingCase{"AboutEnter", TDialogKind::About, {{kbEnter}}, cmOK, false},
        TClosingCase{"AboutSpace", TDialogKind::About, {{kbSpace}}, cmOK, false},
        TClosingCase{"AboutAltO", TDialogKind::About, {{kbAltO}}, cmOK, false},
        TClosingCase{"AboutO", TDialogKind::About, {{KeyCodeForChar('O')}}, cmOK, false},
        TClosingCase{"AboutEsc", TDialogKind::About, {{kbEsc}}, cmCancel, false},
        TClosingCase{"AboutClickOk", TDialogKind::About, {kAboutOk}, cmOK, false},
        TClosingCase{"AboutClickCloseIcon", TDialogKind::About, {kAboutClose}, cmCancel, false},
        // Completion notice.
        TClosingCase{"CompleteEnter", TDialogKind::Complete, {{kbEnter}}, cmOK, false},
        TClosingCase{"CompleteSpace", TDialogKind::Complete, {{kbSpace}}, cmOK, false},
        TClosingCase{"CompleteEsc", TDialogKind::Complete, {{kbEsc}}, cmCancel, false},
        TClosingCase{"CompleteClickOk", TDialogKind::Complete, {kCompleteOk}, cmOK, false},
        TClosingCase{
            "CompleteClickCloseIcon", TDialogKind::Complete, {kCompleteClose}, cmCancel, false}),
    [](const ::testing::TestParamInfo<TClosingCase>& test) { return test.param.label; });

using DialogKeys = DialogTest;

TEST_F(DialogKeys, CompletionNoticeHasNoHotKey) {
    // "OK" carries no tilde: neither O nor Alt+O presses it.
    TScreenBuffer before;
    Script({[&](TPilot& d) {
                before = d.Frame();
                d.PushKey(KeyCodeForChar('O'));
                d.PushKey(KeyCodeForChar('o'));
                d.PushKey(kbAltO);
            },
            [&](TPilot& d) {
                EXPECT_TRUE(d.ShowsFrame(before)) << "the notice changed";
                d.PushKey(kbEsc);
            }});
    EXPECT_EQ(RunDialog(TDialogKind::Complete), cmCancel);
    EXPECT_TRUE(ScriptDone());
}

TEST_F(DialogKeys, ReleasingTheMouseOffTheButtonDoesNotPressIt) {
    // Held on OK, dragged off and let go over the dialog: the dialog stays open.
    Script({[](TPilot& d) {
                d.Drag(pis::kOkFace, pis::kOkFace + TPoint{0, 3});
            },
            [](TPilot& d) {
                EXPECT_TRUE(pis::Focuses(d, "OK")) << "the press focused it";
                d.PushKey(kbEsc);
            }});
    EXPECT_EQ(RunDialog(TDialogKind::ProgramInfo), cmCancel);
    EXPECT_TRUE(ScriptDone());
}

}  // namespace
