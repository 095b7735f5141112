#pragma once

#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/icall_control.h"

namespace mdl {

class ILocalCallManager;
class IOneShotTimer;
class ITimerSource;

// Holds, or resumes, a list of calls as one operation with one result: true
// when every call got there (or ended on the way), false as soon as one
// refuses or fails. The result of each start is reported exactly once, never
// from inside HoldCalls or UnholdCalls (a result known there comes from a
// 0 ms timer). Destroying the controller drops a result not yet reported.
// GUI thread only.
class CallController {
 public:
  using ResultSignal = Signal<void(bool)>;

  // `manager` tells which calls end while the batch waits.
  CallController(ILocalCallManager& manager, std::vector<boost::shared_ptr<ICallControl>> calls,
                 ITimerSource& timers);
  ~CallController();

  CallController(const CallController&) = delete;
  CallController& operator=(const CallController&) = delete;

  ResultSignal::Connection ConnectOnResult(const ResultSignal::Slot& slot);
  // Holds every call that is neither held already nor an incoming call not
  // yet answered.
  void HoldCalls();
  // Resumes every call of the list.
  void UnholdCalls();

 private:
  struct Item;

  void Run(bool hold);
  void OnDone(const ICallControl* call);
  void OnFailed();
  void Report(bool result);
  void ReportLater(bool result);

  ILocalCallManager& manager_;
  std::vector<boost::shared_ptr<ICallControl>> calls_;
  std::vector<std::shared_ptr<Item>> pending_;
  ResultSignal result_;
  ITimerSource& timers_;
  std::unique_ptr<IOneShotTimer> resultTimer_;
  // Inside HoldCalls or UnholdCalls: a result found now is reported later.
  bool asking_ = false;
  // The current start has reported its result.
  bool reported_ = true;
};

}  // namespace mdl
