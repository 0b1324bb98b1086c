// Begin Make in the running application: the whole way from the Program Information dialog to
// the notice and the file on disk, a make straight after start-up, and the critical-error
// prompt when the file cannot be created for a reason the user can put right.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "app/run_application.h"
#include "app_fixture.h"
#include "framework/menu_bar.h"
#include "framework/status_line.h"
#include "screen_state.h"
#include "shared/program_info_rec.h"
#include "support/process.h"
#include "support/source_fixture.h"

namespace {

using MakeFlow = AppTest;

TEST_F(MakeFlow, ProgramInfoThenBeginMakeWritesTheFileAndShowsTheNotice) {
    pilot.Then([](TPilot& s) {
        s.PushKey(kbAltM);
        s.PushKey(kbEnter);
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(InState(s, "dialog:Program Information"));
        s.Type("Hello");
        s.PushKey(kbTab);
        s.Type("A greeting");
        s.PushKey(kbTab);
        s.Type("Ada");
        s.PushKey(kbEnter);
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(InState(s, "main"));
        EXPECT_EQ(ProgramInfoRec.ProgramName.Str(), "Hello");
        s.PushKey(kbAltM);
        s.PushKey(kbDown);
        s.PushKey(kbEnter);
    });
    pilot.Then([&](TPilot& s) {
        // The file is complete before the notice shows.
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"Hello.PAS"});
        EXPECT_TRUE(InState(s, "dialog:Complete"));
        EXPECT_TRUE(s.ShowsText(25, 9, "Operation Complete"));
        s.PushKey(kbEnter);
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(InState(s, "main"));
        s.PushKey(kbAltX);
    });
    StartAndRun();
    EXPECT_EQ(pilot.Taken(), 5);
    EXPECT_EQ(ReadFile(dir / "Hello.PAS"),
              ExpectedSourceText("Hello", "A greeting", "Ada", ThisYear()));
}

// Straight after start-up the placeholders are the program's facts, by key or by mouse.
struct TFirstMakeCase {
    const char* Name;
    std::vector<TEvent> Make;
    std::vector<TEvent> CloseNotice;
};

void PrintTo(const TFirstMakeCase& c, std::ostream* os) {
    *os << c.Name;
}

class FirstMake : public AppTest, public ::testing::WithParamInterface<TFirstMakeCase> {};

TEST_P(FirstMake, UsesThePlaceholders) {
    pilot.Then([](TPilot& s) { s.Send(GetParam().Make); });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(InState(s, "dialog:Complete"));
        s.Send(GetParam().CloseNotice);
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(InState(s, "main"));
        s.PushKey(kbAltX);
    });
    StartAndRun();
    EXPECT_EQ(pilot.Taken(), 3);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Program.PAS"});
    EXPECT_EQ(ReadFile(dir / "Program.PAS"),
              ExpectedSourceText("Program", "Program Description", "Authors Name", ThisYear()));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FirstMake,
    ::testing::Values(
        TFirstMakeCase{"AltB", {TEvent::Key(kbAltB)}, {TEvent::Key(kbEsc)}},
        TFirstMakeCase{"MenuLetter",
                       {TEvent::Key(kbAltM), TEvent::Key(KeyCodeForChar('b'))},
                       {TEvent::Key(kbSpace)}},
        // The Make Program title, Begin Make, then the notice's OK button.
        TFirstMakeCase{
            "Mouse",
            {TEvent::MouseAt(evMouseDown, {12, 0}), TEvent::MouseAt(evMouseUp, {12, 0}),
             TEvent::MouseAt(evMouseDown, {12, 3}), TEvent::MouseAt(evMouseUp, {12, 3})},
            {TEvent::MouseAt(evMouseDown, {31, 11}), TEvent::MouseAt(evMouseUp, {31, 11})}}),
    [](const auto& test) { return std::string(test.param.Name); });

// ---- The critical-error prompt ----

// A socket named Program.PAS: the file system refuses to open it for writing as a device that
// is not ready, until the socket is removed.
class SocketInTheWay : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd_, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "Program.PAS");
        // The socket interface takes every kind of address as a sockaddr.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
        ASSERT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
    }
    void TearDown() override {
        if (fd_ >= 0) ::close(fd_);
        AppTest::TearDown();
    }
    static bool IsSocket(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    }
    int fd_ = -1;
};

const std::string kNotReadyRow =
    " Device is not ready" + std::string(36, ' ') + "Enter Retry  Esc Cancel ";

TEST_F(SocketInTheWay, EnterRetriesWhileTheFaultLastsThenTheMakeGoesOn) {
    pilot.PushKey(kbEsc);
    pilot.Then([](TPilot& s) { s.PushKey(kbAltB); });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(s.ShowsText(0, 24, kNotReadyRow));
        s.PushKey(kbEnter);
    });
    pilot.Then([](TPilot& s) {
        // Still in the way: the prompt is back.
        EXPECT_TRUE(s.ShowsText(0, 24, kNotReadyRow));
        ::unlink("Program.PAS");
        s.PushKey(kbEnter);
    });
    pilot.Then([](TPilot& s) {
        EXPECT_TRUE(InState(s, "dialog:Complete"));
        // The status line is back.
        EXPECT_TRUE(s.ShowsText(0, 24, " Alt-X" + std::string(74, ' ')));
        s.PushKey(kbEnter);
    });
    pilot.Then([](TPilot& s) { s.PushKey(kbAltX); });
    EXPECT_EQ(RunApplication(pilot), 0);
    EXPECT_EQ(pilot.Taken(), 5);
    EXPECT_EQ(pilot.Discards(), 2);
    EXPECT_EQ(ReadFile(dir / "Program.PAS"),
              ExpectedSourceText("Program", "Program Description", "Authors Name", ThisYear()));
}

// Runs `body` in a child process (in the same current directory) and collects what it wrote to
// standard output and standard error and its exit code. A failed expectation in the child is
// printed there and makes it exit with 1.
TProcessResult RunInChildWithErrors(const std::function<void()>& body) {
    TProcessOptions options;
    options.Body = [&body] {
        try {
            body();
        } catch (const std::exception& e) {
            std::printf("exception: %s\n", e.what());
            return 250;
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    };
    options.Stderr.Kind = TOutputTo::TKind::Stdout;
    options.NoCoreFile = false;
    return RunProcess(options);
}

TEST_F(SocketInTheWay, EscEndsTheProgramWithTheReportFor21) {
    const TProcessResult end = RunInChildWithErrors([this] {
        pilot.PushKey(kbEsc);
        pilot.Then([](TPilot& s) { s.PushKey(kbAltB); });
        pilot.Then([](TPilot& s) {
            EXPECT_TRUE(s.ShowsText(0, 24, kNotReadyRow));
            // Keys other than Enter and Esc change nothing.
            s.Type("rc ");
            s.PushKey(kbAltX);
            s.PushKey(kbEsc);
        });
        RunApplication(pilot);
        ADD_FAILURE() << "the program went on after the cancelled create";
    });
    EXPECT_EQ(end.ExitCode, 21) << end.Output;
    EXPECT_THAT(end.Output,
                ::testing::MatchesRegex("Runtime error 021 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"));
    // Nothing was written: the socket is still there, alone.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Program.PAS"});
    EXPECT_TRUE(IsSocket(dir / "Program.PAS"));
}

// ---- The main routine's run ----

using MainRoutine = AppTest;

TEST_F(MainRoutine, RunsUntilQuitThenDisposesOfEverything) {
    pilot.PushKey(kbEsc);
    pilot.Then([](TPilot& s) {
        EXPECT_NE(MenuBar, nullptr);
        EXPECT_NE(StatusLine, nullptr);
        s.PushKey(kbAltF);
        s.PushKey(KeyCodeForChar('x'));
    });
    EXPECT_EQ(RunApplication(pilot), 0);
    EXPECT_EQ(pilot.Taken(), 1);
    EXPECT_EQ(TProgram::Application, nullptr);
    EXPECT_EQ(MenuBar, nullptr);
    EXPECT_EQ(StatusLine, nullptr);
    EXPECT_EQ(TProgram::ScreenDriver(), nullptr);
}

}  // namespace
