/*
 * Starts a hold or resume on each eligible call of a list and folds the outcomes into one bool.
 * Run connects to the signals of every call it will ask before it asks the first, then the
 * outcomes shrink or empty the pending list. An emptied list means true, and the first refusal or
 * failure means false. Outcomes that settle the batch while Run is still asking go through a timer
 * instead of straight to the listeners.
 */
#include "engine/call/call_controller.h"

#include <algorithm>

#include "brisolutils/timer_source.h"
#include "engine/call/ilocal_call_manager.h"

namespace mdl {

// One call still waited for, with the connections that report its outcome. Items are shared so
// that Run can walk its own copy while a callback removes them from the pending list.
struct CallController::Item {
  boost::shared_ptr<ICallControl> call;
  ICallControl::OutcomeSignal::Connection succeeded;
  ICallControl::OutcomeSignal::Connection failed;
  ILocalCallManager::ChannelSignal::Connection removed;
};

CallController::CallController(ILocalCallManager& manager, std::vector<boost::shared_ptr<ICallControl>> calls,
                               ITimerSource& timers)
    : manager_(manager), calls_(std::move(calls)), timers_(timers) {}

CallController::~CallController() {
  resultTimer_.reset();
  pending_.clear();
}

CallController::ResultSignal::Connection CallController::ConnectOnResult(const ResultSignal::Slot& slot) {
  return result_.Connect(slot);
}

void CallController::HoldCalls() { Run(true); }

void CallController::UnholdCalls() { Run(false); }

void CallController::Run(bool hold) {
  // A new start abandons the one before: its waiting calls and a result still on the timer are
  // dropped.
  pending_.clear();
  resultTimer_.reset();
  reported_ = false;
  asking_ = true;
  for (const auto& call : calls_) {
    if (!call) continue;
    // Nothing to do for a call on hold already, nor for one still ringing
    // here (holding it would answer it).
    if (hold && (call->IsHeld() || call->IsAlerting())) continue;
    auto item = std::make_shared<Item>();
    item->call = call;
    const ICallControl* raw = call.get();
    auto done = [this, raw](ICallControl&) { OnDone(raw); };
    auto failed = [this](ICallControl&) { OnFailed(); };
    item->succeeded = hold ? call->ConnectOnHoldSucceeded(done) : call->ConnectOnUnholdSucceeded(done);
    item->failed = hold ? call->ConnectOnHoldFailed(failed) : call->ConnectOnUnholdFailed(failed);
    item->removed = manager_.ConnectOnChannelRemoved([this, raw](ILocalCallChannel::Ptr channel) {
      // Both sides are compared as ICallControl pointers, because the same object may have another
      // address as a channel. A removed call counts as done: of three calls, one hanging up and
      // two getting held gives true.
      if (static_cast<const ICallControl*>(channel.get()) == raw) OnDone(raw);
    });
    pending_.push_back(std::move(item));
  }
  std::vector<const ICallControl*> finished;
  // A copy: a call may report its outcome while it is asked.
  const auto asked = pending_;
  for (const auto& item : asked) {
    // A failure signalled from inside an earlier Hold or Unhold has settled the batch, so the
    // remaining calls are not asked.
    if (reported_) break;
    const ICallControl::OperationResult answer = hold ? item->call->Hold() : item->call->Unhold();
    if (answer == ICallControl::OperationDone) {
      finished.push_back(item->call.get());
    } else if (answer != ICallControl::OperationPending) {
      // Calls asked before the refusal are not rolled back; they keep whatever state they reach.
      pending_.clear();
      asking_ = false;
      ReportLater(false);
      return;
    }
  }
  asking_ = false;
  if (reported_) return;
  // Immediate successes leave the list only now. If A answers done and B pending, B alone is
  // waited for; if both answer done, or no call was eligible, the list is empty and the result is
  // true.
  std::erase_if(pending_, [&](const std::shared_ptr<Item>& item) {
    return std::find(finished.begin(), finished.end(), item->call.get()) != finished.end();
  });
  if (pending_.empty()) ReportLater(true);
}

void CallController::OnDone(const ICallControl* call) {
  if (reported_) return;
  const auto before = pending_.size();
  std::erase_if(pending_, [call](const std::shared_ptr<Item>& item) { return item->call.get() == call; });
  // The size check ignores a call no longer waited for, such as one that succeeded and then ended.
  // While calls are still being asked, Run itself decides at its end.
  if (before != pending_.size() && pending_.empty() && !asking_) Report(true);
}

void CallController::OnFailed() {
  if (reported_) return;
  pending_.clear();
  if (asking_) {
    ReportLater(false);
  } else {
    Report(false);
  }
}

void CallController::Report(bool result) {
  // Marked before the signal goes out, so an outcome arriving during it is ignored. Nothing
  // follows the signal, so a listener may start the next batch.
  reported_ = true;
  resultTimer_.reset();
  result_(result);
}

void CallController::ReportLater(bool result) {
  reported_ = true;
  resultTimer_ = timers_.StartOneShot(0, [this, result] {
    resultTimer_.reset();
    result_(result);
  });
}

}  // namespace mdl
