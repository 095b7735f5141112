/*
 * Drives the wx event loop from test code by repeated yields, ended by a condition, a steady-clock
 * deadline or a limit of rounds.
 */
#include "gui/pump.h"

#include <wx/app.h>
#include <wx/utils.h>

namespace testsupport::gui {
namespace {

// One round: everything that is pending, then idle processing once.
void PumpOnce() {
  if (wxTheApp != nullptr) {
    wxTheApp->Yield(true);
  }
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    PumpOnce();
    if (done()) {
      return true;
    }
    // Checked after `done`, so even a zero timeout gives one round and one look.
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    // Sleeps only when nothing is pending, so waiting events are not delayed.
    if (wxTheApp == nullptr || !wxTheApp->Pending()) {
      wxMilliSleep(2);
    }
  }
}

void PumpFor(std::chrono::milliseconds duration) {
  PumpUntil([] { return false; }, duration);
}

void PumpIdle() {
  for (int round = 0; round < 100; ++round) {
    PumpOnce();
    if (wxTheApp == nullptr || !wxTheApp->Pending()) {
      PumpOnce();
      return;
    }
  }
}

}  // namespace testsupport::gui
