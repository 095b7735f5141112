#pragma once

#include <string>

#include "brisolutils/signal.h"
#include "engine/istoppable.h"

namespace resip {
class Contents;
}  // namespace resip

namespace mdl {

// What every package usage offers its owner: the NOTIFY bodies, the end of
// the subscription, refreshes and the stop protocol.
class ISubscriptionUsage : public IStoppable {
 public:
  typedef Signal<void(const resip::Contents*)> UpdatedSignal;
  typedef Signal<void(long, const std::wstring&)> TerminatedSignal;

  // (response code, reason); 0 without a final response: a terminating
  // NOTIFY, or none within the deadline ("nonotifycheck").
  virtual TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) = 0;
  virtual UpdatedSignal::Connection ConnectOnUpdated(const UpdatedSignal::Slot& slot) = 0;
  // A re-SUBSCRIBE `delayMs` from now (a pending one is replaced).
  virtual void RequestRefresh(int delayMs) = 0;
  // Expects an active NOTIFY within the deadline from now.
  virtual void ScheduleNoNotifyCheck() = 0;
};

}  // namespace mdl
