/*
 * Compares mailbox addresses without regard to case and turns a free/busy string into calendar
 * items. The decoder walks the string once with at most one open item, which it extends, closes or
 * replaces at each character.
 */
#include "engine/exchange/calendar_item.h"

#include <algorithm>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <unicode/uchar.h>

namespace exchange {

bool case_insensitive_less::operator()(const std::wstring& left, const std::wstring& right) const {
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                      [](wchar_t a, wchar_t b) {
                                        return u_tolower(static_cast<UChar32>(a)) < u_tolower(static_cast<UChar32>(b));
                                      });
}

CalendarItems DecodeFreeBusy(const std::wstring& freeBusy, const boost::posix_time::ptime& start, int slotMinutes) {
  const auto isBusy = [](wchar_t c) { return c == L'1' || c == L'2' || c == L'3'; };
  const boost::posix_time::time_duration slot = boost::posix_time::minutes(slotMinutes);
  CalendarItems items;
  bool open = false;
  wchar_t opener = 0;
  CalendarItem item;
  for (std::size_t i = 0; i < freeBusy.size(); ++i) {
    const wchar_t c = freeBusy[i];
    // The run is tied to its opening character, not to being busy. From 09:00 with 30-minute
    // slots, "0112" gives 09:30 to 10:30 for the ones and a separate 10:30 to 11:00 for the two.
    if (open && c == opener) {
      item.end += slot;
      continue;
    }
    if (open) {
      items.push_back(item);
      open = false;
    }
    if (isBusy(c)) {
      item = CalendarItem();
      item.busyType = CalendarItem::Busy;
      item.start = start + slot * static_cast<int>(i);
      item.end = item.start + slot;
      opener = c;
      open = true;
    }
  }
  // A run that reaches the end of the string has no later character to close it.
  if (open) items.push_back(item);
  return items;
}

}  // namespace exchange
