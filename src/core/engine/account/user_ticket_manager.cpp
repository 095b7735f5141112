#include "engine/account/user_ticket_manager.h"

#include <algorithm>

#include "brisolutils/async_exec.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/account/user_ticket_request.h"
#include "engine/account/user_ticket_token.h"
#include "engine/activation/activation_data.h"
#include "engine/http/ihttp_manager.h"
#include "engine/settings/settings_batch.h"

namespace mdl {

namespace {

const wchar_t kTicketsKeyPrefix[] = L"/configuration/tickets/";

// The APIs the manager asks tickets for.
const std::vector<std::wstring>& RequestedTicketTypes() {
  static const std::vector<std::wstring> apis{TicketTypeName(TicketContact)};
  return apis;
}

// The server names the APIs its token opens; only plain names become keys,
// so that no name can reach into other settings.
bool IsPlainApiName(const std::wstring& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
           c == L'-';
  });
}

std::wstring Escape(const std::wstring& text) { return brisol::UrlEscape(text, true); }

}  // namespace

std::wstring TicketTypeName(std::int32_t type) {
  switch (type) {
    case TicketCalls:
      return L"CALLS";
    case TicketCommunicationLog:
      return L"COMMUNICATION_LOG";
    case TicketContact:
      return L"CONTACT";
    case TicketDistributionGroup:
      return L"DISTRIBUTION_GROUP";
    case TicketEventChannel:
      return L"EVENTCHANNEL";
    case TicketQueueStats:
      return L"QUEUE_STATS";
    case TicketSms:
      return L"SMS";
    case TicketUser:
      return L"USER";
    case TicketInternalCallControl:
      return L"INTERNAL_CALL_CONTROL";
    default:
      return std::wstring();
  }
}

UserTicketManager::UserTicketManager(const boost::shared_ptr<HttpManager>& httpManager, ISettingsManager& settings,
                                     long requestTimeoutSeconds)
    : httpManager_(httpManager), settings_(settings), requestTimeoutSeconds_(requestTimeoutSeconds) {
  serverSettingsConnection_ = settings_.ConnectOnChanged(L"/server", [this] { OnServerSettingsChanged(); });
}

UserTicketManager::~UserTicketManager() = default;

std::wstring UserTicketManager::GetTicket(std::int32_t type) {
  if (settings_.HasActivationTicket()) {
    try {
      return ParseActivationData(brisol::WideToUtf8(settings_.GetActivationInfo())).ticket;
    } catch (const ActivationDataException&) {
      return std::wstring();  // changed since it was checked
    }
  }
  const std::wstring name = TicketTypeName(type);
  return name.empty() ? std::wstring() : settings_.GetString(kTicketsKeyPrefix + name, std::wstring());
}

IUserTicketManager::TicketsFetchedSignal::Connection UserTicketManager::ConnectTicketsFetched(
    const TicketsFetchedSignal::Slot& slot) {
  return fetched_.Connect(slot);
}

bool UserTicketManager::IsFetching() const {
  return request_ != nullptr || (pendingFailure_ != nullptr && pendingFailure_->IsArmed());
}

void UserTicketManager::FetchTickets() {
  if (settings_.HasActivationTicket() || IsFetching()) {
    return;
  }
  std::wstring instance = settings_.GetString(L"server/instance", std::wstring());
  instance.erase(std::remove_if(instance.begin(), instance.end(), [](wchar_t c) { return c == L'<' || c == L'>'; }),
                 instance.end());
  const std::wstring password = settings_.GetString(L"/server/user-pwd", std::wstring());

  url_builder url(ticketsUrl_ + L"/" + Escape(domain_) + L"/" + Escape(userId_));
  url.add_parameter(L"t", Escape(ComputeTicketToken(userId_, domain_, password, RequestedTicketTypes())));
  std::vector<std::wstring> apis;
  for (const std::wstring& api : RequestedTicketTypes()) {
    apis.push_back(Escape(api));
  }
  url.add_parameters(L"api", apis);
  url.add_parameter(L"platform", L"vozerudiv");
  url.add_parameter(L"ver", 1);
  url.add_parameter(L"name", Escape(L"vozerudiv:" + instance));

  BLOG_INFO(brisol::log_channel::useraccount) << L"Fetching tickets";
  try {
    request_ = std::make_unique<UserTicketRequest>(
        httpManager_, userId_ + L"@" + domain_, password, url.str(), requestTimeoutSeconds_,
        [this](long responseCode) { OnTicketsReceived(responseCode); },
        [this](int curlCode, long responseCode) { OnTicketsFailed(curlCode, responseCode); });
  } catch (const HttpRequestException& e) {
    // The caller waits for the end of the fetch: it has ended, and is told
    // so from the loop, as a request's end would be.
    BLOG_ERROR(brisol::log_channel::useraccount) << L"Tickets not requested: " << brisol::Utf8ToWide(e.what());
    pendingFailure_ = std::make_unique<AsyncExec>([this] { OnTicketsFailed(kHttpTransferNotStarted, 0); }, 0, true);
  }
}

void UserTicketManager::SetAccountInfo(const std::wstring& userId, const std::wstring& domain,
                                       const std::wstring& ticketsUrl) {
  userId_ = userId;
  domain_ = domain;
  ticketsUrl_ = ticketsUrl;
}

void UserTicketManager::OnTicketsReceived(long responseCode) {
  const boost::shared_ptr<UserTicketDocument> document = request_->ParseDocument();
  {
    // The tickets asked for are gone unless the answer has them again.
    SettingsBatch batch(settings_, true);
    ClearStoredTickets(batch);
    for (const std::wstring& api : document->allowedApis) {
      if (IsPlainApiName(api)) {
        batch.SetString(kTicketsKeyPrefix + api, document->token);
      } else {
        BLOG_WARNING(brisol::log_channel::useraccount) << L"Ticket for an API of no plain name ignored: " << api;
      }
    }
  }
  BLOG_INFO(brisol::log_channel::useraccount)
      << L"Tickets received: " << responseCode << L", " << document->allowedApis.size() << L" APIs";
  request_.reset();
  fetched_(responseCode, 0);
}

void UserTicketManager::OnTicketsFailed(int curlCode, long responseCode) {
  BLOG_WARNING(brisol::log_channel::useraccount)
      << L"Tickets not received: response " << responseCode << L", curl " << curlCode;
  ClearStoredTickets();
  request_.reset();
  fetched_(responseCode, curlCode);
}

// Only the tickets of this account's user and server are good; whatever of
// those changes, they go (a fetch in progress keeps its answer).
void UserTicketManager::OnServerSettingsChanged() { ClearStoredTickets(); }

void UserTicketManager::ClearStoredTickets() {
  SettingsBatch batch(settings_, true);
  ClearStoredTickets(batch);
}

void UserTicketManager::ClearStoredTickets(SettingsBatch& batch) {
  for (const std::wstring& api : RequestedTicketTypes()) {
    batch.SetString(kTicketsKeyPrefix + api, L"");
  }
}

// A stop not yet reported is over once the manager runs again or is
// forced to stop.
void UserTicketManager::Start() {
  pendingStopReport_.reset();
  running_ = true;
}

// A container waits for the report, so there is one for every stop; it
// comes from the loop, never from inside Stop. Stops before it share it.
void UserTicketManager::Stop() {
  running_ = false;
  if (!pendingStopReport_ || !pendingStopReport_->IsArmed()) {
    pendingStopReport_ = std::make_unique<AsyncExec>([this] { stopped_(*this); }, 0, true);
  }
}

void UserTicketManager::ForceStop() {
  request_.reset();
  pendingFailure_.reset();
  pendingStopReport_.reset();
  running_ = false;
}

bool UserTicketManager::IsRunning() const { return running_; }

IStoppable::StoppedSignal::Connection UserTicketManager::ConnectOnStopped(const StoppedSlot& slot) {
  return stopped_.Connect(slot);
}

}  // namespace mdl
