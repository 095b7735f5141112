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

namespace exchange {
class HttpExchange;
}

namespace exchange2003 {

// The namespace of the free/busy page's answer.
inline constexpr wchar_t kFreeBusyNamespace[] = L"WM";

// The Exchange 2003 public free/busy page of several mailboxes for a window
// of local times, fetched with one GET of
// "<server>/public/?cmd=freebusy&start=…&end=…&interval=…&u=SMTP:…": each
// mailbox's free/busy string is decoded into busy periods, under the
// address the answer gives. The window's times carry the machine's offset
// from UTC, so the server reads them as meant whatever its own zone; every
// value is percent-encoded. Sent at construction; the callbacks go straight
// to the HTTP exchange. GUI thread.
class ExchangeFreeBusyRequest {
 public:
  ExchangeFreeBusyRequest(mdl::IUserAccount& account, const std::wstring& serverUrl, const std::wstring& user,
                          const std::wstring& password, const boost::posix_time::ptime& start,
                          const boost::posix_time::ptime& end, const std::list<std::wstring>& addresses,
                          int slotSeconds, const exchange::CompletionCallback& completed,
                          const exchange::FailureCallback& failed, mdl::ITimerSource& timers = mdl::GlibTimerSource());
  ~ExchangeFreeBusyRequest();
  ExchangeFreeBusyRequest(const ExchangeFreeBusyRequest&) = delete;
  ExchangeFreeBusyRequest& operator=(const ExchangeFreeBusyRequest&) = delete;

  // The page's URL for that window, slot length and mailboxes.
  static std::wstring PageUrl(const std::wstring& serverUrl, const boost::posix_time::ptime& start,
                              const boost::posix_time::ptime& end, const std::list<std::wstring>& addresses,
                              int slotMinutes);

  // Reads the stored answer again; valid until the next call.
  const exchange::MailboxMap& GetUsers();

 private:
  exchange::MailboxMap users_;
  mdl::IUserAccount& account_;
  int slotMinutes_;
  boost::posix_time::ptime start_;
  boost::posix_time::ptime end_;
  std::unique_ptr<exchange::HttpExchange> http_;
};

}  // namespace exchange2003
