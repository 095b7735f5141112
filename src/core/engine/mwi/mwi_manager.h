#pragma once

#include <array>
#include <optional>

#include <boost/shared_ptr.hpp>

#include "brisolutils/timer_source.h"
#include "engine/mwi/imwi_manager.h"
#include "engine/service_manager.h"
#include "engine/subscription/isubscription_usage.h"
#include "engine/subscription/lost_dialog_retry.h"
#include "resip/name_addr.h"
#include "sip_manager/bodies/mwi_contents.h"

namespace mdl {

class IMwiSubscription;
class IUserAccount;

// The account's message-waiting service: while it runs, one
// "message-summary" subscription to the account's own address, and the
// counts of four message classes from the summaries the server sends. A
// class a summary leaves out keeps its counts. The end of the subscription
// (and the stop) zeroes the counts and fires the terminated signal.
//
// A dialog the server lost (ended with 0, 481 or 504: a restart, a lost
// connection, a NOTIFY that never came) is subscribed again after kFirstRetryMs,
// doubling to kMaxRetryMs until a summary comes, so the counts come back
// without a new sign-in; other endings (a refusal) wait for the next start.
// GUI thread.
class MwiManager : public IMwiManager, public Network::ServiceManager {
 public:
  static constexpr unsigned kFirstRetryMs = 2000;
  static constexpr unsigned kMaxRetryMs = 300000;

  explicit MwiManager(IUserAccount& account, ITimerSource& timers = GlibTimerSource());
  ~MwiManager() override;

  MessagesSignal::Connection ConnectOnMessagesChanged(const MessagesSignal::Slot& slot) override;
  MessagesSignal::Connection ConnectOnMessagesTerminated(const MessagesSignal::Slot& slot) override;
  void GetVoiceMessages(std::int32_t& newMessages, std::int32_t& oldMessages) const override;
  void GetFaxMessages(std::int32_t& newMessages, std::int32_t& oldMessages) const override;
  void GetMissedCallsMessages(std::int32_t& newMessages, std::int32_t& oldMessages) const override;
  void GetCallRecordingMessages(std::int32_t& newMessages, std::int32_t& oldMessages) const override;
  void FireMessagesChanged() override;

 protected:
  void DoStart() override;
  void DoStop() override;
  void DoForceStop() override;

 private:
  enum Class { Voice, Fax, MissedCalls, CallRecording, ClassCount };

  void Subscribe();
  void OnMessagesUpdated();
  void OnMessagesTerminated(long code);
  void Zero();
  void Get(Class c, std::int32_t& newMessages, std::int32_t& oldMessages) const;

  IUserAccount& account_;
  resip::NameAddr address_;
  boost::shared_ptr<IMwiSubscription> subscription_;
  MessagesSignal changed_;
  MessagesSignal terminated_;
  ISubscriptionUsage::UpdatedSignal::Connection updatedConnection_;
  ISubscriptionUsage::TerminatedSignal::Connection terminatedConnection_;
  // None until the first start.
  std::optional<std::array<MessageSummary, ClassCount>> counts_;
  LostDialogRetry retry_;
  bool running_ = false;
};

}  // namespace mdl
