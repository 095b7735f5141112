#pragma once

#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"

namespace resip {
class NameAddr;
}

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
  // A transfer the user is about to make: past the target's diversion
  // rules, or to its voicemail. The call manager never changes them.
  bool transferBypassDiversion = false;
  bool transferToVoicemail = false;
};

class ILocalCallChannel;

// The GUI-side call manager: places the user's calls. GUI thread.
class ICallManager {
 public:
  typedef Signal<void()> CallCreatedSignal;

  virtual ~ICallManager() = default;
  // Owned by the manager; lives as long as it.
  virtual NextCallOptions& GetNextCallOptions() = 0;
  // After the manager created a call.
  virtual CallCreatedSignal::Connection ConnectCallCreated(const CallCreatedSignal::Slot& slot) = 0;
  // Places a call to `target`: here, or on another device of the user's
  // when the call-with choice names one. The call only when it is made here.
  // Every call clears the next call's options (not the transfer flags) and
  // raises the call-created signal.
  virtual boost::shared_ptr<ILocalCallChannel> Create(const resip::NameAddr& target) = 0;
  // Whether calls are placed on another device of the user's now.
  virtual bool IsCallingWithOtherDevice() const = 0;
  // (label, type) of each answer place of the configuration, in its order.
  virtual std::vector<std::pair<std::wstring, std::wstring>> GetAnswerPlaces() const = 0;
};

}  // namespace mdl
