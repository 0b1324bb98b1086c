// How each of the three dialogs looks when it opens: frame, title, controls at their screen
// places, their colours, the focus and the cursor. The desktop begins on screen row 1.
#include <gtest/gtest.h>

#include "dialogs/about_dialog.h"
#include "dialogs/complete_dialog.h"
#include "dialogs/program_info_dialog.h"
#include "framework/commands.h"
#include "framework/desktop.h"
#include "tests/dialogs/dialog_test_fixture.h"

namespace {

using DialogLayout = DialogTest;

TEST_F(DialogLayout, ProgramInformationOpensWithThePlaceholdersAndTheNameSelected) {
    Script({[](TPilot& d) {
        // The dialog at desktop (16,2,60,17) covers screen columns 16..59, rows 3..17.
        const std::vector<std::string> expected = {
            "╔═[■]══════ Program Information ═══════════╗",
            "║                                          ║",
            "║               Program Name               ║",
            "║                Program                   ║",
            "║                                          ║",
            "║            Program Description           ║",
            "║       Program Description                ║",
            "║                                          ║",
            "║               Authors Name               ║",
            "║       Authors Name                       ║",
            "║                                          ║",
            "║        OK   ▄            Cancel  ▄       ║",
            "║       ▀▀▀▀▀▀▀            ▀▀▀▀▀▀▀▀▀       ║",
            "║                                          ║",
            "╚══════════════════════════════════════════╝",
        };
        EXPECT_TRUE(d.ShowsRows(16, 3, expected));

        // Active frame with its close icon; captions in the dialog's colour.
        EXPECT_TRUE(d.ShowsColors(16, 3, 44, "7F*3 7A*1 7F*40"));
        EXPECT_TRUE(d.ShowsColors(16, 5, 44, "7F*1 70*42 7F*1"));
        // The focused name line shows its whole text selected; the other lines show none.
        EXPECT_TRUE(d.ShowsColors(16, 6, 44, "7F*1 70*15 1F*1 2F*7 1F*4 70*15 7F*1"));
        EXPECT_TRUE(d.ShowsColors(16, 9, 44, "7F*1 70*6 1F*29 70*7 7F*1"));
        EXPECT_TRUE(d.ShowsColors(16, 12, 44, "7F*1 70*6 1F*29 70*7 7F*1"));
        // OK is the default button (its O lit), Cancel an ordinary one; the shadows in the
        // dialog's grey.
        EXPECT_TRUE(d.ShowsColors(16, 14, 44, "7F*1 70*6 2B*2 2E*1 2B*4 70*12 20*9 70*8 7F*1"));
        EXPECT_TRUE(d.ShowsColors(16, 15, 44, "7F*1 70*42 7F*1"));
        // The dialog's own shadow: two columns right of it, one row under it.
        EXPECT_TRUE(d.ShowsColors(58, 4, 5, "70*1 7F*1 08*2 71*1"));
        EXPECT_TRUE(d.ShowsColors(16, 18, 47, "71*2 08*44 71*1"));

        // The cursor blinks at the start of the name.
        EXPECT_TRUE(d.CursorAt({33, 6}));
        d.PushKey(kbEsc);
    }});
    EXPECT_EQ(RunProgramInfo(ProgramInfoRec), cmCancel);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(Desktop->Subviews().size(), 1u) << "the dialog is gone from the desktop";
}

TEST_F(DialogLayout, ProgramInformationTransfersExactlyTheRecord) {
    // Its three lines hold the record's fields in order, each a length byte and its capacity.
    EXPECT_EQ(ProgramInfoDialog()->DataSize(), sizeof(TProgramInfoRec));
}

TEST_F(DialogLayout, CompletionNoticeShowsItsTextAndTheFocusedOkButton) {
    Script({[](TPilot& d) {
        // At desktop (17,6,49,14): screen columns 17..48, rows 7..14.
        const std::vector<std::string> expected = {
            "╔═[■]══════ Complete ══════════╗", "║                              ║",
            "║       Operation Complete     ║", "║                              ║",
            "║            OK  ▄             ║", "║            ▀▀▀▀▀             ║",
            "║                              ║", "╚══════════════════════════════╝",
        };
        EXPECT_TRUE(d.ShowsRows(17, 7, expected));
        EXPECT_TRUE(d.ShowsColors(17, 9, 32, "7F*1 70*30 7F*1"));
        // The button is focused; "OK" has no hot letter.
        EXPECT_TRUE(d.ShowsColors(17, 11, 32, "7F*1 70*11 2F*5 70*14 7F*1"));
        EXPECT_TRUE(d.CursorHidden());
        d.PushKey(kbEsc);
    }});
    EXPECT_EQ(Desktop->ExecView(CompleteDialog().get()), cmCancel);
    EXPECT_TRUE(ScriptDone());
}

// The About box's rows of text: labels without a control, their text from the second column.
struct TAboutRow {
    int screenY;
    int screenX;
    int width;
    std::string shown;  // what the row shows from its second column
};

TEST_F(DialogLayout, AboutBoxShowsItsFiveRowsAndTheFocusedOkButton) {
    // The box at desktop (20,5,60,20) covers screen columns 20..59, rows 6..20; each row's
    // bounds are relative to the box.
    const std::vector<TAboutRow> rows = {
        {8, 31, 20, "Skelwright"},
        {10, 23, 34, "A Turbo Vision Program Generator"},
        {12, 31, 21, "Version 1.0"},
        {14, 23, 34, "Copyright (c) 2026 Skelwright"},
        {16, 29, 22, "All rights reserved."},
    };
    Script({[&](TPilot& d) {
        EXPECT_TRUE(d.ShowsText(20, 6, "╔═[■]═══════════ About  ═══════════════╗"));
        for (const TAboutRow& row : rows) {
            SCOPED_TRACE(row.shown);
            ASSERT_LE(static_cast<int>(row.shown.size()), row.width - 1) << "fits its row";
            std::string expected = " " + row.shown;
            expected.resize(static_cast<std::size_t>(row.width), ' ');
            EXPECT_TRUE(d.ShowsText(row.screenX, row.screenY, expected));
            EXPECT_TRUE(d.ShowsColors(row.screenX, row.screenY, row.width,
                                      "70*" + std::to_string(row.width)));
        }
        // The OK button at (15,12,25,14), focused and with its O lit.
        const std::vector<std::string> button = {"   OK    ▄", " ▀▀▀▀▀▀▀▀▀"};
        EXPECT_TRUE(d.ShowsRows(35, 18, button));
        EXPECT_TRUE(d.ShowsColors(35, 18, 10, "2F*3 2E*1 2F*5 70*1"));
        EXPECT_TRUE(d.CursorHidden());
        d.PushKey(kbEsc);
    }});
    EXPECT_EQ(RunAboutDialog(), cmCancel);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(Desktop->Subviews().size(), 1u);
}

TEST_F(DialogLayout, AboutBoxOpensTheSameEachTime) {
    // Shown twice: the second box is built afresh, its OK button focused again.
    std::vector<std::string> first;
    Script({[&](TPilot& d) {
                first = d.RowsAt(20, 6, 40, 15);
                d.PushKey(kbTab);  // the only focusable control: the focus stays
                d.PushKey(kbEnter);
            },
            [&](TPilot& d) {
                EXPECT_TRUE(d.ShowsRows(20, 6, first));
                EXPECT_TRUE(d.ShowsColors(36, 18, 1, "2F*1"));
                d.PushKey(kbEnter);
            }});
    EXPECT_EQ(RunAboutDialog(), cmOK);
    EXPECT_EQ(RunAboutDialog(), cmOK);
    EXPECT_TRUE(ScriptDone());
}

}  // namespace
