#include "engine/recording/uca_recording_manager.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <limits>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/contact/remote_id.h"
#include "engine/http/ihttp_manager.h"
#include "engine/http/ihttp_request.h"
#include "engine/iengine.h"
#include "engine/orvelapi/api_request_queue.h"
#include "engine/orvelapi/iapi_request.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "sip_manager/bodies/cti_call_info.h"

namespace mdl {

namespace {

constexpr unsigned kMessageMs = 3000;
constexpr unsigned kRetryMs = 100;
constexpr unsigned kMaxRetries = 3;
// The domain a request names when the configuration has none.
constexpr wchar_t kNoDomain[] = L"domain.invalid";

const wchar_t* ActionWord(UC_RECORDING_ACTIONS action) {
  switch (action) {
    case UC_RECORDING_RESUME:
      return L"resume";
    case UC_RECORDING_PAUSE:
      return L"pause";
    case UC_RECORDING_DISCARD:
      return L"discard";
    case UC_RECORDING_SAVE:
      return L"save";
    default:
      return nullptr;
  }
}

std::wstring Upper(const std::wstring& word) {
  std::wstring out = word;
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towupper(c));
  return out;
}

bool Contains(const std::wstring* value, const wchar_t* what) {
  return value && value->find(what) != std::wstring::npos;
}

}  // namespace

UCARecordingManager::UCARecordingManager(IUserAccount* account, ITimerSource& timers) : timers_(timers) {
  const boost::shared_ptr<IRemoteSettings> remote = account ? account->GetRemoteSettings() : nullptr;
  const std::wstring user = remote ? remote->GetUserId(L"") : std::wstring();
  const std::wstring domain = remote ? remote->GetDomain(L"") : std::wstring();
  if (!user.empty() && !domain.empty()) userAddress_ = user + L"@" + domain;
  if (account && account->GetSettingsManager()) {
    serverAddress_ = account->GetSettingsManager()->GetString(L"/server/address", L"");
  }
  domain_ = domain.empty() ? std::wstring(kNoDomain) : domain;
  userId_ = remote ? remote->GetUserId(L"unknown") : std::wstring(L"unknown");
  if (IUserTicketManager* tickets = account ? account->GetUserTicketManager() : nullptr) {
    ticket_ = tickets->GetTicket(TicketCalls);
  }
  if (account && account->GetEngine()) httpService_ = account->GetEngine()->GetHttpManager();
  requestQueue_ = orvelapi::ApiRequestQueue::Create(httpService_);
}

UCARecordingManager::~UCARecordingManager() {
  messageTimer_.reset();
  retryTimer_.reset();
  requestConnection_.disconnect();
}

const std::wstring* UCARecordingManager::Property(const std::wstring& key) const {
  const auto found = properties_.find(key);
  return found == properties_.end() ? nullptr : &found->second;
}

bool UCARecordingManager::IsActionAllowed(const std::wstring& name) const {
  if (ctiCall_) {
    return ctiCall_->GetCTICallInfo().HasAction(name + L"_REC");
  }
  if (remoteCall_) return Contains(Property(L"external-recording-allowed-actions"), name.c_str());
  return false;
}

bool UCARecordingManager::IsPaused() const {
  if (ctiCall_) {
    return ctiCall_->GetCTICallInfo().recordingPaused.value_or(false);
  }
  return Contains(Property(L"external-recording-is-paused"), L"true");
}

// The call's record carries no saved flag: a CTI call's recording never
// counts as saved.
bool UCARecordingManager::IsSaved() const {
  if (ctiCall_) return false;
  return Contains(Property(L"external-recording-is-saved"), L"true");
}

bool UCARecordingManager::HasDuration() const {
  if (ctiCall_) {
    return ctiCall_->GetCTICallInfo().recordingDuration.has_value();
  }
  return Property(L"external-recording-duration") != nullptr;
}

// A number that cannot be a duration (negative, or past the range) counts
// as none, like one that is no number.
unsigned int UCARecordingManager::GetDuration() const {
  if (ctiCall_) {
    const std::int32_t value = ctiCall_->GetCTICallInfo().recordingDuration.value_or(0);
    return value > 0 ? static_cast<unsigned>(value) : 0;
  }
  const std::wstring* text = remoteCall_ ? Property(L"external-recording-duration") : nullptr;
  if (!text) return 0;
  errno = 0;
  wchar_t* end = nullptr;
  const long value = std::wcstol(text->c_str(), &end, 10);
  if (end == text->c_str() || errno == ERANGE || value < 0 || value > std::numeric_limits<std::int32_t>::max()) {
    BLOG_TRACE(brisol::log_channel::engine) << L"UCARecordingManager::GetDuration : Conversion failed "
                                            << (end == text->c_str() ? L"no number" : L"out of range");
    return 0;
  }
  return static_cast<unsigned>(value);
}

std::wstring UCARecordingManager::GetStatusText() {
  if (messageTimer_ && state_ == UC_RECORDING_RESUME) return L"Recording resumed";
  if (messageTimer_ && state_ == UC_RECORDING_SAVE) return L"Recording will be saved";
  messageTimer_.reset();
  if (CanResume()) return L"Recording paused";
  if (CanPause()) return CanDiscard() ? L"Recording will be saved" : L"Recording";
  return L"Recording";
}

std::wstring UCARecordingManager::GetHintText() const {
  return state_ == UC_RECORDING_FAILED ? L"Call recording error." : L"To save recording, press";
}

bool UCARecordingManager::LoadProperties() {
  if (ctiCall_) return true;
  if (!remoteCall_) return false;
  RemoteId to;
  properties_.clear();
  if (remoteCall_->GetToIdentity(to) && to.GetAddress() == userAddress_) {
    remoteCall_->GetRemoteTargetParams(properties_);
  } else {
    remoteCall_->GetLocalTargetParams(properties_);
  }
  return true;
}

void UCARecordingManager::StartMessageTimer() {
  messageTimer_ = timers_.StartOneShot(kMessageMs, [this] { OnMessageTimer(); });
}

void UCARecordingManager::Refresh() {
  state_ = UC_RECORDING_NONE;
  // A CTI call's record has changed already when it tells: what it said
  // before is the one last seen here.
  const bool wasPaused = ctiCall_ ? ctiPaused_ : IsPaused();
  const bool wasSaved = IsSaved();
  if (!LoadProperties()) return;
  if (ctiCall_) ctiPaused_ = IsPaused();
  if (wasPaused && CanPause()) {
    state_ = UC_RECORDING_RESUME;
    StartMessageTimer();
  } else if (!wasSaved && IsPaused() && IsSaved()) {
    state_ = UC_RECORDING_SAVE;
    StartMessageTimer();
  }
  onUpdated_();
}

void UCARecordingManager::OnMessageTimer() {
  state_ = UC_RECORDING_NONE;
  messageTimer_.reset();
  Refresh();
}

void UCARecordingManager::PerformAction(UC_RECORDING_ACTIONS action) {
  retryTimer_.reset();
  state_ = action;
  const wchar_t* word = ActionWord(action);
  if (!word) {
    state_ = UC_RECORDING_NONE;
    return;
  }
  const std::wstring upper = Upper(word);
  if (ctiCall_) {
    if (IsActionAllowed(upper)) {
      ctiCall_->RecordingAction(word);
    } else {
      Refresh();
    }
    return;
  }
  if (!remoteCall_) return;
  const std::wstring* id = Property(L"external-recording-id");
  const std::wstring* allowed = Property(L"external-recording-allowed-actions");
  if (!id || !allowed) return;
  if (Contains(allowed, upper.c_str())) {
    SendAction(*id, word);
  } else {
    Refresh();
  }
}

// Every part but the configured base is outside text (the recording id
// comes from the dialog list): each is percent-encoded, so none can change
// the path or add to the query. The address carries the ticket and is
// never logged.
void UCARecordingManager::SendAction(const std::wstring& recordingId, const std::wstring& action) {
  const auto escape = [](const std::wstring& part) { return brisol::UrlEscape(part, true); };
  const std::wstring url = serverAddress_ + L"/api/call/recording/" + escape(domain_) + L"/" + escape(userId_) +
                           L"/update/" + escape(recordingId) + L"?action=" + escape(action) + L"&t=" +
                           escape(ticket_);
  // The request that ends is kept by its completion until the slot returns.
  requestConnection_.disconnect();
  currentRequest_ = requestQueue_->CreateRequest(url);
  requestConnection_ = currentRequest_->ConnectCompleted(
      [this](const boost::shared_ptr<orvelapi::IApiRequest>&, long status, long,
             const boost::shared_ptr<IHttpRequest>& response) { OnCompleted(status, response); });
  currentRequest_->AddHeader(L"Accept", L"application/json; charset=utf-8");
  currentRequest_->Post();
}

void UCARecordingManager::OnCompleted(long status, const boost::shared_ptr<IHttpRequest>& response) {
  const boost::shared_ptr<orvelapi::IApiRequest> keep = currentRequest_;
  if (status == 200) {
    retryCount_ = 0;
    return;
  }
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"UCARecordingManager::OnCompleted Failed :"
      << brisol::MaskCredentials(brisol::Utf8ToWide(response ? response->GetResponse() : std::string()));
  if (status == 409 && retryCount_ < kMaxRetries) {
    ++retryCount_;
    const UC_RECORDING_ACTIONS action = state_;
    retryTimer_ = timers_.StartOneShot(kRetryMs, [this, action] { PerformAction(action); });
    return;
  }
  state_ = UC_RECORDING_FAILED;
  onFailure_();
}

void UCARecordingManager::OnRecordingFailure() {
  state_ = UC_RECORDING_FAILED;
  onFailure_();
}

void UCARecordingManager::AttachCTICall(const ICTICallChannel::Ptr& call) {
  if (call && remoteCall_) AttachRemoteCall(nullptr);
  ctiTerminatedConnection_.reset();
  ctiStateConnection_.reset();
  ctiRecordingFailureConnection_.reset();
  ctiCall_ = call;
  if (!call) return;
  // Attaching is no resume: the recording is as the call says.
  ctiPaused_ = IsPaused();
  ctiStateConnection_ = call->ConnectOnStateChanged([this](ILocalCallChannel::Ptr) { Refresh(); });
  ctiTerminatedConnection_ = call->ConnectOnTerminated([this](ICallControl&, int, int) { Detach(); });
  ctiRecordingFailureConnection_ = call->ConnectOnRecordingActionFailed([this] { OnRecordingFailure(); });
  Refresh();
}

void UCARecordingManager::AttachRemoteCall(const IRemoteCallChannel::Ptr& call) {
  if (call && ctiCall_) AttachCTICall(nullptr);
  remoteEndedConnection_.reset();
  remoteUpdatedConnection_.reset();
  remoteCall_ = call;
  if (!call) return;
  remoteUpdatedConnection_ = call->ConnectOnUpdated([this] { Refresh(); });
  remoteEndedConnection_ = call->ConnectOnEnded([this] { Detach(); });
  Refresh();
}

void UCARecordingManager::Detach() {
  retryTimer_.reset();
  messageTimer_.reset();
  // The call may be the one reporting its end: it stays alive for its report.
  const IRemoteCallChannel::Ptr remote = std::move(remoteCall_);
  const ICTICallChannel::Ptr cti = std::move(ctiCall_);
  remoteEndedConnection_.reset();
  remoteUpdatedConnection_.reset();
  ctiTerminatedConnection_.reset();
  ctiStateConnection_.reset();
  ctiRecordingFailureConnection_.reset();
}

}  // namespace mdl
