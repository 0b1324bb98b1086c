// A fresh application on a headless 80x25 screen for each dialog test, the program's record back
// at its placeholders, and helpers that read the screen as a user sees it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/headless_driver.h"
#include "shared/program_info_rec.h"

inline void ResetProgramInfo() {
    ProgramInfoRec.ProgramName = kPlaceholderName;
    ProgramInfoRec.ProgramDescription = kPlaceholderDescription;
    ProgramInfoRec.AuthorsName = kPlaceholderAuthor;
}

// Columns [x, x+width) of rows [y, y+height) as UTF-8, one string a row.
inline std::vector<std::string> Snapshot(const THeadlessDriver& d, int x, int y, int width,
                                         int height) {
    std::vector<std::string> rows;
    for (int row = y; row < y + height; ++row) {
        std::string line = d.RowUtf8(row);
        // RowUtf8 holds multi-byte glyphs; cut by cells, not bytes.
        std::string cut;
        int cell = 0;
        for (std::size_t i = 0; i < line.size();) {
            std::size_t len = 1;
            const auto c = static_cast<unsigned char>(line[i]);
            if (c >= 0xF0) {
                len = 4;
            } else if (c >= 0xE0) {
                len = 3;
            } else if (c >= 0xC0) {
                len = 2;
            }
            if (cell >= x && cell < x + width) cut += line.substr(i, len);
            i += len;
            ++cell;
        }
        rows.push_back(cut);
    }
    return rows;
}

// The colours of columns [x, x+width) of row `y` as runs, e.g. "7F*1 70*15 1F*1".
inline std::string AttrRuns(const THeadlessDriver& d, int x, int y, int width) {
    std::string out;
    int run = 0;
    int last = -1;
    auto flush = [&] {
        if (run == 0) return;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%02X*%d", out.empty() ? "" : " ", last, run);
        out += buf;
    };
    for (int i = x; i < x + width; ++i) {
        const int attr = d.Cell(i, y).Attr;
        if (attr != last) {
            flush();
            last = attr;
            run = 0;
        }
        ++run;
    }
    flush();
    return out;
}

class DialogTest : public ::testing::Test {
  protected:
    using Step = std::function<void(THeadlessDriver&)>;

    void SetUp() override {
        ResetProgramInfo();
        TProgram::SetScreenDriver(&driver);
        app.Init();
    }
    void TearDown() override {
        driver.OnIdle = nullptr;
        TProgram::SetScreenDriver(nullptr);
        ResetProgramInfo();
    }

    // Plays `steps` in turn, each when the program waits for input and the keys pushed so far
    // are used up: a step looks at the screen and pushes what the user does next.
    void Script(std::vector<Step> steps) {
        steps_.assign(steps.begin(), steps.end());
        driver.OnIdle = [this](THeadlessDriver& d) {
            while (d.Pending() == 0 && !steps_.empty()) {
                Step step = std::move(steps_.front());
                steps_.pop_front();
                step(d);
            }
        };
    }
    // Every step has run and every key pushed has been read: nothing closed the dialog early.
    bool ScriptDone() const { return steps_.empty() && driver.Pending() == 0; }

    THeadlessDriver driver{80, 25};
    TApplication app;

  private:
    std::deque<Step> steps_;
};
