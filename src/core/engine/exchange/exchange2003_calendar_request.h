#pragma once

#include <memory>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>

#include "brisolutils/timer_source.h"
#include "engine/exchange/calendar_item.h"
#include "engine/exchange/exchange_callbacks.h"

namespace mdl {
class IUserAccount;
}

namespace exchange {
class HttpExchange;
}

namespace exchange2003 {

// The appointments of one mailbox's calendar folder on an Exchange 2003
// server: one WebDAV SEARCH of "<server>/exchange/<mailbox>/<folder>/" with
// a query over the store's calendar properties, its 207 multistatus read
// into items (local times) before the completion is told. The mailbox and
// folder are encoded as path segments wherever they go, and the window is
// asked for in UTC, the store's own time. Sent at construction. GUI thread.
class ExchangeCalendarRequest {
 public:
  ExchangeCalendarRequest(mdl::IUserAccount& account, const std::wstring& serverUrl, const std::wstring& user,
                          const std::wstring& password, const std::wstring& mailbox, const std::wstring& folder,
                          const boost::posix_time::ptime& start, const boost::posix_time::ptime& end,
                          const exchange::CompletionCallback& completed, const exchange::FailureCallback& failed,
                          mdl::ITimerSource& timers = mdl::GlibTimerSource());
  ~ExchangeCalendarRequest();
  ExchangeCalendarRequest(const ExchangeCalendarRequest&) = delete;
  ExchangeCalendarRequest& operator=(const ExchangeCalendarRequest&) = delete;

  // The mailbox's name in paths: the address, or with
  // "/general/outlook-2003-compatibility" the part before its first "@".
  static std::wstring MailboxName(mdl::IUserAccount& account, const std::wstring& mailbox);
  // The request body for the mailbox name, folder and window (local times).
  static std::string SearchDocument(const std::wstring& mailboxName, const std::wstring& folder,
                                    const boost::posix_time::ptime& start, const boost::posix_time::ptime& end);

  // Reads the stored answer into the items.
  void ParseCalendarItems();
  const exchange::CalendarItems& GetCalendarItems() const { return items_; }

 private:
  void OnCompleted(long status);

  exchange::CalendarItems items_;
  mdl::IUserAccount& account_;
  std::unique_ptr<exchange::HttpExchange> http_;
  exchange::CompletionCallback completed_;
};

}  // namespace exchange2003
