#include "engine/queue/queue_manager.h"

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/iengine.h"
#include "engine/sip/iua_services.h"
#include "engine/subscription/iqueue_uac.h"
#include "engine/subscription/queue_subscription.h"
#include "engine/subscription/subscription_usage_base.h"

namespace mdl {

QueueManager::QueueManager(IUserAccount& account, ITimerSource& timers)
    : account_(account), retry_(timers, kFirstRetryMs, kMaxRetryMs) {}

QueueManager::~QueueManager() {
  retry_.Cancel();
  updatedConnection_.reset();
  terminatedConnection_.reset();
}

QueueManager::QueuesSignal::Connection QueueManager::ConnectOnQueuesChanged(const QueuesSignal::Slot& slot) {
  return changed_.Connect(slot);
}

QueueManager::TerminatedSignal::Connection QueueManager::ConnectOnQueuesTerminated(
    const TerminatedSignal::Slot& slot) {
  return terminated_.Connect(slot);
}

void QueueManager::DoStart() {
  running_ = true;
  retry_.Reset();
  Subscribe();
}

void QueueManager::Subscribe() {
  retry_.Cancel();
  address_ = account_.GetAddressOfRecord();
  BLOG_INFO(brisol::log_channel::engine)
      << L"QueueManager::Start, using uri " << brisol::Utf8ToWide(resip::Data::from(address_.uri()).str());
  IUAServices* ua = account_.GetEngine() ? account_.GetEngine()->GetUserAgent() : nullptr;
  IQueueUac* uac = ua ? ua->GetQueueUac() : nullptr;
  if (!uac) {
    BLOG_WARNING(brisol::log_channel::engine) << L"QueueManager::Start, no queue-statistics client";
    return;
  }
  subscription_ =
      boost::shared_ptr<IQueueSubscription>(uac->CreateQueueSubscription(address_.uri(), account_.GetUserProfile()));
  AddStoppable(boost::shared_ptr<IStoppable>(subscription_));
  updatedConnection_ = subscription_->ConnectOnUpdated([this](const resip::Contents*) { OnQueuesUpdated(); });
  terminatedConnection_ =
      subscription_->ConnectOnTerminated([this](long code, const std::wstring&) { OnQueuesTerminated(code); });
}

void QueueManager::OnQueuesUpdated() {
  BLOG_DEBUG(brisol::log_channel::engine) << L"QueueManager::OnQueuesUpdated";
  retry_.Succeeded();
  timestamp_ = subscription_->GetTimestamp();
  queues_ = subscription_->GetQueues();
  changed_();
}

void QueueManager::OnQueuesTerminated(long code) {
  BLOG_INFO(brisol::log_channel::engine) << L"QueueManager::OnQueuesTerminated, code " << code;
  if (running_) {
    if (const unsigned delay = retry_.After(code, [this] { Subscribe(); })) {
      BLOG_INFO(brisol::log_channel::engine) << L"QueueManager: subscribing again in " << delay << L" ms";
    }
  }
  terminated_(static_cast<std::int32_t>(code));
}

void QueueManager::DoStop() {
  BLOG_INFO(brisol::log_channel::engine) << L"QueueManager::DoStop";
  running_ = false;
  retry_.Cancel();
  address_ = resip::NameAddr();
  queues_.clear();
  changed_();
  updatedConnection_.reset();
  terminatedConnection_.reset();
  // The service tree stops it after this returns.
  subscription_.reset();
}

}  // namespace mdl
