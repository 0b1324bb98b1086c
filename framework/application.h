// TApplication: the program with the framework's default desktop, menu bar and status line.
#pragma once

#include "framework/program.h"

class TApplication : public TProgram {
  public:
    TApplication() = default;
};
