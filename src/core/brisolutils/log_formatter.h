#pragma once

#include <boost/log/core/record_view.hpp>
#include <boost/log/utility/formatting_ostream_fwd.hpp>

namespace brisol {
namespace logging {

// Writes one record as a line of the log file:
//   13:05:22.041 {4412} [2] |log|<function>|LOGGING|Logging closed||logging.cpp|214
// ending in CR LF. Wide texts go through the stream's locale (LogFacet).
void FormatRecord(const boost::log::record_view& record, boost::log::formatting_ostream& out);

// The number a level is written as: trace 3, debug 4, info and message 2,
// warning 1, error and fatal 0, anything else -1.
int WrittenLevel(int level);

}  // namespace logging
}  // namespace brisol
