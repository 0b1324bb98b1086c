// The Program Information dialog, where the user types the program's name, its description and
// the author's name, and its run on ProgramInfoRec.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/dialog.h"
#include "shared/program_info_rec.h"

// A new dialog, not yet shown nor loaded, its focus on the first field of `rec` that still
// holds its placeholder (the OK button when none does).
std::unique_ptr<TDialog> ProgramInfoDialog(const TProgramInfoRec& rec);
// The same for the program's record, ProgramInfoRec.
std::unique_ptr<TDialog> ProgramInfoDialog();

// Loads the dialog from `rec`, runs it on the desktop and, unless it ended with cmCancel,
// stores the three texts back into `rec`. Returns the command that ended the run.
std::uint16_t RunProgramInfo(TProgramInfoRec& rec);
