#pragma once
// Catches the formatted lines of every record while it exists, without log
// files: records pass through the same formatter and facet as the files.

#include <functional>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include <boost/log/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/log_facet.h"
#include "brisolutils/log_formatter.h"
#include "brisolutils/logging.h"

namespace testsupport {

class LogCapture {
 public:
  // `onLine` sees each line as it is written, on the writer's thread (a
  // test checks the state the line tells of at that moment).
  explicit LogCapture(std::function<void(const std::string&)> onLine = {})
      : logging_(brisol::Logging::Instance()), backend_(boost::make_shared<Backend>()), sink_(boost::make_shared<Sink>(backend_)) {
    backend_->onLine = std::move(onLine);
    sink_->set_formatter(&brisol::logging::FormatRecord);
    sink_->imbue(std::locale(std::locale::classic(), new brisol::LogFacet));
    const auto core = boost::log::core::get();
    wasEnabled_ = core->get_logging_enabled();
    core->add_sink(sink_);
    core->set_logging_enabled(true);
  }

  ~LogCapture() {
    const auto core = boost::log::core::get();
    core->remove_sink(sink_);
    core->set_logging_enabled(wasEnabled_);
  }

  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(backend_->mutex);
    return backend_->lines;
  }

 private:
  struct Backend : boost::log::sinks::basic_formatted_sink_backend<char, boost::log::sinks::synchronized_feeding> {
    void consume(const boost::log::record_view&, const std::string& line) {
      if (onLine) onLine(line);
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(line);
    }
    std::function<void(const std::string&)> onLine;
    mutable std::mutex mutex;
    std::vector<std::string> lines;
  };
  using Sink = boost::log::sinks::synchronous_sink<Backend>;

  // Registers the time stamp and thread attributes every record needs.
  boost::shared_ptr<brisol::Logging> logging_;
  boost::shared_ptr<Backend> backend_;
  boost::shared_ptr<Sink> sink_;
  bool wasEnabled_ = false;
};

}  // namespace testsupport
