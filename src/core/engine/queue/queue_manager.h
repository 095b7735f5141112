#pragma once


#include <boost/shared_ptr.hpp>

#include "brisolutils/timer_source.h"
#include "engine/queue/iqueue_manager.h"
#include "engine/service_manager.h"
#include "engine/subscription/isubscription_usage.h"
#include "engine/subscription/lost_dialog_retry.h"
#include "resip/name_addr.h"

namespace mdl {

class IQueueSubscription;
class IUserAccount;

// The account's call-centre queues: while it runs, one
// "brisol-queue-statistics" subscription to the account's own address, and
// the queues of the last document it brought, which each document replaces
// whole. The end of the subscription leaves the last list readable; a stop
// empties it (the time stamp stays).
//
// A dialog the server lost (0, 481, 504) is subscribed again after
// kFirstRetryMs, doubling to kMaxRetryMs until a document comes; a refusal
// waits for the next start. GUI thread.
class QueueManager : public IQueueManager, public Network::ServiceManager {
 public:
  static constexpr unsigned kFirstRetryMs = 2000;
  static constexpr unsigned kMaxRetryMs = 300000;

  explicit QueueManager(IUserAccount& account, ITimerSource& timers = GlibTimerSource());
  ~QueueManager() override;

  const Queues& GetQueues() const override { return queues_; }
  std::wstring GetTimestamp() const override { return timestamp_; }
  QueuesSignal::Connection ConnectOnQueuesChanged(const QueuesSignal::Slot& slot) override;
  TerminatedSignal::Connection ConnectOnQueuesTerminated(const TerminatedSignal::Slot& slot) override;

 protected:
  void DoStart() override;
  void DoStop() override;
  void DoForceStop() override { DoStop(); }

 private:
  void Subscribe();
  void OnQueuesUpdated();
  void OnQueuesTerminated(long code);

  IUserAccount& account_;
  Queues queues_;
  resip::NameAddr address_;
  boost::shared_ptr<IQueueSubscription> subscription_;
  QueuesSignal changed_;
  TerminatedSignal terminated_;
  ISubscriptionUsage::UpdatedSignal::Connection updatedConnection_;
  ISubscriptionUsage::TerminatedSignal::Connection terminatedConnection_;
  std::wstring timestamp_;
  LostDialogRetry retry_;
  bool running_ = false;
};

}  // namespace mdl
