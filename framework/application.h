// TApplication: what a program derives its application object from. It adds nothing to
// TProgram, which builds the desktop, the menu bar and the status line and runs the event loop.
#pragma once

#include "framework/program.h"

class TApplication : public TProgram {
  public:
    TApplication() = default;
};
