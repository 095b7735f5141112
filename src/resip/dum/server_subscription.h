#pragma once

#include <memory>

#include "resip/dum/base_usage.h"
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
// progress in NOTIFYs.
class ServerSubscription : public BaseUsage {
 public:
  enum TerminateReason { Rejected, Timeout, NoResource, Deactivated, Probation, Giveup };

  ServerSubscriptionHandle getHandle() { return ServerSubscriptionHandle(*this); }
  const Data& getEventType() const { return event_; }

  // Answers to the subscribing request (the REFER), to change and `send`.
  SharedPtr<SipMessage> accept(int statusCode = 202);
  SharedPtr<SipMessage> reject(int statusCode);
  void send(SharedPtr<SipMessage> response);
  // A NOTIFY of the subscription's state with `contents`.
  void update(const Contents* contents);
  // The final NOTIFY ("terminated" with `reason`); the subscription goes.
  void end(TerminateReason reason, const Contents* contents = nullptr);
  void end() override { end(NoResource); }

 private:
  friend class InviteSession;
  friend class dum::Manager;
  ServerSubscription(DialogUsageManager& dum, dum::DialogSet& dialogSet, std::unique_ptr<dum::SavedEvent> request,
                     const Data& event, const Data& eventHeader);
  void notify(const char* state, const Contents* contents);
  void dispatch(const sofia::Event& event) override;

  std::unique_ptr<dum::SavedEvent> request_;
  Data event_;
  Data eventHeader_;  // "refer;id=…" as sofia names it
  bool answered_ = false;
};

class ServerSubscriptionHandler {
 public:
  virtual ~ServerSubscriptionHandler() = default;
  virtual bool hasDefaultExpires() const { return false; }
  virtual std::uint32_t getDefaultExpires() const { return 60; }
  // Every NOTIFY, before it leaves.
  virtual void onReadyToSend(ServerSubscriptionHandle h, SipMessage& msg);
  virtual void onTerminated(ServerSubscriptionHandle h) = 0;
};

}  // namespace resip
