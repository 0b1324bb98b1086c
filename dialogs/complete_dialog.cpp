#include "dialogs/complete_dialog.h"

#include "framework/button.h"
#include "framework/commands.h"
#include "framework/static_text.h"

std::unique_ptr<TDialog> CompleteDialog() {
    TRect r;
    r.Assign(17, 6, 49, 14);
    auto dialog = std::make_unique<TDialog>(r, "Complete");

    r.Assign(8, 2, 26, 3);
    dialog->Insert(std::make_unique<TStaticText>(r, "Operation Complete"));
    r.Assign(12, 4, 18, 6);
    dialog->Insert(std::make_unique<TButton>(r, "OK", cmOK, bfDefault));

    // Moves the focus on from the last control that takes it to the first; the button is the
    // only one, so the focus stays on it.
    dialog->SelectNext(false);
    return dialog;
}
