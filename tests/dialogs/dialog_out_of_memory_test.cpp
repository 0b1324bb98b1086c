// Running out of memory while a dialog is being built ends the program with the run-time error
// report for heap overflow, error 203, and that exit code. Each case runs in a child process
// whose address space is capped just above what it uses once warmed up.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/run_error.h"
#include "support/address_space.h"
#include "support/child_process.h"
#include "tests/dialogs/run_dialog.h"

namespace {

// Whether AddressSanitizer is built in: GCC says so with a macro, clang with a feature test.
// Builds dialogs in a child until the heap runs out: once before the cap, so that every code
// path has run, then again and again under a cap just above what the child uses.
TProcessResult BuildUntilTheHeapIsExhausted(
    const std::function<std::unique_ptr<TDialog>()>& build) {
    return RunInChild([&] {
        InstallHeapErrorHandler();
        std::vector<std::unique_ptr<TDialog>> kept;
        kept.reserve(1 << 20);
        kept.push_back(build());
        if (!CapAddressSpace(AddressSpaceOf() + (8u << 20))) ::_exit(90);
        for (std::size_t i = 1; i < kept.capacity(); ++i) kept.push_back(build());
        ::_exit(91);  // the heap never ran out
    });
}

class DialogOutOfMemory : public ::testing::TestWithParam<TDialogKind> {};

TEST_P(DialogOutOfMemory, EndsTheProgramWithError203) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << kNoCapUnderAddressSanitizer;
    }
    std::function<std::unique_ptr<TDialog>()> build;
    switch (GetParam()) {
        case TDialogKind::ProgramInfo:
            build = [] { return ProgramInfoDialog(); };
            break;
        case TDialogKind::About:
            build = NewAboutDialog;
            break;
        case TDialogKind::Complete:
            build = CompleteDialog;
            break;
    }
    const TProcessResult end = BuildUntilTheHeapIsExhausted(build);
    EXPECT_EQ(end.ExitCode, 203);
    EXPECT_EQ(end.Output, "Runtime error 203 at 00CB:0000.\r\n");
}

INSTANTIATE_TEST_SUITE_P(AllDialogs, DialogOutOfMemory,
                         ::testing::Values(TDialogKind::ProgramInfo, TDialogKind::About,
                                           TDialogKind::Complete),
                         [](const ::testing::TestParamInfo<TDialogKind>& test) {
                             return std::string(DialogName(test.param));
                         });

}  // namespace
