/*
 * Serves one client's engine requests and passes the account's sign-in events on to it. start
 * checks the request and the key, then stores the client's identity and a version, which
 * checkAccess later looks for. Opening an event channel builds a relay whose senders become the
 * listeners here and in the call service, and onAccountEvent delivers to that listener. Identity,
 * enabled flag and listener are written under mutex_, while a separate guard ties the account's
 * slot to the handler's lifetime.
 */
#include "rpc/server/enginehandler.h"

#include <cctype>
#include <stdexcept>

#include "brisolutils/escaped_text.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/account/user_account_event.h"
#include "engine/iengine.h"
#include "engine/iversion.h"
#include "engine/engine_version.h"
#include "rpc/events/rpc_log.h"
#include "rpc/server/refusals.h"
#include "rpc/registry/rpc_service.h"
#include "rpc/server/callservicehandler.h"
#include "rpc/server/eventrelay.h"
#include "rpc/server/rpcserver.h"

namespace api {

using namespace varko::remoting;

namespace {

const char kServerVersion[] = "1.19.7";

void RequireText(const std::string& value, const char* name) {
  if (value.empty()) throw std::runtime_error(std::string("The parameter '") + name + "' cannot be emprty");
}

// Channel names become object names: letters, digits, "_", "-" and "." only.
bool IsChannelName(const std::string& name) {
  if (name.empty() || name.size() > 200) return false;
  for (char c : name) {
    // isalnum is undefined for negative values other than EOF, and a byte above 127 is negative
    // where char is signed, hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

EngineHandler::EngineHandler(RpcServer& server, std::uint32_t id, uid_t peer,
                             boost::shared_ptr<mdl::IUserAccount> account,
                             std::shared_ptr<CallServiceHandler> callService, std::function<void()> drop)
    : server_(server),
      id_(id),
      peer_(peer),
      account_(std::move(account)),
      callService_(std::move(callService)),
      drop_(std::move(drop)),
      guard_(std::make_shared<SlotGuard>()) {
  guard_->handler = this;
  if (account_) {
    // The slot owns neither the handler nor the guard. It keeps the guard's mutex for the whole
    // delivery, so the destructor cannot finish while an event is still being handled.
    std::weak_ptr<SlotGuard> weak = guard_;
    accountEventConnection_ = account_->ConnectOnEvent([weak](const mdl::UserAccountEventPtr& event) {
      const auto guard = weak.lock();
      if (!guard) return;
      std::lock_guard<std::mutex> lock(guard->mutex);
      if (guard->handler) guard->handler->onAccountEvent(event);
    });
  }
  BLOG_TRACE(RpcLog()) << L"Starting EngineHandler[" << id_ << L"]";
}

// Teardown goes from the outside in: the server forgets the handler, the account's signal is
// disconnected, the guard is cleared, and only then is the relay released.
EngineHandler::~EngineHandler() {
  BLOG_TRACE(RpcLog()) << L"Stoppping EngineHandler[" << id_ << L"], clientName=" << brisol::Utf8ToWide(clientName_);
  server_.removeEngineHandler(this);
  accountEventConnection_.reset();
  {
    // Disconnecting may not stop a slot that is already running. Taking this lock waits for such a
    // slot to leave onAccountEvent, and a later one finds a null handler.
    std::lock_guard<std::mutex> lock(guard_->mutex);
    guard_->handler = nullptr;
  }
  if (eventRelay_) {
    // Closing the channel can throw, and an exception that left a destructor would end the
    // program, so it is logged here instead.
    try {
      releaseRelay();
    } catch (const std::exception& e) {
      BLOG_ERROR(RpcLog()) << L"EngineHandler[" << id_ << L"] could not close its event channel: "
                           << brisol::Utf8ToWide(e.what());
    }
  }
  eventRelay_.reset();
}

// Both limits are the same constant, so start accepts exactly one version.
int32_t EngineHandler::getMinApiVersion() { return varko::kApiVersion; }
int32_t EngineHandler::getMaxApiVersion() { return varko::kApiVersion; }

// Admits the client or throws. The members are written only after the checks have passed, so a
// refused start leaves the stored identity and version as they were.
void EngineHandler::start(int32_t version, const std::string& apiKey, const std::string& vendorId,
                          const std::string& vendorName, int32_t clientType, const std::string& clientId,
                          const std::string& clientName) {
  if (version < getMinApiVersion() || version > getMaxApiVersion()) throw std::runtime_error("Invalid API version");
  RequireText(apiKey, "apiKey");
  RequireText(vendorId, "vendorId");
  RequireText(vendorName, "vendorName");
  // The internal client type is accepted only together with the maker's vendor id; the unknown
  // type is refused for everyone.
  if (clientType == ClientTypeUnknown || (clientType == ClientTypeInternal && vendorId != varko::kMakerVendorId)) {
    throw std::runtime_error("Invalid clientType");
  }
  RequireText(clientId, "clientId");
  RequireText(clientName, "clientName");
  // The key comes last, so a request with a missing name or a bad version is turned away before it
  // can count as a wrong key for this peer.
  switch (server_.checkApiKey(peer_, apiKey)) {
    case KeyAttempts::Outcome::Right: break;
    case KeyAttempts::Outcome::Wrong:
      BLOG_ERROR(RpcLog()) << L"EngineHandler[" << id_ << L"] refused a client with an unknown API key, clientName="
                           << brisol::EscapeControls(brisol::Utf8ToWide(clientName));
      throw std::runtime_error("The API key is not accepted");
    // The key was not compared in this case, so the answer tells the client nothing about whether
    // it was right.
    case KeyAttempts::Outcome::TooSoon:
      BLOG_ERROR(RpcLog()) << L"EngineHandler[" << id_ << L"] refused a client that follows too many wrong API keys";
      throw std::runtime_error("Too many wrong API keys: try again later");
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    apiVersion_ = version;
    vendorId_ = vendorId;
    vendorName_ = vendorName;
    clientType_ = clientType;
    clientId_ = clientId;
    clientName_ = clientName;
  }
  callService_->setApiVersion(version);
  server_.addEngineHandler(this);
  BLOG_TRACE(RpcLog()) << L"EngineHandler[" << id_ << L"] authorised, clientName=" << brisol::Utf8ToWide(clientName);
}

void EngineHandler::setProductName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  productName_ = name;
  BLOG_TRACE(RpcLog()) << L"EngineHandler[" << id_ << L"] productName=" << brisol::Utf8ToWide(name);
}

// Version 0 stands for a client that has not passed start. The two refusals carry different texts,
// so a client can tell not having started from having been switched off.
void EngineHandler::checkAccess() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (apiVersion_ == 0) throw apache::thrift::TException(kNotStartedText);
  if (!enabled_) throw apache::thrift::TException(kDisabledText);
}

void EngineHandler::openTcpEventChannel(int16_t port) {
  BLOG_TRACE(RpcLog()) << L"EngineHandler[" << id_ << L"] opening event channel on port " << port;
  checkAccess();
  if (port == 0) throw std::invalid_argument("Invalid port");
  // The interface has only a signed 16-bit type, so ports above 32767 arrive negative: 50000 comes
  // in as -15536, and the cast turns it back into 50000. The relay connects in its constructor, so
  // if that fails the earlier channel stays in use.
  replaceRelay(std::make_shared<EventRelay>(static_cast<std::uint16_t>(port), id_, server_.eventQueueBound()));
}

void EngineHandler::openIpcEventChannel(const std::string& ipcChannelName, int32_t serviceId) {
  checkAccess();
  RequireText(ipcChannelName, "ipcChannelName");
  if (!IsChannelName(ipcChannelName)) throw std::runtime_error("Invalid ipcChannelName");
  replaceRelay(std::make_shared<EventRelay>(ipcChannelName, serviceId, id_, server_.eventQueueBound()));
}

// Swaps in a relay that is already connected. The new senders are bound before the earlier relay
// is closed, so the listeners never point at senders that are being released.
void EngineHandler::replaceRelay(std::shared_ptr<EventRelay> relay) {
  // A client whose events pile up is dropped, without waiting for anything.
  const std::function<void()> abortSend = relay->aborter();
  const std::function<void()> drop = drop_;
  const std::uint32_t id = id_;
  // The handler is stored inside the relay's own queue, so it captures the aborter, which holds
  // the transport weakly, and not the relay, which would then keep itself alive. It runs on the
  // thread that raised the event, possibly with mutex_ held, so it uses copies and takes no lock
  // of this class.
  relay->setOverflowHandler([abortSend, drop, id] {
    BLOG_ERROR(RpcLog()) << L"EngineHandler[" << id << L"] does not take its events: the client is dropped";
    abortSend();
    if (drop) drop();
  });
  relay->bindEngineHandler(*this);
  relay->bindCallService(*callService_);
  // The earlier relay moves to a local and the new one is installed first, so an error from
  // closing the old channel still leaves the new one in place.
  std::shared_ptr<EventRelay> earlier = std::move(eventRelay_);
  eventRelay_ = std::move(relay);
  if (earlier && earlier->isOpen()) earlier->close();
}

void EngineHandler::closeEventChannel() {
  if (!eventRelay_) return;
  BLOG_TRACE(RpcLog()) << L"EngineHandler[" << id_ << L"] closing event channel";
  releaseRelay();
}

// Needs a relay to be set. The listeners are raw pointers to the relay's senders, so they are
// cleared before it is released. Clearing the engine listener takes mutex_ and so waits for an
// account event that is being delivered. If close throws, eventRelay_ stays set.
void EngineHandler::releaseRelay() {
  setEngineListener(nullptr);
  callService_->setCallStateListener(nullptr);
  callService_->setCallLifecycleListener(nullptr);
  if (eventRelay_->isOpen()) eventRelay_->close();
  eventRelay_.reset();
}

void EngineHandler::getEngineVersion(std::string& version) {
  checkAccess();
  // The account, its engine and the engine's version may each be missing; the server's own version
  // is the answer then.
  mdl::IEngine* engine = account_ ? account_->GetEngine() : nullptr;
  const auto engineVersion = engine ? engine->GetVersion() : boost::shared_ptr<mdl::EngineVersion>();
  version = engineVersion ? brisol::WideToUtf8(engineVersion->GetFullVersion()) : std::string(kServerVersion);
}

void EngineHandler::getRpcServerVersion(std::string& version) {
  checkAccess();
  version = kServerVersion;
}

bool EngineHandler::isSignedIn() { return account_ && account_->IsSignedIn(); }

std::string EngineHandler::getVendorId() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return vendorId_;
}

std::string EngineHandler::getClientId() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clientId_;
}

std::string EngineHandler::getClientName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clientName_;
}

int32_t EngineHandler::getClientType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clientType_;
}

std::string EngineHandler::getProductName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return productName_;
}

// Switching off leaves the connection and the relay standing: checkAccess refuses, and account
// events are dropped, not kept for later. The call service is told under the same lock, so
// parallel calls leave both with the same setting.
void EngineHandler::setEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  enabled_ = enabled;
  callService_->setEnabled(enabled);
}

void EngineHandler::setEngineListener(EngineEventsIf* listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  engineListener_ = listener;
  if (!listener) BLOG_WARNING(RpcLog()) << L"Resetting engineListener_ for EngineHandler[" << id_ << L"]";
}

// Translates one account event into one call on the client's listener. mutex_ is held throughout,
// so the listener cannot be reset halfway; a listener must therefore not call back into methods
// here that lock it.
void EngineHandler::onAccountEvent(const boost::shared_ptr<mdl::UserAccountEvent>& event) {
  if (!event) return;
  std::lock_guard<std::mutex> lock(mutex_);
  BLOG_TRACE(RpcLog()) << L"EngineHandler[" << id_ << L"]::onAccountEvent(" << event->kind << L")";
  if (!enabled_ || !engineListener_) return;
  const mdl::UserAccountEventInfo* info = event->info.get();
  // An event without details, or with another code, gives the unknown reason.
  const auto signOutReason = [info] {
    if (info && info->signOutReason == 2) return SignoutReasonUserDisabled;
    if (info && info->signOutReason == 3) return SignoutReasonPasswordExpired;
    return SignoutReasonUnknown;
  };
  // Each line names the call and what it carries, as the client hears it:
  // "EngineHandler[3]->EngineEventsIf::onSignedOut(SignoutReasonUserDisabled)".
  const auto log = [this](const wchar_t* call, const std::string& argument = std::string()) {
    BLOG_TRACE(RpcLog()) << L"EngineHandler[" << id_ << L"]->EngineEventsIf::" << call << L"("
                         << brisol::Utf8ToWide(argument) << L")";
  };
  switch (event->kind) {
    case mdl::UserAccountEvent::SigningIn:
      log(L"onSigningIn");
      engineListener_->onSigningIn();
      break;
    case mdl::UserAccountEvent::SignInFailed: {
      SigningInFailure reason = SigningInFailureUnknown;
      // These codes are numbered apart from the sign-out ones: 2 means an expired password here
      // but a disabled user there.
      if (info && info->registrationFailure == 1) reason = SigningInFailureUserDisabled;
      if (info && info->registrationFailure == 2) reason = SigningInFailurePasswordExpired;
      log(L"onSigningInFailed", to_string(reason));
      engineListener_->onSigningInFailed(reason);
      break;
    }
    case mdl::UserAccountEvent::SignedIn:
      log(L"onSignedIn");
      engineListener_->onSignedIn();
      break;
    case mdl::UserAccountEvent::SigningOut:
      log(L"onSigningOut", to_string(signOutReason()));
      engineListener_->onSigningOut(signOutReason());
      break;
    case mdl::UserAccountEvent::SignedOut:
      log(L"onSignedOut", to_string(signOutReason()));
      engineListener_->onSignedOut(signOutReason());
      break;
    // The client has no event of its own for a failed configuration and hears a failed sign-in.
    // Code 3, a failed authentication, is told apart only here.
    case mdl::UserAccountEvent::ConfigurationFailed: {
      SigningInFailure reason = SigningInFailureUnknown;
      if (info && info->configurationFailure == 1) reason = SigningInFailureUserDisabled;
      if (info && info->configurationFailure == 2) reason = SigningInFailurePasswordExpired;
      if (info && info->configurationFailure == 3) reason = SigningInFailureAuthenticationFailed;
      log(L"onSigningInFailed", to_string(reason));
      engineListener_->onSigningInFailed(reason);
      break;
    }
    // Both network events reach the client as a failed sign-in with the same reason, whatever
    // details they carry.
    case mdl::UserAccountEvent::NetworkDisconnected:
    case mdl::UserAccountEvent::NetworkConnectionFailed:
      log(L"onSigningInFailed", to_string(ConnectionFailed));
      engineListener_->onSigningInFailed(ConnectionFailed);
      break;
    default:
      break;
  }
}

}  // namespace api
