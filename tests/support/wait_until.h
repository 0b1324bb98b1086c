// Waiting for something that another process or a thread makes true.
#pragma once

#include <chrono>
#include <functional>

// Checks `done` every `every` until it holds, at most `timeout`; whether it held. `done` is
// checked once more at the end, so that a last change just before the time runs out counts.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10),
               std::chrono::milliseconds every = std::chrono::milliseconds(5));
