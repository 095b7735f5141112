#pragma once

#include <list>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>

#include "brisolutils/timer_source.h"
#include "engine/exchange/calendar_item.h"
#include "engine/exchange/exchange_callbacks.h"

namespace mdl {
class IUserAccount;
}

namespace exchange2003 {
class ExchangeFreeBusyRequest;
}

namespace exchange {

class ExchangeWsGetAvailability;

// The merged free/busy periods of several mailboxes, as the contact list
// polls them: through Exchange Web Services while the engine knows them to
// answer, else through the Exchange 2003 free/busy page. An answer 404 from
// the web services makes the engine take the older page from then on
// (every later request too) and asks it 1 s later; that request's outcome
// is the caller's. Exactly one callback runs, once. Destroying the request
// withdraws it. GUI thread.
class ExchangeFreeBusyRequest {
 public:
  // The delay before the free/busy page is asked after the web services' 404.
  static constexpr unsigned kFallbackDelayMs = 1000;

  ExchangeFreeBusyRequest(mdl::IUserAccount& account, const std::wstring& serverUrl, const std::wstring& user,
                          const std::wstring& password, const boost::posix_time::ptime& start,
                          const boost::posix_time::ptime& end, const std::list<std::wstring>& addresses,
                          int slotSeconds, const CompletionCallback& completed, const FailureCallback& failed,
                          mdl::ITimerSource& timers = mdl::GlibTimerSource());
  ~ExchangeFreeBusyRequest();
  ExchangeFreeBusyRequest(const ExchangeFreeBusyRequest&) = delete;
  ExchangeFreeBusyRequest& operator=(const ExchangeFreeBusyRequest&) = delete;

  // The answer read again; empty while none came (also while the free/busy
  // page is still to be asked).
  MailboxMap GetUsers();

  void OnWebServiceRequestFailed(const CompletionCallback& completed, const FailureCallback& failed,
                                 int transferCode, long status);

 private:
  void StartWebServiceRequest(const CompletionCallback& completed, const FailureCallback& failed);
  void StartFreeBusyRequest(const CompletionCallback& completed, const FailureCallback& failed);

  mdl::IUserAccount& account_;
  const std::wstring serverUrl_;
  const std::wstring user_;
  const std::wstring password_;
  const std::list<std::wstring> addresses_;
  const int slotSeconds_;
  const boost::posix_time::ptime start_;
  const boost::posix_time::ptime end_;
  mdl::ITimerSource& timers_;
  std::unique_ptr<ExchangeWsGetAvailability> webService_;
  std::unique_ptr<exchange2003::ExchangeFreeBusyRequest> freeBusy_;
  std::unique_ptr<mdl::IOneShotTimer> fallback_;
};

}  // namespace exchange
