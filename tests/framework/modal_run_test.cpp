// A dialog run modally on the desktop: drawn over the main screen, ended by Esc or its close icon,
// dragged by its top border, and gone from the desktop afterwards.
#include <gtest/gtest.h>

#include "framework/application.h"
#include "framework/commands.h"
#include "framework/desk_top.h"
#include "framework/dialog.h"
#include "framework/headless_driver.h"

namespace {

class ModalRun : public ::testing::Test {
  protected:
    void SetUp() override {
        TProgram::SetScreenDriver(&driver);
        app.Init();
    }
    void TearDown() override { TProgram::SetScreenDriver(nullptr); }
    THeadlessDriver driver{80, 25};
    TApplication app;
};

TEST_F(ModalRun, DialogDrawsItsFrameTitleAndShadowOverTheDesktop) {
    TDialog dialog(TRect(20, 5, 60, 20), "About ");
    bool seen = false;
    driver.OnIdle = [&](THeadlessDriver& d) {
        if (seen) return;
        seen = true;
        // The desktop begins on screen row 1, so the dialog's top row is screen row 6.
        EXPECT_EQ(d.Cell(20, 6).Char, 201);
        EXPECT_EQ(d.Cell(59, 6).Char, 187);
        EXPECT_EQ(d.Cell(20, 20).Char, 200);
        EXPECT_EQ(d.Cell(20, 6).Attr, 0x7F);
        EXPECT_EQ(d.Text(22, 6, 3), "[\xFE]");
        EXPECT_EQ(d.Cell(23, 6).Attr, 0x7A);
        EXPECT_EQ(d.Text(36, 6, 8), " About  ");
        EXPECT_EQ(d.Cell(30, 10).Attr, 0x70);
        // Shadow: two columns to the right, one row below, shifted by two.
        EXPECT_EQ(d.Cell(60, 7).Attr, 0x08);
        EXPECT_EQ(d.Cell(61, 21).Attr, 0x08);
        EXPECT_EQ(d.Cell(60, 7).Char, 176);
        EXPECT_EQ(d.Cell(21, 21).Attr, 0x71);
        EXPECT_EQ(d.Cell(22, 21).Attr, 0x08);
        EXPECT_EQ(d.Cell(60, 6).Attr, 0x71);
        d.PushKey(kbEsc);
    };
    EXPECT_EQ(Desktop->ExecView(&dialog), cmCancel);
    EXPECT_TRUE(seen);
    EXPECT_EQ(dialog.Owner, nullptr);
    EXPECT_EQ(Desktop->Subviews().size(), 1u);
}

TEST_F(ModalRun, CloseIconCancelsAndTopBorderDrags) {
    TDialog dialog(TRect(20, 5, 60, 20), "X");
    driver.MouseDown(40, 6);
    driver.MouseMove(45, 8);
    driver.MouseUp(45, 8);
    driver.Click(25 + 2 + 1, 8);  // the close icon at its new place
    EXPECT_EQ(Desktop->ExecView(&dialog), cmCancel);
    EXPECT_EQ(dialog.GetBounds(), TRect(25, 7, 65, 22));
}

}  // namespace
