#pragma once

#include <string>

#include "brisolutils/signal.h"

namespace mdl {

// What the next call the GUI places is made with. The call manager reads it
// for every call it creates; changes apply to the calls that follow.
struct NextCallOptions {
  bool bypassDiversionRules = false;
  bool intrudeOngoingCall = false;
  // A role id of the configuration document; empty for none.
  std::wstring callAsRole;
  // The answer-place type new calls are made with.
  std::wstring answerPlaceType = L"soft";
};

// The GUI-side call manager: places the user's calls. GUI thread.
class ICallManager {
 public:
  typedef Signal<void()> CallCreatedSignal;

  virtual ~ICallManager() = default;
  // Owned by the manager; lives as long as it.
  virtual NextCallOptions& GetNextCallOptions() = 0;
  // After the manager created a call.
  virtual CallCreatedSignal::Connection ConnectCallCreated(const CallCreatedSignal::Slot& slot) = 0;
};

}  // namespace mdl
