#include "resip/dum/dialog_usage_manager.h"

#include <sofia-sip/nta_tag.h>
#include <sofia-sip/sip_status.h>
#include <sofia-sip/sip_tag.h>
#include <sofia-sip/su_string.h>
#include <sofia-sip/tport_tag.h>

#include <glib.h>
#include <glib-unix.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "resip/dum/app_dialog_set.h"
#include "resip/dum/client_auth_manager.h"
#include "resip/dum/client_publication.h"
#include "resip/dum/client_registration.h"
#include "resip/dum/client_registration_handler.h"
#include "resip/dum/client_subscription.h"
#include "resip/dum/dialog_set_handler.h"
#include "resip/dum/dialog_usage.h"
#include "resip/dum/dum_internal.h"
#include "resip/dum/dum_shutdown_handler.h"
#include "resip/dum/invite_session.h"
#include "resip/dum/keep_alive_manager.h"
#include "resip/dum/master_profile.h"
#include "resip/dum/out_of_dialog_handler.h"
#include "resip/dum/pager_message.h"
#include "resip/dum/server_out_of_dialog_req.h"
#include "resip/dum/server_subscription.h"
#include "resip/helper.h"
#include "resip/sip_frag.h"
#include "resip/stack/connection_flows.h"
#include "resip/stack/connection_terminated.h"
#include "resip/stack/log.h"
#include "resip/stack/sip_stack.h"

namespace resip {

namespace {

constexpr int kForcedShutdownMs = 5000;

// The largest body of a request the program answers itself; a body over
// it is a peer gone wrong, answered 413 before anything reads it. A NOTIFY
// of a subscription, which sofia answers, is held only to the largest
// message sofia reads: a presence list's full state of 2000 members is
// over 2 MB.
constexpr std::size_t kMaxBodyBytes = 1u << 20;

int RefresherFor(Profile::SessionTimerMode mode, bool caller) {
  switch (mode) {
    case Profile::PreferLocalRefreshes:
      return nua_local_refresher;
    case Profile::PreferRemoteRefreshes:
      return nua_remote_refresher;
    case Profile::PreferCallerRefreshes:
      return caller ? nua_local_refresher : nua_remote_refresher;
    case Profile::PreferCalleeRefreshes:
      return caller ? nua_remote_refresher : nua_local_refresher;
  }
  return nua_any_refresher;
}

// Whether an Accept header takes application/sdp: a type that names it,
// "application/*" or "*/*", with a quality above 0. No Accept at all means
// SDP (RFC 3261 20.1); an empty one means no body at all.
bool AcceptsSdp(const sip_accept_t* accept) {
  if (!accept) return true;
  for (; accept; accept = accept->ac_next) {
    if (!accept->ac_type) continue;
    if (accept->ac_q && std::strtod(accept->ac_q, nullptr) <= 0.0) continue;
    const char* type = accept->ac_type;
    if (su_casematch(type, "application/sdp") || su_casematch(type, "application/*") || su_casematch(type, "*/*")) {
      return true;
    }
  }
  return false;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

}  // namespace

namespace dum {

Manager::Manager(DialogUsageManager& dum, SipStack& stack)
    : masterProfile(std::make_shared<MasterProfile>()),
      appDialogSetFactory(std::make_unique<AppDialogSetFactory>()),
      clientAuthManager(std::make_unique<ClientAuthManager>()),
      dum_(dum),
      agent_(stack.agent()) {}

Manager::~Manager() {
  unwatchFlows();
  sets_.clear();
  agent_.detach();
}

nua_t* Manager::nua() {
  if (state == Done) return nullptr;
  if (!agent_.started()) {
    std::vector<std::string> texts;
    std::vector<tagi_t> tags;
    startParameters(texts, tags);
    agent_.start(this, tags.data());
    appliedKeepAlive_ = masterProfile->getKeepAliveTimeForStream();
  }
  return agent_.nua();
}

void Manager::applyKeepAliveTime() {
  if (!agent_.started() || appliedKeepAlive_ < 0) return;
  const int secs = masterProfile->getKeepAliveTimeForStream();
  if (secs == appliedKeepAlive_) return;
  appliedKeepAlive_ = secs;
  // 0 stops the keep-alives (and with them the check for answers).
  const unsigned ms = secs > 0 ? static_cast<unsigned>(secs) * 1000u : 0u;
  nua_set_params(agent_.nua(), TPTAG_KEEPALIVE(ms), TAG_END());
}

void Manager::applyProfile(nua_handle_t* nh, const UserProfile& profile, bool caller) {
  const std::string userAgent = profile.getUserAgent().str();
  const int refresher = RefresherFor(profile.getDefaultSessionTimerMode(), caller);
  nua_set_hparams(nh, NUTAG_SESSION_TIMER(profile.getDefaultSessionTime()), NUTAG_SESSION_REFRESHER(refresher),
                  TAG_IF(!userAgent.empty(), SIPTAG_USER_AGENT_STR(userAgent.c_str())), TAG_END());
}

std::vector<MethodTypes> Manager::allowedMethods() const {
  std::vector<MethodTypes> methods;
  for (MethodTypes m : masterProfile->getSupportedMethods()) {
    if (m != REGISTER) methods.push_back(m);
  }
  return methods;
}

bool Manager::isAllowed(MethodTypes method) const {
  const std::vector<MethodTypes> methods = allowedMethods();
  return std::find(methods.begin(), methods.end(), method) != methods.end();
}

std::string Manager::allowHeader() const {
  std::vector<std::string> names;
  for (MethodTypes m : allowedMethods()) names.push_back(getMethodName(m).str());
  return Joined(names);
}

void Manager::startParameters(std::vector<std::string>& texts, std::vector<tagi_t>& tags) const {
  const MasterProfile& profile = *masterProfile;
  std::vector<std::string> optionTags;
  for (const Token& tag : profile.getSupportedOptionTags()) optionTags.push_back(tag.value().str());
  if (profile.getUacReliableProvisionalMode() != Profile::Never ||
      profile.getUasReliableProvisionalMode() != Profile::Never) {
    optionTags.push_back("100rel");
  }
  // The texts must stay put while sofia reads the tags.
  texts.reserve(8);
  texts.push_back(allowHeader());
  texts.push_back(Joined(optionTags));
  texts.push_back(profile.getUserAgent().str());

  // sofia would answer these itself; the usages answer them here (INVITE,
  // REGISTER, PUBLISH and SUBSCRIBE are the application's already). One tag,
  // and none of sofia's own again: merging lists with repeated entries
  // reads freed memory in this sofia version.
  tags.push_back({NUTAG_APPL_METHOD("OPTIONS, INFO, MESSAGE, NOTIFY, REFER, UPDATE")});
  tags.push_back({NUTAG_MEDIA_ENABLE(0)});
  // The profile's lists replace sofia's defaults (the NUTAG_ forms would
  // merge with them and keep, say, SUBSCRIBE allowed).
  tags.push_back({SIPTAG_ALLOW_STR(texts[0].c_str())});
  // Empty is a valid Supported header, and clears sofia's defaults.
  tags.push_back({SIPTAG_SUPPORTED_STR(texts[1].c_str())});
  // No NUTAG_ALLOW_EVENTS: sofia would put its list of these packages into
  // every INVITE and its answers in place of the Allow-Events the
  // application writes there (onReadyToSend). OPTIONS answers list them.
  if (!texts[2].empty()) tags.push_back({SIPTAG_USER_AGENT_STR(texts[2].c_str())});
  tags.push_back({NUTAG_ENABLEMESSAGE(1)});
  tags.push_back({NUTAG_AUTOANSWER(0)});
  tags.push_back({NUTAG_AUTOALERT(0)});
  tags.push_back({NUTAG_AUTOACK(1)});
  // Outbound, GRUU and keep-alive are the usages' and the keep-alive
  // manager's; sofia adds none of its own.
  tags.push_back({NUTAG_OUTBOUND("no-options-keepalive no-validate no-natify no-outbound")});
  tags.push_back({NTATAG_SIP_T1(sipT1Ms)});
  // sofia keeps 64·T1 (a transaction's time-out) apart from T1.
  tags.push_back({NTATAG_SIP_T1X64(64 * sipT1Ms)});
  // A 100 (Trying) reaches the dialog set handler; the usages skip it.
  tags.push_back({NTATAG_PASS_100(1)});
  // A Retry-After is the handlers' to act on (onRequestRetry), not sofia's.
  tags.push_back({NUTAG_MAX_RETRY_AFTER(0)});
  tags.push_back({NUTAG_SESSION_TIMER(profile.getDefaultSessionTime())});
  // sofia times a REFER's implicit subscription itself, from the REFER on.
  if (const ServerSubscriptionHandler* refer = serverSubscriptionHandler("refer")) {
    tags.push_back({NUTAG_REFER_EXPIRES(refer->hasDefaultExpires() ? refer->getDefaultExpires() : 60u)});
  }
  if (profile.getKeepAliveTimeForStream() > 0) {
    tags.push_back({TPTAG_KEEPALIVE(static_cast<unsigned>(profile.getKeepAliveTimeForStream()) * 1000u)});
  }
  // sofia's own check would close every connection whose peer leaves a
  // keep-alive unanswered, and only servers that support outbound answer
  // them: the registrations' flow check expects answers of those alone.
  tags.push_back({TPTAG_PINGPONG(0)});
  tags.push_back({TAG_END()});
}

DialogSet& Manager::createDialogSet(std::unique_ptr<AppDialogSet> app, SharedPtr<UserProfile> profile,
                                    const NameAddr& to, const NameAddr& from, const Data& callId) {
  const std::string toText = Data::from(to).str();
  const std::string fromText = Data::from(from).str();
  nua_handle_t* nh = nua_handle(nua(), nullptr, SIPTAG_TO_STR(toText.c_str()), SIPTAG_FROM_STR(fromText.c_str()),
                                SIPTAG_CALL_ID_STR(callId.c_str()), TAG_END());
  if (!nh) throw DialogUsage::Exception("the stack is not running", __FILE__, __LINE__);
  app->profile_ = profile;
  if (profile) applyProfile(nh, *profile, true);
  sets_.push_back(std::make_unique<DialogSet>(dum_, nh, std::move(app), std::move(profile)));
  return *sets_.back();
}

DialogSet& Manager::openDialogSet(MethodTypes method, const NameAddr& target, const SharedPtr<UserProfile>& profile,
                                  std::unique_ptr<AppDialogSet> app, SipMessage& request, const NameAddr* from) {
  if (!app) app = std::make_unique<AppDialogSet>(dum_);
  // The stack starts first: its ports can still move while it does, and
  // the addresses written below name them.
  nua();
  NameAddr sender = from ? *from : profile->getDefaultFrom();
  if (sender.uri().host().empty()) sender = NameAddr(contactUri("anonymous", false));
  sender.uri().remove(p_transport);
  const Data callId = RandomHex(16);
  DialogSet& set = createDialogSet(std::move(app), profile, target, sender, callId);
  // Every request the set sends goes by the profile's outbound proxy.
  if (profile->hasOutboundProxy()) {
    const std::string proxy = Data::from(profile->getOutboundProxy()).str();
    nua_set_hparams(set.handle(), NUTAG_PROXY(proxy.c_str()), TAG_END());
  }
  request.header(h_RequestLine) = RequestLine(method, target.uri());
  request.header(h_To) = target;
  request.header(h_From) = sender;
  request.header(h_CallId).value() = callId;
  request.header(h_CSeq).sequence() = 1;
  request.header(h_CSeq).method() = method;
  return set;
}

SharedPtr<SipMessage> Manager::keepUntilSent(DialogSet& set, std::unique_ptr<BaseUsage> usage,
                                             const SipMessage& request) {
  // sofia gives our From its tag only when it sends the request: until the
  // first answer tells the tag, the set is known by its Call-ID alone.
  DialogSetId id(request);
  if (id.getCallId().empty() && request.exists(h_CallId)) id = DialogSetId(request.header(h_CallId).value(), Data());
  set.setId(id);
  auto made = std::make_shared<SipMessage>(request);
  pending[made.get()] = usage.get();
  set.addUsage(std::move(usage));
  return made;
}

bool Manager::owns(const DialogSet* set) const {
  return std::any_of(sets_.begin(), sets_.end(), [&](const auto& s) { return s.get() == set; });
}

void Manager::destroyDialogSet(DialogSet* set) {
  const auto it = std::find_if(sets_.begin(), sets_.end(), [&](const auto& s) { return s.get() == set; });
  if (it == sets_.end()) return;
  std::unique_ptr<DialogSet> gone = std::move(*it);
  sets_.erase(it);
}

void Manager::endDialogSet(DialogSet* set) {
  std::vector<Handled::Id> ids;
  for (const auto& usage : set->usages()) ids.push_back(usage->mId);
  for (Handled::Id id : ids) {
    if (auto* usage = dynamic_cast<BaseUsage*>(dum_.find(id))) usage->end();
  }
}

SharedPtr<UserProfile> Manager::defaultUserProfile() const { return masterProfile; }

bool AnswerChallenge(Manager& manager, nua_handle_t* nh, UserProfile& profile, SipMessage& request,
                     const SipMessage& response, const sofia::Event& event, bool& answered) {
  const bool challenge = event.status == 401 || event.status == 407;
  if (!challenge || !event.sip) {
    answered = false;
    return false;
  }
  if ((answered && !ChallengeIsStale(event.sip)) || !manager.clientAuthManager ||
      !manager.clientAuthManager->handle(profile, request, response)) {
    answered = false;
    return false;
  }
  answered = true;
  const std::string credential = CredentialFor(profile, event.sip);
  nua_authenticate(nh, NUTAG_AUTH(credential.c_str()), TAG_END());
  return true;
}

bool Manager::answerChallenge(DialogSet& set, const sofia::Event& event) {
  switch (event.event) {
    case nua_r_invite:
    case nua_r_message:
    case nua_r_info:
    case nua_r_refer:
    case nua_r_bye:
    case nua_r_notify:
    case nua_r_update:
    case nua_r_options:
      break;
    default:
      return false;
  }
  if (event.status != 401 && event.status != 407) return false;
  // An INVITE being cancelled ends with its challenge.
  if (const auto* session = set.find<InviteSession>();
      session && event.event == nua_r_invite && session->state_ == InviteSession::Cancelling) {
    return false;
  }
  std::unique_ptr<SipMessage> response = PeekMessage(event.sip);
  if (!response || !response->exists(h_CSeq)) return false;
  // What the auth manager is told of the request: its method and target.
  SipMessage request;
  request.header(h_RequestLine) =
      RequestLine(response->header(h_CSeq).method(), response->exists(h_To) ? response->header(h_To).uri() : Uri());
  if (response->exists(h_To)) request.header(h_To) = response->header(h_To);
  if (response->exists(h_From)) request.header(h_From) = response->header(h_From);
  if (response->exists(h_CallId)) request.header(h_CallId) = response->header(h_CallId);
  request.header(h_CSeq) = response->header(h_CSeq);
  // A realm answered before: sofia's own answer with that credential was
  // refused. The request fails; a later one may try once more.
  const std::string realm = ChallengeRealm(event.sip);
  bool answered = set.answeredRealms().count(realm) > 0;
  if (!AnswerChallenge(*this, set.handle(), *set.app().getUserProfile(), request, *response, event, answered)) {
    set.answeredRealms().erase(realm);
    return false;
  }
  set.answeredRealms().insert(realm);
  return true;
}

void Manager::checkFlows() {
  // A flow answers keep-alives within its round trip: silence past the
  // keep-alive time and the timeout means the registrar is gone.
  const long long silenceLimitMs =
      appliedKeepAlive_ > 0 ? static_cast<long long>(appliedKeepAlive_) * 1000 + pongTimeoutMs : -1;
  std::vector<std::pair<ClientRegistrationHandle, Tuple>> lost;
  for (const auto& set : sets_) {
    for (const auto& usage : set->usages()) {
      auto* registration = dynamic_cast<ClientRegistration*>(usage.get());
      if (!registration || !registration->flow_.mFlowKey) continue;
      const unsigned long key = registration->flow_.mFlowKey;
      if (registration->registrarAnswersKeepAlives_ && silenceLimitMs > 0) {
        const long long silentMs = flows::SilentMs(key);
        if (silentMs > silenceLimitMs) {
          RESIP_LOG(Log::Info, Log::Subsystem::DUM,
                    "no answer to keep-alives for " << silentMs << " ms, closing " << registration->flow_);
          flows::Close(key);
        }
      }
      if (flows::IsOpen(key)) continue;
      lost.emplace_back(registration->getHandle(), registration->flow_);
      registration->forgetFlow();
    }
  }
  // A call whose connection is gone is told so; its dialog stays up (the
  // peer may reach us over a new connection).
  std::vector<InviteSessionHandle> lostCalls;
  for (const auto& set : sets_) {
    for (const auto& usage : set->usages()) {
      auto* session = dynamic_cast<InviteSession*>(usage.get());
      if (!session || !session->flow_.mFlowKey || flows::IsOpen(session->flow_.mFlowKey)) continue;
      RESIP_LOG(Log::Info, Log::Subsystem::DUM, "flow of a call terminated: " << session->flow_);
      session->flow_ = Tuple();
      lostCalls.push_back(session->getSessionHandle());
    }
  }
  // A subscription whose connection the peer's side ended hears no more
  // NOTIFYs on it: its handler decides whether to subscribe again over a
  // new one. One this process closed itself says nothing of the
  // subscription (nor does a connection the notifier opened, which is never
  // followed here): it ends only by its expiry, a NOTIFY that ends it, or a
  // refresh that fails.
  std::vector<ClientSubscriptionHandle> lostSubscriptions;
  for (const auto& set : sets_) {
    for (const auto& usage : set->usages()) {
      auto* subscription = dynamic_cast<ClientSubscription*>(usage.get());
      if (!subscription || !subscription->flow_.mFlowKey || flows::IsOpen(subscription->flow_.mFlowKey)) continue;
      const flows::Facts facts = flows::FactsOf(subscription->flow_.mFlowKey);
      const bool told = !facts.inbound && !facts.closedHere;
      RESIP_LOG(Log::Info, Log::Subsystem::DUM,
                (told ? "flow of a subscription terminated: "
                      : "flow of a subscription closed here, the subscription goes on: ")
                    << subscription->getEventType() << " " << subscription->flow_);
      subscription->flow_ = Tuple();
      if (told) lostSubscriptions.push_back(subscription->getHandle());
    }
  }
  // The registrations' loss is told first, the calls' and subscriptions'
  // (found above, before anyone closed anything) after it: those on a
  // registrar's connection lose it with the registration. An owner told
  // of its subscription's loss first took it for a restart of its own
  // server, restarted its services on the registration and said signed
  // in, a moment before the account heard that the connection had gone (a
  // flap the user saw at every server restart).
  std::set<unsigned long> posted;
  for (auto& [handle, flow] : lost) {
    RESIP_LOG(Log::Info, Log::Subsystem::DUM, "flow terminated: " << flow);
    if (clientRegistrationHandler && handle.isValid()) clientRegistrationHandler->onFlowTerminated(handle);
    if (posted.insert(flow.mFlowKey).second) postConnectionTerminated(flow);
    if (handle.isValid()) endRegistration(*handle);
  }
  for (const InviteSessionHandle& call : lostCalls) {
    if (inviteSessionHandler && call.isValid()) inviteSessionHandler->onFlowTerminated(call);
  }
  for (const ClientSubscriptionHandle& subscription : lostSubscriptions) {
    if (!subscription.isValid()) continue;
    if (ClientSubscriptionHandler* h = clientSubscriptionHandler(subscription->getEventType())) {
      h->onFlowTerminated(subscription);
    }
  }
  watchFlows();
}

void Manager::endRegistration(ClientRegistration& registration) {
  // sofia sends a REGISTER of its own on a new connection once the old one
  // is gone; the un-REGISTER follows it (or replaces it, when it is not
  // sent yet), so no binding of this registration is left behind.
  DialogSet& set = registration.mDialogSet;
  registration.removeMyBindings();
  set.keepUntilUnregistered();
  registration.destroy();
}

void Manager::postConnectionTerminated(const Tuple& flow) {
  // A listener may register or unregister others while it is told.
  const std::vector<Postable*> listeners = connectionTerminationListeners;
  for (Postable* listener : listeners) {
    const auto& now = connectionTerminationListeners;
    if (std::find(now.begin(), now.end(), listener) == now.end()) continue;
    listener->post(std::make_unique<ConnectionTerminated>(flow));
  }
}

void Manager::watchFlows() {
  if (state == Done) return;
  // A flow is open while its connection is established; the silence of a
  // registrar that answers keep-alives is measured by the kernel.
  const long long silenceLimitMs =
      appliedKeepAlive_ > 0 ? static_cast<long long>(appliedKeepAlive_) * 1000 + pongTimeoutMs : -1;
  std::set<unsigned long> followed;
  long long nextLookMs = -1;
  const auto lookIn = [&nextLookMs](long long ms) {
    ms = std::max(ms, 0LL);
    if (nextLookMs < 0 || ms < nextLookMs) nextLookMs = ms;
  };
  for (const auto& set : sets_) {
    for (const auto& usage : set->usages()) {
      unsigned long key = 0;
      if (const auto* registration = dynamic_cast<const ClientRegistration*>(usage.get())) {
        key = registration->flow_.mFlowKey;
        if (key && registration->registrarAnswersKeepAlives_ && silenceLimitMs > 0) {
          const long long silentMs = flows::SilentMs(key);
          // Past the limit by a millisecond, when checkFlows takes it for gone.
          if (silentMs >= 0) lookIn(silenceLimitMs - silentMs + 1);
        }
      } else if (const auto* session = dynamic_cast<const InviteSession*>(usage.get())) {
        key = session->flow_.mFlowKey;
      } else if (const auto* subscription = dynamic_cast<const ClientSubscription*>(usage.get())) {
        key = subscription->flow_.mFlowKey;
      }
      if (key) followed.insert(key);
    }
  }
  for (auto it = flowWatches_.begin(); it != flowWatches_.end();) {
    if (followed.count(it->first)) {
      ++it;
      continue;
    }
    g_source_remove(it->second->source);
    it = flowWatches_.erase(it);
  }
  for (auto it = restingFlows_.begin(); it != restingFlows_.end();) {
    it = followed.count(*it) ? std::next(it) : restingFlows_.erase(it);
  }
  if (!restingFlows_.empty()) lookIn((restUntil_ - g_get_monotonic_time()) / 1000);
  for (unsigned long key : followed) {
    if (flowWatches_.count(key) || restingFlows_.count(key)) continue;
    int fd = -1;
    ino_t inode = 0;
    if (!flows::SocketOf(key, fd, inode)) {
      // Its socket is forgotten already: checkFlows finds it gone.
      lookIn(0);
      continue;
    }
    // The end of the peer's side (POLLRDHUP), a reset or an error, and the
    // socket's close (G_IO_NVAL); never the data sofia reads.
    const auto condition = static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR | POLLRDHUP);
    auto watch = std::make_unique<FlowWatch>(FlowWatch{this, key, 0});
    watch->source = g_unix_fd_add(
        fd, condition,
        [](gint, GIOCondition, gpointer data) -> gboolean {
          const FlowWatch watch = *static_cast<FlowWatch*>(data);
          Manager& self = *watch.manager;
          // The watch goes with this call (a level that stays would call
          // it again at once); the connection rests until its look.
          self.flowWatches_.erase(watch.key);
          if (self.restingFlows_.empty()) self.restUntil_ = g_get_monotonic_time() + kFlowRestMs * 1000LL;
          self.restingFlows_.insert(watch.key);
          // Nothing may unwind through GLib's C frames.
          try {
            self.watchFlows();
          } catch (const std::exception& e) {
            RESIP_LOG(Log::Err, Log::Subsystem::DUM, "flow watch failed: " << e.what());
          }
          return G_SOURCE_REMOVE;
        },
        watch.get());
    flowWatches_.emplace(key, std::move(watch));
  }
  if (flowTimer_) g_source_remove(flowTimer_), flowTimer_ = 0;
  if (nextLookMs < 0) return;
  flowTimer_ = g_timeout_add(
      static_cast<guint>(std::min<long long>(nextLookMs, G_MAXUINT)),
      [](gpointer data) -> gboolean {
        auto* self = static_cast<Manager*>(data);
        self->flowTimer_ = 0;
        if (g_get_monotonic_time() >= self->restUntil_) self->restingFlows_.clear();
        try {
          self->checkFlows();
        } catch (const std::exception& e) {
          RESIP_LOG(Log::Err, Log::Subsystem::DUM, "flow check failed: " << e.what());
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

void Manager::unwatchFlows() {
  for (auto& [key, watch] : flowWatches_) g_source_remove(watch->source);
  flowWatches_.clear();
  restingFlows_.clear();
  if (flowTimer_) g_source_remove(flowTimer_), flowTimer_ = 0;
}

void Manager::finish() {
  unwatchFlows();
  sets_.clear();
  agent_.destroy();
  state = Done;
}

Uri Manager::contactUri(const Data& user, bool secure, const std::string& towards) const {
  Uri uri;
  uri.scheme() = "sip";
  uri.user() = user;
  uri.host() = agent_.contactHost(towards);
  uri.port() = agent_.contactPort(secure);
  uri.param(p_transport) = secure ? "tls" : "tcp";
  return uri;
}

void Manager::onSofiaEvent(const sofia::Event& event) {
  auto* set = static_cast<DialogSet*>(event.handleMagic);
  // A response to one of a set's INVITEs frees the 100s sofia kept (see
  // TryingWatch); a 100 is watched once it has been handled. Only a 100
  // itself: sofia also reports a restarted INVITE (credentials from its
  // cache, a Retry-After) as a 100 carrying the response that restarted it,
  // and frees that one.
  msg_t* const response =
      set && event.event == nua_r_invite && event.sip ? nua_current_request(agent_.nua()) : nullptr;
  const bool trying = response && event.sip->sip_status && event.sip->sip_status->st_status == 100;
  if (response && owns(set)) set->trying().release(response);
  handleSofiaEvent(set, event);
  // The set may have gone while the 100 was handled.
  if (trying && owns(set) && set->handle() == event.handle) set->trying().watch(response);
  if (event.event == nua_r_shutdown && event.status >= 200 && state == ShuttingDown && shutdownReported) {
    shutdownReported();
  }
}

void Manager::handleSofiaEvent(DialogSet* set, const sofia::Event& event) {
  try {
    // sofia registers again by itself when the registrar's connection
    // ends; that REGISTER's response must not revive the registration, so
    // the lost flow is found (and the registration ended) first.
    if (event.event == nua_r_register || event.event == nua_r_unregister) {
      checkFlows();
      if (set && !owns(set)) return;
    }
    if (refuseOversized(set, event)) return;
    if (!set) {
      if (event.handle && nua_event_is_incoming_request(event.event)) onNewRequest(event);
      return;
    }
    if (set->awaitingUnregister() && set->usages().empty()) {
      if (event.event == nua_r_unregister && event.status >= 200) destroyDialogSet(set);
      return;
    }
    if (answerChallenge(*set, event) || onDialogSetProvisional(*set, event)) return;
    if (nua_event_is_incoming_request(event.event)) {
      onDialogRequest(*set, event);
      return;
    }
    dispatchToUsages(*set, event);
  } catch (const std::exception& e) {
    RESIP_LOG(Log::Err, Log::Subsystem::DUM, "event " << nua_event_name(event.event) << " failed: " << e.what());
  }
}

bool Manager::refuseOversized(DialogSet* set, const sofia::Event& event) {
  // BYE, CANCEL and PRACK sofia has answered itself.
  const bool ours = nua_event_is_incoming_request(event.event) && event.event != nua_i_bye &&
                    event.event != nua_i_cancel && event.event != nua_i_prack && event.status < 200;
  const sip_payload_t* body = event.sip ? event.sip->sip_payload : nullptr;
  if (!ours || !event.handle || !body || body->pl_len <= kMaxBodyBytes) return false;
  RESIP_LOG(Log::Warning, Log::Subsystem::DUM,
            nua_event_name(event.event) << " refused: its body of " << body->pl_len << " bytes is over the limit");
  const SavedEvent saved(agent_.nua());
  nua_respond(event.handle, SIP_413_REQUEST_TOO_LARGE, NUTAG_WITH_SAVED(saved.get()), TAG_END());
  if (!set) nua_handle_destroy(event.handle);
  return true;
}

void Manager::dispatchToUsages(DialogSet& set, const sofia::Event& event) {
  // The usages as they are now: a usage's callback may add or end some.
  std::vector<Handled::Id> ids;
  for (const auto& usage : set.usages()) ids.push_back(usage->mId);
  for (Handled::Id id : ids) {
    if (auto* usage = dynamic_cast<BaseUsage*>(dum_.find(id))) usage->dispatch(event);
  }
}

bool Manager::onDialogSetProvisional(DialogSet& set, const sofia::Event& event) {
  if (event.event != nua_r_invite || event.status < 100 || event.status >= 200) return false;
  const InviteSession* session = set.find<InviteSession>();
  const bool tagged = event.sip && event.sip->sip_to && event.sip->sip_to->a_tag;
  // A re-INVITE's 100 is the session's (which ignores it).
  if (event.status == 100 ? !(session && session->isEarly()) : tagged) return false;
  if (dialogSetHandler) {
    if (std::unique_ptr<SipMessage> response = PeekMessage(event.sip)) {
      if (event.status == 100) {
        dialogSetHandler->onTrying(set.app().getHandle(), *response);
      } else {
        dialogSetHandler->onNonDialogCreatingProvisional(set.app().getHandle(), *response);
      }
    }
  }
  return true;
}

bool Manager::bodyAccepted(const SipMessage& request) const {
  return !request.exists(h_ContentType) || request.getRawBody().empty() ||
         masterProfile->isMimeTypeSupported(request.method(), request.header(h_ContentType));
}

void Manager::rejectBody(nua_handle_t* nh, const SipMessage& request, const SavedEvent& saved) {
  std::vector<std::string> types;
  for (const Mime& mime : masterProfile->getSupportedMimeTypes(request.method())) types.push_back(Data::from(mime).str());
  const std::string accept = Joined(types);
  nua_respond(nh, SIP_415_UNSUPPORTED_MEDIA, NUTAG_WITH_SAVED(saved.get()),
              TAG_IF(!accept.empty(), SIPTAG_ACCEPT_STR(accept.c_str())), TAG_END());
}

void Manager::onDialogRequest(DialogSet& set, const sofia::Event& event) {
  // ACK, BYE, CANCEL and PRACK sofia answers itself; these are ours.
  switch (event.event) {
    case nua_i_invite:
    case nua_i_info:
    case nua_i_message:
    case nua_i_notify:
    case nua_i_options:
    case nua_i_refer:
    case nua_i_update:
      break;
    default:
      dispatchToUsages(set, event);
      return;
  }
  // sofia answers some requests itself before they reach us (a NOTIFY of a
  // subscription it knows): answering again would reach whichever request
  // of the dialog is pending then.
  const bool answered = event.status >= 200;
  std::unique_ptr<SipMessage> request = PeekMessage(event.sip);
  if (!answered && request && !bodyAccepted(*request)) {
    const SavedEvent saved(agent_.nua());
    rejectBody(event.handle, *request, saved);
    return;
  }
  if (!answered && event.event == nua_i_options && request) {
    const SavedEvent saved(agent_.nua());
    Respond(event.handle, saved, *OptionsAnswer(dum_));
    return;
  }
  const std::uint64_t taken = SavedEvent::taken();
  dispatchToUsages(set, event);
  if (answered || SavedEvent::taken() != taken) return;
  // A set its usages ended has let go of sofia's handle: nothing can be
  // answered on it any more.
  if (!owns(&set)) return;
  const SavedEvent saved(agent_.nua());
  if (request && !isAllowed(request->method())) {
    nua_respond(event.handle, SIP_405_METHOD_NOT_ALLOWED, NUTAG_WITH_SAVED(saved.get()), TAG_END());
  } else {
    nua_respond(event.handle, SIP_481_NO_TRANSACTION, NUTAG_WITH_SAVED(saved.get()), TAG_END());
  }
}

bool Manager::rejectUnacceptable(const sofia::Event& event, const SipMessage& request, const SavedEvent& saved) {
  const MasterProfile& profile = *masterProfile;
  const MethodTypes method = request.method();
  if (!isAllowed(method)) {
    const std::string allow = allowHeader();
    nua_respond(event.handle, SIP_405_METHOD_NOT_ALLOWED, NUTAG_WITH_SAVED(saved.get()),
                SIPTAG_ALLOW_STR(allow.c_str()), TAG_END());
    return true;
  }
  if (!bodyAccepted(request)) {
    rejectBody(event.handle, request, saved);
    return true;
  }
  if (request.exists(h_Requires)) {
    std::vector<std::string> unsupported;
    for (const Token& tag : request.header(h_Requires)) {
      const auto& tags = profile.getSupportedOptionTags();
      const bool prack = tag.value() == "100rel" && profile.getUasReliableProvisionalMode() != Profile::Never;
      if (!prack && std::find(tags.begin(), tags.end(), tag) == tags.end()) unsupported.push_back(tag.value().str());
    }
    if (!unsupported.empty()) {
      const std::string list = Joined(unsupported);
      nua_respond(event.handle, SIP_420_BAD_EXTENSION, NUTAG_WITH_SAVED(saved.get()),
                  SIPTAG_UNSUPPORTED_STR(list.c_str()), TAG_END());
      return true;
    }
  }
  if (method == INVITE && event.sip && !AcceptsSdp(event.sip->sip_accept)) {
    nua_respond(event.handle, SIP_406_NOT_ACCEPTABLE, NUTAG_WITH_SAVED(saved.get()), TAG_END());
    return true;
  }
  return false;
}

void Manager::onNewRequest(const sofia::Event& event) {
  nua_t* ua = agent_.nua();
  auto saved = std::make_unique<SavedEvent>(ua);
  std::unique_ptr<SipMessage> request = MessageOf(*saved);
  if (!request || !request->isRequest()) {
    nua_respond(event.handle, SIP_400_BAD_REQUEST, NUTAG_WITH_SAVED(saved->get()), TAG_END());
    nua_handle_destroy(event.handle);
    return;
  }
  if (state != Running) {
    nua_respond(event.handle, SIP_503_SERVICE_UNAVAILABLE, NUTAG_WITH_SAVED(saved->get()), TAG_END());
    nua_handle_destroy(event.handle);
    return;
  }
  if (rejectUnacceptable(event, *request, *saved)) {
    nua_handle_destroy(event.handle);
    return;
  }
  if (request->method() == INVITE) {
    onNewInvite(event, std::move(request));
    return;
  }
  if (request->method() == MESSAGE && serverPagerMessageHandler) {
    DialogSet& set = adoptIncoming(event.handle, *request);
    auto usage = std::unique_ptr<ServerPagerMessage>(new ServerPagerMessage(dum_, set, std::move(request), std::move(saved)));
    ServerPagerMessage& message = *usage;
    set.addUsage(std::move(usage));
    serverPagerMessageHandler->onMessageArrived(message.getHandle(), message.request());
    return;
  }
  if (request->method() == NOTIFY) {
    // A NOTIFY that belongs to no subscription of ours.
    nua_respond(event.handle, SIP_481_NO_TRANSACTION, NUTAG_WITH_SAVED(saved->get()), TAG_END());
    nua_handle_destroy(event.handle);
    return;
  }
  const auto handler = outOfDialogHandlers.find(request->method());
  if (handler == outOfDialogHandlers.end()) {
    nua_respond(event.handle, SIP_405_METHOD_NOT_ALLOWED, NUTAG_WITH_SAVED(saved->get()), TAG_END());
    nua_handle_destroy(event.handle);
    return;
  }
  DialogSet& set = adoptIncoming(event.handle, *request);
  auto usage = std::unique_ptr<ServerOutOfDialogReq>(
      new ServerOutOfDialogReq(dum_, set, std::move(request), std::move(saved)));
  ServerOutOfDialogReq& req = *usage;
  set.addUsage(std::move(usage));
  handler->second->onReceivedRequest(req.getHandle(), req.request());
}

void Manager::onNewInvite(const sofia::Event& event, std::unique_ptr<SipMessage> invite) {
  if (!inviteSessionHandler) {
    nua_respond(event.handle, SIP_405_METHOD_NOT_ALLOWED, TAG_END());
    nua_handle_destroy(event.handle);
    return;
  }
  DialogSet& set = adoptIncoming(event.handle, *invite);
  auto usage = std::unique_ptr<ServerInviteSession>(new ServerInviteSession(dum_, set, *invite));
  ServerInviteSession& session = *usage;
  set.addUsage(std::move(usage));
  session.keepAliveTowards(*invite);
  const ServerInviteSessionHandle h = session.getHandle();
  std::unique_ptr<SdpContents> offer = InviteSession::SdpOf(*invite);
  inviteSessionHandler->onNewSession(h, offer ? InviteSessionHandler::Offer : InviteSessionHandler::None, *invite);
  if (!h.isValid()) return;
  if (offer) {
    inviteSessionHandler->onOffer(h, *invite, *offer);
  } else {
    inviteSessionHandler->onOfferRequired(h, *invite);
  }
}

DialogSet& Manager::adoptIncoming(nua_handle_t* nh, const SipMessage& request) {
  std::unique_ptr<AppDialogSet> app = appDialogSetFactory->createAppDialogSet(dum_, request);
  app->profile_ = app->selectUASUserProfile(request);
  SharedPtr<UserProfile> profile = app->profile_;
  applyProfile(nh, profile ? *profile : *defaultUserProfile(), false);
  sets_.push_back(std::make_unique<DialogSet>(dum_, nh, std::move(app), std::move(profile)));
  DialogSet& set = *sets_.back();
  set.setId(DialogSetId(request));
  return set;
}

}  // namespace dum

DialogUsageManager::DialogUsageManager(SipStack& stack) : stack_(stack), impl_(new dum::Manager(*this, stack)) {}

DialogUsageManager::~DialogUsageManager() = default;

void DialogUsageManager::setMasterProfile(const SharedPtr<MasterProfile>& profile) { impl_->masterProfile = profile; }

const SharedPtr<MasterProfile>& DialogUsageManager::getMasterProfile() const { return impl_->masterProfile; }

void DialogUsageManager::setSipT1(unsigned milliseconds) { impl_->sipT1Ms = milliseconds; }

void DialogUsageManager::setTimerQueue(dum::TimerQueue* queue) { impl_->timers = queue; }

void DialogUsageManager::setKeepAlivePongTimeout(unsigned milliseconds) { impl_->pongTimeoutMs = milliseconds; }

void DialogUsageManager::setAppDialogSetFactory(std::unique_ptr<AppDialogSetFactory> factory) {
  impl_->appDialogSetFactory = std::move(factory);
}

void DialogUsageManager::setClientAuthManager(std::unique_ptr<ClientAuthManager> manager) {
  impl_->clientAuthManager = std::move(manager);
}

void DialogUsageManager::setKeepAliveManager(std::unique_ptr<KeepAliveManager> manager) {
  impl_->keepAliveManager = std::move(manager);
  if (impl_->keepAliveManager) impl_->keepAliveManager->setDialogUsageManager(this);
}

KeepAliveManager* DialogUsageManager::getKeepAliveManager() const { return impl_->keepAliveManager.get(); }

void DialogUsageManager::registerForConnectionTermination(Postable* listener) {
  auto& listeners = impl_->connectionTerminationListeners;
  if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) {
    listeners.push_back(listener);
  }
}

void DialogUsageManager::unRegisterForConnectionTermination(Postable* listener) {
  auto& listeners = impl_->connectionTerminationListeners;
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void DialogUsageManager::setClientRegistrationHandler(ClientRegistrationHandler* handler) {
  impl_->clientRegistrationHandler = handler;
}

void DialogUsageManager::setInviteSessionHandler(InviteSessionHandler* handler) {
  impl_->inviteSessionHandler = handler;
}

void DialogUsageManager::setDialogSetHandler(DialogSetHandler* handler) { impl_->dialogSetHandler = handler; }

void DialogUsageManager::setClientPagerMessageHandler(ClientPagerMessageHandler* handler) {
  impl_->clientPagerMessageHandler = handler;
}

void DialogUsageManager::setServerPagerMessageHandler(ServerPagerMessageHandler* handler) {
  impl_->serverPagerMessageHandler = handler;
}

void DialogUsageManager::addClientPublicationHandler(const Data& eventType, ClientPublicationHandler* handler) {
  impl_->clientPublicationHandlers.emplace_back(eventType, handler);
}

void DialogUsageManager::addServerSubscriptionHandler(const Data& eventType, ServerSubscriptionHandler* handler) {
  impl_->serverSubscriptionHandlers.emplace_back(eventType, handler);
  impl_->serverEvents.push_back(eventType);
}

void DialogUsageManager::addClientSubscriptionHandler(const Data& eventType, ClientSubscriptionHandler* handler) {
  impl_->clientSubscriptionHandlers.emplace_back(eventType, handler);
}

void DialogUsageManager::addOutOfDialogHandler(MethodTypes method, OutOfDialogHandler* handler) {
  impl_->outOfDialogHandlers[method] = handler;
}

SharedPtr<SipMessage> DialogUsageManager::makeRegistration(const NameAddr& target,
                                                           const SharedPtr<UserProfile>& profile,
                                                           std::unique_ptr<AppDialogSet> appDialogSet) {
  SipMessage request;
  dum::DialogSet& set =
      impl_->openDialogSet(REGISTER, target, profile, std::move(appDialogSet), request, &target);
  // The registrar is the address of record's domain.
  Uri registrar;
  registrar.scheme() = target.uri().scheme();
  registrar.host() = target.uri().host();
  registrar.port() = target.uri().port();
  if (target.uri().exists(p_transport)) registrar.param(p_transport) = target.uri().param(p_transport);
  request.header(h_RequestLine).uri() = registrar;
  request.header(h_From) = target;

  // The Contact sofia will write: this user at our transport; its
  // parameters are the profile's and what the caller adds.
  // Over TLS when the address of record or the outbound proxy the
  // request goes through names TLS: then so does the Contact, so that the
  // registrar's requests (calls with their SDES keys) come over TLS too.
  const auto namesTls = [](const Uri& uri) {
    return uri.scheme() == "sips" || (uri.exists(p_transport) && uri.param(p_transport).isEqualNoCase("tls"));
  };
  const bool secure = namesTls(target.uri()) || (profile->hasOutboundProxy() && namesTls(profile->getOutboundProxy()));
  const Uri& next = profile->hasOutboundProxy() ? profile->getOutboundProxy() : target.uri();
  NameAddr contact(impl_->contactUri(target.uri().user(), secure, next.host().str()));
  if (profile->clientOutboundEnabled() && !profile->getInstanceId().empty()) {
    // An instance id is stored in its written form, "<urn:uuid:...>"; one
    // without the brackets gets them.
    const Data& instance = profile->getInstanceId();
    contact.param(p_instance) = instance.prefix("<") ? instance : Data("<") + instance + Data(">");
    if (profile->getRegId() > 0) contact.param(p_regid) = static_cast<std::uint32_t>(profile->getRegId());
    contact.uri().param(p_ob);
  } else if (profile->getRinstanceEnabled()) {
    contact.uri().param(p_rinstance) = dum::RandomHex(8);
  }
  request.header(h_Contacts).push_back(contact);
  request.header(h_Expires).value() = profile->getDefaultRegistrationTime();
  return impl_->keepUntilSent(set, std::unique_ptr<BaseUsage>(new ClientRegistration(*this, set, request)), request);
}

SharedPtr<SipMessage> DialogUsageManager::makeInviteSession(const NameAddr& target,
                                                            const SharedPtr<UserProfile>& profile,
                                                            const Contents* offer,
                                                            std::unique_ptr<AppDialogSet> appDialogSet) {
  SipMessage invite;
  dum::DialogSet& set = impl_->openDialogSet(INVITE, target, profile, std::move(appDialogSet), invite);
  if (offer) invite.setContents(offer);
  // The session sends its own copy; the caller's changes reach it in `send`.
  return impl_->keepUntilSent(set, std::unique_ptr<BaseUsage>(new ClientInviteSession(*this, set, invite)), invite);
}

SharedPtr<SipMessage> DialogUsageManager::makeInviteSessionFromRefer(
    const SipMessage& refer, const SharedPtr<UserProfile>& profile, ServerSubscriptionHandle referSub,
    const Contents* offer, EncryptionLevel, const Contents*, std::unique_ptr<AppDialogSet> appDialogSet) {
  NameAddr target = refer.header(h_ReferTo);
  target.uri().removeEmbedded();
  target.uri().remove(p_method);
  SipMessage invite;
  dum::DialogSet& set = impl_->openDialogSet(INVITE, target, profile, std::move(appDialogSet), invite);
  // Request URI, method and the headers the referrer embedded in the target.
  invite.mergeUri(refer.header(h_ReferTo).uri());
  if (refer.exists(h_ReferredBy)) invite.header(h_ReferredBy) = refer.header(h_ReferredBy);
  if (offer) invite.setContents(offer);
  auto session = std::unique_ptr<ClientInviteSession>(new ClientInviteSession(*this, set, invite));
  session->referSub_ = referSub;
  if (referSub.isValid()) {
    SipFrag trying;
    trying.message().header(h_StatusLine) = StatusLine(100, Helper::getResponseCodeReason(100));
    referSub->update(&trying);
  }
  return impl_->keepUntilSent(set, std::move(session), invite);
}

ClientPagerMessageHandle DialogUsageManager::makePagerMessage(const NameAddr& target,
                                                             const SharedPtr<UserProfile>& profile,
                                                             std::unique_ptr<AppDialogSet> appDialogSet) {
  SipMessage request;
  dum::DialogSet& set = impl_->openDialogSet(MESSAGE, target, profile, std::move(appDialogSet), request);
  auto usage = std::unique_ptr<ClientPagerMessage>(new ClientPagerMessage(*this, set, request));
  ClientPagerMessageHandle handle = usage->getHandle();
  set.addUsage(std::move(usage));
  return handle;
}

SharedPtr<SipMessage> DialogUsageManager::makeSubscription(const NameAddr& target,
                                                           const SharedPtr<UserProfile>& profile,
                                                           const Data& eventType,
                                                           std::unique_ptr<AppDialogSet> appDialogSet) {
  SipMessage request;
  dum::DialogSet& set = impl_->openDialogSet(SUBSCRIBE, target, profile, std::move(appDialogSet), request);
  request.header(h_Event).value() = eventType;
  request.header(h_Expires).value() = profile->getDefaultSubscriptionTime();
  return impl_->keepUntilSent(
      set, std::unique_ptr<BaseUsage>(new ClientSubscription(*this, set, request, eventType)), request);
}

SharedPtr<SipMessage> DialogUsageManager::makePublication(const NameAddr& target,
                                                          const SharedPtr<UserProfile>& profile,
                                                          const Contents& body, const Data& eventType,
                                                          std::uint32_t expires,
                                                          std::unique_ptr<AppDialogSet> appDialogSet) {
  SipMessage request;
  // The publisher is the presentity: the target, unless the profile names one.
  const NameAddr* from = profile->getDefaultFrom().uri().host().empty() ? &target : nullptr;
  dum::DialogSet& set = impl_->openDialogSet(PUBLISH, target, profile, std::move(appDialogSet), request, from);
  request.header(h_Event).value() = eventType;
  request.header(h_Expires).value() = expires;
  request.setContents(&body);
  return impl_->keepUntilSent(set, std::unique_ptr<BaseUsage>(new ClientPublication(*this, set, request)), request);
}

std::pair<InviteSessionHandle, int> DialogUsageManager::findInviteSession(const CallID& replaces) {
  const Data toTag = replaces.exists(p_toTag) ? replaces.param(p_toTag) : Data();
  const Data fromTag = replaces.exists(p_fromTag) ? replaces.param(p_fromTag) : Data();
  for (const auto& set : impl_->dialogSets()) {
    // One session per dialog: a forked INVITE has several.
    for (const auto& usage : set->usages()) {
      auto* session = dynamic_cast<InviteSession*>(usage.get());
      if (!session) continue;
      const DialogId id = session->getId();
      if (id.getCallId() != replaces.value() || id.getLocalTag() != toTag || id.getRemoteTag() != fromTag) continue;
      if (session->isTerminated() || (!session->isConnected() && !session->isEarly())) {
        return {InviteSessionHandle(), 481};
      }
      // Of early dialogs only those we started and still try can be
      // replaced (RFC 3891 3): an incoming call still ringing, or our own
      // call being cancelled, cannot.
      if (session->isEarly() && session->state_ != InviteSession::Calling) return {InviteSessionHandle(), 481};
      if (session->isConnected() && replaces.exists(p_earlyOnly)) return {InviteSessionHandle(), 486};
      return {session->getSessionHandle(), 200};
    }
  }
  return {InviteSessionHandle(), 481};
}

void DialogUsageManager::send(SharedPtr<SipMessage> request) {
  const auto it = impl_->pending.find(request.get());
  if (it == impl_->pending.end()) {
    RESIP_LOG(Log::Err, Log::Subsystem::DUM, "send: not a request this manager made");
    return;
  }
  BaseUsage* usage = it->second;
  impl_->pending.erase(it);
  if (auto* registration = dynamic_cast<ClientRegistration*>(usage)) {
    registration->request_ = std::make_shared<SipMessage>(*request);
    registration->send();
  }
  if (auto* publication = dynamic_cast<ClientPublication*>(usage)) {
    publication->request_ = *request;
    publication->send();
  }
  if (auto* subscription = dynamic_cast<ClientSubscription*>(usage)) {
    subscription->request_ = *request;
    subscription->send();
  }
  if (auto* session = dynamic_cast<ClientInviteSession*>(usage)) {
    session->invite_ = *request;
    session->send();
  }
}

void DialogUsageManager::holdSessionEnds(bool hold) {
  dum::Manager& d = *impl_;
  if (d.sessionEndsHeld == hold) return;
  d.sessionEndsHeld = hold;
  if (hold) return;
  // Handles, not pointers: a BYE may end a session (and its set) at once.
  std::vector<InviteSessionHandle> held;
  for (const auto& set : d.dialogSets()) {
    for (const auto& usage : set->usages()) {
      auto* session = dynamic_cast<InviteSession*>(usage.get());
      if (session && session->byeHeld_) held.push_back(session->getSessionHandle());
    }
  }
  for (InviteSessionHandle session : held) {
    if (session.isValid() && session->byeHeld_) session->sendBye();
  }
  d.reportHeldEnds();
}

bool DialogUsageManager::sessionEndsHeld() const { return impl_->sessionEndsHeld; }

std::size_t DialogUsageManager::heldSessionEnds() const { return impl_->countHeldEnds(); }

void DialogUsageManager::setHeldSessionEndsHandler(std::function<void(std::size_t)> told) {
  impl_->heldEndsHandler = std::move(told);
  impl_->heldEndsTold = impl_->countHeldEnds();
}

namespace dum {

std::size_t Manager::countHeldEnds() const {
  std::size_t held = 0;
  for (const auto& set : dialogSets()) {
    for (const auto& usage : set->usages()) {
      const auto* session = dynamic_cast<const InviteSession*>(usage.get());
      if (session && session->byeHeld_) ++held;
    }
  }
  return held;
}

void Manager::reportHeldEnds() {
  const std::size_t held = countHeldEnds();
  if (held == heldEndsTold) return;
  heldEndsTold = held;
  // A copy: the handler may replace itself.
  if (const std::function<void(std::size_t)> told = heldEndsHandler) told(held);
}

}  // namespace dum

int DialogUsageManager::refreshSessions(const Data& from, const Data& to) {
  std::vector<InviteSessionHandle> sessions;
  for (const auto& set : impl_->dialogSets()) {
    for (const auto& usage : set->usages()) {
      if (auto* session = dynamic_cast<InviteSession*>(usage.get())) sessions.push_back(session->getSessionHandle());
    }
  }
  int sent = 0;
  for (InviteSessionHandle session : sessions) {
    if (session.isValid() && session->refresh(from, to)) ++sent;
  }
  return sent;
}

bool DialogUsageManager::process() {
  dum::Manager& d = *impl_;
  if (std::this_thread::get_id() != d.owner || d.state == dum::Manager::Done) return false;
  if (d.state == dum::Manager::Running) {
    d.nua();
    d.applyKeepAliveTime();
  }
  const bool handled = d.agent().started() && d.agent().step() > 0;
  // A session that kept its BYE back may have ended meanwhile (the peer's
  // own BYE): its end is no longer untold.
  if (d.heldEndsTold > 0 && d.state == dum::Manager::Running) d.reportHeldEnds();
  if (d.state == dum::Manager::ShuttingDown && (!d.agent().started() || d.agent().shutdownDone())) {
    d.finish();
    // The handler may delete this manager: nothing is touched afterwards.
    if (DumShutdownHandler* handler = d.shutdownHandler) handler->onDumCanBeDeleted();
    return false;
  }
  return handled;
}

void DialogUsageManager::shutdown(DumShutdownHandler* handler) {
  dum::Manager& d = *impl_;
  if (d.state != dum::Manager::Running) return;
  d.shutdownHandler = handler;
  d.state = dum::Manager::ShuttingDown;
  d.agent().beginShutdown();
}

void DialogUsageManager::setShutdownReported(std::function<void()> reported) {
  impl_->shutdownReported = std::move(reported);
}

void DialogUsageManager::keepAliveTimeChanged() {
  dum::Manager& d = *impl_;
  if (std::this_thread::get_id() != d.owner || d.state != dum::Manager::Running) return;
  d.applyKeepAliveTime();
}

void DialogUsageManager::forceShutdown(DumShutdownHandler* handler) {
  dum::Manager& d = *impl_;
  if (d.state != dum::Manager::Done) {
    d.state = dum::Manager::ShuttingDown;
    d.agent().runShutdown(kForcedShutdownMs);
    d.finish();
  }
  if (handler) handler->onDumCanBeDeleted();
}

}  // namespace resip
