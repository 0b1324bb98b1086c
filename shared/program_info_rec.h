// ProgramInfoRec: the program's only state, the three facts the generator turns into source text.
// Its layout is the transfer record of the Program Information dialog: each field is a length
// byte followed by its capacity of characters, in the order of the dialog's input lines.
#pragma once

#include <cstddef>

#include "shared/short_string.h"

struct TProgramInfoRec {
    static constexpr std::size_t kNameCapacity = 8;
    static constexpr std::size_t kDescriptionCapacity = 25;
    static constexpr std::size_t kAuthorCapacity = 25;

    TShortString<kNameCapacity> ProgramName;
    TShortString<kDescriptionCapacity> ProgramDescription;
    TShortString<kAuthorCapacity> AuthorsName;
};

static_assert(sizeof(TShortString<8>) == 9);
static_assert(sizeof(TProgramInfoRec) == 9 + 26 + 26, "the transfer layout is 61 bytes");
static_assert(offsetof(TProgramInfoRec, ProgramDescription) == 9);
static_assert(offsetof(TProgramInfoRec, AuthorsName) == 35);

// The one global record, alive from start to exit and never reset.
extern TProgramInfoRec ProgramInfoRec;

// The texts stored at start-up; the Program Information dialog's focus rule compares with them.
inline constexpr const char* kPlaceholderName = "Program";
inline constexpr const char* kPlaceholderDescription = "Program Description";
inline constexpr const char* kPlaceholderAuthor = "Authors Name";
