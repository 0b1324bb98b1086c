// A virtual X server (Xvfb) of the test's own, on a display number that the server picks itself.
#pragma once

#include <optional>
#include <string>

#include "support/process.h"

class TXServer {
  public:
    // Starts Xvfb with one 24-bit screen of `width` x `height` pixels, its log in `logPath`.
    TXServer(const std::string& logPath, int width = 1600, int height = 1200);

    // Whether it came up; if not, why.
    bool Started() const { return !display_.empty(); }
    const std::string& WhyNot() const { return whyNot_; }
    // ":N", for DISPLAY.
    const std::string& Display() const { return display_; }

  private:
    std::optional<TProcess> server_;
    std::string display_;
    std::string whyNot_;
};
