#include "engine/date_time_text.h"

#include <ctime>
#include <exception>
#include <iomanip>
#include <locale>
#include <sstream>

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include "brisolutils/text_conversions.h"

namespace mdl {

namespace {

using boost::posix_time::ptime;

// The exact layout and the clock's ranges (25:00 is no time of day); the
// date itself is checked when it is made.
bool FitsIsoDateTimeLayout(const std::string& text) {
  static constexpr char kLayout[] = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != sizeof kLayout - 1) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool fits = kLayout[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == kLayout[i];
    if (!fits) {
      return false;
    }
  }
  const auto field = [&text](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  return field(11) <= 23 && field(14) <= 59 && field(17) <= 59;
}

bool ParseUtc(const std::wstring& text, ptime& out) {
  // WideToUtf8, not Narrow: dropping the high bytes could turn a foreign
  // character into a digit and let a wrong date through.
  const std::string utf8 = brisol::WideToUtf8(text);
  if (!FitsIsoDateTimeLayout(utf8)) {
    return false;
  }
  // The fields straight from the checked layout: a stream with a time facet
  // made a locale per call, which cost more than the rest of reading a
  // history entry. The date's constructor throws for an impossible date
  // (30 February) or a year it cannot hold; the callers catch it.
  const auto number = [&utf8](std::size_t at, std::size_t digits) {
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (utf8[i] - '0');
    return value;
  };
  out = ptime(boost::gregorian::date(static_cast<unsigned short>(number(0, 4)),
                                     static_cast<unsigned short>(number(5, 2)),
                                     static_cast<unsigned short>(number(8, 2))),
              boost::posix_time::time_duration(number(11, 2), number(14, 2), number(17, 2)));
  return true;
}

}  // namespace

std::wstring FormatDate(const ptime& t) {
  const std::tm fields = boost::posix_time::to_tm(t);
  std::wostringstream text;
  text << fields.tm_year + 1900 << L'-' << std::setfill(L'0') << std::setw(2) << fields.tm_mon + 1 << L'-'
       << std::setw(2) << fields.tm_mday;
  return text.str();
}

std::wstring FormatTime(const ptime& t) {
  const std::tm fields = boost::posix_time::to_tm(t);
  std::wostringstream text;
  text << std::setfill(L'0') << std::setw(2) << fields.tm_hour << L':' << std::setw(2) << fields.tm_min << L':'
       << std::setw(2) << fields.tm_sec;
  return text.str();
}

std::wstring ToIsoExtendedString(const ptime& t) {
  return brisol::Widen(boost::posix_time::to_iso_extended_string(t));
}

bool ToIsoExtendedString(const ptime& t, std::wstring& out) {
  out = ToIsoExtendedString(t);
  return true;
}

std::wstring ToIsoDateTimeString(const ptime& t) {
  const std::tm fields = boost::posix_time::to_tm(t);
  std::ostringstream text;
  text << fields.tm_year + 1900 << '-' << std::setfill('0') << std::setw(2) << fields.tm_mon + 1 << '-'
       << std::setw(2) << fields.tm_mday << 'T' << std::setw(2) << fields.tm_hour << ':' << std::setw(2)
       << fields.tm_min << ':' << std::setw(2) << fields.tm_sec << 'Z';
  return brisol::Widen(text.str());
}

bool ParseIsoDateTime(const std::wstring& text, ptime& out) {
  try {
    return ParseUtc(text, out);
  } catch (const std::exception&) {
    return false;
  }
}

bool ParseIsoDateTimeToLocal(const std::wstring& text, ptime& out) {
  try {
    ptime utc(boost::posix_time::not_a_date_time);
    if (!ParseUtc(text, utc)) {
      return false;
    }
    // Throws for times before 1970 and for times the C library cannot convert.
    out = boost::date_time::c_local_adjustor<ptime>::utc_to_local(utc);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

ptime UtcToLocal(const ptime& utc) {
  if (utc.is_special()) return utc;
  try {
    return boost::date_time::c_local_adjustor<ptime>::utc_to_local(utc);
  } catch (const std::exception&) {
    return utc;
  }
}

ptime LocalToUtc(const ptime& local) {
  if (local.is_special()) return local;
  std::tm wall = boost::posix_time::to_tm(local);
  wall.tm_isdst = -1;
  const std::time_t instant = std::mktime(&wall);
  if (instant == static_cast<std::time_t>(-1)) return local;
  return boost::posix_time::from_time_t(instant) + boost::posix_time::microseconds(local.time_of_day().fractional_seconds());
}

}  // namespace mdl
