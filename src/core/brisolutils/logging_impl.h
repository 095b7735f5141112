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
  // The file sink, or what fails every record while its folder cannot be
  // made; empty while file output is off.
  boost::shared_ptr<boost::log::sinks::sink> sink;
};

}  // namespace brisol
