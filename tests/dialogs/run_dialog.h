// Runs one of the program's three dialogs the way the program does, for tables over all three.
#pragma once

#include <cstdint>
#include <ostream>

#include "dialogs/about_dialog.h"
#include "dialogs/complete_dialog.h"
#include "dialogs/program_info_dialog.h"
#include "framework/desktop.h"
#include "framework/program.h"

enum class TDialogKind { ProgramInfo, About, Complete };

inline const char* DialogName(TDialogKind kind) {
    switch (kind) {
        case TDialogKind::ProgramInfo:
            return "ProgramInfo";
        case TDialogKind::About:
            return "About";
        case TDialogKind::Complete:
            return "Complete";
    }
    return "?";
}

inline void PrintTo(TDialogKind kind, std::ostream* os) {
    *os << DialogName(kind);
}

// The command that ended the run. The Program Information dialog edits ProgramInfoRec; the
// completion notice is run and freed as the Begin Make run does.
inline std::uint16_t RunDialog(TDialogKind kind) {
    switch (kind) {
        case TDialogKind::ProgramInfo:
            return RunProgramInfo(ProgramInfoRec);
        case TDialogKind::About:
            return RunAboutDialog();
        case TDialogKind::Complete:
            return Desktop->ExecView(CompleteDialog().get());
    }
    return 0;
}
