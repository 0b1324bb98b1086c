/*
 * Builds the application's screen and turns its menu commands into dialogs and makes. Menu items
 * and the status key only carry command numbers; HandleEvent maps three of them to operations.
 * These share ProgramInfoRec: the dialog is given it to edit, and the make reads the same record.
 */
#include "app/generator_app.h"

#include "app/disk_file_name.h"
#include "dialogs/about_dialog.h"
#include "dialogs/complete_dialog.h"
#include "dialogs/program_info_dialog.h"
#include "framework/commands.h"
#include "framework/desktop.h"
#include "framework/menu.h"
#include "framework/menu_bar.h"
#include "framework/status_line.h"
#include "shared/commands.h"
#include "shared/program_info_rec.h"

// Keeps state out of this class: a data member that enlarges it stops the build.
static_assert(sizeof(TGeneratorApp) == sizeof(TApplication),
              "the application object has no data of its own");

namespace {

// Help contexts of the menu's titles and items.
constexpr std::uint16_t hcFile = 1;
constexpr std::uint16_t hcAbout = 2;
constexpr std::uint16_t hcExit = 3;
constexpr std::uint16_t hcMakeProgram = 4;
constexpr std::uint16_t hcProgramInfo = 5;
constexpr std::uint16_t hcBeginMake = 6;

}  // namespace

// Inside this constructor virtual calls reach this class's own overrides, so the menu bar and
// status line below are the ones built. Init() comes first because the About box needs the screen.
TGeneratorApp::TGeneratorApp() {
    Init();
    AboutDialog();
    ProgramInfoRec.ProgramName = kPlaceholderName;
    ProgramInfoRec.ProgramDescription = kPlaceholderDescription;
    ProgramInfoRec.AuthorsName = kPlaceholderAuthor;
}

void TGeneratorApp::HandleEvent(TEvent& event) {
    TApplication::HandleEvent(event);
    // Tested after the inherited handler, so an event it has already cleared is not acted on
    // twice.
    if (event.What != evCommand) return;
    switch (event.Message.Command) {
        case cmAbout:
            AboutDialog();
            break;
        case cmProgramInfo:
            ProgramInfo();
            break;
        case cmBeginMake:
            MakeProgram();
            break;
        // Returns without clearing, so commands such as cmQuit are left as the inherited handler
        // left them.
        default:
            return;
    }
    ClearEvent(event);
}

void TGeneratorApp::InitMenuBar() {
    TRect r = GetExtent();
    // The lower edge is exclusive: one more than the top gives a single row.
    r.b.y = r.a.y + 1;
    auto fileMenu = NewMenu(NewItem("~A~bout", "", kbAltA, cmAbout, hcAbout,
                                    NewItem("E~x~it", "", kbNoKey, cmQuit, hcExit)));
    auto makeMenu = NewMenu(NewItem("~P~rogram info", "", kbAltP, cmProgramInfo, hcProgramInfo,
                                    NewItem("~B~egin Make", "", kbAltB, cmBeginMake, hcBeginMake)));
    // Init() hands it to the program, which owns it from then on.
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
    MenuBar = new TMenuBar(
        r, NewMenu(NewSubMenu("~F~ile", hcFile, std::move(fileMenu),
                              NewSubMenu("~M~ake Program", hcMakeProgram, std::move(makeMenu)))));
}

void TGeneratorApp::InitStatusLine() {
    TRect r = GetExtent();
    r.a.y = r.b.y - 1;
    // Init() hands it to the program, which owns it from then on.
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
    StatusLine =
        new TStatusLine(r, NewStatusDef(0, 0xFFFF, NewStatusKey("~Alt-X~", kbAltX, cmQuit)));
}

void TGeneratorApp::AboutDialog() {
    RunAboutDialog();
}

void TGeneratorApp::ProgramInfo() {
    RunProgramInfo(ProgramInfoRec);
}

void TGeneratorApp::MakeProgram() {
    MakeProgramFile(ProgramInfoRec);
    // The notice stays owned here and is freed on return; ExecView only borrows it.
    const std::unique_ptr<TDialog> notice = CompleteDialog();
    Desktop->ExecView(notice.get());
}
