#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/call/ilocal_call_manager.h"

namespace mdl {

class IOneShotTimer;
class ITimerSource;

// The hold step over a list of calls: asks each, in list order, to go on hold
// (or to resume) and reports once whether all of them got there. A call that
// refuses (set up, or busy with something else) ends the step with false and
// the calls after it are not asked; the calls already asked stay where they
// went. A call that ends while it is waited for counts as done. A result
// known while the calls are asked is reported from a 0 ms timer, never from
// inside HoldAll or UnholdAll. Destroying the step drops its subscriptions
// and a report not yet delivered. GUI thread.
class CallController {
 public:
  using Completion = std::function<void(bool)>;

  CallController(ILocalCallManager& manager, ITimerSource& timers, std::vector<ILocalCallChannel::Ptr> calls,
                 Completion done);
  ~CallController();

  CallController(const CallController&) = delete;
  CallController& operator=(const CallController&) = delete;

  // Holds the calls that are neither held nor still offered to the user.
  void HoldAll();
  // Resumes every listed call.
  void UnholdAll();

 private:
  void Run(bool hold);
  void OnArrived(const ICallControl* call);
  void Report(bool ok);

  ILocalCallManager& manager_;
  ITimerSource& timers_;
  std::vector<ILocalCallChannel::Ptr> calls_;
  Completion done_;
  std::set<const ICallControl*> waiting_;
  // Calls that reported while they were being asked.
  std::set<const ICallControl*> arrived_;
  std::vector<ICallControl::OutcomeSignal::Connection> outcomes_;
  ILocalCallManager::ChannelSignal::Connection removed_;
  std::unique_ptr<IOneShotTimer> deferred_;
  bool asking_ = false;
  bool reported_ = false;
};

}  // namespace mdl
