// The application's words for the generator's critical-error codes, as the prompt shows them on
// the bottom row over the main screen.
#include "app/critical_error_question.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app_fixture.h"
#include "generator/critical_error_hook.h"

namespace {

struct TQuestionCase {
    const char* Name;
    int Code;
    std::string Message;
};

void PrintTo(const TQuestionCase& c, std::ostream* os) {
    *os << c.Name;
}

class CriticalErrorQuestion : public AppTest,
                              public ::testing::WithParamInterface<TQuestionCase> {};

TEST_P(CriticalErrorQuestion, NamesTheFailureOnTheBottomRow) {
    const TQuestionCase& c = GetParam();
    pilot.PushKey(kbEsc);  // the About box at start-up
    Start();
    pilot.Then([&](TPilot& s) {
        std::string row = " " + c.Message;
        row.resize(56, ' ');
        EXPECT_TRUE(s.ShowsText(0, 24, row + "Enter Retry  Esc Cancel "));
        s.PushKey(kbEsc);
    });
    EXPECT_FALSE(AskCriticalError(c.Code));
    EXPECT_TRUE(pilot.Done());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CriticalErrorQuestion,
    ::testing::Values(TQuestionCase{"WriteProtected", kCriticalWriteProtected,
                                    "File system is read-only"},
                      TQuestionCase{"NotReady", kCriticalNotReady, "Device is not ready"},
                      TQuestionCase{"GeneralFailure", kCriticalGeneralFailure,
                                    "Input/output error on the device"},
                      // A code the generator does not give: the most general of the three.
                      TQuestionCase{"OtherCode", 7, "Input/output error on the device"}),
    [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
