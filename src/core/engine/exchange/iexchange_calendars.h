#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>

#include "engine/exchange/calendar_item.h"

namespace exchange {

// One mailbox's appointments in a window of time, as the calendar pop-up
// asks for them.
struct CalendarQuery {
  std::wstring serverUrl;
  // Both empty: the signed-in desktop user's own login.
  std::wstring userName;
  std::wstring password;
  std::wstring mailbox;
  std::wstring calendarFolder;
  int slotSeconds = 600;
  // Local wall-clock times of this machine.
  boost::posix_time::ptime start;
  boost::posix_time::ptime end;
};

// A query under way. Deleting it withdraws it: no callback comes after.
class IExchangeCalendarRequest {
 public:
  virtual ~IExchangeCalendarRequest() = default;
  // The mailbox's items once the success callback has run (empty before).
  virtual std::vector<CalendarItem> GetCalendarItems() const = 0;
};

// The account's Exchange calendar client. GUI thread: the callbacks run
// there, exactly one of them once per request.
class IExchangeCalendars {
 public:
  // The HTTP status of an answer in the 200 range.
  typedef std::function<void(long)> Success;
  // The transfer's error code (0 when an answer came) and the HTTP status
  // (0 when none came).
  typedef std::function<void(int, long)> Failure;

  virtual ~IExchangeCalendars() = default;
  // Starts the query at once.
  virtual std::unique_ptr<IExchangeCalendarRequest> CreateCalendarRequest(const CalendarQuery& query,
                                                                          const Success& success,
                                                                          const Failure& failure) = 0;
};

}  // namespace exchange
