#include "engine/remote_settings/remote_settings_manager.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/async_exec.h"
#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/random_int.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/activation/activation_data.h"
#include "engine/iengine.h"
#include "engine/remote_settings/remote_settings_fsm.h"
#include "engine/remote_settings/rsm_data.h"
#include "engine/settings/isettings_manager.h"

namespace mdl {

namespace {

constexpr std::int64_t kShortestValidity = 60;
// From this validity on the refresh comes just after the expiry, spread
// over half a minute so that clients signed in together don't ask together.
constexpr std::int64_t kLongValidity = 3600;
constexpr int kRefreshJitter = 29;
constexpr std::int64_t kFallbackDelayMs = 500;
constexpr std::int64_t kSettingNotFoundDelayMs = 5000;
constexpr std::int64_t kFirstRetrySeconds = 30;
constexpr std::int64_t kLongestRetrySeconds = 1800;

// When to fetch a document again that is valid for that many seconds more.
std::int64_t RefreshDelaySeconds(std::int64_t validity) {
  const std::int64_t seconds = std::max(validity, kShortestValidity);
  if (seconds < kLongValidity) {
    return seconds - seconds / 10;
  }
  return seconds > INT64_MAX - kRefreshJitter ? seconds : seconds + brisol::RandomInt(kRefreshJitter);
}

std::int64_t RetryDelaySeconds(int failures) {
  std::int64_t seconds = kFirstRetrySeconds;
  for (int n = 1; n < failures && seconds < kLongestRetrySeconds; ++n) {
    seconds *= 2;
  }
  return std::min(seconds, kLongestRetrySeconds);
}

}  // namespace

RemoteSettingsManager::RemoteSettingsManager(IUserAccount& account, IUserTicketManager& ticketManager,
                                             labels::IPhoneLabelManager& phoneLabelManager,
                                             const RemoteSettingsTiming& timing)
    : account_(account),
      ticketManager_(ticketManager),
      phoneLabelManager_(phoneLabelManager),
      timing_(timing),
      settings_(boost::make_shared<RemoteSettings>()) {
  WatchDocument();
}

RemoteSettingsManager::~RemoteSettingsManager() {
  timer_.reset();
  fsm_.reset();
}

void RemoteSettingsManager::Start() { started_ = true; }

bool RemoteSettingsManager::IsRunning() const { return started_; }

void RemoteSettingsManager::Stop() {
  if (!started_) {
    return;
  }
  ForceStop();
  onStopped_(*this);
}

void RemoteSettingsManager::ForceStop() {
  pendingSignOut_.reset();
  timer_.reset();
  next_ = Next::kNothing;
  ticketManager_.ForceStop();
  EndMachine();
  ownFetch_ = false;
  started_ = false;
}

IStoppable::StoppedSignal::Connection RemoteSettingsManager::ConnectOnStopped(const StoppedSlot& slot) {
  return onStopped_.Connect(slot);
}

void RemoteSettingsManager::GetConfig(const std::wstring& serverUrl, const std::wstring& userName,
                                      const std::wstring& password, bool forceRefresh) {
  serverUrl_ = serverUrl;
  userName_ = userName;
  password_ = password;
  // The account's fetch takes over from a refresh or retry of ours; its
  // success schedules the next one.
  timer_.reset();
  ownFetch_ = false;
  ownFetchFailures_ = 0;
  failedReconfigureUrl_.clear();
  StartFetch(forceRefresh);
}

boost::shared_ptr<IRemoteSettings> RemoteSettingsManager::GetRemoteSettings() const { return settings_; }

std::string RemoteSettingsManager::GetConfigurationText() const { return settingsXml_; }

bool RemoteSettingsManager::HasFailure() const { return lastFailure_ != nullptr; }

const RemoteSettingsFailure* RemoteSettingsManager::GetFailure() const { return lastFailure_.get(); }

IRemoteSettingsManager::SettingsChangedSignal::Connection RemoteSettingsManager::ConnectSettingsChanged(
    const SettingsChangedSignal::Slot& slot) {
  return settingsChanged_.Connect(slot);
}

IRemoteSettingsManager::StateChangedSignal::Connection RemoteSettingsManager::ConnectStateChanged(
    const StateChangedSignal::Slot& slot) {
  return stateChanged_.Connect(slot);
}

IRemoteSettingsManager::SignOutSignal::Connection RemoteSettingsManager::ConnectSignOut(
    const SignOutSignal::Slot& slot) {
  return signOut_.Connect(slot);
}

std::wstring RemoteSettingsManager::BuildConfigUrl() const {
  ISettingsManager& settings = *account_.GetSettingsManager();
  url_builder url(usingReconfigureUrl_ ? reconfigureUrl_ : serverUrl_);
  url.add_parameter(L"version", brisol::UrlEscape(brisol::Utf8ToWide(settings.GetClientVersion()), true));
  if (settings.HasActivationTicket() && !url.has_parameter(L"t")) {
    const ActivationData activation = ParseActivationData(brisol::WideToUtf8(settings.GetActivationInfo()));
    url.add_parameter(L"t", brisol::UrlEscape(activation.ticket, true));
  }
  return url.str();
}

void RemoteSettingsManager::UseReconfigureUrl(const std::wstring& url) {
  if (!CalledByCurrentMachine()) {
    return;
  }
  if (url == failedReconfigureUrl_) {
    BLOG_INFO(brisol::log_channel::remotesettingsmanager)
        << L"StateGetConfig::react(EvGetConfigDone): The Reconfigure Server Address failed before, staying with "
           L"the initial one";
    return;
  }
  BLOG_INFO(brisol::log_channel::remotesettingsmanager)
      << L"StateGetConfig::react(EvGetConfigDone): Using Reconfigure Server Address";
  reconfigureUrl_ = url;
  usingReconfigureUrl_ = true;
}

void RemoteSettingsManager::FallBackToInitialUrl() {
  if (!CalledByCurrentMachine()) {
    return;
  }
  failedReconfigureUrl_ = reconfigureUrl_;
  reconfigureUrl_.clear();
  usingReconfigureUrl_ = false;
  ArmTimer(Next::kRetry, kFallbackDelayMs, boost::bind(&RemoteSettingsManager::OnExpires, this));
}

void RemoteSettingsManager::GetConfigStateFetchCompleted(const boost::shared_ptr<RSMData>& data,
                                                         const std::string& text,
                                                         const boost::shared_ptr<RemoteSettings>& settings,
                                                         bool fromCache) {
  if (!CalledByCurrentMachine()) {
    return;
  }
  BLOG_INFO(brisol::log_channel::remotesettingsmanager) << L"RemoteSettingsManager::GetConfigStateFetchCompleted: done. ";
  const boost::shared_ptr<RemoteSettings> old = settings_;
  settings_ = settings;
  WatchDocument();
  settingsXml_ = text;

  RemoteSettingsAction action;
  try {
    settingsChanged_(*settings_, *old, &action);
  }
  MDL_CATCH_ALL
  lastFailure_.reset();
  if (action.signOut) {
    pendingSignOut_ = std::make_unique<AsyncExec1<SignOutReason>>(
        [this](SignOutReason reason) { account_.SignOut(reason); }, action.reason, 0, true);
  }
  // A listener that stopped us or began another fetch has decided what
  // comes next.
  if (CalledByCurrentMachine()) {
    ownFetch_ = false;
    ownFetchFailures_ = 0;
    // A kept document may be a day old: what the server says now (a new
    // widget, a changed feature) must not wait for it to expire.
    ScheduleGet(fromCache ? 0 : RefreshDelaySeconds(data->ExpiresIn(UtcNowSeconds())));
  }
}

void RemoteSettingsManager::ReportFetchFailure(long curlCode, long responseCode, bool parseError,
                                               const std::list<std::wstring>& headers, long certificateProblem,
                                               bool activation) {
  auto failure = std::make_unique<RemoteSettingsFailure>();
  failure->activation = activation;
  if (responseCode != 0) {
    failure->responseCode = responseCode;
    failure->headers = headers;
    failure->parseError = parseError;
  } else if (curlCode != 0) {
    failure->curlCode = curlCode;
    if (certificateProblem >= 0) failure->certificateProblem = certificateProblem;
  }
  RecordFailure(std::move(failure));
}

void RemoteSettingsManager::ReportTicketsFailure(long result, long curlCode) {
  auto failure = std::make_unique<RemoteSettingsFailure>();
  if (result != 0) {
    failure->responseCode = result;
  } else if (curlCode != 0) {
    failure->curlCode = curlCode;
  }
  RecordFailure(std::move(failure));
}

void RemoteSettingsManager::RecordFailure(std::unique_ptr<RemoteSettingsFailure> failure) {
  if (!CalledByCurrentMachine()) {
    return;
  }
  lastFailure_ = std::move(failure);
  try {
    stateChanged_();
  }
  MDL_CATCH_ALL
  // A listener that stopped us or began another fetch has taken over.
  if (!CalledByCurrentMachine()) {
    return;
  }
  if (!ownFetch_) {
    next_ = Next::kNothing;
    return;
  }
  ++ownFetchFailures_;
  const std::int64_t seconds = RetryDelaySeconds(ownFetchFailures_);
  BLOG_WARNING(brisol::log_channel::remotesettingsmanager)
      << L"RemoteSettingsManager: fetch " << ownFetchFailures_ << L" failed, trying again in " << seconds << L" s";
  ArmTimer(Next::kRetry, seconds * 1000, boost::bind(&RemoteSettingsManager::StartOwnFetch, this));
}

bool RemoteSettingsManager::CalledByCurrentMachine() const { return fsm_ && fsm_->IsDispatching(); }

void RemoteSettingsManager::StartFetch(bool force) {
  EndMachine();
  next_ = Next::kFetch;
  fsm_ = std::make_unique<rsmfsm::RemoteSettingsManagerFsm>(*this, *account_.GetSettingsManager(), ticketManager_,
                                                            phoneLabelManager_);
  fsm_->initiate();
  rsmfsm::EvGetConfig request;
  request.userName = userName_;
  request.password = password_;
  request.url = BuildConfigUrl();
  request.httpManager = account_.GetEngine()->GetHttpManagerImpl();
  request.force = force;
  fsm_->Dispatch(request);
}

void RemoteSettingsManager::OnExpires() {
  BLOG_INFO(brisol::log_channel::remotesettingsmanager)
      << L"RemoteSettingsManager::OnExpires: Config has expired. Starting new download";
  StartFetch(true);
}

void RemoteSettingsManager::StartOwnFetch() {
  ownFetch_ = true;
  OnExpires();
}

void RemoteSettingsManager::ScheduleGet(std::int64_t seconds) {
  BLOG_INFO(brisol::log_channel::remotesettingsmanager) << L"RemoteSettingsManager::ScheduleGet: " << seconds;
  ArmTimer(Next::kRefresh, seconds > INT64_MAX / 1000 ? INT64_MAX : seconds * 1000,
           boost::bind(&RemoteSettingsManager::StartOwnFetch, this));
}

void RemoteSettingsManager::ArmTimer(Next next, std::int64_t delayMs, const boost::function<void()>& function) {
  timer_.reset();
  next_ = next;
  // The timers count in 32 bits; a longer wait is cut to about 24 days,
  // after which the document is simply fetched again.
  const auto clamped = static_cast<unsigned>(std::clamp<std::int64_t>(delayMs, 0, INT_MAX));
  timer_ = timing_.timers->StartOneShot(clamped, function);
}

void RemoteSettingsManager::WatchDocument() {
  settingNotFoundConnection_ =
      settings_->ConnectSettingNotFound(boost::bind(&RemoteSettingsManager::OnSettingNotFound, this,
                                                    boost::placeholders::_1, boost::placeholders::_2));
}

void RemoteSettingsManager::OnSettingNotFound(const std::wstring& kind, const std::wstring& key) {
  // A fetch under way, a retry or an earlier re-download brings a fresher
  // document anyway; arming again would put it off with every lookup.
  if (!started_ || (next_ != Next::kNothing && next_ != Next::kRefresh)) {
    return;
  }
  BLOG_INFO(brisol::log_channel::remotesettingsmanager) << L"RemoteSettingsManager::OnSettingNotFound: " << kind
                                                         << L": " << key << L". Scheduling new config download";
  ArmTimer(Next::kRefetch, kSettingNotFoundDelayMs, boost::bind(&RemoteSettingsManager::StartOwnFetch, this));
}

void RemoteSettingsManager::EndMachine() {
  if (!fsm_) {
    return;
  }
  if (!fsm_->IsDispatching()) {
    fsm_.reset();
    return;
  }
  fsm_->EndAfterDispatch();
  endedMachines_.push_back(std::move(fsm_));
  freeEndedMachines_ = std::make_unique<AsyncExec>([this] { endedMachines_.clear(); }, 0, true);
}

}  // namespace mdl
