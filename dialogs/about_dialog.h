// The About box: the product's name, what it is, its version and its maker's copyright.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/dialog.h"

// A new About box, not yet shown.
std::unique_ptr<TDialog> NewAboutDialog();

// Shows the About box on the desktop until the user closes it, then frees it. Returns the
// command that closed it (cmOK or cmCancel), which the program does not look at.
std::uint16_t RunAboutDialog();
