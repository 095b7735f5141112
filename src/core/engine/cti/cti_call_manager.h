#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/cti/icti_call_manager.h"
#include "engine/service_manager.h"
#include "engine/subscription/ended_subscription_retry.h"
#include "engine/subscription/icti_call_subscription.h"

namespace mdl {

class ITimerSource;
class IUserAccount;
namespace adhocconf {
class AdHocCTIConfChannel;
}

// The account's CTI calls: it follows the server's call-state subscription
// of the user's address (started and stopped with the account's services),
// keeps one channel per CTI call id, feeds conference calls into the one
// ad-hoc CTI conference, and places outgoing CTI calls. A reported call is
// announced as created once it is active or held on another device than
// this client; before that, listeners get updates only. GUI thread.
class CTICallManager : public ICTICallManager, public Network::ServiceManager {
 public:
  // The account and the timers (the channels' ticks and polls) outlive the
  // manager.
  CTICallManager(IUserAccount& account, ITimerSource& timers);
  explicit CTICallManager(IUserAccount& account);
  ~CTICallManager() override;

  ChannelPtr CreateCTICallChannel(std::shared_ptr<CTICallInfo> info) override;
  ChannelPtr CreateCTICallChannel(const std::wstring& address, Contact& contact, std::wstring deviceType,
                                  bool diversionBypass, bool intrusion) override;
  boost::signals2::connection ConnectOnCTICallCreated(const ChannelSignal::slot_type& slot) override {
    return ctiCallCreatedSignal_.connect(slot);
  }
  boost::signals2::connection ConnectOnCTICallUpdated(const ChannelSignal::slot_type& slot) override {
    return ctiCallUpdatedSignal_.connect(slot);
  }
  boost::signals2::connection ConnectOnCTICallTerminated(const ChannelSignal::slot_type& slot) override {
    return ctiCallTerminatedSignal_.connect(slot);
  }
  boost::signals2::connection ConnectOnCTICallsChanged(const ChangedSignal::slot_type& slot) override {
    return ctiCallsChangedSignal_.connect(slot);
  }
  int GetCTICallsCount() const override;
  std::vector<ChannelPtr> GetCTICalls() override;
  ChannelPtr GetCTICallChannel(const std::wstring& callId) override;
  void OnCTICallRemoved(const std::wstring& callId) override;
  void StopSubscription() override;
  void TerminateAll() override;
  boost::shared_ptr<adhocconf::IAdHocCTIConfChannel> GetAdHocCTIConfChannel() override;

  virtual void NotifyCTICallCreated(const ChannelPtr& channel);

  // This client's device id as the configuration names it, taken at each
  // start: the device a ringing call may always be answered on.
  static std::wstring GetCachedSettingValue();

 protected:
  void DoStart() override;
  void DoStop() override;

 private:
  // A new subscription to the user's calls in place of the one before
  // (which ended, or on a start).
  void Subscribe();
  void DisconnectSubscription();
  void OnSubscriptionTerminated(long code, const std::wstring& reason);
  void OnSubscriptionAnswered(const resip::Contents* body);
  void ProcessCTICallInfo(const std::shared_ptr<CTICallInfo>& info);
  void AddChannel(const std::shared_ptr<CTICallInfo>& info);
  void UpdateChannel(const ChannelPtr& channel, const std::shared_ptr<CTICallInfo>& info);
  void UpdateConferenceChannel(const ChannelPtr& channel, const std::shared_ptr<CTICallInfo>& info);
  void RemoveAdHocConferenceFromMap(const CTICallInfo& info);
  bool IsActiveOnOtherDevice(const CTICallInfo& info) const;

  IUserAccount& account_;
  ITimerSource& timers_;
  std::map<std::wstring, ChannelPtr> channels_;
  boost::shared_ptr<ICTICallSubscription> subscription_;
  ICTICallSubscription::CallSignal::Connection addedConnection_;
  ICTICallSubscription::CallSignal::Connection changedConnection_;
  ICTICallSubscription::RemovedSignal::Connection removedConnection_;
  ICTICallSubscription::TerminatedSignal::Connection terminatedConnection_;
  ICTICallSubscription::UpdatedSignal::Connection answeredConnection_;
  // A subscription that ended is subscribed again on growing steps; the
  // calls known then wait for the next full state to say they are there.
  EndedSubscriptionRetry retry_;
  std::set<std::wstring> unconfirmed_;
  ChannelSignal ctiCallCreatedSignal_;
  ChannelSignal ctiCallUpdatedSignal_;
  ChannelSignal ctiCallTerminatedSignal_;
  ChangedSignal ctiCallsChangedSignal_;
  boost::shared_ptr<adhocconf::AdHocCTIConfChannel> conference_;
};

}  // namespace mdl
