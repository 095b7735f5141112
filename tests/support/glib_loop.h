#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Runs the calling thread's GLib main context (the default one on the test's
// main thread, which stands for the GUI thread) until `done` holds or the
// timeout passes. Returns whether `done` held. The condition is checked after
// every dispatched event and at least every 5 ms, so it may also depend on
// other threads.
bool RunLoopUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Runs the loop for a while, dispatching whatever becomes due.
void RunLoopFor(std::chrono::milliseconds duration);

}  // namespace testsupport
