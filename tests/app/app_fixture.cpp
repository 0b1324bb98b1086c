/*
 * Moves each test into its temporary folder and back again, with the pilot as the screen driver in
 * between.
 */
#include "app_fixture.h"

#include <unistd.h>

#include <climits>

void AppTest::SetUp() {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    TProgram::SetScreenDriver(&pilot);
}

void AppTest::TearDown() {
    // The application is destroyed while its screen driver is still set.
    app.reset();
    TProgram::SetScreenDriver(nullptr);
    if (!savedCwd_.empty()) {
        EXPECT_EQ(::chdir(savedCwd_.c_str()), 0);
    }
}

void AppTest::StartAndRun() {
    pilot.PushKey(kbEsc);
    Start();
    app->Run();
}
