// The machine itself and the states around the configuration download.
#include "engine/remote_settings/remote_settings_fsm.h"

#include <boost/bind/bind.hpp>
#include <boost/exception/diagnostic_information.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/account/sign_in_failure.h"
#include "engine/http/http_request.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/remote_settings/remote_settings_manager.h"
#include "engine/remote_settings/rsm_data.h"
#include "engine/remote_settings/settings_exception.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"
#include "platform/local_machine.h"

namespace mdl {
namespace rsmfsm {

namespace {

const wchar_t kSupportedFeatures[] =
    L"X-Brisol-Supported: scheduledPresence, presenceUntilNextWorkingDay, calendarIntegration, "
    L"availabilityOverride, diversion, activityDiversion, contactStatus, federatedQueues, directoryFields, "
    L"transferDiversionBypass, transferToVoicemail, cti, outboundCallerId, b2buaMode, groupsCallLog, "
    L"oneTimeTicket, ctiv5";
const wchar_t kNewerWindowsFeatures[] = L", collaboration, rudoveCollaboration, groupsCallLog";

// For a timer of the state that the event ends: the timer, and the event it
// holds, go with the state while the event is still being processed.
template <class Event>
void DispatchCopy(RemoteSettingsManagerFsm& machine, const Event& event) {
  const Event copy = event;
  machine.Dispatch(copy);
}

}  // namespace

RemoteSettingsManagerFsm::RemoteSettingsManagerFsm(RemoteSettingsManager& manager, ISettingsManager& settings,
                                                   IUserTicketManager& ticketManager,
                                                   labels::IPhoneLabelManager& phoneLabelManager)
    : manager(manager), settings(settings), ticketManager(ticketManager), phoneLabelManager(phoneLabelManager) {}

RemoteSettingsManagerFsm::~RemoteSettingsManagerFsm() { terminate(); }

void RemoteSettingsManagerFsm::Dispatch(const sc::event_base& event) {
  if (dispatching_) {
    post_event(event);
    return;
  }
  dispatching_ = true;
  try {
    process_event(event);
  } catch (...) {
    // The machine is over; the account must not wait for it forever.
    BLOG_ERROR(brisol::log_channel::remotesettingsmanager)
        << L"The configuration fetch ended with an error: "
        << brisol::Utf8ToWide(boost::current_exception_diagnostic_information());
    if (!endAfterDispatch_) {
      manager.ReportFetchFailure(0, 0, false, std::list<std::wstring>(), -1);
    }
  }
  dispatching_ = false;
  if (endAfterDispatch_) {
    terminate();
  }
}

IRemoteSettingsManagerFsmState::IRemoteSettingsManagerFsmState(RemoteSettingsManager& manager, const wchar_t* name)
    : manager_(manager), name_(name) {
  BLOG_TRACE(brisol::log_channel::remotesettingsmanager) << name_;
}

IRemoteSettingsManagerFsmState::~IRemoteSettingsManagerFsmState() {
  BLOG_TRACE(brisol::log_channel::remotesettingsmanager) << L"~" << name_;
}

StateIdle::StateIdle(my_context context)
    : my_base(context), IRemoteSettingsManagerFsmState(outermost_context().manager, L"StateIdle") {}

StateGetConfig::StateGetConfig(my_context context)
    : my_base(context), IRemoteSettingsManagerFsmState(outermost_context().manager, L"StateGetConfig") {
  if (const auto* request = dynamic_cast<const EvGetConfig*>(triggering_event())) {
    request_ = *request;
  }
  post_event(EvEntry<StateGetConfig>());
}

StateGetConfig::~StateGetConfig() {
  activationHandOff_.reset();
  cacheDelivery_.reset();
  successConnection_.reset();
  failureConnection_.reset();
  download_.reset();
}

sc::result StateGetConfig::react(const EvEntry<StateGetConfig>&) {
  BLOG_INFO(brisol::log_channel::remotesettingsmanager) << L"StateGetConfig::StateGetConfig:";
  RemoteSettingsManagerFsm& machine = outermost_context();
  if (!url_builder(request_.url).has_parameter(L"t")) {
    BLOG_INFO(brisol::log_channel::remotesettingsmanager) << L"No activation code, we should request it";
    EvGetActivationCode handOff;
    handOff.request = request_;
    activationHandOff_ = std::make_unique<AsyncExec>([&machine, handOff] { DispatchCopy(machine, handOff); }, 0, true);
    return discard_event();
  }
  if (!ReadCachedData()) {
    FetchConfig();
  }
  return discard_event();
}

bool StateGetConfig::ReadCachedData() {
  RemoteSettingsManagerFsm& machine = outermost_context();
  boost::shared_ptr<RSMData> data;
  bool fetchConfig = false;
  try {
    data = RSMData::Load(machine.settings, std::wstring(), std::wstring(), request_.url, UtcNowSeconds());
  } catch (const std::exception&) {
    BLOG_INFO(brisol::log_channel::remotesettingsmanager)
        << L"StateGetConfig::ReadCachedData: Couldnt read cached settings or non matching cached settings or they "
           L"have expired";
    fetchConfig = true;
  }
  BLOG_INFO(brisol::log_channel::remotesettingsmanager)
      << L"StateGetConfig::StateGetConfig: force_=" << static_cast<int>(request_.force)
      << L", fetchConfig=" << static_cast<int>(fetchConfig);
  if (request_.force || fetchConfig) {
    return false;
  }
  BLOG_INFO(brisol::log_channel::remotesettingsmanager)
      << L"StateGetConfig::StateGetConfig: found cached config data, expires in "
      << data->ExpiresIn(UtcNowSeconds());
  EvConfigReadFromCache read;
  read.data = data;
  try {
    machine.documentXml = data->Document(machine.settings.GetConfigCacheKey());
    read.document = boost::make_shared<RemoteSettings>(machine.documentXml);
  } catch (const std::exception&) {
    BLOG_WARNING(brisol::log_channel::remotesettingsmanager) << L"StateGetConfig::StateGetConfig: Cached config is corrupt";
    machine.documentXml.clear();
    return false;
  }
  cacheDelivery_ = std::make_unique<AsyncExec>([&machine, read] { DispatchCopy(machine, read); }, 0, true);
  return true;
}

void StateGetConfig::FetchConfig() {
  download_ = boost::make_shared<MemHttpRequest>(request_.httpManager, request_.url);
  download_->AddHeader(localmachine::IsWindows7OrNewer() ? std::wstring(kSupportedFeatures) + kNewerWindowsFeatures
                                                         : std::wstring(kSupportedFeatures));
  successConnection_ = download_->ConnectOnSuccess(boost::bind(&StateGetConfig::OnHttpSuccess, this,
                                                               boost::placeholders::_1));
  failureConnection_ = download_->ConnectOnFailure(
      boost::bind(&StateGetConfig::OnHttpFailure, this, boost::placeholders::_1, boost::placeholders::_2));
  download_->SetTimeout(manager_.GetDownloadTimeoutSeconds());
  download_->Get();
}

void StateGetConfig::OnHttpSuccess(long responseCode) {
  EvGetConfigDone done;
  done.responseCode = responseCode;
  done.body = download_->GetResponse();
  done.headers = download_->GetHeaders();
  try {
    done.document = boost::make_shared<RemoteSettings>(done.body);
  } catch (const SettingsException& e) {
    BLOG_WARNING(brisol::log_channel::remotesettingsmanager)
        << L"StateGetConfig::OnHttpSuccess: Could not parse response: " << brisol::Utf8ToWide(e.what());
    done.parseFailed = true;
  }
  outermost_context().Dispatch(done);
}

void StateGetConfig::OnHttpFailure(int curlCode, long responseCode) {
  EvGetConfigDone done;
  done.curlCode = curlCode;
  done.responseCode = responseCode;
  done.headers = download_->GetHeaders();
  done.certificateProblem = download_->GetCertificateProblem();
  outermost_context().Dispatch(done);
}

sc::result StateGetConfig::react(const EvGetConfigDone& done) {
  BLOG_INFO(brisol::log_channel::remotesettingsmanager)
      << L"StateGetConfig::react(EvGetConfigDone): response: " << done.responseCode << L", " << done.curlCode;
  if (!IsSuccess(done.responseCode) || !done.document) {
    if (manager_.IsUsingReconfigureUrl()) {
      return transit<StateFallbackToInitialUrlAndRetry>();
    }
    return transit<StateGetConfigFailed>();
  }
  RemoteSettingsManagerFsm& machine = outermost_context();
  machine.documentXml = done.body;
  machine.document = done.document;
  machine.fromCache = false;
  const std::wstring reconfigureUrl = done.document->GetReconfigServerAddress();
  if (!reconfigureUrl.empty()) {
    manager_.UseReconfigureUrl(reconfigureUrl);
  }
  machine.cacheEntry = RSMData::Create(machine.settings.GetConfigCacheKey(), done.body, UtcNowSeconds(),
                                       done.document->GetConfigurationExpires(86400), request_.url);
  machine.settings.DeleteLegacyProtectedValues();
  {
    SettingsBatch batch(machine.settings, true);
    batch.SetString(RSMData::kSettingsKey, brisol::Utf8ToWide(machine.cacheEntry->ToJson()));
  }
  return DecideNextState();
}

sc::result StateGetConfig::react(const EvConfigReadFromCache& read) {
  RemoteSettingsManagerFsm& machine = outermost_context();
  machine.document = read.document;
  machine.cacheEntry = read.data;
  machine.fromCache = true;
  return DecideNextState();
}

sc::result StateGetConfig::DecideNextState() {
  RemoteSettingsManagerFsm& machine = outermost_context();
  // The activation ticket serves every API.
  if (machine.settings.HasActivationTicket()) {
    return transit<StateGetNonCriticals>();
  }
  const RemoteSettings& fresh = *machine.document;
  const std::wstring ticketsUrl = fresh.GetTicketApiUrl();
  if (ticketsUrl.empty()) {
    return transit<StateGetNonCriticals>();
  }
  const boost::shared_ptr<IRemoteSettings> current = manager_.GetRemoteSettings();
  if (fresh.GetUserId(std::wstring()) != current->GetUserId(std::wstring()) ||
      fresh.GetDomain(std::wstring()) != current->GetDomain(std::wstring()) ||
      ticketsUrl != current->GetTicketApiUrl() || machine.ticketManager.GetTicket(TicketContact).empty()) {
    return transit<StateGetTickets>();
  }
  return transit<StateGetNonCriticals>();
}

StateGetConfigFailed::StateGetConfigFailed(my_context context)
    : my_base(context), IRemoteSettingsManagerFsmState(outermost_context().manager, L"StateGetConfigFailed") {
  if (const auto* done = dynamic_cast<const EvGetConfigDone*>(triggering_event())) {
    outcome_ = *done;
  } else if (const auto* activation = dynamic_cast<const EvGetActivationCodeFailed*>(triggering_event())) {
    outcome_.curlCode = activation->curlCode;
    outcome_.responseCode = activation->responseCode;
    // A 2xx answer that brought no ticket cannot be used.
    outcome_.parseFailed = IsSuccess(activation->responseCode);
    what_ = L"the device activation";
    activation_ = true;
  }
  post_event(EvEntry<StateGetConfigFailed>());
}

sc::result StateGetConfigFailed::react(const EvEntry<StateGetConfigFailed>&) {
  SignInFailure failure =
      SignInFailureOfTransfer(std::wstring(), outcome_.curlCode, outcome_.responseCode,
                              outcome_.certificateProblem >= 0 ? CertificateProblemText(outcome_.certificateProblem)
                                                               : std::wstring());
  if (outcome_.parseFailed) {
    // Answered, and not refused: what came cannot be read.
    failure.problem = SignInProblem::UnusableAnswer;
    failure.detail = L"HTTP " + std::to_wstring(outcome_.responseCode);
  }
  // Whether and when the fetch is tried again is the account's to say, in
  // its own line.
  BLOG_WARNING(brisol::log_channel::remotesettingsmanager)
      << L"StateGetConfigFailed: " << what_ << L" failed: " << DescribeSignInProblem(failure) << L" (curl "
      << outcome_.curlCode << L", HTTP " << outcome_.responseCode << L")";
  manager_.ReportFetchFailure(outcome_.curlCode, outcome_.responseCode, outcome_.parseFailed, outcome_.headers,
                              outcome_.certificateProblem, activation_);
  return discard_event();
}

StateFallbackToInitialUrlAndRetry::StateFallbackToInitialUrlAndRetry(my_context context)
    : my_base(context),
      IRemoteSettingsManagerFsmState(outermost_context().manager, L"StateFallbackToInitialUrlAndRetry") {
  post_event(EvEntry<StateFallbackToInitialUrlAndRetry>());
}

sc::result StateFallbackToInitialUrlAndRetry::react(const EvEntry<StateFallbackToInitialUrlAndRetry>&) {
  BLOG_INFO(brisol::log_channel::remotesettingsmanager)
      << L"StateFallbackToInitialUrlAndRetry: Fall back to initial configure Server Address";
  manager_.FallBackToInitialUrl();
  return discard_event();
}

}  // namespace rsmfsm
}  // namespace mdl
