// The host's error codes that no test folder can produce, read as the run's error numbers.
#include "generator/file_error_number.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct TNumberCase {
    int Error;
    TFileStep Step;
    bool Critical;
    int Number;
};

void PrintTo(const TNumberCase& c, std::ostream* os) {
    *os << "errno " << c.Error << " at step " << static_cast<int>(c.Step);
}

class FileErrorNumberTest : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(FileErrorNumberTest, Classifies) {
    const TNumberCase& c = GetParam();
    const TFileErrorNumber number = ClassifyFileError(c.Error, c.Step);
    EXPECT_EQ(number.Critical, c.Critical);
    EXPECT_EQ(number.Number, c.Number);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileErrorNumberTest,
    ::testing::Values(
        // No room: for a new entry it is access denied, for the data a write error.
        TNumberCase{ENOSPC, TFileStep::Create, false, 5},
        TNumberCase{ENOSPC, TFileStep::Replace, false, 5},
        TNumberCase{ENOSPC, TFileStep::Write, false, 101},
        TNumberCase{EDQUOT, TFileStep::Close, false, 101},
        TNumberCase{EFBIG, TFileStep::Write, false, 101},
        // Hardware class: the critical-error code, not yet a number.
        TNumberCase{EIO, TFileStep::Write, true, 12}, TNumberCase{EIO, TFileStep::Close, true, 12},
        TNumberCase{ENOMEDIUM, TFileStep::Create, true, 2},
        TNumberCase{ENODEV, TFileStep::Create, true, 2},
        TNumberCase{EROFS, TFileStep::Replace, true, 0},
        // The same everywhere.
        TNumberCase{ENAMETOOLONG, TFileStep::Create, false, 3},
        TNumberCase{ELOOP, TFileStep::Create, false, 3},
        TNumberCase{ENFILE, TFileStep::Create, false, 4},
        TNumberCase{ETXTBSY, TFileStep::Create, false, 5},
        TNumberCase{EPERM, TFileStep::Replace, false, 5},
        // Anything else.
        TNumberCase{EINVAL, TFileStep::Create, false, 5},
        TNumberCase{EINVAL, TFileStep::Write, false, 101},
        TNumberCase{EBADF, TFileStep::Close, false, 101}));

}  // namespace
