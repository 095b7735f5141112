#pragma once

#include <mutex>

#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/shared_ptr.hpp>

namespace brisol {

using FileSink = boost::log::sinks::synchronous_sink<boost::log::sinks::text_file_backend>;

struct LoggingImpl {
  // Held for the whole of every Logging operation; the record path never
  // takes it, so the facility can log from inside its own operations.
  std::mutex mutex;
  boost::shared_ptr<FileSink> sink;  // empty while file output is off
};

}  // namespace brisol
