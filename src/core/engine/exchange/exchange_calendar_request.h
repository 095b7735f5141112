#pragma once

#include <memory>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>

#include "brisolutils/timer_source.h"
#include "engine/exchange/calendar_item.h"
#include "engine/exchange/exchange_callbacks.h"
#include "engine/exchange/iexchange_calendars.h"

namespace mdl {
class IUserAccount;
}

namespace exchange2003 {
class ExchangeCalendarRequest;
class ExchangeFreeBusyRequest;
}  // namespace exchange2003

namespace exchange {

class ExchangeWsGetAvailability;

// One mailbox's appointments in a window, as the calendar pop-up asks for
// them: the detailed view of Exchange Web Services while the engine knows
// them to answer, else the Exchange 2003 search of the calendar folder;
// when the folder answers 401, the free/busy page 1 s later (busy periods
// without subjects). Exactly one callback runs, once. Destroying the
// request withdraws it. GUI thread.
class ExchangeCalendarRequest : public IExchangeCalendarRequest {
 public:
  static constexpr unsigned kFallbackDelayMs = 1000;

  ExchangeCalendarRequest(mdl::IUserAccount& account, const std::wstring& serverUrl, const std::wstring& user,
                          const std::wstring& password, const std::wstring& mailbox, const std::wstring& folder,
                          int slotSeconds, const boost::posix_time::ptime& start, const boost::posix_time::ptime& end,
                          const CompletionCallback& completed, const FailureCallback& failed,
                          mdl::ITimerSource& timers = mdl::GlibTimerSource());
  ~ExchangeCalendarRequest() override;
  ExchangeCalendarRequest(const ExchangeCalendarRequest&) = delete;
  ExchangeCalendarRequest& operator=(const ExchangeCalendarRequest&) = delete;

  // The mailbox's items (looked up without regard to letter case); empty
  // before the answer.
  std::vector<CalendarItem> GetCalendarItems() const override;

  void OnWebDavStyleRequestFailed(const CompletionCallback& completed, const FailureCallback& failed,
                                  int transferCode, long status);

 private:
  void StartWebServiceRequest(const CompletionCallback& completed, const FailureCallback& failed);
  void StartWebDavRequest(const CompletionCallback& completed, const FailureCallback& failed);
  void StartFreeBusyRequest(const CompletionCallback& completed, const FailureCallback& failed);

  mdl::IUserAccount& account_;
  const std::wstring serverUrl_;
  const std::wstring user_;
  const std::wstring password_;
  const std::wstring mailbox_;
  const std::wstring folder_;
  const boost::posix_time::ptime start_;
  const boost::posix_time::ptime end_;
  const int slotSeconds_;
  mdl::ITimerSource& timers_;
  std::unique_ptr<ExchangeWsGetAvailability> webService_;
  std::unique_ptr<exchange2003::ExchangeCalendarRequest> webDav_;
  std::unique_ptr<exchange2003::ExchangeFreeBusyRequest> freeBusy_;
  std::unique_ptr<mdl::IOneShotTimer> fallback_;
};

// The account's Exchange calendar client for the calendar pop-up: one
// ExchangeCalendarRequest per query. The account must outlive it and its
// requests.
class ExchangeCalendars : public IExchangeCalendars {
 public:
  explicit ExchangeCalendars(mdl::IUserAccount& account, mdl::ITimerSource& timers = mdl::GlibTimerSource())
      : account_(account), timers_(timers) {}
  std::unique_ptr<IExchangeCalendarRequest> CreateCalendarRequest(const CalendarQuery& query, const Success& success,
                                                                  const Failure& failure) override;

 private:
  mdl::IUserAccount& account_;
  mdl::ITimerSource& timers_;
};

}  // namespace exchange
