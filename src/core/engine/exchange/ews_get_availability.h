#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>

#include "brisolutils/timer_source.h"
#include "engine/exchange/calendar_item.h"
#include "engine/exchange/exchange_callbacks.h"

namespace mdl {
class IUserAccount;
}

namespace exchange {

class HttpExchange;

// The namespaces of an Exchange Web Services availability exchange.
inline constexpr wchar_t kSoapEnvelopeNamespace[] = L"http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr wchar_t kEwsTypesNamespace[] = L"http://schemas.microsoft.com/exchange/services/2006/types";
inline constexpr wchar_t kEwsMessagesNamespace[] = L"http://schemas.microsoft.com/exchange/services/2006/messages";

// One Exchange Web Services GetUserAvailability call (a SOAP POST to
// "<server>/EWS/Exchange.asmx") for several mailboxes and a window of the
// machine's local times, which the request describes by the machine's time
// zone. The merged view gives each mailbox's free/busy string, decoded into
// busy periods; the detailed view its events with subjects. The n-th
// answer belongs to the n-th address asked for. Sent at construction; the
// callbacks go straight to the HTTP exchange. GUI thread.
class ExchangeWsGetAvailability {
 public:
  ExchangeWsGetAvailability(mdl::IUserAccount& account, const std::wstring& serverUrl, const std::wstring& user,
                            const std::wstring& password, const boost::posix_time::ptime& start,
                            const boost::posix_time::ptime& end, const std::list<std::wstring>& addresses,
                            bool mergedOnly, int slotSeconds, const CompletionCallback& completed,
                            const FailureCallback& failed, mdl::ITimerSource& timers = mdl::GlibTimerSource());
  ~ExchangeWsGetAvailability();
  ExchangeWsGetAvailability(const ExchangeWsGetAvailability&) = delete;
  ExchangeWsGetAvailability& operator=(const ExchangeWsGetAvailability&) = delete;

  // Reads the stored answer again: each mailbox asked for and answered,
  // under the address as asked, with its items. Valid until the next call.
  const MailboxMap& GetUsers();

  // The request document for that window, mailboxes and view: the local
  // zone's rules (from ICU), the addresses, the slot length.
  static std::string RequestDocument(const boost::posix_time::ptime& start, const boost::posix_time::ptime& end,
                                     const std::list<std::wstring>& addresses, bool mergedOnly, int slotMinutes);

  // For the reader: the items of the response being read.
  void AddCalendarItemsForCurrentResponse(const CalendarItems& items);
  void NextResponse() { ++nCurrentResponseIndex_; }
  const boost::posix_time::ptime& GetWindowStart() const { return start_; }
  int GetSlotMinutes() const { return slotMinutes_; }

 private:
  MailboxMap users_;
  std::vector<std::wstring> exchangeUsers_;
  int nCurrentResponseIndex_ = 0;
  int slotMinutes_;
  boost::posix_time::ptime start_;
  boost::posix_time::ptime end_;
  std::unique_ptr<HttpExchange> http_;
};

}  // namespace exchange
