#pragma once

#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/optional.hpp>

namespace exchange {

// One period of one mailbox's Exchange calendar. Times are the machine's
// local wall-clock times, in the frame of the window the query was given.
struct CalendarItem {
  enum BusyType : int { Free = 0, Busy = 1, Tentative = 2, OutOfOffice = 3 };

  int busyType = Busy;
  boost::posix_time::ptime start;
  boost::posix_time::ptime end;
  // Empty when the source gives none (free/busy pages carry no subjects).
  std::wstring subject;
  // The source's privacy value, when it states one; 1 is private.
  boost::optional<int> isPrivate;
};

}  // namespace exchange
