/*
 * Turns a log record into one line of text. FormatRecord pulls the attributes out by name and
 * writes them in a fixed order; the helpers shape the time, the level and the file name.
 * Separators are written even when an optional attribute is absent, so an empty field never shifts
 * the ones after it.
 */
#include "brisolutils/log_formatter.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/utility/formatting_ostream.hpp>

#include "brisolutils/engine_assert.h"
#include "brisolutils/log.h"
#include "brisolutils/log_attributes.h"

namespace brisol {
namespace logging {
namespace {

// "%H:%M:%S.%f" cut to milliseconds (the fraction is cut, not rounded).
void WriteTime(const boost::posix_time::ptime& time, boost::log::formatting_ostream& out) {
  const boost::posix_time::time_duration day = time.time_of_day();
  // Multiplied before dividing, as integer division would otherwise give 0: with a million ticks
  // per second, 41,999 ticks become 41.
  const long long millis = day.fractional_seconds() * 1000 / boost::posix_time::time_duration::ticks_per_second();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03lld ", static_cast<int>(day.hours()),
                static_cast<int>(day.minutes()), static_cast<int>(day.seconds()), millis);
  out << text;
}

std::string LastPathComponent(const std::string& path) {
  // Accepts both kinds of slash, so "src/a\\b.cpp" gives "b.cpp"; a path without one is returned
  // whole.
  const std::string::size_type slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Several levels share a number, and the numbers do not follow the order of Level: trace is 3 but
// debug 4. The result is for display, not for comparing severities.
int WrittenLevel(int level) {
  switch (level) {
    case trace: return 3;
    case debug: return 4;
    case info:
    case message: return 2;
    case warning: return 1;
    case error:
    case fatal: return 0;
    default: return -1;
  }
}

void FormatRecord(const boost::log::record_view& record, boost::log::formatting_ostream& out) {
  using boost::log::extract;
  const auto& values = record.attribute_values();
  const auto level = extract<int>(attr::kSeverity, values);
  const auto time = extract<boost::posix_time::ptime>(attr::kTimeStamp, values);
  const auto channel = extract<const LogChannel*>(attr::kChannel, values);
  const auto file = extract<std::string>(attr::kFile, values);
  // The logging statement always attaches these; a record without them
  // was made by going around it.
  EngineAssertMsg(level && time && channel && file, "record without level, time, channel or file");

  WriteTime(*time, out);

  char thread[24];
  const auto threadId = extract<std::uint32_t>(attr::kThreadId, values);
  // Pads to at least four digits, so 87 becomes {0087}, while a longer id is written in full. A
  // record without a thread id shows {0000}.
  std::snprintf(thread, sizeof thread, "{%04u} ", threadId ? static_cast<unsigned>(*threadId) : 0u);
  out << thread << '[' << WrittenLevel(*level) << "] ";

  out << '|';
  // The attribute can be present and still hold a null pointer; the field then stays empty.
  if (const LogChannel* c = *channel) {
    out << c->Name();
  }
  out << '|';
  if (const auto function = extract<std::string>(attr::kFunction, values)) {
    out << *function;
  }
  out << '|';
  if (const auto useCase = extract<std::wstring>(attr::kUseCase, values)) {
    out << *useCase;
  }
  out << '|';
  // Wide text is tried first, narrow text only when there is none; with neither, the field stays
  // empty.
  if (const auto wide = extract<std::wstring>(attr::kMessage, values)) {
    out << *wide;
  } else if (const auto narrow = extract<std::string>(attr::kMessage, values)) {
    out << *narrow;
  }
  // The double bar ends the message and leaves an empty field before the file name.
  out << "||" << LastPathComponent(*file) << '|';
  if (const auto line = extract<int>(attr::kLine, values)) {
    out << *line;
  }
  out << "\r\n";
}

}  // namespace logging
}  // namespace brisol
