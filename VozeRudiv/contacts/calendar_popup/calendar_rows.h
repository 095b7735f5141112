#pragma once

#include <string>
#include <utility>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/optional.hpp>

namespace gui {

// One appointment as the calendar pop-up shows it; times in UTC.
struct CalendarItemModel {
  boost::posix_time::ptime start;
  boost::posix_time::ptime end;
  std::wstring subject;
  std::wstring activityText;
  std::wstring busyStatusText;
  std::wstring iconName;
  boost::optional<bool> isPrivate;
};

// The three time cells of a row (start, dash, end) at `now` (UTC), in the
// machine's local time: "Tomorrow" for an appointment that starts on the
// local day after today; the end only for one that ends today. The days are
// local ones: near midnight the UTC day is another.
struct CalendarTimeCells {
  std::wstring start, dash, end;
};
CalendarTimeCells GetCalendarTimeCells(const CalendarItemModel& item, const boost::posix_time::ptime& now);

// "09:05": 24-hour local time of a UTC instant.
std::wstring FormatTimeOfDay(const boost::posix_time::ptime& utc);
// The Exchange query's period: from now less the minutes past the last tenth
// (seconds kept) for 23:59:59.
std::pair<boost::posix_time::ptime, boost::posix_time::ptime> GetCalendarPeriod(const boost::posix_time::ptime& now);
// The schedule query's period: from now to 23 hours on less one microsecond.
std::pair<boost::posix_time::ptime, boost::posix_time::ptime> GetSchedulePeriod(const boost::posix_time::ptime& now);
std::wstring GetPresenceBusyTypeText(const std::wstring& busyType);
std::wstring GetExchangeBusyTypeText(int busyType);
// "Unauthorized", "CURLcode: 7", ... for "Can't fetch calendar. %1%."
std::wstring GetCalendarFailureReason(int transferCode, long responseCode);
// "status_red.png" gives "status_red_mini.png".
std::wstring MiniIconName(const std::wstring& iconName);

}  // namespace gui
