#include "dialogs/about_dialog.h"

#include "framework/button.h"
#include "framework/commands.h"
#include "framework/desktop.h"
#include "framework/label.h"
#include "framework/program.h"

std::unique_ptr<TDialog> NewAboutDialog() {
    TRect r;
    r.Assign(20, 5, 60, 20);
    auto dialog = std::make_unique<TDialog>(r, "About ");

    // Lines of fixed text: labels without a control, each cut at its row's width less one.
    r.Assign(11, 2, 31, 3);
    dialog->Insert(std::make_unique<TLabel>(r, "Skelwright", nullptr));
    r.Assign(3, 4, 37, 5);
    dialog->Insert(std::make_unique<TLabel>(r, "A Turbo Vision Program Generator", nullptr));
    r.Assign(11, 6, 32, 7);
    dialog->Insert(std::make_unique<TLabel>(r, "Version 1.0", nullptr));
    r.Assign(3, 8, 37, 9);
    dialog->Insert(std::make_unique<TLabel>(r, "Copyright (c) 2026 Skelwright", nullptr));
    r.Assign(9, 10, 31, 11);
    dialog->Insert(std::make_unique<TLabel>(r, "All rights reserved.", nullptr));

    // The only control that takes the focus, so it has it when the box opens.
    r.Assign(15, 12, 25, 14);
    dialog->Insert(std::make_unique<TButton>(r, "~O~K", cmOK, bfDefault));
    return dialog;
}

std::uint16_t RunAboutDialog() {
    const std::unique_ptr<TDialog> dialog = NewAboutDialog();
    return Desktop->ExecView(dialog.get());
}
