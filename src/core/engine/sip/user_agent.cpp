/*
 * Builds the SIP stack, its dialog usage manager and the handlers for calls, subscriptions,
 * publications and messages, joins them and starts the stack thread, all in the constructor.
 * Afterwards work reaches the handlers through the manager's process step, which Process repeats
 * until nothing is left. Ending takes two stages: Shutdown asks the manager to finish, and once it
 * can be deleted it calls back into OnDumShutdown, which destroys it from inside that same step.
 * From then until the destructor dum_ is null while the handlers still stand, so code that uses
 * dum_ has to test it first.
 */
#include "engine/sip/user_agent.h"

#include "brisolutils/log.h"
#include "engine/im/message_ua.h"
#include "engine/sip/brisol_client_auth_manager.h"
#include "engine/sip/cert_security.h"
#include "engine/sip/keep_alive_manager.h"
#include "engine/subscription/ad_hoc_conference_uac.h"
#include "engine/publication/publish_uac.h"
#include "engine/subscription/app_config_data_uac.h"
#include "engine/subscription/cti_call_uac.h"
#include "engine/subscription/dialog_uac.h"
#include "engine/subscription/list_uacs.h"
#include "engine/subscription/presence_uac.h"
#include "engine/subscription/mwi_uac.h"
#include "engine/subscription/queue_uac.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/master_profile.h"
#include "resip/stack/dns_util.h"
#include "resip/stack/select_interruptor.h"
#include "resip/stack/sip_stack.h"
#include "sip_manager/brisol_out_of_dialog_handler.h"
#include "sip_manager/invite_app_dialog_set.h"
#include "sip_manager/invite_session_handler.h"
#include "sip_manager/local_host_name_resolver.h"
#include "sip_manager/refer_uac.h"
#include "sip_manager/refer_uas.h"
#include "sip_manager/registration_handler.h"
#include "sip_manager/session_factory.h"
#include "sip_manager/sip_vocabulary.h"
#include "sip_manager/stack_thread.h"

namespace mdl {

namespace {

// RC4 and the other weak suites stay out.
const char kCipherList[] = "HIGH:-COMPLEMENTOFDEFAULT";

// The implicit subscription of an incoming REFER lasts this long unless the
// REFER asks otherwise (the stack alone would give 60 s).
constexpr std::uint32_t kReferExpirySeconds = 600;

// One row ties a body type to a single method. A type wanted for two methods needs two rows:
// multipart/mixed is listed for PRACK, and that row does not admit it in a NOTIFY.
struct BodyType {
  resip::MethodTypes method;
  const char* type;
  const char* subType;
};

// In the order they are registered.
constexpr BodyType kBodyTypes[] = {
    {resip::PRACK, "application", "sdp"},
    {resip::PRACK, "multipart", "mixed"},
    {resip::PRACK, "multipart", "signed"},
    {resip::PRACK, "multipart", "alternative"},
    {resip::NOTIFY, "multipart", "related"},
    {resip::MESSAGE, "text", "plain"},
    {resip::MESSAGE, "message", "imdn+xml"},
    {resip::NOTIFY, "message", "sipfrag"},
    {resip::MESSAGE, "application", "im-iscomposing+xml"},
    {resip::NOTIFY, "application", "pidf+xml"},
    {resip::NOTIFY, "application", "conference-info+xml"},
    {resip::NOTIFY, "application", "dialog-info+xml"},
    {resip::NOTIFY, "application", "rlmi+xml"},
    {resip::NOTIFY, "application", "simple-message-summary"},
    {resip::INFO, "application", "mediaservercontrol+xml"},
    {resip::NOTIFY, "application", "brisol-queue-statistics+xml"},
    {resip::NOTIFY, "application", "app-config-data"},
    {resip::NOTIFY, "application", "call+json"},
};

}  // namespace

// The thread is running when this returns, so whatever a callback may need has to be built and
// registered before the run() call near the end. `timers` is kept as a reference and must outlive
// this object.
UserAgent::UserAgent(IUserProfileSelector& profiles, IUserAccountLookup& accounts, std::uint16_t port,
                     const CertStore& certStore, const std::string& userAgent, IEngine* messageAccounts,
                     ITimerSource& timers)
    : port_(port), timers_(timers) {
  // The stack asks for the local host's name through the program's query.
  resip::DnsUtil::setLocalHostNameQuery(&GetLocalHostName);

  // The stack gets plain pointers to the interruptor and the security object while the members
  // here keep owning them. Both must therefore exist before the stack and go after it.
  interruptor_ = std::make_unique<resip::SelectInterruptor>();
  security_ = std::make_unique<CertSecurity>(kCipherList, certStore);
  stack_ = std::make_unique<resip::SipStack>(security_.get(), resip::DnsStub::NameserverList(), interruptor_.get());
  dum_ = std::make_unique<resip::DialogUsageManager>(*stack_);
  // Merely stored for now. The manager receives it in Shutdown, so OnDumShutdown cannot be reached
  // through it earlier.
  shutdownHandler_ = std::make_unique<EngineDumShutdownHandler>([this] { OnDumShutdown(); });
  // The report starts a zero-delay timer instead of processing on the spot, so the step that may
  // delete the manager runs from the event loop and not inside the manager's own report.
  dum_->setShutdownReported([this] { ProcessSoon(); });
  masterProfile_ = std::make_shared<resip::MasterProfile>();

  registrationHandler_ = std::make_unique<RegistrationHandler>(*dum_);
  outOfDialogHandler_ = std::make_unique<BrisolOutOfDialogHandler>();
  referUas_ = std::make_unique<ReferUas>(kReferExpirySeconds);
  referUac_ = std::make_unique<ReferUac>();
  appConfigDataUac_ = std::make_unique<AppConfigDataUac>(*dum_);
  adHocConferenceUac_ = std::make_unique<AdHocConferenceUac>(*dum_);
  ctiCallUac_ = std::make_unique<CTICallUac>(*dum_);
  presenceUac_ = std::make_unique<PresenceUac>(*dum_);
  presenceListUac_ = std::make_unique<PresenceListUac>(*dum_);
  dialogUac_ = std::make_unique<DialogUac>(*dum_);
  dialogListUac_ = std::make_unique<DialogListUac>(*dum_);
  publishUac_ = std::make_unique<PublishUac>(*dum_);
  mwiUac_ = std::make_unique<MwiUac>(*dum_);
  queueUac_ = std::make_unique<QueueUac>(*dum_);
  messageUa_ = std::make_unique<MessageUa>(*dum_, profiles, messageAccounts);
  // The factory comes before the invite session handler, which takes a reference to it.
  sessionFactory_ = std::make_unique<SessionFactory>(profiles, *dum_);
  inviteSessionHandler_ = std::make_unique<InviteSessionHandler>(*sessionFactory_, *dum_, accounts);

  // These two objects pass into the manager's ownership. The handlers registered further down are
  // handed over as plain pointers and stay owned by this object, so they must live as long as the
  // manager may call them.
  dum_->setAppDialogSetFactory(std::make_unique<AppDialogSetFactory>(profiles));
  dum_->setClientAuthManager(std::make_unique<BrisolClientAuthManager>());

  ConfigureMasterProfile(userAgent);

  dum_->setMasterProfile(masterProfile_);
  dum_->setInviteSessionHandler(inviteSessionHandler_.get());
  dum_->setDialogSetHandler(inviteSessionHandler_.get());
  dum_->setClientRegistrationHandler(registrationHandler_.get());
  dum_->addOutOfDialogHandler(resip::OPTIONS, outOfDialogHandler_.get());
  // One object takes both directions of MESSAGE: the answers to those sent and the requests that
  // come in.
  dum_->setClientPagerMessageHandler(messageUa_.get());
  dum_->setServerPagerMessageHandler(messageUa_.get());
  // The string is the event package that picks the handler. It must match the Event header of the
  // subscription exactly, or the notifications find no handler here.
  dum_->addClientSubscriptionHandler("refer", referUac_.get());
  dum_->addClientSubscriptionHandler("app-config-data", appConfigDataUac_.get());
  dum_->addClientSubscriptionHandler("conference", adHocConferenceUac_.get());
  dum_->addClientSubscriptionHandler("call", ctiCallUac_.get());
  // The lists' dialogs reach the handler of their package: the callbacks
  // depend only on the dialog set's subscription.
  dum_->addClientSubscriptionHandler("presence", presenceUac_.get());
  dum_->addClientSubscriptionHandler("dialog", dialogUac_.get());
  dum_->addClientPublicationHandler("presence", publishUac_.get());
  dum_->addClientSubscriptionHandler("message-summary", mwiUac_.get());
  dum_->addClientSubscriptionHandler("brisol-queue-statistics", queueUac_.get());
  // Same package name as the client registration above, but the other direction: referUac_ follows
  // the REFERs this side sends, referUas_ reports on those it receives.
  dum_->addServerSubscriptionHandler("refer", referUas_.get());

  auto keepAlive = std::make_unique<KeepAliveManager>();
  // The plain pointer is taken before the move, because `keepAlive` is empty afterwards. It stays
  // good as long as the manager lives.
  keepAliveManager_ = keepAlive.get();
  dum_->setKeepAliveManager(std::move(keepAlive));

  // The thread object works on the stack, the manager and the interruptor by reference, so it is
  // built last and released first. The transports are set up before run(), and by then the
  // handlers and the profile are in place for the first incoming request.
  stackThread_ = std::make_unique<StackThread>(*stack_, *dum_, *interruptor_);
  stackThread_->EnableRequiredTransports(port_);
  stackThread_->run();
  // sofia takes the ports over from their holders on the manager's first
  // step; until then a peer's connection lands on a holder and is reset
  // when the holder lets go. Take that step now: after it sofia's events
  // come through the GLib loop by themselves.
  Process();
}

// The handler getters hand out pointers this object keeps owning. They stay valid after a finished
// shutdown and end with the destructor; callers must not delete them.
IAdHocConferenceUac* UserAgent::GetAdHocConferenceUac() { return adHocConferenceUac_.get(); }
IPresenceUac* UserAgent::GetPresenceUac() { return presenceUac_.get(); }
IPresenceListUac* UserAgent::GetPresenceListUac() { return presenceListUac_.get(); }
IDialogUac* UserAgent::GetDialogUac() { return dialogUac_.get(); }
IDialogListUac* UserAgent::GetDialogListUac() { return dialogListUac_.get(); }
IPublishUac* UserAgent::GetPublishUac() { return publishUac_.get(); }

ICTICallUac* UserAgent::GetCTICallUac() { return ctiCallUac_.get(); }

IMwiUac* UserAgent::GetMwiUac() { return mwiUac_.get(); }

IQueueUac* UserAgent::GetQueueUac() { return queueUac_.get(); }
IMessageUa* UserAgent::GetMessageUa() { return messageUa_.get(); }

// The steady clock is passed in because it does not jump when the system time is changed. The
// result is empty when there is no security object.
std::wstring UserAgent::TakeCertificateProblem() {
  return security_ ? security_->TakeProblem(std::chrono::steady_clock::now()) : std::wstring();
}

UserAgent::~UserAgent() {
  // Goes before everything else, so that no delayed step runs Process on a half-dismantled object.
  processSoon_.reset();
  // The stack thread first: its teardown ends what the dialog usage
  // manager still holds; the rest goes in the reverse order of building.
  stackThread_.reset();
  // Gives up this object's share; the profile itself lives on while another holder remains.
  masterProfile_.reset();
  shutdownHandler_.reset();
  inviteSessionHandler_.reset();
  sessionFactory_.reset();
  publishUac_.reset();
  dialogListUac_.reset();
  dialogUac_.reset();
  presenceListUac_.reset();
  presenceUac_.reset();
  queueUac_.reset();
  mwiUac_.reset();
  messageUa_.reset();
  ctiCallUac_.reset();
  adHocConferenceUac_.reset();
  appConfigDataUac_.reset();
  referUac_.reset();
  referUas_.reset();
  outOfDialogHandler_.reset();
  registrationHandler_.reset();
  // Already null if a shutdown ran to its end, in which case this does nothing.
  dum_.reset();
  stack_.reset();
  security_.reset();
  interruptor_.reset();
}

void UserAgent::ConfigureMasterProfile(const std::string& userAgent) {
  resip::MasterProfile& profile = *masterProfile_;
  profile.setUserAgent(userAgent);
  for (const char* tag : {"timer", "gruu", "join", kOptionTagCollaboration, "replaces", "path", "outbound"}) {
    profile.addSupportedOptionTag(resip::Token(tag));
  }
  profile.clientOutboundEnabled() = true;
  // Empties the list first, so that the supported methods are exactly those added below and no
  // defaults remain.
  profile.clearSupportedMethods();
  for (resip::MethodTypes method : {resip::REGISTER, resip::MESSAGE, resip::NOTIFY, resip::REFER, resip::INFO,
                                    resip::ACK, resip::BYE, resip::INVITE, resip::OPTIONS, resip::CANCEL,
                                    resip::UPDATE, resip::PRACK}) {
    profile.addSupportedMethod(method);
  }
  // Reliable provisional responses (PRACK) are offered in both roles but not demanded, so peers
  // without them can still set up calls.
  profile.setUacReliableProvisionalMode(resip::Profile::Supported);
  profile.setUasReliableProvisionalMode(resip::Profile::Supported);
  for (const BodyType& body : kBodyTypes) profile.addSupportedMimeType(body.method, resip::Mime(body.type, body.subType));
  // Times are in seconds. With a session interval of 1800, the refreshing side normally renews at
  // half of it, after 900 seconds.
  profile.setDefaultSubscriptionTime(3600);
  profile.setDefaultSessionTime(1800);
  profile.setDefaultRegistrationTime(3600);
  profile.setKeepAliveTimeForDatagram(30);
  profile.setKeepAliveTimeForStream(30);
  profile.setDefaultSessionTimerMode(resip::Profile::PreferCallerRefreshes);
  // Two copies of a request that differ in their request URI are then not taken for one merged
  // request and refused.
  profile.checkReqUriInMergeDetectionEnabled() = true;
}

void UserAgent::Process() {
  // dum_ is tested on each round because a step can end in OnDumShutdown, which resets it; without
  // the test the next round would call through a null pointer.
  while (dum_ && dum_->process()) {
  }
}

SessionFactory* UserAgent::GetSessionFactory() { return sessionFactory_.get(); }
RegistrationHandler* UserAgent::GetRegistrationHandler() { return registrationHandler_.get(); }
IKeepAliveManager* UserAgent::GetKeepAliveManager() { return keepAliveManager_; }

void UserAgent::CloseConnections() {
  BLOG_TRACE(brisol::log_channel::sipuseragent) << L"UserAgent::CloseConnections";
  stackThread_->CloseConnections();
}

void UserAgent::InitDnsResolver() {
  BLOG_TRACE(brisol::log_channel::sipuseragent) << L"UserAgent::InitDnsResolver";
  stackThread_->InitDnsResolver();
}

// Returns before the manager is gone: the deletion follows in a later process step, through
// shutdownHandler_. A call after that has happened does nothing.
void UserAgent::Shutdown() {
  if (!dum_) return;
  dum_->shutdown(shutdownHandler_.get());
  // A user agent sofia never started has nothing to report: done at once.
  ProcessSoon();
}

void UserAgent::ProcessSoon() {
  // Holds one timer at a time, and a new request replaces the earlier one. That is enough, since a
  // single Process run works off everything waiting.
  processSoon_ = timers_.StartOneShot(0, [this] { Process(); });
}

void UserAgent::OnDumShutdown() {
  BLOG_TRACE(brisol::log_channel::sipuseragent) << L"UserAgent::OnDumShutdown";
  // Called from inside the manager's own process step, which touches
  // nothing after telling us.
  stackThread_->ForgetDum();
  dum_.reset();
  // The manager owned this object and has just been destroyed, so the pointer would dangle.
  // GetKeepAliveManager and GetDum answer null from here on.
  keepAliveManager_ = nullptr;
}

std::uint16_t UserAgent::TransportPort(int index) const { return stackThread_->Port(index); }

}  // namespace mdl
