#pragma once

#include <map>
#include <string>
#include <vector>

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

typedef std::vector<CalendarItem> CalendarItems;

// Orders mailbox addresses without regard to letter case (each character's
// simple lower case, as Unicode has it): Exchange answers with the address
// as it stores it, which need not be the spelling asked for.
struct case_insensitive_less {
  bool operator()(const std::wstring& left, const std::wstring& right) const;
};

// Each mailbox's items, in the order the answer gave them. The first list
// for an address stays: a second one for the same mailbox is dropped.
typedef std::map<std::wstring, CalendarItems, case_insensitive_less> MailboxMap;

// Decodes a free/busy string: character i stands for the slot from
// start + i * slotMinutes to the next one; "1", "2" and "3" (tentative,
// busy, out of office) mark it busy, anything else free. Each run of one
// busy character becomes one item of busy type 1, without subject.
CalendarItems DecodeFreeBusy(const std::wstring& freeBusy, const boost::posix_time::ptime& start, int slotMinutes);

}  // namespace exchange
