#pragma once

#include <chrono>
#include <future>

#include <gtest/gtest.h>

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

// Runs `work` on another thread while this one keeps its loop still: for what
// a connection answers without the GUI thread. Work that waits for the GUI
// thread fails the test, and is then let through so that the test ends.
template <typename Work>
auto WithoutTheLoop(Work work) -> decltype(work()) {
  auto done = std::async(std::launch::async, std::move(work));
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "answered only once the GUI thread turned its loop";
    testsupport::RunLoopUntil(
        [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(30));
  }
  return done.get();
}

}  // namespace rpctest
