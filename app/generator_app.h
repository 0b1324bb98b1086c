// TGeneratorApp: Skelwright's application object: its menu bar and status line, the About box at
// start-up, and the dispatch of About, Program info and Begin Make.
#pragma once

#include "framework/application.h"

class TGeneratorApp : public TApplication {
  public:
    // Takes the screen and builds the main screen, shows the About box until the user closes
    // it, then stores the placeholders into ProgramInfoRec.
    TGeneratorApp();

    // The inherited handler first; then About, Program info and Begin Make are carried out and
    // their events cleared. No other event is touched.
    void HandleEvent(TEvent& event) override;
    // "~F~ile" (About, Exit) and "~M~ake Program" (Program info, Begin Make) on the top row.
    void InitMenuBar() override;
    // The one key "~Alt-X~" on the bottom row, for every help context.
    void InitStatusLine() override;

    // The command operations; they reach the screen through Desktop and the state through
    // ProgramInfoRec.
    void AboutDialog();
    void ProgramInfo();
    void MakeProgram();
};
