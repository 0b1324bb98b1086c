// The completion notice "Operation Complete" that ends every successful Begin Make.
#pragma once

#include <memory>

#include "framework/dialog.h"

// A new notice, not yet shown; the caller runs it on the desktop and ignores how it was closed.
std::unique_ptr<TDialog> CompleteDialog();
