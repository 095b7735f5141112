#pragma once

#include <memory>
#include <optional>

#include "resip/dum/base_usage.h"
#include "resip/dum/usage_timer.h"
#include "resip/sip_message.h"
#include "resip/stack/inbound_connections.h"

namespace resip {

class InviteSession;

namespace dum {
class Manager;
class SavedEvent;
}  // namespace dum

// One subscription this client keeps: sofia refreshes it; every NOTIFY goes
// to the handler of its event package, which answers it.
class ClientSubscription : public BaseUsage {
 public:
  ~ClientSubscription() override;
  ClientSubscriptionHandle getHandle() { return ClientSubscriptionHandle(*this); }
  const Data& getEventType() const { return event_; }

  // Answers the NOTIFY last received.
  void acceptUpdate(int statusCode = 200);
  void rejectUpdate(int statusCode = 400);
  // A re-SUBSCRIBE now (0: the profile's default expiry).
  void requestRefresh(std::uint32_t expires = 0);
  // Un-SUBSCRIBE (Expires 0); the terminating NOTIFY ends it.
  void end() override { end(false); }
  // `immediate`: forget the subscription at once, sending nothing.
  void end(bool immediate);

 private:
  friend class DialogUsageManager;
  friend class InviteSession;
  friend class dum::Manager;
  // `referrer`: the session whose REFER made this subscription (told of the
  // REFER's answer); null for a SUBSCRIBE.
  ClientSubscription(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& request, const Data& event,
                     InviteSession* referrer = nullptr);
  void send();
  void dispatch(const sofia::Event& event) override;
  void onNotify(const sofia::Event& event);
  // From a 2xx to the request that made the subscription until its first
  // NOTIFY; onNotifyNotReceived when none came.
  void awaitFirstNotify(unsigned milliseconds);
  void onNotifyMissing();
  void onReferAnswer(const sofia::Event& event);
  void finish(const SipMessage* related);
  // From its first NOTIFY on, the subscription lives on the connection its
  // requests go over: the one the NOTIFY came over when it is one of ours,
  // else the one the SUBSCRIBE was answered over. The manager tells the
  // handler when the peer ends it. A connection the notifier opened for
  // its NOTIFYs is held open for the subscription instead, not watched.
  void followFlow(const SipMessage& notify);
  // A request of the subscription got no answer: the connection to the
  // dialog's next hop is shut (the peer sees it end; this side's usages go
  // on over new ones).
  void closeTimedOutFlow();
  void learnNextHop(const SipMessage& fromNotifier);
  std::optional<Uri> nextHop_;
  // Starts the watch of a REFER's subscription anew from a NOTIFY's
  // Subscription-State expires (none: no watch).
  void watchExpiry(const char* expires);

  SipMessage request_;
  Data event_;
  std::unique_ptr<dum::SavedEvent> pendingNotify_;
  // sofia has answered the pending NOTIFY itself (it answers every NOTIFY of
  // a subscription it knows 200 before the layer sees it).
  bool notifyAnswered_ = false;
  bool announced_ = false;
  bool ending_ = false;
  // onTerminated has been called (once).
  bool finished_ = false;
  bool authAnswered_ = false;
  const bool refer_;
  InviteSessionHandle referrer_;
  dum::UsageTimer retry_;
  // From a 2xx to the SUBSCRIBE or REFER until its first NOTIFY.
  dum::UsageTimer notifyWait_;
  // A REFER's subscription from each NOTIFY until the expiry it gave: sofia
  // refreshes no such subscription, and one the notifier lets lapse is over.
  dum::UsageTimer expiry_;
  // The connection followed (followFlow); none for a REFER's subscription,
  // which ends with its call. The connection the notifier opened for its
  // last NOTIFY is kept open while the subscription follows it.
  Tuple flow_;
  sofia::FlowHold flowHold_;
  // The connection the last 2xx to the SUBSCRIBE came over.
  Tuple answeredOver_;
};

class ClientSubscriptionHandler {
 public:
  virtual ~ClientSubscriptionHandler() = default;
  // NOTIFYs by Subscription-State; the handler answers each through the
  // handle (acceptUpdate / rejectUpdate).
  virtual void onUpdatePending(ClientSubscriptionHandle h, const SipMessage& notify, bool outOfOrder) = 0;
  virtual void onUpdateActive(ClientSubscriptionHandle h, const SipMessage& notify, bool outOfOrder) = 0;
  virtual void onUpdateExtension(ClientSubscriptionHandle h, const SipMessage& notify, bool outOfOrder) = 0;
  // A failed SUBSCRIBE: <0 gives up (onTerminated follows), 0 sends again
  // now, N after N seconds.
  virtual int onRequestRetry(ClientSubscriptionHandle h, int retrySeconds, const SipMessage& response) = 0;
  // The last callback: the failure response, the terminating NOTIFY, or
  // null when the subscription ended without either.
  virtual void onTerminated(ClientSubscriptionHandle h, const SipMessage* msg) = 0;
  // The first NOTIFY of the subscription.
  virtual void onNewSubscription(ClientSubscriptionHandle h, const SipMessage& notify) = 0;
  // Every SUBSCRIBE, refreshes and un-SUBSCRIBE included, before it leaves.
  virtual void onReadyToSend(ClientSubscriptionHandle h, SipMessage& msg);
  virtual void onNotifyNotReceived(ClientSubscriptionHandle h);
  // The un-SUBSCRIBE got a 2xx: the terminating NOTIFY should follow, but
  // may never come (lost on the way, or a notifier that sends none). The
  // default waits for it as sofia does (32 s); a handler that stops at
  // sign-out ends the subscription sooner with end(true).
  virtual void onUnsubscribeAccepted(ClientSubscriptionHandle h, const SipMessage& response);
  // The connection the NOTIFYs came over has ended: the notifier can no
  // longer reach this dialog. The default sends a refresh, which opens a
  // new connection.
  virtual void onFlowTerminated(ClientSubscriptionHandle h);
};

}  // namespace resip
