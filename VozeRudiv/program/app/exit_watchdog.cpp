/*
 * A detached thread sleeps until two deadlines and, after each, looks up which part of the
 * shutdown is current and for how long it has run. Arm starts that thread once; Part replaces the
 * name and restarts the part's clock, so the second report can name another part than the first.
 * Thread and object share the state through a shared_ptr, and the mutex guards the name, the time
 * and the armed flag.
 */
#include "program/app/exit_watchdog.h"

#include <mutex>
#include <thread>

#include <pthread.h>

namespace gui {

struct ExitWatchdog::State {
  Hooks hooks;
  Wait wait;
  mutable std::mutex mutex;
  std::wstring part;
  std::chrono::steady_clock::time_point since;
  bool armed = false;

  // Name and start time are read under one lock, so `held` belongs to the part returned.
  std::wstring Current(std::chrono::milliseconds& held) const {
    std::lock_guard<std::mutex> lock(mutex);
    held = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
    return part;
  }
};

ExitWatchdog::ExitWatchdog(Hooks hooks, Wait wait) : state_(std::make_shared<State>()) {
  state_->hooks = std::move(hooks);
  state_->wait = wait ? std::move(wait) : Wait([](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); });
}

// The thread holds the state: it may outlive this object (the application
// goes before the toolkit's last clean-up, which it still watches).
ExitWatchdog::~ExitWatchdog() = default;

void ExitWatchdog::Arm(const std::wstring& part) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Tested and set under the same lock, so two calls at once still start one thread.
    if (state_->armed) return;
    state_->armed = true;
    state_->part = part;
    state_->since = std::chrono::steady_clock::now();
  }
  std::thread([state = state_] {
    pthread_setname_np(pthread_self(), "ExitWatchdog");
    std::chrono::milliseconds held{0};
    state->wait(kReportMs);
    std::wstring part = state->Current(held);
    if (state->hooks.report) {
      state->hooks.report(L"Exit: still running " + std::to_wstring(kReportMs.count()) + L" ms after it began; " +
                          part + L" holds it (" + std::to_wstring(held.count()) + L" ms so far)");
    }
    // Waits only the remainder, 10000 - 2000 = 8000 ms: the deadline counts from arming, not from
    // the first report.
    state->wait(kEndMs - kReportMs);
    part = state->Current(held);
    if (state->hooks.report) {
      state->hooks.report(L"Exit: still running " + std::to_wstring(kEndMs.count()) + L" ms after it began; " +
                          part + L" holds it (" + std::to_wstring(held.count()) + L" ms so far): the process ends now");
    }
    if (state->hooks.end) state->hooks.end();
  }).detach();
}

void ExitWatchdog::Part(const std::wstring& part) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->part = part;
  state_->since = std::chrono::steady_clock::now();
}

bool ExitWatchdog::Armed() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->armed;
}

}  // namespace gui
