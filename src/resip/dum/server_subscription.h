#pragma once

#include <memory>

#include <chrono>
#include <cstdint>

#include "resip/dum/base_usage.h"
#include "resip/dum/usage_timer.h"
#include "resip/sip_message.h"

namespace resip {

class Contents;
class InviteSession;

namespace dum {
class Manager;
class SavedEvent;
}  // namespace dum

// A subscription a peer holds with us. So far the implicit one of a REFER
// the peer sent in a call: we answer the REFER and report the transfer's
// progress in NOTIFYs. It lasts the handler's default expiry from the
// REFER's acceptance, or what a refreshing SUBSCRIBE in the dialog asks
// for; when that runs out it ends with a NOTIFY "terminated;reason=timeout".
class ServerSubscription : public BaseUsage {
 public:
  enum TerminateReason { Rejected, Timeout, NoResource, Deactivated, Probation, Giveup };

  ServerSubscriptionHandle getHandle() { return ServerSubscriptionHandle(*this); }
  const Data& getEventType() const { return event_; }

  // Answers to the request waiting for one (the REFER, or a refreshing
  // SUBSCRIBE), to change and `send`. An accepted refresh carries the
  // granted Expires.
  SharedPtr<SipMessage> accept(int statusCode = 202);
  SharedPtr<SipMessage> reject(int statusCode);
  void send(SharedPtr<SipMessage> response);
  // A NOTIFY of the subscription's state with `contents`
  // ("active;expires=<seconds left>").
  void update(const Contents* contents);
  // The final NOTIFY ("terminated" with `reason`); the subscription goes.
  void end(TerminateReason reason, const Contents* contents = nullptr);
  void end() override { end(NoResource); }
  // Whole seconds until the subscription runs out (0 before it is accepted).
  std::uint32_t getTimeLeft() const;

 private:
  friend class InviteSession;
  friend class dum::Manager;
  ServerSubscription(DialogUsageManager& dum, dum::DialogSet& dialogSet, std::unique_ptr<dum::SavedEvent> request,
                     const Data& event, const Data& eventHeader);
  void notify(const char* state, const Contents* contents);
  void dispatch(const sofia::Event& event) override;
  void onRefresh(const sofia::Event& event);
  // The handler's default expiry (60 s when it has none).
  std::uint32_t defaultExpires() const;
  // Reports the end to the handler and deletes this usage.
  void finish();

  std::unique_ptr<dum::SavedEvent> request_;  // the request waiting for an answer
  bool refresh_ = false;                      // ... is a SUBSCRIBE, not the REFER
  std::uint32_t granted_ = 0;                 // its expiry, if accepted
  Data event_;
  Data eventHeader_;  // "refer;id=…" as sofia names it
  Data eventId_;      // the id parameter of that
  bool answered_ = false;
  bool ended_ = false;
  // Inside onRefresh for a refresh sofia answered and re-notified itself.
  bool refreshAnsweredBySofia_ = false;
  Data lastBody_;  // of the last NOTIFY sent
  std::chrono::steady_clock::time_point deadline_;
  dum::UsageTimer expiry_;
};

class ServerSubscriptionHandler {
 public:
  virtual ~ServerSubscriptionHandler() = default;
  virtual bool hasDefaultExpires() const { return false; }
  virtual std::uint32_t getDefaultExpires() const { return 60; }
  // A SUBSCRIBE refreshing the subscription; answer it through the handle
  // (accept or reject, then send) and NOTIFY the present state. The default
  // accepts and sends a NOTIFY without a body.
  virtual void onRefresh(ServerSubscriptionHandle h, const SipMessage& subscribe);
  // Every NOTIFY, before it leaves.
  virtual void onReadyToSend(ServerSubscriptionHandle h, SipMessage& msg);
  virtual void onTerminated(ServerSubscriptionHandle h) = 0;
};

}  // namespace resip
