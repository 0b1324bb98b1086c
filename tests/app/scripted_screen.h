// A headless screen that plays a script of steps: each time the program waits for input and
// nothing is queued, the next step looks at the screen and queues what the user does next.
#pragma once

#include <deque>
#include <functional>

#include "framework/headless_driver.h"

class TScriptedScreen : public THeadlessDriver {
  public:
    using TStep = std::function<void(TScriptedScreen&)>;

    explicit TScriptedScreen(int width = 80, int height = 25, bool colors = true)
        : THeadlessDriver(width, height, colors) {
        OnIdle = [this](THeadlessDriver&) {
            if (steps_.empty()) return;
            TStep step = std::move(steps_.front());
            steps_.pop_front();
            ++taken_;
            step(*this);
        };
    }

    void Then(TStep step) { steps_.push_back(std::move(step)); }
    // How many steps the program has reached.
    int Taken() const { return taken_; }
    int Left() const { return static_cast<int>(steps_.size()); }

    // Counts the times the program threw away typed-ahead input.
    void DiscardInput() override { ++discards_; }
    int Discards() const { return discards_; }

  private:
    std::deque<TStep> steps_;
    int taken_ = 0;
    int discards_ = 0;
};
