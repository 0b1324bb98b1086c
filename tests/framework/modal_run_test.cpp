// A dialog run modally on the desktop: drawn over the main screen, ended by Esc or its close icon,
// dragged by its top border, and gone from the desktop afterwards.
#include <gtest/gtest.h>

#include "framework/application.h"
#include "framework/commands.h"
#include "framework/desktop.h"
#include "framework/dialog.h"
#include "support/pilot.h"

namespace {

class ModalRun : public ::testing::Test {
  protected:
    void SetUp() override {
        TProgram::SetScreenDriver(&pilot);
        app.Init();
    }
    void TearDown() override { TProgram::SetScreenDriver(nullptr); }
    TPilot pilot{80, 25};
    TApplication app;
};

TEST_F(ModalRun, DialogDrawsItsFrameTitleAndShadowOverTheDesktop) {
    TDialog dialog(TRect(20, 5, 60, 20), "About ");
    pilot.Then([](TPilot& d) {
        // The desktop begins on screen row 1, so the dialog's top row is screen row 6.
        EXPECT_TRUE(d.ShowsText(20, 6, "╔"));
        EXPECT_TRUE(d.ShowsText(59, 6, "╗"));
        EXPECT_TRUE(d.ShowsText(20, 20, "╚"));
        EXPECT_TRUE(d.ShowsColors(20, 6, 1, "7F*1"));
        EXPECT_TRUE(d.ShowsText(22, 6, "[■]"));
        EXPECT_TRUE(d.ShowsColors(23, 6, 1, "7A*1"));
        EXPECT_TRUE(d.ShowsText(36, 6, " About  "));
        EXPECT_TRUE(d.ShowsColors(30, 10, 1, "70*1"));
        // Shadow: two columns to the right, one row below, shifted by two.
        EXPECT_TRUE(d.ShowsColors(60, 6, 2, "71*2"));
        EXPECT_TRUE(d.ShowsColors(60, 7, 2, "08*2"));
        EXPECT_TRUE(d.ShowsText(60, 7, "░"));
        EXPECT_TRUE(d.ShowsColors(21, 21, 2, "71*1 08*1"));
        EXPECT_TRUE(d.ShowsColors(61, 21, 1, "08*1"));
        d.PushKey(kbEsc);
    });
    EXPECT_EQ(Desktop->ExecView(&dialog), cmCancel);
    EXPECT_TRUE(pilot.Done());
    EXPECT_EQ(dialog.Owner, nullptr);
    EXPECT_EQ(Desktop->Subviews().size(), 1u);
}

TEST_F(ModalRun, CloseIconCancelsAndTopBorderDrags) {
    TDialog dialog(TRect(20, 5, 60, 20), "X");
    pilot.Drag({40, 6}, {45, 8});
    pilot.Click(25 + 2 + 1, 8);  // the close icon at its new place
    EXPECT_EQ(Desktop->ExecView(&dialog), cmCancel);
    EXPECT_EQ(dialog.GetBounds(), TRect(25, 7, 65, 22));
}

}  // namespace
