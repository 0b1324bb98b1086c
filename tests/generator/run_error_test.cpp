// The failure report: its exact form, and the end of the program on an exhausted heap.
#include "shared/run_error.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "support/address_space.h"
#include "support/child_process.h"

namespace {

// Checks the failure report, the order of the exit hooks and the end of a process whose heap runs
// out. Formatting and hooks are tested in the test process itself, from tables of cases. RunError
// and the exhausted heap end the process they happen in, so both run in a child whose output and
// exit code are compared afterwards.
struct TReportCase {
    int Code;
    TErrorPlace Place;
    const char* Line;
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of TReportCase;
// without it a failing case prints as raw bytes.
void PrintTo(const TReportCase& c, std::ostream* os) {
    *os << c.Line;
}

class FormatRunErrorTest : public ::testing::TestWithParam<TReportCase> {};

TEST_P(FormatRunErrorTest, ThreeDigitsAndUpperCaseHex) {
    const TReportCase& c = GetParam();
    EXPECT_EQ(FormatRunError(c.Code, c.Place), c.Line);
}

// Zeros fill the number to three digits (3 gives 003) and each half of the place to four (0x000B
// gives 000B).
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatRunErrorTest,
    ::testing::Values(TReportCase{3, {0x0001, 0x0001}, "Runtime error 003 at 0001:0001.\r\n"},
                      TReportCase{19, {0x0001, 0x0001}, "Runtime error 019 at 0001:0001.\r\n"},
                      TReportCase{101, {0x0002, 0x000B}, "Runtime error 101 at 0002:000B.\r\n"},
                      TReportCase{101, {0x0003, 0x00B4}, "Runtime error 101 at 0003:00B4.\r\n"},
                      TReportCase{5, {0x0004, 0x00B5}, "Runtime error 005 at 0004:00B5.\r\n"},
                      TReportCase{203, {0x00CB, 0x0000}, "Runtime error 203 at 00CB:0000.\r\n"},
                      TReportCase{0, {0xABCD, 0xEF09}, "Runtime error 000 at ABCD:EF09.\r\n"}));

TEST(RunError, WritesTheReportAndExitsWithTheNumber) {
    const TProcessResult result = RunInChild([] { RunError(101, TErrorPlace{0x0003, 0x00B4}); });
    EXPECT_EQ(result.Output, "Runtime error 101 at 0003:00B4.\r\n");
    EXPECT_EQ(result.ExitCode, 101);
}

// The order the hooks ran in, as their numbers.
std::string hooksRun;

// Each character gives a function of its own, so a case can name the hook to remove and read the
// order from the characters.
template <char N>
void Hook() {
    hooksRun.push_back(N);
}

// Registrations and removals, then the run: every hook still registered runs once, the last
// registered first, however many there are and whichever slots were freed before.
struct HookCase {
    const char* Name;
    std::vector<std::pair<bool, TExitHook>> Steps;  // true: add, false: remove
    const char* Order;
};

void PrintTo(const HookCase& c, std::ostream* os) {
    *os << c.Name;
}

class ExitHooks : public ::testing::TestWithParam<HookCase> {};

TEST_P(ExitHooks, RunOnceLastRegisteredFirst) {
    const HookCase& c = GetParam();
    // The string outlives a case; leftovers of the one before would spoil the comparison.
    hooksRun.clear();
    for (const auto& [add, hook] : c.Steps) {
        if (add) {
            AddExitHook(hook);
        } else {
            RemoveExitHook(hook);
        }
    }
    RunExitHooks();
    EXPECT_EQ(hooksRun, c.Order);
    RunExitHooks();  // each ran once: none is left
    EXPECT_EQ(hooksRun, c.Order);
}

constexpr bool kAdd = true;
constexpr bool kRemove = false;

// AddedAfterARemoval leaves 2, 3 and 4, so the order is 432: taking over a freed slot must not
// make 4 run last. In RemovedAndAddedAgain, 1 counts from its second registration and so runs
// before 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitHooks,
    ::testing::Values(
        HookCase{"Three", {{kAdd, Hook<'1'>}, {kAdd, Hook<'2'>}, {kAdd, Hook<'3'>}}, "321"},
        HookCase{"Nine",
                 {{kAdd, Hook<'1'>},
                  {kAdd, Hook<'2'>},
                  {kAdd, Hook<'3'>},
                  {kAdd, Hook<'4'>},
                  {kAdd, Hook<'5'>},
                  {kAdd, Hook<'6'>},
                  {kAdd, Hook<'7'>},
                  {kAdd, Hook<'8'>},
                  {kAdd, Hook<'9'>}},
                 "987654321"},
        HookCase{"AddedAfterARemoval",
                 {{kAdd, Hook<'1'>},
                  {kAdd, Hook<'2'>},
                  {kAdd, Hook<'3'>},
                  {kRemove, Hook<'1'>},
                  {kAdd, Hook<'4'>}},
                 "432"},
        HookCase{"RemovedInTheMiddle",
                 {{kAdd, Hook<'1'>}, {kAdd, Hook<'2'>}, {kAdd, Hook<'3'>}, {kRemove, Hook<'2'>}},
                 "31"},
        HookCase{"RemovedAndAddedAgain",
                 {{kAdd, Hook<'1'>}, {kAdd, Hook<'2'>}, {kRemove, Hook<'1'>}, {kAdd, Hook<'1'>}},
                 "12"}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST(RunError, ExhaustedHeapEndsWith203) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves the address space and ends a failed "
                        "allocation itself, so the heap cannot run out here";
    }
    const TProcessResult result = RunInChild([] {
        InstallHeapErrorHandler();
        // The limit counts address space, so the blocks need not be written to: 32 of them, at 16
        // MiB each, would already fill the 512 MiB.
        if (!CapAddressSpace(512u << 20)) ChildFail("RLIMIT_AS");
        std::vector<std::unique_ptr<char[]>> blocks;
        // Reserved up front so that the vector does not grow in the loop and the failing request
        // is one for a block.
        blocks.reserve(1024);
        for (int i = 0; i < 1024; ++i)
            blocks.push_back(std::make_unique_for_overwrite<char[]>(16u << 20));
        // Reached only when all 1024 blocks were granted; the text then fails the comparison of
        // Output.
        ChildWrite("the heap did not run out\n");
    });
    EXPECT_EQ(result.Output, "Runtime error 203 at 00CB:0000.\r\n");
    EXPECT_EQ(result.ExitCode, 203);
}

}  // namespace
