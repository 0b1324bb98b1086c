// What the application shows at a glance, in a few words for tables and failure messages:
// "main" (nothing open), "File:About" (a menu box open, its current item), or
// "dialog:Complete" (the title of the dialog that runs).
#pragma once

#include <string>

#include "framework/headless_driver.h"

std::string ScreenState(const THeadlessDriver& d);
