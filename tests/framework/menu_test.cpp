// Menus and the status line beyond what Skelwright's own menu uses: key texts, disabled items,
// nested submenus, a title with a command of its own, the menu bar opened by cmMenu, status
// definitions chosen by help context, and a box kept on a narrow screen.
#include "framework/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/commands.h"
#include "framework/menu_bar.h"
#include "framework/status_line.h"
#include "support/pilot.h"

namespace {

constexpr std::uint16_t cmOpen = 200, cmOne = 201, cmTwo = 202, cmDisabled = 203, cmHelp = 204,
                        cmCut = 205, cmHidden = 206, cmZoom = 207;

// Bar: "~F~ile" (Open with key text F3, Recent with a submenu, a disabled item), "~H~elp" with a
// command of its own, "~E~dit". Status: two definitions, by help context.
class TTestApp : public TApplication {
  public:
    void InitMenuBar() override {
        TRect r = GetExtent();
        r.b.y = r.a.y + 1;
        auto recent = NewMenu(
            NewItem("~O~ne", "", kbNoKey, cmOne, 21, NewItem("~T~wo", "", kbNoKey, cmTwo, 22)));
        auto file =
            NewMenu(NewItem("~O~pen", "F3", kbF3, cmOpen, 10,
                            NewSubMenu("~R~ecent", 11, std::move(recent),
                                       NewItem("~D~isabled", "", kbNoKey, cmDisabled, 12))));
        file->Items->Next->Next->Disabled = true;
        auto edit = NewMenu(NewItem("~C~ut", "", kbNoKey, cmCut, 30));
        // Init() hands it to the program, which owns it from then on.
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
        MenuBar =
            new TMenuBar(r, NewMenu(NewSubMenu("~F~ile", 1, std::move(file),
                                               NewItem("~H~elp", "", kbF1, cmHelp, 2,
                                                       NewSubMenu("~E~dit", 3, std::move(edit))))));
    }
    void InitStatusLine() override {
        TRect r = GetExtent();
        r.a.y = r.b.y - 1;
        // Init() hands it to the program, which owns it from then on.
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
        StatusLine = new TStatusLine(
            r,
            NewStatusDef(0, 9,
                         NewStatusKey("~Alt-X~ Exit", kbAltX, cmQuit,
                                      NewStatusKey("", kbF2, cmHidden,
                                                   NewStatusKey("~F5~ Zoom", kbF5, cmZoom))),
                         NewStatusDef(10, 0xFFFF,
                                      NewStatusKey("~F3~ Open", kbF3, cmOpen,
                                                   NewStatusKey("~Alt-X~ Exit", kbAltX, cmQuit)))));
    }
    void HandleEvent(TEvent& event) override {
        TApplication::HandleEvent(event);
        if (event.What == evCommand && event.Message.Command >= 200) {
            commands.push_back(event.Message.Command);
            ClearEvent(event);
        }
    }
    std::vector<std::uint16_t> commands;
};

class Menus : public ::testing::Test {
  protected:
    void SetUp() override {
        TProgram::SetScreenDriver(&pilot);
        app.Init();
    }
    void TearDown() override { TProgram::SetScreenDriver(nullptr); }
    // Queues `input`, then looks with `check` once the program waits; `check` may queue more.
    void Then(const std::vector<TEvent>& input, TPilot::TStep check) {
        pilot.Then([input](TPilot& d) { d.Send(input); });
        pilot.Then(std::move(check));
    }
    // Runs the program; a last step quits it (Alt-X closes an open menu first).
    void Run() {
        pilot.Then([](TPilot& d) { d.PushKey(kbAltX); });
        app.Run();
        EXPECT_TRUE(pilot.Done());
    }
    TPilot pilot{80, 25};
    TTestApp app;
};

TEST(MenuRecords, NewItemNewSubMenuAndNewMenu) {
    // No name or no command: no item, the rest of the chain comes back.
    auto tail = NewItem("~T~ail", "", kbNoKey, 9, 0);
    TMenuItem* const tailItem = tail.get();
    auto same = NewItem("", "", kbNoKey, 5, 0, std::move(tail));
    EXPECT_EQ(same.get(), tailItem);
    auto back = NewItem("~N~one", "", kbNoKey, 0, 0, std::move(same));
    EXPECT_EQ(back.get(), tailItem);

    auto item = NewItem("E~x~it", "", kbAltX, 1, 3, std::move(back));
    EXPECT_EQ(item->Name, "E~x~it");
    EXPECT_TRUE(item->Param.empty());
    EXPECT_EQ(item->KeyCode, kbAltX);
    EXPECT_EQ(item->HelpCtx, 3);
    EXPECT_FALSE(item->Disabled);
    EXPECT_EQ(item->HotLetter(), 'X');
    EXPECT_EQ(item->Next.get(), tailItem);

    auto sub = NewSubMenu("~F~ile", 1, NewMenu(std::move(item)));
    EXPECT_EQ(sub->Command, 0);
    ASSERT_NE(sub->SubMenu, nullptr);
    EXPECT_EQ(sub->SubMenu->Default, sub->SubMenu->Items.get());
    EXPECT_EQ(NewMenu(nullptr)->Default, nullptr);
}

TEST_F(Menus, KeyTextSubmenuMarkAndDisabledItemInTheBox) {
    Then({Key(kbAltF)}, [](TPilot& d) {
        // Width: the longest name with its key text, "Open" and "F3", plus 8.
        EXPECT_TRUE(d.ShowsText(0, 0, "  File  Help  Edit  "));
        EXPECT_TRUE(d.ShowsText(0, 1, " ┌──────────┐ "));
        EXPECT_TRUE(d.ShowsText(0, 2, " │ Open  F3 │ "));
        EXPECT_TRUE(d.ShowsText(0, 3, " │ Recent ► │ "));
        EXPECT_TRUE(d.ShowsText(0, 4, " │ Disabled │ "));
        EXPECT_TRUE(d.ShowsText(0, 5, " └──────────┘ "));
        EXPECT_TRUE(d.ShowsColors(0, 2, 14, "70*2 20*1 24*1 20*8 70*2"));
        EXPECT_TRUE(d.ShowsColors(0, 3, 14, "70*3 74*1 70*10"));
        EXPECT_TRUE(d.ShowsColors(0, 4, 14, "70*2 78*10 70*2"));
    });
    Run();
}

TEST_F(Menus, ADisabledItemCannotBeChosen) {
    Then({Key(kbAltF), Key(kbEnd), Key(kbEnter), Typed('d'), Down(5, 4), Up(5, 4)}, [&](TPilot& d) {
        EXPECT_TRUE(d.ShowsText(0, 4, " │ Disabled │ "));
        EXPECT_TRUE(app.commands.empty());
    });
    Run();
}

TEST_F(Menus, NestedSubmenuOpensBelowItsItemAndEscClosesOnlyIt) {
    Then({Key(kbAltF), Key(kbDown), Key(kbEnter)}, [](TPilot& d) {
        EXPECT_TRUE(d.ShowsText(2, 4, " ┌──────┐ "));
        EXPECT_TRUE(d.ShowsText(2, 5, " │ One  │ "));
        EXPECT_TRUE(d.ShowsColors(2, 5, 10, "70*2 20*1 24*1 20*4 70*2"));
        d.PushKey(kbEsc);  // only the nested box closes
        d.PushKey(kbUp);
    });
    pilot.Then([](TPilot& d) {
        EXPECT_TRUE(d.ShowsText(0, 4, " │ Disabled │ "));
        EXPECT_TRUE(d.ShowsColors(2, 2, 1, "20*1"));  // the File box runs on, Open current
        d.PushKey(kbDown);
        d.PushKey(kbEnter);
        d.Push(Typed('t'));
    });
    Run();
    EXPECT_EQ(app.commands, std::vector<std::uint16_t>{cmTwo});
}

TEST_F(Menus, ArrowsInANestedBoxGoToTheMenuBar) {
    Then({Key(kbAltF), Key(kbDown), Key(kbEnter), Key(kbLeft)}, [](TPilot& d) {
        // From File, wrapping to the last title, Edit.
        EXPECT_TRUE(d.ShowsColors(13, 0, 6, "20*1 24*1 20*4"));
        EXPECT_TRUE(d.ShowsText(12, 2, " │ Cut  │ "));
    });
    Run();
}

TEST_F(Menus, ClicksThroughANestedSubmenu) {
    pilot.Then([](TPilot& d) {
        d.Send({Down(3, 0), Up(3, 0), Down(5, 3), Up(5, 3), Down(5, 6), Up(5, 6)});
    });
    Run();
    EXPECT_EQ(app.commands, std::vector<std::uint16_t>{cmTwo});
}

TEST_F(Menus, ATitleWithACommandRaisesItWithoutABox) {
    pilot.Then([](TPilot& d) {
        d.PushKey(kbAltH);
        d.PushKey(kbF1);    // its key
        d.Click(9, 0);      // a click on it
        d.PushKey(kbAltF);  // from the File box to it and on to Edit's box
        d.PushKey(kbRight);
    });
    pilot.Then([](TPilot& d) {
        EXPECT_TRUE(d.ShowsColors(7, 0, 6, "20*1 24*1 20*4"));
        EXPECT_TRUE(d.ShowsText(1, 1, "░")) << "no box under it";
        d.PushKey(kbRight);
    });
    pilot.Then([](TPilot& d) {
        EXPECT_TRUE(d.ShowsText(12, 2, " │ Cut  │ "));
        d.PushKey(kbLeft);
        d.PushKey(kbEnter);
    });
    Run();
    EXPECT_EQ(app.commands, (std::vector<std::uint16_t>{cmHelp, cmHelp, cmHelp, cmHelp}));
}

TEST_F(Menus, CmMenuActivatesTheBarWithoutOpeningABox) {
    Then({TEvent::Command(cmMenu)}, [](TPilot& d) {
        EXPECT_TRUE(d.ShowsColors(0, 0, 8, "70*1 20*1 24*1 20*4 70*1"));
        EXPECT_TRUE(d.ShowsText(1, 1, "░"));
        d.PushKey(kbRight);
        d.PushKey(kbRight);
        d.PushKey(kbDown);
    });
    pilot.Then([](TPilot& d) {
        EXPECT_TRUE(d.ShowsText(12, 2, " │ Cut  │ "));
        d.PushKey(kbEsc);
    });
    Run();
}

TEST_F(Menus, TheStatusLineShowsTheKeysOfTheCurrentHelpContext) {
    pilot.Then([](TPilot& d) {
        // Context 0: the key without a text is not shown.
        EXPECT_TRUE(d.ShowsText(0, 24, " Alt-X Exit  F5 Zoom  "));
        EXPECT_TRUE(d.ShowsColors(0, 24, 22, "70*1 74*5 70*7 74*2 70*7"));
        d.PushKey(kbAltF);
    });
    pilot.Then([](TPilot& d) {
        // Open is current, help context 10.
        EXPECT_TRUE(d.ShowsText(0, 24, " F3 Open  Alt-X Exit  "));
        d.PushKey(kbDown);
    });
    pilot.Then([](TPilot& d) {
        EXPECT_TRUE(d.ShowsText(0, 24, " F3 Open  Alt-X Exit  "));
        d.PushKey(kbEsc);
        d.PushKey(kbF2);  // the hidden key works
        d.Click(15, 24);  // " F5 Zoom "
        d.PushKey(kbF5);
    });
    Run();
    EXPECT_EQ(app.commands, (std::vector<std::uint16_t>{cmHidden, cmZoom, cmZoom}));
}

TEST(MenuOnANarrowScreen, TheBoxIsMovedLeftToFit) {
    TPilot pilot(20, 10);
    TProgram::SetScreenDriver(&pilot);
    TTestApp app;
    app.Init();
    pilot.Then({[](TPilot& d) { d.PushKey(kbAltE); },
                [](TPilot& d) {
                    // Edit's box would start at column 12; ten columns wide it starts at 10.
                    EXPECT_TRUE(d.ShowsText(10, 1, " ┌──────┐ "));
                    d.Keys({kbEsc, kbAltX});
                }});
    app.Run();
    EXPECT_TRUE(pilot.Done());
    TProgram::SetScreenDriver(nullptr);
}

}  // namespace
