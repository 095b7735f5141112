/*
 * Turns appointment times, busy types and failure codes into the texts that a calendar row or
 * status line shows, and computes the periods to ask for. The functions keep no state; those that
 * format times or compare days depend on the process's time zone through LocalTime.
 */
#include "contacts/calendar_popup/calendar_rows.h"

#include <ctime>
#include <cwchar>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/date_time/posix_time/conversion.hpp>
#include <boost/date_time/posix_time/posix_time_duration.hpp>

#include "ui/base/translate.h"

namespace gui {

namespace {

std::tm LocalTime(const boost::posix_time::ptime& utc) {
  const std::time_t t = boost::posix_time::to_time_t(utc);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// A local day as a count that steps by one from day to day.
long LocalDayNumber(const boost::posix_time::ptime& utc) {
  std::tm local = LocalTime(utc);
  // timegm reads the local fields as if they were UTC, so the division counts local days. In
  // Berlin in winter, 22:30 UTC on 17 December is still the 17th, while 23:30 UTC is 00:30 on the
  // 18th and counts one more.
  local.tm_hour = 12;
  local.tm_min = local.tm_sec = 0;
  local.tm_isdst = -1;
  return static_cast<long>(timegm(&local) / 86400);
}

}  // namespace

std::wstring FormatTimeOfDay(const boost::posix_time::ptime& utc) {
  if (utc.is_special()) return std::wstring();
  const std::tm local = LocalTime(utc);
  wchar_t text[8];
  std::swprintf(text, 8, L"%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

CalendarTimeCells GetCalendarTimeCells(const CalendarItemModel& item, const boost::posix_time::ptime& now) {
  CalendarTimeCells cells;
  if (item.start.is_special() || now.is_special()) return cells;
  const long today = LocalDayNumber(now);
  // Just the next local day gets the word; an appointment two days on shows its bare time, as one
  // of today does.
  cells.start = LocalDayNumber(item.start) == today + 1 ? Tr("Tomorrow") : FormatTimeOfDay(item.start);
  if (!item.end.is_special() && LocalDayNumber(item.end) == today) {
    cells.dash = L"-";
    cells.end = FormatTimeOfDay(item.end);
  }
  return cells;
}

std::pair<boost::posix_time::ptime, boost::posix_time::ptime> GetCalendarPeriod(const boost::posix_time::ptime& now) {
  using namespace boost::posix_time;
  const ptime start = now - minutes(now.time_of_day().minutes() % 10);
  return {start, start + hours(23) + minutes(59) + seconds(59)};
}

std::pair<boost::posix_time::ptime, boost::posix_time::ptime> GetSchedulePeriod(const boost::posix_time::ptime& now) {
  using namespace boost::posix_time;
  return {now, now + hours(23) - microseconds(1)};
}

std::wstring GetPresenceBusyTypeText(const std::wstring& busyType) {
  const struct {
    const wchar_t* type;
    const char* text;
  } types[] = {{L"Free", "Free"},
               {L"Tentative", "Tentative"},
               {L"Busy", "Busy"},
               {L"OOF", "Out of Office"},
               {L"WorkingElsewhere", "Working elsewhere"}};
  for (const auto& t : types) {
    // Case does not matter here: "oOf" finds the "OOF" entry.
    if (boost::algorithm::iequals(busyType, t.type)) return Tr(t.text);
  }
  return Tr("Unknown");
}

std::wstring GetExchangeBusyTypeText(int busyType) {
  // These numbers follow an order other than the table above: 1 is Busy and 2 is Tentative.
  switch (busyType) {
    case 0: return Tr("Free");
    case 1: return Tr("Busy");
    case 2: return Tr("Tentative");
    case 3: return Tr("Out of Office");
    default: return Tr("Unknown");
  }
}

std::wstring GetCalendarFailureReason(int transferCode, long responseCode) {
  // Zero means that no HTTP response came, so the transfer's own code is all there is to show.
  // This has to precede the tests on the response code.
  if (responseCode == 0) return Tr("CURLcode: ") + std::to_wstring(transferCode);
  if (responseCode == 401 || responseCode == 403) return Tr("Unauthorized");
  if (responseCode == 500) return Tr("Internal Server Error");
  return Tr("Response code: ") + std::to_wstring(responseCode);
}

std::wstring MiniIconName(const std::wstring& iconName) {
  // A name without ".png" comes back unchanged.
  const std::size_t png = iconName.find(L".png");
  return png == std::wstring::npos ? iconName : iconName.substr(0, png) + L"_mini.png";
}

}  // namespace gui
