#include "engine/exchange/exchange_calendar_request.h"

#include "brisolutils/log.h"
#include "engine/exchange/ews_get_availability.h"
#include "engine/exchange/exchange2003_calendar_request.h"
#include "engine/exchange/exchange2003_free_busy_request.h"
#include "engine/exchange/http_exchange.h"

namespace exchange {

namespace {

CalendarItems ItemsOf(const MailboxMap& users, const std::wstring& mailbox) {
  const auto found = users.find(mailbox);
  return found == users.end() ? CalendarItems() : found->second;
}

}  // namespace

ExchangeCalendarRequest::ExchangeCalendarRequest(mdl::IUserAccount& account, const std::wstring& serverUrl,
                                                 const std::wstring& user, const std::wstring& password,
                                                 const std::wstring& mailbox, const std::wstring& folder,
                                                 int slotSeconds, const boost::posix_time::ptime& start,
                                                 const boost::posix_time::ptime& end,
                                                 const CompletionCallback& completed, const FailureCallback& failed,
                                                 mdl::ITimerSource& timers)
    : account_(account),
      serverUrl_(serverUrl),
      user_(user),
      password_(password),
      mailbox_(mailbox),
      folder_(folder),
      start_(start),
      end_(end),
      slotSeconds_(slotSeconds),
      timers_(timers) {
  if (IsExchangeWsAvailable(account_)) {
    StartWebServiceRequest(completed, failed);
  } else {
    StartWebDavRequest(completed, failed);
  }
}

ExchangeCalendarRequest::~ExchangeCalendarRequest() = default;

std::vector<CalendarItem> ExchangeCalendarRequest::GetCalendarItems() const {
  if (webService_) return ItemsOf(webService_->GetUsers(), mailbox_);
  if (webDav_) return webDav_->GetCalendarItems();
  if (freeBusy_) return ItemsOf(freeBusy_->GetUsers(), mailbox_);
  return CalendarItems();
}

void ExchangeCalendarRequest::StartWebServiceRequest(const CompletionCallback& completed,
                                                     const FailureCallback& failed) {
  webService_.reset();
  webService_ = std::make_unique<ExchangeWsGetAvailability>(account_, serverUrl_, user_, password_, start_, end_,
                                                            std::list<std::wstring>{mailbox_}, false, slotSeconds_,
                                                            completed, failed, timers_);
}

void ExchangeCalendarRequest::StartWebDavRequest(const CompletionCallback& completed, const FailureCallback& failed) {
  webDav_.reset();
  webDav_ = std::make_unique<exchange2003::ExchangeCalendarRequest>(
      account_, serverUrl_, user_, password_, mailbox_, folder_, start_, end_, completed,
      [this, completed, failed](int transferCode, long status) {
        OnWebDavStyleRequestFailed(completed, failed, transferCode, status);
      },
      timers_);
}

void ExchangeCalendarRequest::StartFreeBusyRequest(const CompletionCallback& completed,
                                                   const FailureCallback& failed) {
  freeBusy_.reset();
  freeBusy_ = std::make_unique<exchange2003::ExchangeFreeBusyRequest>(account_, serverUrl_, user_, password_, start_,
                                                                      end_, std::list<std::wstring>{mailbox_},
                                                                      slotSeconds_, completed, failed, timers_);
}

void ExchangeCalendarRequest::OnWebDavStyleRequestFailed(const CompletionCallback& completed,
                                                         const FailureCallback& failed, int transferCode,
                                                         long status) {
  BLOG_WARNING(brisol::log_channel::engine) << L"CalendarPopup::OnCalendarFailure. Response=" << status;
  webDav_.reset();
  if (status == 401) {
    fallback_ = timers_.StartOneShot(kFallbackDelayMs,
                                     [this, completed, failed] { StartFreeBusyRequest(completed, failed); });
    return;
  }
  const FailureCallback told = failed;
  told(transferCode, status);
}

std::unique_ptr<IExchangeCalendarRequest> ExchangeCalendars::CreateCalendarRequest(const CalendarQuery& query,
                                                                                   const Success& success,
                                                                                   const Failure& failure) {
  return std::make_unique<ExchangeCalendarRequest>(account_, query.serverUrl, query.userName, query.password,
                                                   query.mailbox, query.calendarFolder, query.slotSeconds, query.start,
                                                   query.end, success, failure, timers_);
}

}  // namespace exchange
