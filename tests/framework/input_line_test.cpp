// TInputLine: scroll marks for a text wider than the line, the mouse, and the data layout.
#include "framework/input_line.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/button.h"
#include "framework/commands.h"
#include "tests/framework/control_test_fixture.h"

namespace {

// A transfer record for a line of capacity 20.
struct TLine20 {
    std::uint8_t length = 0;
    char text[20] = {};
};

TLine20 Record(std::string_view s) {
    TLine20 r;
    r.length = static_cast<std::uint8_t>(s.size());
    std::memcpy(r.text, s.data(), s.size());
    return r;
}

class InputLine : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Eight columns: six characters show between the two mark columns.
        narrow = Add(std::make_unique<TInputLine>(TRect(2, 2, 10, 3), 20));
        wide = Add(std::make_unique<TInputLine>(TRect(2, 4, 22, 5), 20));
        Add(std::make_unique<TButton>(TRect(2, 6, 12, 8), "OK", cmOK, bfDefault));
        dialog->SelectNext(true);
        dialog->SelectNext(true);  // the focus in the narrow line
    }
    TInputLine* narrow = nullptr;
    TInputLine* wide = nullptr;
};

TEST_F(InputLine, ScrollMarksShowTheHiddenSide) {
    const TLine20 rec = Record("ABCDEFGHIJKLMNO");
    narrow->SetData(&rec);
    Run({[](TPilot& d) {
             EXPECT_TRUE(d.ShowsText(At(2, 2), " ABCDEF►"));
             EXPECT_TRUE(d.ShowsColors(At(9, 2), 1, "1A*1"));
             d.PushKey(kbEnd);
         },
         [](TPilot& d) {
             // The caret after the last character, in the last text column.
             EXPECT_TRUE(d.ShowsText(At(2, 2), "◄KLMNO  "));
             EXPECT_TRUE(d.ShowsColors(At(2, 2), 1, "1A*1"));
             EXPECT_TRUE(d.CursorAt(At(8, 2)));
             for (int i = 0; i < 7; ++i) d.PushKey(kbLeft);
         },
         [](TPilot& d) {
             // Left past the first shown character scrolls by one.
             EXPECT_TRUE(d.ShowsText(At(2, 2), "◄IJKLMN►"));
             EXPECT_TRUE(d.CursorAt(At(3, 2)));
             d.PushKey(kbHome);
         },
         [](TPilot& d) {
             EXPECT_TRUE(d.ShowsText(At(2, 2), " ABCDEF►"));
             d.PushKey(kbEsc);
         }});
}

TEST_F(InputLine, ClickPlacesTheCaretAndFocuses) {
    const TLine20 rec = Record("Hello");
    wide->SetData(&rec);
    Run({[](TPilot& d) {
             EXPECT_TRUE(d.ShowsColors(At(3, 4), 1, "1F*1")) << "no selection unfocused";
             d.Click(At(6, 4));  // on the second "l": the caret before it
         },
         [](TPilot& d) {
             EXPECT_TRUE(d.CursorAt(At(6, 4)));
             EXPECT_TRUE(d.ShowsColors(At(3, 4), 1, "1F*1")) << "a click selects nothing";
             d.Type("p");
             d.Click(At(15, 4));  // beyond the end: after the last character
             d.Type("!");
         },
         [](TPilot& d) {
             EXPECT_TRUE(d.ShowsText(At(2, 4), " Helplo! "));
             d.PushKey(kbEsc);
         }});
}

TEST_F(InputLine, DragSelectsAndTypingReplacesTheSelection) {
    const TLine20 rec = Record("abcdef");
    narrow->SetData(&rec);
    Run({[](TPilot& d) {
             d.Drag(At(5, 2), At(7, 2));  // from "c" to "e"
         },
         [](TPilot& d) {
             EXPECT_TRUE(d.ShowsColors(At(4, 2), 4, "1F*1 2F*2 1F*1"));
             d.Type("X");
         },
         [](TPilot& d) {
             EXPECT_TRUE(d.ShowsText(At(2, 2), " abXef  "));
             d.PushKey(kbEsc);
         }});
}

TEST_F(InputLine, CursorShowsOnlyInTheFocusedLine) {
    Run({[](TPilot& d) {
             EXPECT_TRUE(d.CursorAt(At(3, 2)));
             d.PushKey(kbShiftTab);  // to the OK button
         },
         [](TPilot& d) {
             EXPECT_TRUE(d.CursorHidden());
             d.PushKey(kbEsc);
         }});
}

TEST_F(InputLine, DataIsALengthByteAndTheCapacityOfCharacters) {
    TInputLine line(TRect(0, 0, 12, 1), 8);
    EXPECT_EQ(line.DataSize(), 9u);
    // A length beyond the capacity keeps the capacity's worth.
    unsigned char in[9] = {30, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    line.SetData(in);
    EXPECT_EQ(line.Data, "ABCDEFGH");
    // Selected whole, the caret at the start.
    EXPECT_EQ(line.SelStart, 0);
    EXPECT_EQ(line.SelEnd, 8);
    EXPECT_EQ(line.CurPos, 0);

    const unsigned char shorter[9] = {2, 'h', 'i'};
    line.SetData(shorter);
    unsigned char out[10];
    std::memset(out, 0xEE, sizeof out);
    line.GetData(out);
    const unsigned char expected[10] = {2, 'h', 'i', 0, 0, 0, 0, 0, 0, 0xEE};
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0) << "writes exactly nine bytes";
}

}  // namespace
