#pragma once

#include <chrono>
#include <future>

#include "support/glib_loop.h"

namespace rpctest {

// Runs `work` on another thread while this one (the GUI thread, which serves
// the call service) turns its loop; rethrows what the work threw.
template <typename Work>
auto OffTheLoop(Work work) -> decltype(work()) {
  auto done = std::async(std::launch::async, std::move(work));
  testsupport::RunLoopUntil(
      [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      std::chrono::seconds(30));
  return done.get();
}

}  // namespace rpctest
