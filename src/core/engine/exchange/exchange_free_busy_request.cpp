#include "engine/exchange/exchange_free_busy_request.h"

#include "brisolutils/log.h"
#include "engine/account/iuser_account.h"
#include "engine/exchange/ews_get_availability.h"
#include "engine/exchange/exchange2003_free_busy_request.h"
#include "engine/exchange/http_exchange.h"

namespace exchange {

ExchangeFreeBusyRequest::ExchangeFreeBusyRequest(mdl::IUserAccount& account, const std::wstring& serverUrl,
                                                 const std::wstring& user, const std::wstring& password,
                                                 const boost::posix_time::ptime& start,
                                                 const boost::posix_time::ptime& end,
                                                 const std::list<std::wstring>& addresses, int slotSeconds,
                                                 const CompletionCallback& completed, const FailureCallback& failed,
                                                 mdl::ITimerSource& timers)
    : account_(account),
      serverUrl_(serverUrl),
      user_(user),
      password_(password),
      addresses_(addresses),
      slotSeconds_(slotSeconds),
      start_(start),
      end_(end),
      timers_(timers) {
  if (IsExchangeWsAvailable(account_)) {
    StartWebServiceRequest(completed, failed);
  } else {
    StartFreeBusyRequest(completed, failed);
  }
}

ExchangeFreeBusyRequest::~ExchangeFreeBusyRequest() = default;

MailboxMap ExchangeFreeBusyRequest::GetUsers() {
  if (webService_) return webService_->GetUsers();
  if (freeBusy_) return freeBusy_->GetUsers();
  return MailboxMap();
}

void ExchangeFreeBusyRequest::StartWebServiceRequest(const CompletionCallback& completed,
                                                     const FailureCallback& failed) {
  webService_.reset();
  webService_ = std::make_unique<ExchangeWsGetAvailability>(
      account_, serverUrl_, user_, password_, start_, end_, addresses_, true, slotSeconds_, completed,
      [this, completed, failed](int transferCode, long status) {
        OnWebServiceRequestFailed(completed, failed, transferCode, status);
      },
      timers_);
}

void ExchangeFreeBusyRequest::StartFreeBusyRequest(const CompletionCallback& completed,
                                                   const FailureCallback& failed) {
  freeBusy_.reset();
  freeBusy_ = std::make_unique<exchange2003::ExchangeFreeBusyRequest>(account_, serverUrl_, user_, password_, start_,
                                                                      end_, addresses_, slotSeconds_, completed,
                                                                      failed, timers_);
}

void ExchangeFreeBusyRequest::OnWebServiceRequestFailed(const CompletionCallback& completed,
                                                        const FailureCallback& failed, int transferCode,
                                                        long status) {
  BLOG_WARNING(brisol::log_channel::exchange)
      << L"Failed WebService request: curlCode=" << transferCode << L", responseCode=" << status;
  if (status != 404) {
    // Last: the caller may release this request.
    const FailureCallback told = failed;
    told(transferCode, status);
    return;
  }
  SetExchangeWsUnavailable(account_);
  webService_.reset();
  fallback_ = timers_.StartOneShot(kFallbackDelayMs,
                                   [this, completed, failed] { StartFreeBusyRequest(completed, failed); });
}

}  // namespace exchange
