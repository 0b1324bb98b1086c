// What the application shows at a glance, in a few words for tables and failure messages:
// "main" (nothing open), "File:About" (a menu box open, its current item), or
// "dialog:Complete" (the title of the dialog that runs).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/headless_driver.h"
#include "support/pilot.h"

std::string ScreenState(const THeadlessDriver& d);
// The screen is in `state`; a mismatch shows the screen.
::testing::AssertionResult InState(const TPilot& pilot, const std::string& state);
