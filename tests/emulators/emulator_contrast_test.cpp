// How readable the first screen is in a real xterm whose TERM says 8 colours (xterm's own
// default), measured on screenshots: the About box's title and frame against the box's grey,
// and the characters under its shadow. xterm as it comes answers the program's question about
// its colours, and the screen is drawn with 256; told not to answer (allowColorOps off), and
// also with bold not brightening the colour (boldColors off, as mlterm draws bold), it keeps
// the 8-colour rendition.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "emulators/emulator_session.h"
#include "emulators/x_server.h"
#include "support/temp_dir.h"

// Its name (defined with the emulator matrix).
void PrintTo(const TEmulatorKind& kind, std::ostream* out);

namespace {

const TEmulatorKind kXterms[] = {
    {"xterm_default", {"xterm", "-geometry", "80x25", "-e"}, "C.UTF-8", "xterm"},
    {"xterm_no_answer",
     {"xterm", "-xrm", "*allowColorOps: false", "-geometry", "80x25", "-e"},
     "C.UTF-8",
     "xterm"},
    {"xterm_no_answer_bold_only_bold",
     {"xterm", "-xrm", "*allowColorOps: false", "-xrm", "*boldColors: false", "-geometry", "80x25",
      "-e"},
     "C.UTF-8",
     "xterm"},
};

// The About box on the screen: columns 20 to 59, rows 6 to 20 (the desktop starts below the menu
// bar); the close icon's square in column 23 of the top row; its shadow two columns right of it
// and one row below.
constexpr int kLeft = 20, kRight = 59, kTop = 6, kBottom = 20, kCloseSquare = 23;

struct TCellAt {
    int Column;
    int Row;
};

// The frame's cells and the title's (the top row holds both), but the close icon's square,
// whose light green on light grey is the classic look's own.
std::vector<TCellAt> FrameAndTitleCells() {
    std::vector<TCellAt> cells;
    for (int x = kLeft; x <= kRight; ++x) {
        if (x != kCloseSquare) cells.push_back({x, kTop});
        cells.push_back({x, kBottom});
    }
    for (int y = kTop + 1; y < kBottom; ++y) {
        cells.push_back({kLeft, y});
        cells.push_back({kRight, y});
    }
    return cells;
}

// The desktop's pattern under the shadow right of the box and below it.
std::vector<TCellAt> ShadowCells() {
    return {{kRight + 1, 9}, {kRight + 2, 13}, {kRight + 1, kBottom + 1}, {40, kBottom + 1}};
}

// The lowest contrast of the drawn cells among `cells` (a blank cell has nothing to read, and a
// cell counts as drawn when any of its pixels differ), and where it is.
struct TLowest {
    double Contrast = 100.0;
    std::string Where;
    int Drawn = 0;
};

TLowest Lowest(const TScreenPicture& picture, const TCellGrid& grid,
               const std::vector<TCellAt>& cells, bool blankIsUnreadable) {
    TLowest lowest;
    for (const TCellAt& cell : cells) {
        const TCellInk ink = picture.CellInk(grid, cell.Column, cell.Row);
        if (ink.Ink == ink.Ground && !blankIsUnreadable) continue;
        ++lowest.Drawn;
        if (ink.Contrast() < lowest.Contrast) {
            lowest.Contrast = ink.Contrast();
            std::ostringstream where;
            where << "cell " << cell.Column << "," << cell.Row << ": " << ToString(ink.Ink)
                  << " on " << ToString(ink.Ground);
            lowest.Where = where.str();
        }
    }
    return lowest;
}

class XtermContrast : public ::testing::TestWithParam<TEmulatorKind> {
  protected:
    void SetUp() override {
        server_ = std::make_unique<TXServer>(logs_.Path() + "/xvfb.log");
        if (!server_->Started()) GTEST_SKIP() << "no X server: " << server_->WhyNot();
        session_ = std::make_unique<TEmulatorSession>(GetParam(), server_->Display());
    }

    TTempDir logs_;
    std::unique_ptr<TXServer> server_;
    std::unique_ptr<TEmulatorSession> session_;
};

TEST_P(XtermContrast, AboutBoxTitleFrameAndShadowStandAtTwoToOneAtLeast) {
    const std::string name = GetParam().Name;
    ASSERT_TRUE(session_->Start()) << name << ": " << session_->Failure();
    const TCellGrid& grid = session_->Grid();
    // The first screen, once the title and frame are drawn (the About box's grey inside it),
    // and as it stays: the 8-colour screen may be drawn again with more colours at once.
    TLowest frame, shadow;
    const auto readable = [&](const TScreenPicture& picture) {
        const TRgb grey = picture.CellColour(grid, 40, 7);
        if (!picture.CellIsBlankIn(grid, 40, 7, grey) ||
            !picture.CellIsBlankIn(grid, 70, 0, grey)) {
            return false;
        }
        frame = Lowest(picture, grid, FrameAndTitleCells(), false);
        shadow = Lowest(picture, grid, ShadowCells(), true);
        return frame.Drawn > 60 && frame.Contrast >= 2.0 && shadow.Contrast >= 2.0;
    };
    const bool shown = session_->WaitForPicture(readable, std::chrono::seconds(8));
    const std::string picture = session_->SavePicture(name + "-contrast");
    std::cout << name << ": title and frame at " << frame.Contrast << ":1 at least (" << frame.Where
              << "), the characters under the shadow at " << shadow.Contrast << ":1 ("
              << shadow.Where << "); " << picture << "\n";
    EXPECT_TRUE(shown) << name << ": the lowest contrast of the About box's title and frame is "
                       << frame.Contrast << ":1 (" << frame.Where << ", " << frame.Drawn
                       << " cells drawn), of the characters under its shadow " << shadow.Contrast
                       << ":1 (" << shadow.Where << "); screenshot " << picture;
    ASSERT_TRUE(session_->Keys({"Return"}));
    ASSERT_TRUE(session_->Keys({"Escape", "x"}, 0));
    const auto status = session_->WaitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << name << ": the program did not end";
    EXPECT_EQ(*status, 0) << name;
    EXPECT_EQ(session_->SttyAfter(), session_->SttyBefore()) << name;
}

INSTANTIATE_TEST_SUITE_P(Xterms, XtermContrast, ::testing::ValuesIn(kXterms),
                         [](const ::testing::TestParamInfo<TEmulatorKind>& test) {
                             return std::string(test.param.Name);
                         });

}  // namespace
