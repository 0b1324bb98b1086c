// Who owns a window that runs modally: the caller keeps it, whatever ends the run, and Close() on
// a running window ends the run instead of deleting it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "framework/application.h"
#include "framework/commands.h"
#include "framework/desktop.h"
#include "framework/dialog.h"
#include "framework/headless_driver.h"

namespace {

class ModalOwnership : public ::testing::Test {
  protected:
    void SetUp() override {
        TProgram::SetScreenDriver(&driver);
        app.Init();
    }
    void TearDown() override {
        driver.OnIdle = nullptr;
        TProgram::SetScreenDriver(nullptr);
    }
    int deaths = 0;  // of the dialogs below; outlives the desktop, which may own one
    THeadlessDriver driver{80, 25};
    TApplication app;
};

// A dialog that counts how often it is destroyed, so that a test sees the group let go of it.
class TCountedDialog : public TDialog {
  public:
    explicit TCountedDialog(int& deaths)
        : TDialog(TRect(10, 2, 50, 12), "Counted"), deaths_(deaths) {}
    ~TCountedDialog() override { ++deaths_; }
    TCountedDialog(const TCountedDialog&) = delete;
    TCountedDialog& operator=(const TCountedDialog&) = delete;

  private:
    int& deaths_;
};

struct EndCase {
    const char* Name;
    // What happens while the dialog runs; the dialog and its screen are at hand.
    std::function<void(TDialog&, THeadlessDriver&)> During;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.Name;
}

class ModalRunEnd : public ModalOwnership, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ModalRunEnd, TheCallerKeepsItsDialogAndTheRunEndsWithCancel) {
    auto dialog = std::make_unique<TCountedDialog>(deaths);
    bool done = false;
    driver.OnIdle = [&](THeadlessDriver& d) {
        if (done) return;
        done = true;
        GetParam().During(*dialog, d);
    };
    EXPECT_EQ(Desktop->ExecView(dialog.get()), cmCancel);
    EXPECT_EQ(deaths, 0) << "the desktop deleted a dialog that its caller owns";
    EXPECT_EQ(dialog->Owner, nullptr);
    EXPECT_FALSE(dialog->GetState(sfModal));
    EXPECT_EQ(Desktop->Subviews().size(), 1u) << "only the background is left";
    // The dialog can run again.
    driver.OnIdle = [](THeadlessDriver& d) { d.PushKey(kbEsc); };
    EXPECT_EQ(Desktop->ExecView(dialog.get()), cmCancel);
    dialog.reset();
    EXPECT_EQ(deaths, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ModalRunEnd,
    ::testing::Values(EndCase{"CloseCalledDuringTheRun",
                              [](TDialog& dialog, THeadlessDriver& d) {
                                  dialog.Close();
                                  d.PushKey(
                                      kbNoKey);  // the run looks at its end after the next event
                              }},
                      EndCase{"CloseIcon", [](TDialog&, THeadlessDriver& d) { d.Click(13, 3); }},
                      EndCase{"Escape", [](TDialog&, THeadlessDriver& d) { d.PushKey(kbEsc); }}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST_F(ModalOwnership, ClosingAWindowTheDesktopOwnsDeletesIt) {
    auto* dialog = Desktop->Insert(std::make_unique<TCountedDialog>(deaths));
    ASSERT_EQ(Desktop->Subviews().size(), 2u);
    dialog->Close();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(Desktop->Subviews().size(), 1u);
}

TEST_F(ModalOwnership, TheCloseIconOfAWindowThatDoesNotRunModallyDeletesIt) {
    // The desktop goes on handling the event after the window has gone (its post-process
    // phase); it must not look at the deleted window again.
    Desktop->Insert(std::make_unique<TCountedDialog>(deaths));
    driver.Click(13, 3);
    driver.PushKey(kbAltX);
    app.Run();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(Desktop->Subviews().size(), 1u);
}

TEST_F(ModalOwnership, AnOwnedWindowRunModallyIsClosedByItsRunNotDeleted) {
    auto* dialog = Desktop->Insert(std::make_unique<TCountedDialog>(deaths));
    driver.OnIdle = [&](THeadlessDriver& d) {
        dialog->Close();
        d.PushKey(kbNoKey);
        driver.OnIdle = nullptr;
    };
    EXPECT_EQ(Desktop->ExecView(dialog), cmCancel);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(dialog->Owner, Desktop) << "a window that was in the desktop before stays there";
}

}  // namespace
