#pragma once

#include <chrono>
#include <functional>

namespace testsupport::gui {

// Runs the GUI thread's loop through wxYield (which also delivers simulated
// input, runs idle handlers and deletes windows destroyed with Destroy())
// until `done` holds or the timeout passes. Returns whether `done` held.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Runs the loop for a while: for what has no condition to wait on, such as
// letting a screen settle before a screenshot.
void PumpFor(std::chrono::milliseconds duration);

// Runs the loop until nothing is pending any more (bounded, in case a
// handler keeps posting).
void PumpIdle();

}  // namespace testsupport::gui
