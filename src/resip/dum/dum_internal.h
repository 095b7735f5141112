#pragma once
// The dialog usage manager's sofia side. Internal to the SIP layer: only its
// own sources include this (it pulls in sofia's headers).

#include <functional>
#include <map>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sofia-sip/nua.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/su_alloc.h>

#include "resip/dialog_id.h"
#include "resip/dum/trying_watch.h"
#include "resip/dum/usage_timer.h"
#include "resip/shared_ptr.h"
#include "resip/sip_message.h"
#include "resip/sofia_message.h"
#include "resip/stack/sofia_agent.h"

namespace resip {

class AppDialogSet;
class AppDialogSetFactory;
class BaseUsage;
class ClientAuthManager;
class ClientRegistration;
class ClientRegistrationHandler;
class ClientPagerMessageHandler;
class ClientPublicationHandler;
class ClientSubscriptionHandler;
class DialogSetHandler;
class DialogUsageManager;
class DumShutdownHandler;
class ServerPagerMessageHandler;
class ServerSubscriptionHandler;
class InviteSessionHandler;
class KeepAliveManager;
class MasterProfile;
class OutOfDialogHandler;
class Postable;
class SipStack;
class Tuple;
class UserProfile;

namespace dum {

class Manager;

// Headers of a SipMessage the application built or changed, as sofia tags
// for the nua call that sends it. Owns what the tags point to.
class TagList {
 public:
  // Every header but those sofia writes itself (start line, Via, Call-ID,
  // CSeq, Max-Forwards, Content-Length) and those in `skip`; the body with
  // its Content-Type.
  TagList(const SipMessage& message, std::initializer_list<Headers::Type> skip = {});
  TagList(const TagList&) = delete;
  TagList& operator=(const TagList&) = delete;

  // Adds one tag before the end.
  void add(tag_type_t tag, tag_value_t value);
  const tagi_t* get() const { return tags_.data(); }
  // The parsed sofia form of the message (valid while the list lives).
  const sip_t* sip() const;

 private:
  sofia::MsgPtr msg_;
  std::vector<tagi_t> tags_;
};

// A sofia event kept beyond its callback (so a request can be answered
// later), released with the object. Take it at most once per event.
// A usage takes an incoming request by saving its event; the manager
// answers those no usage took.
class SavedEvent {
 public:
  explicit SavedEvent(nua_t* nua);
  ~SavedEvent();
  // How many events were taken on this thread so far.
  static std::uint64_t taken();
  SavedEvent(const SavedEvent&) = delete;
  SavedEvent& operator=(const SavedEvent&) = delete;
  const nua_saved_event_t* get() const { return saved_; }
  msg_t* message() const;
  // The user agent it came to.
  nua_t* nua() const { return nua_; }

 private:
  nua_t* nua_;
  nua_saved_event_t saved_[1];
};

// The SipMessage of a saved event: the request of an incoming request, the
// response of a response. Null when the event carries none or sofia's text
// does not parse.
std::unique_ptr<SipMessage> MessageOf(const SavedEvent& saved);
// The response of a response event; one with only the status line when the
// event carries no message (sofia's own timeouts and transport errors).
SipMessage ResponseOf(const SavedEvent& saved, const sofia::Event& event);
// The message of the event being handled, read without taking the event
// (the usage that handles it still can); null when it does not parse.
std::unique_ptr<SipMessage> PeekMessage(const sip_t* sip);

// One sofia handle with the application's dialog set and the usages on it.
class DialogSet {
 public:
  DialogSet(DialogUsageManager& dum, nua_handle_t* nh, std::unique_ptr<AppDialogSet> app,
            SharedPtr<UserProfile> profile);
  ~DialogSet();
  DialogSet(const DialogSet&) = delete;
  DialogSet& operator=(const DialogSet&) = delete;

  nua_handle_t* handle() const { return nh_; }
  AppDialogSet& app() { return *app_; }
  const SharedPtr<UserProfile>& profile() const { return profile_; }
  void setProfile(SharedPtr<UserProfile> profile) { profile_ = std::move(profile); }
  const DialogSetId& id() const { return id_; }
  void setId(const DialogSetId& id) { id_ = id; }

  void addUsage(std::unique_ptr<BaseUsage> usage);
  // Deletes the usage; the manager deletes the set when none is left.
  void removeUsage(BaseUsage* usage);
  const std::vector<std::unique_ptr<BaseUsage>>& usages() const { return usages_; }
  // A set whose registration has ended but whose un-REGISTER sofia has not
  // been answered yet: it stays, without usages, until that answer.
  void keepUntilUnregistered() { awaitingUnregister_ = true; }
  bool awaitingUnregister() const { return awaitingUnregister_; }
  TryingWatch& trying() { return trying_; }
  // The realms whose challenges were answered on this handle. sofia then
  // answers their later challenges itself, with the same credential; one it
  // hands on after that means the credential was refused.
  std::set<std::string>& answeredRealms() { return answeredRealms_; }
  template <class T>
  T* find() const {
    for (const auto& usage : usages_) {
      if (T* found = dynamic_cast<T*>(usage.get())) return found;
    }
    return nullptr;
  }

 private:
  DialogUsageManager& dum_;
  nua_handle_t* nh_;
  std::unique_ptr<AppDialogSet> app_;
  SharedPtr<UserProfile> profile_;
  DialogSetId id_;
  std::vector<std::unique_ptr<BaseUsage>> usages_;
  std::set<std::string> answeredRealms_;
  bool awaitingUnregister_ = false;
  TryingWatch trying_;
};

// A response with its status line and the standard reason phrase, for the
// application to add to before it is sent.
SharedPtr<SipMessage> MakeResponse(int code);
// A reason phrase that outlives the call: nua_respond reads its phrase
// later, on sofia's side, so a SipMessage's own text may be gone by then.
const char* LastingPhrase(const Data& phrase);
// Sends `response` (all but To and From, which sofia writes) to the request
// of `saved` on `nh`.
void Respond(nua_handle_t* nh, const SavedEvent& saved, const SipMessage& response);

// A 200 to OPTIONS from the master profile: Allow, Accept,
// Accept-Encoding, Accept-Language, Allow-Events, Supported.
SharedPtr<SipMessage> OptionsAnswer(DialogUsageManager& dum);

// Random hexadecimal text of `length` characters (tags, Call-IDs).
Data RandomHex(std::size_t length);

// Whether a 401/407 only says the nonce went stale.
bool ChallengeIsStale(const sip_t* challenge);
// The realm a 401/407 names, or empty.
std::string ChallengeRealm(const sip_t* challenge);
// The credential text nua_authenticate takes for a challenge, or empty.
std::string CredentialFor(const UserProfile& profile, const sip_t* challenge);

// Answers a 401/407 to `request` on `nh` when the client auth manager has a
// credential for it; true when it did. A second challenge after an answer
// (`answered`) fails unless the server only found the nonce stale. Any other
// response clears `answered`.
bool AnswerChallenge(Manager& manager, nua_handle_t* nh, UserProfile& profile, SipMessage& request,
                     const SipMessage& response, const sofia::Event& event, bool& answered);

// The manager's state and its sofia side.
class Manager : public sofia::EventSink {
 public:
  Manager(DialogUsageManager& dum, SipStack& stack);
  ~Manager() override;

  DialogUsageManager& dum() { return dum_; }
  sofia::Agent& agent() { return agent_; }
  // Starts sofia's user agent with the master profile's settings when it
  // does not run yet; null while shutting down.
  nua_t* nua();

  SharedPtr<MasterProfile> masterProfile;
  std::unique_ptr<AppDialogSetFactory> appDialogSetFactory;
  std::unique_ptr<ClientAuthManager> clientAuthManager;
  std::unique_ptr<KeepAliveManager> keepAliveManager;
  ClientRegistrationHandler* clientRegistrationHandler = nullptr;
  InviteSessionHandler* inviteSessionHandler = nullptr;
  DialogSetHandler* dialogSetHandler = nullptr;
  ClientPagerMessageHandler* clientPagerMessageHandler = nullptr;
  std::vector<std::pair<Data, ClientPublicationHandler*>> clientPublicationHandlers;
  ClientPublicationHandler* clientPublicationHandler(const Data& event) const {
    for (const auto& [name, handler] : clientPublicationHandlers) {
      if (name.isEqualNoCase(event)) return handler;
    }
    return nullptr;
  }
  std::vector<std::pair<Data, ServerSubscriptionHandler*>> serverSubscriptionHandlers;
  ServerSubscriptionHandler* serverSubscriptionHandler(const Data& event) const {
    for (const auto& [name, handler] : serverSubscriptionHandlers) {
      if (name.isEqualNoCase(event)) return handler;
    }
    return nullptr;
  }
  std::vector<std::pair<Data, ClientSubscriptionHandler*>> clientSubscriptionHandlers;
  ClientSubscriptionHandler* clientSubscriptionHandler(const Data& event) const {
    for (const auto& [name, handler] : clientSubscriptionHandlers) {
      if (name.isEqualNoCase(event)) return handler;
    }
    return nullptr;
  }
  ServerPagerMessageHandler* serverPagerMessageHandler = nullptr;
  std::map<MethodTypes, OutOfDialogHandler*> outOfDialogHandlers;

  // A new dialog set on a fresh sofia handle, owned here.
  // Its requests carry `callId`.
  DialogSet& createDialogSet(std::unique_ptr<AppDialogSet> app, SharedPtr<UserProfile> profile,
                             const NameAddr& to, const NameAddr& from, const Data& callId);
  void destroyDialogSet(DialogSet* set);
  // Whether `set` is still one of this manager's (its usages may have ended it).
  bool owns(const DialogSet* set) const;

  // A new outgoing dialog set and the request that opens it: start line,
  // To, From (`from`, else the profile's default From, else an anonymous
  // one), Call-ID and CSeq.
  DialogSet& openDialogSet(MethodTypes method, const NameAddr& target, const SharedPtr<UserProfile>& profile,
                           std::unique_ptr<AppDialogSet> app, SipMessage& request, const NameAddr* from = nullptr);
  // Keeps `usage` in its set and returns a copy of `request` for the caller
  // to change and hand to `send`.
  SharedPtr<SipMessage> keepUntilSent(DialogSet& set, std::unique_ptr<BaseUsage> usage, const SipMessage& request);
  // Ends every usage of the set (sending what their state asks for).
  void endDialogSet(DialogSet* set);

  // Set while there is no way to the peers (DialogUsageManager::holdSessionEnds).
  bool sessionEndsHeld = false;
  // Who hears how many sessions keep their BYE back, and what it heard last.
  std::function<void(std::size_t)> heldEndsHandler;
  std::size_t heldEndsTold = 0;
  std::size_t countHeldEnds() const;
  // Tells the handler when the number changed since it was told.
  void reportHeldEnds();

  // Requests made but not sent yet, and who sends them.
  std::map<const SipMessage*, BaseUsage*> pending;

  // Who hears of ended connections (ConnectionTerminated); kept, not owned.
  std::vector<Postable*> connectionTerminationListeners;
  // Closes the flow of every registration whose registrar supports outbound
  // and has left keep-alives unanswered, then ends every registration whose
  // connection has ended: the handler's onFlowTerminated first, a
  // ConnectionTerminated to the listeners, then the registration goes
  // (nothing registers again; its binding is removed).
  void checkFlows();
  // Watches the connections the registrations, calls and subscriptions
  // follow, and runs checkFlows when one may have ended: sofia tells
  // nothing when one does (it sends a REGISTER of its own on a new
  // connection at its next second, whose response is checked too). A
  // connection the peer closes, that breaks or that this process shuts
  // down wakes the loop on its socket; a registrar that must answer
  // keep-alives is looked at when its silence would pass the limit. While
  // nothing is followed nothing is watched, and an idle connection wakes
  // nobody. Called whenever a usage follows a connection; checkFlows calls
  // it again for what is left.
  void watchFlows();
  // What watchFlows waits on now: sockets, and whether a timer too.
  std::size_t watchedFlows() const { return flowWatches_.size(); }
  bool flowTimerArmed() const { return flowTimer_ != 0; }

  // The methods this user agent takes as requests, in the master profile's
  // order: the profile's supported methods but REGISTER, since the layer
  // has no registrar side. They are what Allow lists, in OPTIONS answers,
  // 405s and every message sofia sends; a REGISTER is answered 405.
  std::vector<MethodTypes> allowedMethods() const;
  bool isAllowed(MethodTypes method) const;
  // The same as an Allow header's value ("INVITE, ACK, ...").
  std::string allowHeader() const;

  // Event packages this user agent serves (Allow-Events).
  std::vector<Data> allowedEvents() const { return serverEvents; }
  std::vector<Data> serverEvents;

  // The profile a usage acts with when its set names none.
  SharedPtr<UserProfile> defaultUserProfile() const;

  const std::vector<std::unique_ptr<DialogSet>>& dialogSets() const { return sets_; }

  void onSofiaEvent(const sofia::Event& event) override;
  void handleSofiaEvent(DialogSet* set, const sofia::Event& event);
  // After sofia's shutdown: every set goes, then sofia's user agent.
  void finish();
  // A Contact of `user` at this stack's transport.
  // `towards`: the host the request that carries it goes to, where known.
  Uri contactUri(const Data& user, bool secure, const std::string& towards = std::string()) const;

  // The stack's T1 (set before the first `process`); a subscription whose
  // first NOTIFY has not come 128 × T1 after its 2xx is reported, a REFER's
  // 64 × T1 after its 2xx (RFC 6665's Timer N).
  unsigned sipT1Ms = 500;
  // Where the usages' timers run; null: GLib's default main context. Kept,
  // not owned.
  TimerQueue* timers = nullptr;
  // How long a registrar that supports outbound may leave a keep-alive
  // unanswered before its flow is taken for dead (outbound's 10 s).
  unsigned pongTimeoutMs = 10000;

  // Puts the master profile's stream keep-alive time into sofia's
  // transports when it changed since sofia last had it.
  void applyKeepAliveTime();

  enum State { Running, ShuttingDown, Done };
  State state = Running;
  DumShutdownHandler* shutdownHandler = nullptr;
  std::function<void()> shutdownReported;
  const std::thread::id owner = std::this_thread::get_id();

 private:
  // Answers 413 to a request whose body is over the limit (a new one's
  // handle is let go); true when it did.
  bool refuseOversized(DialogSet* set, const sofia::Event& event);
  void onNewRequest(const sofia::Event& event);
  // Answers a 401/407 to a request of a session or a page with the client
  // auth manager's credential (registrations, subscriptions and
  // publications answer their own); true when it did.
  bool answerChallenge(DialogSet& set, const sofia::Event& event);
  // Answers 405, 415 or 420 when the profile does not allow the request's
  // method, body type or required extensions, and 406 to an INVITE whose
  // Accept leaves out SDP, which every answer to it carries; true when it
  // answered.
  bool rejectUnacceptable(const sofia::Event& event, const SipMessage& request, const SavedEvent& saved);
  bool bodyAccepted(const SipMessage& request) const;
  void rejectBody(nua_handle_t* nh, const SipMessage& request, const SavedEvent& saved);
  // A request inside a dialog: refused when its body is of a type the
  // profile does not accept, OPTIONS answered from the profile, the rest
  // handed to the set's usages; one that none takes is answered 481, or
  // 405 when the profile does not allow its method.
  void onDialogRequest(DialogSet& set, const sofia::Event& event);
  void dispatchToUsages(DialogSet& set, const sofia::Event& event);
  // The 100 to the set's first INVITE and a provisional without a To-tag
  // go to the dialog set handler, not to the session (they make no
  // dialog); true for those.
  bool onDialogSetProvisional(DialogSet& set, const sofia::Event& event);
  void onNewInvite(const sofia::Event& event, std::unique_ptr<SipMessage> invite);
  // A dialog set for a new incoming request on sofia's handle `nh`.
  DialogSet& adoptIncoming(nua_handle_t* nh, const SipMessage& request);
  void startParameters(std::vector<std::string>& texts, std::vector<tagi_t>& tags) const;
  // The profile's User-Agent, session time and refresher preference on one
  // handle: sofia's own parameters are the master profile's, set at start.
  // `caller` for a handle that sends the INVITE.
  static void applyProfile(nua_handle_t* nh, const UserProfile& profile, bool caller);
  void postConnectionTerminated(const Tuple& flow);
  // Ends a registration whose flow was lost without registering again:
  // its bindings are removed (queued behind any REGISTER sofia sent of its
  // own accord) and the registration is gone at once.
  void endRegistration(ClientRegistration& registration);

  DialogUsageManager& dum_;
  sofia::Agent& agent_;
  std::vector<std::unique_ptr<DialogSet>> sets_;
  // The socket watch of each connection followed, by its flow key.
  struct FlowWatch {
    Manager* manager;
    unsigned long key;
    unsigned source;
  };
  std::map<unsigned long, std::unique_ptr<FlowWatch>> flowWatches_;
  // Connections whose socket told of an end or an error: looked at only
  // after a pause (the messages sofia read before the end are handled
  // first: a NOTIFY that ends a subscription just before its notifier
  // closes the connection ends it as the NOTIFY says), and watched again
  // only then, so that a socket that keeps reporting cannot keep the loop
  // busy. Their look is due at `restUntil_` (g_get_monotonic_time, µs).
  std::set<unsigned long> restingFlows_;
  std::int64_t restUntil_ = 0;
  static constexpr unsigned kFlowRestMs = 500;
  // The next keep-alive limit, a rest's end or a flow not found.
  unsigned flowTimer_ = 0;
  void unwatchFlows();
  // The keep-alive time (s) sofia's transports have; -1 before start.
  int appliedKeepAlive_ = -1;
};

}  // namespace dum
}  // namespace resip
