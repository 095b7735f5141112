#include "engine/call/call_controller.h"

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"

namespace mdl {

CallController::CallController(ILocalCallManager& manager, ITimerSource& timers,
                               std::vector<ILocalCallChannel::Ptr> calls, Completion done)
    : manager_(manager), timers_(timers), calls_(std::move(calls)), done_(std::move(done)) {}

CallController::~CallController() = default;

void CallController::HoldAll() { Run(true); }

void CallController::UnholdAll() { Run(false); }

void CallController::Run(bool hold) {
  std::vector<ILocalCallChannel::Ptr> asked;
  for (const auto& call : calls_) {
    if (hold && (call->IsHeld() || call->IsAlerting())) continue;
    asked.push_back(call);
  }
  auto arrived = [this](ICallControl& call) { OnArrived(&call); };
  auto failed = [this](ICallControl&) { Report(false); };
  for (const auto& call : asked) {
    outcomes_.push_back(hold ? call->ConnectOnHoldSucceeded(arrived) : call->ConnectOnUnholdSucceeded(arrived));
    outcomes_.push_back(hold ? call->ConnectOnHoldFailed(failed) : call->ConnectOnUnholdFailed(failed));
  }
  removed_ = manager_.ConnectOnChannelRemoved([this](ILocalCallChannel::Ptr call) { OnArrived(call.get()); });

  asking_ = true;
  for (const auto& call : asked) {
    const ICallControl* key = call.get();
    const ICallControl::OperationResult answer = hold ? call->Hold() : call->Unhold();
    if (reported_) break;
    if (answer == ICallControl::OperationNotPossible) {
      BLOG_DEBUG(brisol::log_channel::localcallmanager)
          << L"CallController: call " << call->GetId() << (hold ? L" cannot be held" : L" cannot be resumed");
      Report(false);
      break;
    }
    if (answer == ICallControl::OperationPending && !arrived_.count(key)) waiting_.insert(key);
  }
  if (!reported_ && waiting_.empty()) Report(true);
  asking_ = false;
}

void CallController::OnArrived(const ICallControl* call) {
  if (asking_) {
    arrived_.insert(call);
    return;
  }
  if (waiting_.erase(call) && waiting_.empty()) Report(true);
}

void CallController::Report(bool ok) {
  if (reported_) return;
  reported_ = true;
  waiting_.clear();
  outcomes_.clear();
  removed_.reset();
  if (asking_) {
    // Never from inside the start: the owner is still entering its state.
    deferred_ = timers_.StartOneShot(0, [this, ok] {
      if (done_) std::exchange(done_, {})(ok);
    });
    return;
  }
  if (done_) std::exchange(done_, {})(ok);
}

}  // namespace mdl
