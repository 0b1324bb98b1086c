#include "dialogs/program_info_dialog.h"

#include "framework/button.h"
#include "framework/commands.h"
#include "framework/desktop.h"
#include "framework/input_line.h"
#include "framework/program.h"
#include "framework/static_text.h"

namespace {

// Moves the focus from the author's line (the last control inserted) to the first field that
// still holds its placeholder, or to the OK button when none does. The comparison is exact.
void ChooseFocus(TDialog& dialog, const TProgramInfoRec& rec) {
    if (rec.ProgramName == kPlaceholderName) {
        dialog.SelectNext(true);
        dialog.SelectNext(true);
    } else if (rec.ProgramDescription == kPlaceholderDescription) {
        dialog.SelectNext(true);
    } else if (rec.AuthorsName == kPlaceholderAuthor) {
        // The author's line has the focus already.
    } else {
        dialog.SelectNext(false);
    }
}

}  // namespace

std::unique_ptr<TDialog> ProgramInfoDialog(const TProgramInfoRec& rec) {
    TRect r;
    r.Assign(16, 2, 60, 17);
    auto dialog = std::make_unique<TDialog>(r, "Program Information");

    // The order of insertion is the Tab order and the order of the record's fields.
    r.Assign(7, 11, 15, 13);
    dialog->Insert(std::make_unique<TButton>(r, "~O~K", cmOK, bfDefault));
    r.Assign(26, 11, 36, 13);
    dialog->Insert(std::make_unique<TButton>(r, "Cancel", cmCancel, bfNormal));
    r.Assign(16, 2, 28, 3);
    dialog->Insert(std::make_unique<TStaticText>(r, "Program Name"));
    r.Assign(16, 3, 28, 4);
    dialog->Insert(std::make_unique<TInputLine>(r, TProgramInfoRec::kNameCapacity));
    r.Assign(13, 5, 32, 6);
    dialog->Insert(std::make_unique<TStaticText>(r, "Program Description"));
    r.Assign(7, 6, 36, 7);
    dialog->Insert(std::make_unique<TInputLine>(r, TProgramInfoRec::kDescriptionCapacity));
    r.Assign(16, 8, 28, 9);
    dialog->Insert(std::make_unique<TStaticText>(r, "Authors Name"));
    r.Assign(7, 9, 36, 10);
    dialog->Insert(std::make_unique<TInputLine>(r, TProgramInfoRec::kAuthorCapacity));

    ChooseFocus(*dialog, rec);
    return dialog;
}

std::unique_ptr<TDialog> ProgramInfoDialog() {
    return ProgramInfoDialog(ProgramInfoRec);
}

std::uint16_t RunProgramInfo(TProgramInfoRec& rec) {
    const std::unique_ptr<TDialog> dialog = ProgramInfoDialog(rec);
    dialog->SetData(&rec);
    const std::uint16_t command = Desktop->ExecView(dialog.get());
    if (command != cmCancel) dialog->GetData(&rec);
    return command;
}
