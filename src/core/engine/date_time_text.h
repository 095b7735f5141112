#pragma once
// The texts the engine writes for points in time (server requests, XML
// documents, the GUI) and the reading of the server's date-time texts.

#include <string>

#include <boost/date_time/posix_time/ptime.hpp>

namespace mdl {

// "2021-03-05": the year as a plain number, month and day in two digits.
// Throws std::out_of_range for a special value.
std::wstring FormatDate(const boost::posix_time::ptime& t);

// "10:04:09"; fractions of a second are dropped. Throws std::out_of_range
// for a special value.
std::wstring FormatTime(const boost::posix_time::ptime& t);

// ISO 8601 extended text, "2021-03-05T10:04:09", with a fraction such as
// ".250000" only when there is one; special values as their names
// ("not-a-date-time", "+infinity").
std::wstring ToIsoExtendedString(const boost::posix_time::ptime& t);
// The same into out; always true.
bool ToIsoExtendedString(const boost::posix_time::ptime& t, std::wstring& out);

// "2021-03-05T10:04:09Z" without any time-zone conversion: pass a UTC time.
// Fractions are dropped. Throws std::out_of_range for a special value.
std::wstring ToIsoDateTimeString(const boost::posix_time::ptime& t);

// Reads a text of exactly the form "YYYY-MM-DDTHH:MM:SSZ" into out as
// written (UTC). Any other text, including an impossible date or clock
// time, gives false and leaves out unchanged.
bool ParseIsoDateTime(const std::wstring& text, boost::posix_time::ptime& out);

// As ParseIsoDateTime, then converts the time to the C library's local
// time. False, with out unchanged, also for times before 1970.
bool ParseIsoDateTimeToLocal(const std::wstring& text, boost::posix_time::ptime& out);

// The C library's local wall-clock time of a UTC time and back, daylight
// saving included; fractions of a second stay. A special value, or a time
// the C library cannot convert, comes back unchanged. A local time that
// occurs twice (the hour the clocks go back) reads as the first, and one
// that does not occur (the hour they skip) as the clock before the change
// would have read it.
boost::posix_time::ptime UtcToLocal(const boost::posix_time::ptime& utc);
boost::posix_time::ptime LocalToUtc(const boost::posix_time::ptime& local);

}  // namespace mdl
