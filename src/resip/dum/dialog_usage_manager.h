#pragma once

#include <functional>

#include <memory>

#include "resip/dum/app_dialog_set.h"
#include "resip/call_id.h"
#include "resip/dum/handles.h"
#include "resip/method_types.h"
#include "resip/name_addr.h"
#include "resip/shared_ptr.h"

namespace resip {

class ClientAuthManager;
class ClientRegistrationHandler;
class ClientPagerMessageHandler;
class ClientPublicationHandler;
class ClientSubscriptionHandler;
class Contents;
class DialogSetHandler;
class ServerPagerMessageHandler;
class ServerSubscriptionHandler;
class DumShutdownHandler;
class InviteSessionHandler;
class KeepAliveManager;
class MasterProfile;
class OutOfDialogHandler;
class Postable;
class SipMessage;
class SipStack;
class UserProfile;

namespace dum {
class DialogSet;
class Manager;
class TimerQueue;
}  // namespace dum

// The dialog usage manager: dialogs, their usages and the application's
// handlers, over the stack's sofia user agent. It lives on the thread that
// built it (the GUI thread), where `process` runs and every handler is
// called; sofia's events reach it through the default GLib main context as
// soon as that thread's loop runs, and `process` picks up any left.
class DialogUsageManager : public HandleManager {
 public:
  enum EncryptionLevel { None, Sign, Encrypt, SignAndEncrypt };

  explicit DialogUsageManager(SipStack& stack);
  ~DialogUsageManager();

  SipStack& getSipStack() { return stack_; }

  // Set before the first `process`: the stack starts with its settings.
  void setMasterProfile(const SharedPtr<MasterProfile>& profile);
  const SharedPtr<MasterProfile>& getMasterProfile() const;

  // The stack's T1 in milliseconds (500 unless set before the first
  // `process`); it also times the wait for a subscription's first NOTIFY
  // (128 × T1 after a SUBSCRIBE's 2xx, 64 × T1 after a REFER's).
  void setSipT1(unsigned milliseconds);
  // The usages' own timers (retries, the wait for a first NOTIFY, a
  // subscription's expiry, an INVITE left ringing) run on `queue` instead
  // of GLib's default main context: set it before the first usage is made,
  // and keep it as long as the manager. Tests give a clock they move.
  void setTimerQueue(dum::TimerQueue* queue);
  // How long a registrar whose 2xx says it supports outbound may leave a
  // keep-alive unanswered (10 s unless set): its flow is then closed and
  // reported like any lost one. Other peers are never expected to answer.
  void setKeepAlivePongTimeout(unsigned milliseconds);

  // The manager owns these three.
  void setAppDialogSetFactory(std::unique_ptr<AppDialogSetFactory> factory);
  void setClientAuthManager(std::unique_ptr<ClientAuthManager> manager);
  void setKeepAliveManager(std::unique_ptr<KeepAliveManager> manager);
  KeepAliveManager* getKeepAliveManager() const;

  // `listener` is told of every ended connection a registration ran over
  // (a ConnectionTerminated with its flow key); kept, not owned, until
  // unregistered. The registration itself ends with its connection: this
  // layer never registers again on its own.
  void registerForConnectionTermination(Postable* listener);
  void unRegisterForConnectionTermination(Postable* listener);

  // Handlers are kept, not owned.
  void setClientRegistrationHandler(ClientRegistrationHandler* handler);
  void setInviteSessionHandler(InviteSessionHandler* handler);
  // Told of the responses to an INVITE that create no dialog; none by default.
  void setDialogSetHandler(DialogSetHandler* handler);
  void setClientPagerMessageHandler(ClientPagerMessageHandler* handler);
  void setServerPagerMessageHandler(ServerPagerMessageHandler* handler);
  void addClientPublicationHandler(const Data& eventType, ClientPublicationHandler* handler);
  // Subscriptions of `eventType` that peers hold with us (replaces the
  // plain "refer" handler); also listed in Allow-Events.
  void addServerSubscriptionHandler(const Data& eventType, ServerSubscriptionHandler* handler);
  // NOTIFYs of `eventType` go to `handler`.
  void addClientSubscriptionHandler(const Data& eventType, ClientSubscriptionHandler* handler);
  void addOutOfDialogHandler(MethodTypes method, OutOfDialogHandler* handler);

  // A REGISTER for `target` (the address of record) with Contact and
  // Expires from the profile, to change and then `send`. The manager owns
  // `appDialogSet` (a plain one when null).
  SharedPtr<SipMessage> makeRegistration(const NameAddr& target, const SharedPtr<UserProfile>& profile,
                                         std::unique_ptr<AppDialogSet> appDialogSet = nullptr);
  // An INVITE to `target` from the profile's default From, with `offer`
  // (none: the answer will carry the offer), to change and then `send`.
  SharedPtr<SipMessage> makeInviteSession(const NameAddr& target, const SharedPtr<UserProfile>& profile,
                                          const Contents* offer,
                                          std::unique_ptr<AppDialogSet> appDialogSet = nullptr);
  // The INVITE a REFER asks for: to its Refer-To target, with the headers
  // embedded in that URI merged in and the REFER's Referred-By, to change
  // and then `send`. The call's progress is reported on `referSub` (the
  // REFER's subscription): "100 Trying" now, each later provisional
  // response, then the final one, which ends the subscription.
  SharedPtr<SipMessage> makeInviteSessionFromRefer(const SipMessage& refer, const SharedPtr<UserProfile>& profile,
                                                   ServerSubscriptionHandle referSub, const Contents* offer,
                                                   EncryptionLevel level = None, const Contents* alternative = nullptr,
                                                   std::unique_ptr<AppDialogSet> appDialogSet = nullptr);
  // A MESSAGE sender to `target`; each page is sent as it comes.
  ClientPagerMessageHandle makePagerMessage(const NameAddr& target, const SharedPtr<UserProfile>& profile,
                                            std::unique_ptr<AppDialogSet> appDialogSet = nullptr);
  // A SUBSCRIBE to `target` for `eventType` with the profile's default
  // expiry and no body, to change and then `send`.
  SharedPtr<SipMessage> makeSubscription(const NameAddr& target, const SharedPtr<UserProfile>& profile,
                                         const Data& eventType,
                                         std::unique_ptr<AppDialogSet> appDialogSet = nullptr);
  // A PUBLISH of `body` for `eventType` to `target`, lasting `expires`
  // seconds, to change and then `send`.
  SharedPtr<SipMessage> makePublication(const NameAddr& target, const SharedPtr<UserProfile>& profile,
                                        const Contents& body, const Data& eventType, std::uint32_t expires,
                                        std::unique_ptr<AppDialogSet> appDialogSet = nullptr);
  // The INVITE session a Replaces or Join header names (Call-ID, to-tag =
  // our tag, from-tag = the peer's), with 200; none with 481 when there is
  // no such dialog or it is over or neither connected nor early, none with
  // 486 when it is connected and the header says early-only.
  std::pair<InviteSessionHandle, int> findInviteSession(const CallID& replaces);
  // Sends a request that a make… operation returned.
  void send(SharedPtr<SipMessage> request);

  // For a loss of the network. While held, a connected session that is
  // ended keeps its BYE back (it shows as ending, and nothing reaches the
  // peer); letting go sends the BYEs kept. Shutting down sends them anyway.
  void holdSessionEnds(bool hold);
  bool sessionEndsHeld() const;
  // The sessions ended whose BYE is kept back: their peers have not
  // learnt of the end. `told` hears each change of that number: from
  // `end`, from letting go, and when such a session ends otherwise (the
  // peer's own BYE).
  std::size_t heldSessionEnds() const;
  void setHeldSessionEndsHandler(std::function<void(std::size_t)> told);
  // Re-INVITEs every connected session without an open exchange with its
  // current SDP, version raised, `from` made `to` where it is our address
  // in the origin or connection line (`from` empty: no address changes).
  // Each answer is reported as onRemoteSdpChanged; a peer that no longer
  // knows the dialog (481, 408) ends it. Returns how many were sent.
  int refreshSessions(const Data& from, const Data& to);

  // Handles what is pending; true when something was handled, so callers
  // loop until it returns false. Called from another thread it only
  // delivers a completed shutdown.
  bool process();

  // Ends every usage; `handler` is told from `process` once the manager may
  // be deleted.
  void shutdown(DumShutdownHandler* handler);
  // Told, from sofia's dispatch on the manager's thread, when sofia reports
  // the end of the shutdown `shutdown` asked for: the next `process` tells
  // the shutdown handler. Nothing else polls for it, so the callee arranges
  // that `process` (never from inside the callback: the handler may delete
  // the manager).
  void setShutdownReported(std::function<void()> reported);
  // Puts the master profile's stream keep-alive time into sofia's
  // transports now, when it changed since sofia last had it (a change made
  // before sofia's user agent starts is taken at its start).
  void keepAliveTimeChanged();
  // Ends every usage now, waiting for sofia at most a few seconds; tells
  // `handler` before returning.
  void forceShutdown(DumShutdownHandler* handler);

  // The layer's own side (usages, dialog sets).
  dum::Manager& manager() { return *impl_; }

 private:
  SipStack& stack_;
  std::unique_ptr<dum::Manager> impl_;
};

}  // namespace resip
