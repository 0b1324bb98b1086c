// The main routine's work once it has a screen: the one application object built, run until
// the user quits, and destroyed again.
#pragma once

#include "framework/screen_driver.h"

// Runs Skelwright on `screen` with the critical-error prompt as the generator's handler.
// Returns the exit code of a normal end, 0.
int RunApplication(TScreenDriver& screen);
