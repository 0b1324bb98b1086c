// The application's handler: which events it carries out and clears, and how nothing of the
// menu, the hot keys or Alt-X reaches the program while a dialog runs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app_fixture.h"
#include "framework/commands.h"
#include "framework/desktop.h"
#include "screen_state.h"
#include "shared/commands.h"
#include "shared/program_info_rec.h"

namespace {

// ---- Inert while a dialog runs ----

enum class TOpenDialog { AboutAtStartUp, ProgramInfo, Notice };

// One input as the events that make it up; a click is a press and a release at the same spot.
struct TInertInput {
    const char* Name;
    std::vector<TEvent> Input;
};

// Row 0 holds the menu bar and row 24, the last of the pilot's 25, the status line. Column 3 falls
// on "File" above and on "Alt-X" below, column 12 on "Make Program".
const TInertInput kInertInputs[] = {
    {"AltX", {TEvent::Key(kbAltX)}},
    {"AltF", {TEvent::Key(kbAltF)}},
    {"AltM", {TEvent::Key(kbAltM)}},
    {"AltA", {TEvent::Key(kbAltA)}},
    {"AltP", {TEvent::Key(kbAltP)}},
    {"AltB", {TEvent::Key(kbAltB)}},
    {"F10", {TEvent::Key(kbF10)}},
    {"ClickOnFile", {TEvent::MouseAt(evMouseDown, {3, 0}), TEvent::MouseAt(evMouseUp, {3, 0})}},
    {"ClickOnMake", {TEvent::MouseAt(evMouseDown, {12, 0}), TEvent::MouseAt(evMouseUp, {12, 0})}},
    {"ClickOnAltX", {TEvent::MouseAt(evMouseDown, {3, 24}), TEvent::MouseAt(evMouseUp, {3, 24})}},
};

// Gives the first half of a test's name, so it keeps to letters; GoogleTest takes no spaces or
// punctuation there.
std::string DialogName(TOpenDialog dialog) {
    switch (dialog) {
        case TOpenDialog::AboutAtStartUp:
            return "AboutAtStartUp";
        case TOpenDialog::ProgramInfo:
            return "ProgramInfo";
        case TOpenDialog::Notice:
            return "Notice";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

void PrintTo(TOpenDialog dialog, std::ostream* os) {
    *os << DialogName(dialog);
}
void PrintTo(const TInertInput& input, std::ostream* os) {
    *os << input.Name;
}

// Pairs each of the three dialogs with each of the ten inputs, 30 tests in all.
class InertWhileADialogRuns
    : public AppTest,
      public ::testing::WithParamInterface<std::tuple<TOpenDialog, TInertInput>> {};

// The whole script is queued before Start, because the About box already runs inside that call. It
// opens the dialog, sends the input, compares the screen, closes the dialog and then tries the
// menu and Alt-X again.
TEST_P(InertWhileADialogRuns, AndEverythingWorksAgainAfterwards) {
    // Plain references, not a structured binding: the lambdas below capture them.
    const TOpenDialog dialog = std::get<0>(GetParam());
    const TInertInput& input = std::get<1>(GetParam());
    std::string title;
    switch (dialog) {
        case TOpenDialog::AboutAtStartUp:
            title = "dialog:About";
            break;
        case TOpenDialog::ProgramInfo:
            title = "dialog:Program Information";
            // The first Esc closes the About box of the start-up; only then can Alt-P reach the
            // main screen.
            pilot.PushKey(kbEsc);
            pilot.Then([](TPilot& s) { s.PushKey(kbAltP); });
            break;
        case TOpenDialog::Notice:
            title = "dialog:Complete";
            pilot.PushKey(kbEsc);
            pilot.Then([](TPilot& s) { s.PushKey(kbAltB); });
            break;
    }
    // Declared outside the steps because one step fills it and the next compares with it.
    TScreenBuffer before;
    pilot.Then([&](TPilot& s) {
        EXPECT_TRUE(InState(s, title));
        before = s.Frame();
        s.Send(input.Input);
    });
    pilot.Then([&](TPilot& s) {
        // An identical frame shows that the input opened, moved and closed nothing. The Esc that
        // follows is meant for the dialog itself.
        EXPECT_TRUE(s.ShowsFrame(before));
        s.PushKey(kbEsc);
    });
    // The same kind of key that was inert before must now open the File menu, and Alt-X must end
    // Run.
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(InState(s, "main"));
        s.PushKey(kbAltF);
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(InState(s, "File:About"));
        s.PushKey(kbEsc);
        s.PushKey(kbAltX);
    });
    Start();
    app->Run();
    // A step left over would mean that its checks had not run.
    EXPECT_EQ(pilot.Left(), 0);
    // Begin Make writes its file before the notice appears, under the placeholder name "Program".
    // With the other two dialogs the folder must stay empty, so an Alt-B that got through would
    // show here as well.
    const std::vector<std::string> made = dialog == TOpenDialog::Notice
                                              ? std::vector<std::string>{"Program.PAS"}
                                              : std::vector<std::string>{};
    EXPECT_EQ(dir.Names(), made);
}

INSTANTIATE_TEST_SUITE_P(DialogsAndInputs, InertWhileADialogRuns,
                         ::testing::Combine(::testing::Values(TOpenDialog::AboutAtStartUp,
                                                              TOpenDialog::ProgramInfo,
                                                              TOpenDialog::Notice),
                                            ::testing::ValuesIn(kInertInputs)),
                         [](const auto& test) {
                             // Gives names such as "Notice_AltX".
                             return DialogName(std::get<0>(test.param)) + "_" +
                                    std::get<1>(test.param).Name;
                         });

// ---- What the handler carries out and clears ----

struct TDispatchCase {
    const char* Name;
    TEvent Event;
    std::string Shown;  // the dialog that runs, "" for none
    // Whether the handler must turn the event into evNothing and leave the application's address
    // in it.
    bool Cleared;
};

void PrintTo(const TDispatchCase& c, std::ostream* os) {
    *os << c.Name;
}

class Dispatch : public AppTest, public ::testing::WithParamInterface<TDispatchCase> {};

// Hands the event straight to HandleEvent, without Run. A dialog runs inside that call, so the
// queued step is taken during it and notes which one is open; if none opens, the step is not taken
// and `shown` stays empty.
TEST_P(Dispatch, CarriesOutAndClearsOnlyItsThreeCommands) {
    const TDispatchCase& c = GetParam();
    pilot.PushKey(kbEsc);
    Start();
    std::string shown;
    // Whatever runs is closed with Esc, which cancels the Program Information dialog.
    pilot.Then([&](TPilot& s) {
        shown = ScreenState(s);
        s.PushKey(kbEsc);
    });
    // Set after Start, which stores the placeholder texts and would overwrite it.
    ProgramInfoRec.ProgramName = "Kept";
    // A copy, because the handler changes its event and the original is needed for the comparison
    // below.
    TEvent event = c.Event;
    app->HandleEvent(event);
    EXPECT_EQ(shown, c.Shown);
    if (c.Cleared) {
        EXPECT_EQ(event.What, evNothing);
        EXPECT_EQ(event.Message.InfoPtr, static_cast<void*>(&*app));
    } else {
        // For the case that arrives already cleared, both sides are evNothing.
        EXPECT_EQ(event.What, c.Event.What);
        EXPECT_EQ(event.Message.Command, c.Event.Message.Command);
    }
    // A cancelled dialog leaves the record alone.
    EXPECT_EQ(ProgramInfoRec.ProgramName.Str(), "Kept");
}

// Leaves the command number in place, so a handler that looked at the number without the kind of
// event would wrongly carry it out.
TEvent Cleared(std::uint16_t command) {
    TEvent e = TEvent::Command(command);
    e.What = evNothing;
    return e;
}

// 99 and 103 lie just outside the program's range of 100 to 102, and the broadcast carries 100 in
// an event that is not a command.
INSTANTIATE_TEST_SUITE_P(
    Events, Dispatch,
    ::testing::Values(TDispatchCase{"About", TEvent::Command(cmAbout), "dialog:About", true},
                      TDispatchCase{"ProgramInfoCancelled", TEvent::Command(cmProgramInfo),
                                    "dialog:Program Information", true},
                      TDispatchCase{"BeginMake", TEvent::Command(cmBeginMake), "dialog:Complete",
                                    true},
                      TDispatchCase{"Command103", TEvent::Command(103), "", false},
                      TDispatchCase{"Command99", TEvent::Command(99), "", false},
                      TDispatchCase{"OK", TEvent::Command(cmOK), "", false},
                      TDispatchCase{"BroadcastOf100", TEvent::Broadcast(cmAbout), "", false},
                      TDispatchCase{"AlreadyCleared", Cleared(cmAbout), "", false}),
    [](const auto& test) { return std::string(test.param.Name); });

// A view on the desktop that takes command 100 for itself.
class TAboutTaker : public TView {
  public:
    // Commands go to the focused view, and only a selectable view can become that.
    explicit TAboutTaker(const TRect& r) : TView(r) { Options |= ofSelectable; }
    void HandleEvent(TEvent& event) override {
        TView::HandleEvent(event);
        if (event.What == evCommand && event.Message.Command == cmAbout) {
            ++taken;
            // Also records this view's address in the event, which the test below reads back.
            ClearEvent(event);
        }
    }
    int taken = 0;
};

// The desktop's view gets the command before the application looks at it, so the About box must
// not open.
TEST_F(Dispatch, ACommandTheInheritedHandlerClearedIsNotCarriedOut) {
    pilot.PushKey(kbEsc);
    Start();
    // The desktop takes over ownership; the plain pointer is good only as long as the view stays
    // inserted.
    TAboutTaker* taker = Desktop->Insert(std::make_unique<TAboutTaker>(TRect(0, 0, 1, 1)));
    bool ran = false;
    // Taken only if the About box opens after all; Esc then closes it, so the test fails instead
    // of waiting.
    pilot.Then([&](TPilot& s) {
        ran = true;
        s.PushKey(kbEsc);
    });
    TEvent event = TEvent::Command(cmAbout);
    app->HandleEvent(event);
    EXPECT_EQ(taker->taken, 1);
    EXPECT_FALSE(ran);
    EXPECT_EQ(event.What, evNothing);
    // The taker's address, not the application's: nobody cleared the event a second time.
    EXPECT_EQ(event.Message.InfoPtr, static_cast<void*>(taker));
}

}  // namespace
