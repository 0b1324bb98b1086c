// Which control of the Program Information dialog has the focus when it opens: the first field
// that still holds its placeholder, exactly; the OK button when none does. Typing into the
// focused line replaces its selected text.
#include <gtest/gtest.h>

#include <map>

#include "dialogs/program_info_dialog.h"
#include "framework/commands.h"
#include "tests/dialogs/dialog_test_fixture.h"
#include "tests/dialogs/program_info_screen.h"

namespace {

namespace pis = program_info_screen;

struct TFocusCase {
    const char* label;
    std::string name;
    std::string description;
    std::string author;
    std::string focused;  // as pis::Focuses names it
};

void PrintTo(const TFocusCase& c, std::ostream* os) {
    *os << c.label;
}

class ProgramInfoFocus : public DialogTest, public ::testing::WithParamInterface<TFocusCase> {};

TEST_P(ProgramInfoFocus, OpensOnTheFirstPlaceholderAndTypingReplacesIt) {
    const TFocusCase& c = GetParam();
    ProgramInfoRec.ProgramName = c.name;
    ProgramInfoRec.ProgramDescription = c.description;
    ProgramInfoRec.AuthorsName = c.author;

    const std::map<std::string, TPoint> lineText = {{"name", pis::kNameText},
                                                    {"description", pis::kDescriptionText},
                                                    {"author", pis::kAuthorText}};
    const auto line = lineText.find(c.focused);
    Script({[&](TPilot& d) {
                EXPECT_TRUE(pis::Focuses(d, c.focused));
                if (line != lineText.end()) {
                    // The caret at the start of the text, all of which is selected.
                    EXPECT_TRUE(d.CursorAt(line->second));
                    for (int i = 0; i < 8; ++i) {
                        const TPoint p = line->second + TPoint{i, 0};
                        const bool inText = d.Cell(p.x, p.y).Char != ' ';
                        if (inText) {
                            EXPECT_TRUE(d.ShowsColors(p, 1, "2F*1"));
                        }
                    }
                }
                d.Type("Z");
            },
            [&](TPilot& d) {
                if (line != lineText.end()) {
                    EXPECT_TRUE(d.ShowsText(line->second, "Z  "));
                }
                d.PushKey(kbEnter);
            }});
    EXPECT_EQ(RunProgramInfo(ProgramInfoRec), cmOK);
    EXPECT_TRUE(ScriptDone());

    // The Z went into the focused field only; a focused OK button ignores it.
    EXPECT_EQ(ProgramInfoRec.ProgramName.Str(), c.focused == "name" ? "Z" : c.name);
    EXPECT_EQ(ProgramInfoRec.ProgramDescription.Str(),
              c.focused == "description" ? "Z" : c.description);
    EXPECT_EQ(ProgramInfoRec.AuthorsName.Str(), c.focused == "author" ? "Z" : c.author);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramInfoFocus,
    ::testing::Values(
        TFocusCase{"AllPlaceholders", "Program", "Program Description", "Authors Name", "name"},
        TFocusCase{"NameStillPlaceholderWhateverTheOthers", "Program", "Mine", "Me", "name"},
        TFocusCase{"NameChanged", "Hello", "Program Description", "Authors Name", "description"},
        TFocusCase{"NameChangedAuthorToo", "Hello", "Program Description", "Me", "description"},
        TFocusCase{"NameAndDescriptionChanged", "Hello", "A tool", "Authors Name", "author"},
        TFocusCase{"AllChanged", "Hello", "A tool", "Me", "OK"},
        // The comparison is exact: case, a trailing space and an empty field all differ.
        TFocusCase{"NameInLowerCase", "program", "Program Description", "Authors Name",
                   "description"},
        TFocusCase{"NameWithTrailingSpace", "Program ", "Program Description", "Authors Name",
                   "description"},
        TFocusCase{"NameEmpty", "", "Program Description", "Authors Name", "description"},
        TFocusCase{"DescriptionEmpty", "Hello", "", "Authors Name", "author"},
        TFocusCase{"AuthorInLowerCase", "Hello", "A tool", "authors name", "OK"},
        TFocusCase{"AllEmpty", "", "", "", "OK"}),
    [](const ::testing::TestParamInfo<TFocusCase>& test) { return test.param.label; });

}  // namespace
