// The whole application on a pilot screen, run inside a temporary folder of its own
// (the current directory is where Begin Make writes), which the fixture restores afterwards.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/generator_app.h"
#include "support/pilot.h"
#include "support/temp_dir.h"

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the application; the About box runs meanwhile, so the script must close it.
    void Start() { app.emplace(); }
    // Builds it with the About box closed by Esc, and runs it until it quits.
    void StartAndRun();

    TTempDir dir;
    TPilot pilot{80, 25};
    std::optional<TGeneratorApp> app;

  private:
    std::string savedCwd_;
};
