#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/timer_source.h"
#include "engine/http/http_request.h"
#include "engine/mycalls/iremote_call_manager.h"
#include "engine/mycalls/remote_call_channel.h"
#include "engine/subscription/dialog_subscription.h"
#include "engine/subscription/ended_subscription_retry.h"
#include "resip/uri.h"

namespace resip {
class NameAddr;
}

namespace mdl {

class IDialogUac;
class IUserAccount;

// The user's calls on all devices as the server's dialog state of one
// address reports them: one RemoteCallChannel per SIP Call-ID, made with
// the Call-ID's first dialog and ended with its last. It also asks the
// server to place a call between one of the user's phones and a party
// (click-to-call). GUI thread.
class RemoteCallManager : public IRemoteCallManager {
 public:
  // `dialogs` may be null (no dialog package): Start then shows no calls.
  RemoteCallManager(IUserAccount& account, IDialogUac* dialogs, ITimerSource& timers = GlibTimerSource());
  ~RemoteCallManager() override;

  // IRemoteCallManager: subscribes afresh; ends every call, then the
  // subscription. A subscription that ends on its own (whatever the code)
  // ends every call and is subscribed again by itself, on growing steps
  // (EndedSubscriptionRetry), until Stop.
  void Start(const resip::Uri& callList) override;
  void Stop() override;
  const RemoteCalls& GetRemoteCalls() const override { return list_; }
  RemoteCallSignal::Connection ConnectRemoteCallCreated(const RemoteCallSignal::Slot& slot) override {
    return created_.Connect(slot);
  }
  RemoteCallSignal::Connection ConnectRemoteCallTerminated(const RemoteCallSignal::Slot& slot) override {
    return terminated_.Connect(slot);
  }
  // A known call changed in a way its list row shows (the Call-ID's dialog
  // changed, or a fork made its device call id appear).
  RemoteCallSignal::Connection ConnectRemoteCallUpdated(const RemoteCallSignal::Slot& slot) override {
    return updated_.Connect(slot);
  }

  // Click-to-call: a GET of the configuration's "click-to-call-url" with
  // "phonenum" and "called". False, and nothing sent, without that URL. A
  // second request abandons the first; the outcome (0, else the transfer
  // code, else the HTTP status) is told through the signal.
  bool SetupRemoteCall(const resip::NameAddr& phone, const resip::NameAddr& called) override;
  SetupDoneSignal::Connection ConnectOnRemoteCallSetupRequestDone(const SetupDoneSignal::Slot& slot) override {
    return setupDone_.Connect(slot);
  }

  boost::shared_ptr<RemoteCallChannel> Find(const std::wstring& callId) const;

 private:
  struct Item;

  void OnDialogAdded(const DialogInfo& dialog);
  void OnDialogUpdated(const DialogInfo& dialog);
  void OnDialogRemoved(const DialogInfo& dialog);
  void OnDialogSubscriptionTerminated(long reason);
  // A new subscription to the call list in place of the one before (whose
  // calls end first).
  void Subscribe();
  void Disconnect();
  void OnRemoteCallTerminated(const std::wstring& callId, const boost::shared_ptr<RemoteCallChannel>& channel);
  void TerminateAll();
  void SetupDone(long result);
  void RebuildList();

  IUserAccount& account_;
  IDialogUac* const dialogs_;
  ITimerSource& timers_;
  std::map<std::wstring, std::shared_ptr<Item>> calls_;
  RemoteCalls list_;
  RemoteCallSignal created_;
  RemoteCallSignal updated_;
  RemoteCallSignal terminated_;
  SetupDoneSignal setupDone_;
  boost::shared_ptr<DialogSubscription> subscription_;
  DialogSubscription::DialogSignal::Connection added_;
  DialogSubscription::DialogSignal::Connection changed_;
  DialogSubscription::DialogSignal::Connection removed_;
  ISubscriptionUsage::UpdatedSignal::Connection answered_;
  ISubscriptionUsage::TerminatedSignal::Connection ended_;
  resip::Uri callList_;
  // The dialogs of the calls a lost list had reported, by dialog id, until
  // the next list's first document: kamailio names a dialog's tags only
  // while it rings, so a talking call that list re-lists comes without
  // them, and without them it cannot be picked up.
  std::map<std::wstring, DialogInfo> lostDialogs_;
  // Whether the list's subscription has had its first document: logged
  // once, since a call told after it is one seen from its start.
  bool listAnswered_ = false;
  EndedSubscriptionRetry retry_;
  boost::shared_ptr<MemHttpRequest> setupRequest_;
  boost::shared_ptr<MemHttpRequest> retiredRequest_;
  std::unique_ptr<IOneShotTimer> release_;
  std::unique_ptr<IOneShotTimer> releaseCall_;
};

}  // namespace mdl
