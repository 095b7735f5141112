#pragma once
// The logging statement. Light on purpose: it is included nearly everywhere,
// so it carries no Boost.Log header.
//
//   BLOG_INFO(brisol::log_channel::engine) << L"Started, port=" << port;
//   BLOG_DEBUG_UC(brisol::log_channel::voiceengine, useCase) << L"...";
//
// While file output is off the statement costs one test: no record is made
// and the streamed expression is not evaluated.

#include <memory>
#include <ostream>
#include <string>

#include <boost/current_function.hpp>

#include "brisolutils/log_channel.h"
#include "brisolutils/log_channels.h"

namespace brisol {
namespace logging {

enum Level { trace = 0, debug = 1, info = 2, message = 3, warning = 4, error = 5, fatal = 6 };

// One record on its way to the logging core. Opening it asks the core
// whether records are accepted; only then are the call-site attributes and
// the message attached, and Push hands the record over.
class Record {
 public:
  // A line written for every message that comes or goes (a NOTIFY, its
  // answer, the SIP stack's copy of either): past a rate, the rest are
  // counted and not written (log_repeats.h), so that a message storm does
  // not fill the log files' allowance within minutes.
  enum Repetition { EveryOne, PerMessage };

  Record(const LogChannel& channel, int level, Repetition repetition = EveryOne);
  ~Record();
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  bool IsOpen() const { return impl_ != nullptr; }

  // Attaches "Line", "File", "Function" and, when given, "UseCase", and
  // returns the stream that receives the message.
  std::wostream& Stream(int line, const char* file, const char* function);
  std::wostream& Stream(int line, const char* file, const char* function, const std::wstring& useCase);

  // Writes the record; a failure of the log files never reaches the caller.
  void Push();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace logging
}  // namespace brisol

#define BRISOL_LOG(channel, level)                                                              \
  for (::brisol::logging::Record brisol_log_record_((channel), (level)); brisol_log_record_.IsOpen(); \
       brisol_log_record_.Push())                                                               \
  brisol_log_record_.Stream(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION)

#define BRISOL_LOG_UC(channel, level, useCase)                                                  \
  for (::brisol::logging::Record brisol_log_record_((channel), (level)); brisol_log_record_.IsOpen(); \
       brisol_log_record_.Push())                                                               \
  brisol_log_record_.Stream(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION, (useCase))

#define BRISOL_LOG_PER_MESSAGE(channel, level)                                                          \
  for (::brisol::logging::Record brisol_log_record_((channel), (level), ::brisol::logging::Record::PerMessage); \
       brisol_log_record_.IsOpen(); brisol_log_record_.Push())                                                 \
  brisol_log_record_.Stream(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION)

#define BLOG_TRACE(channel) BRISOL_LOG(channel, ::brisol::logging::trace)
#define BLOG_DEBUG(channel) BRISOL_LOG(channel, ::brisol::logging::debug)
#define BLOG_INFO(channel) BRISOL_LOG(channel, ::brisol::logging::info)
#define BLOG_MESSAGE(channel) BRISOL_LOG(channel, ::brisol::logging::message)
#define BLOG_WARNING(channel) BRISOL_LOG(channel, ::brisol::logging::warning)
#define BLOG_ERROR(channel) BRISOL_LOG(channel, ::brisol::logging::error)
#define BLOG_FATAL(channel) BRISOL_LOG(channel, ::brisol::logging::fatal)

#define BLOG_TRACE_UC(channel, useCase) BRISOL_LOG_UC(channel, ::brisol::logging::trace, useCase)
#define BLOG_DEBUG_UC(channel, useCase) BRISOL_LOG_UC(channel, ::brisol::logging::debug, useCase)
// Below warnings only: a warning is always written.
#define BLOG_TRACE_PER_MESSAGE(channel) BRISOL_LOG_PER_MESSAGE(channel, ::brisol::logging::trace)
#define BLOG_DEBUG_PER_MESSAGE(channel) BRISOL_LOG_PER_MESSAGE(channel, ::brisol::logging::debug)
#define BLOG_INFO_PER_MESSAGE(channel) BRISOL_LOG_PER_MESSAGE(channel, ::brisol::logging::info)

#define BLOG_INFO_UC(channel, useCase) BRISOL_LOG_UC(channel, ::brisol::logging::info, useCase)
#define BLOG_MESSAGE_UC(channel, useCase) BRISOL_LOG_UC(channel, ::brisol::logging::message, useCase)
#define BLOG_WARNING_UC(channel, useCase) BRISOL_LOG_UC(channel, ::brisol::logging::warning, useCase)
#define BLOG_ERROR_UC(channel, useCase) BRISOL_LOG_UC(channel, ::brisol::logging::error, useCase)
#define BLOG_FATAL_UC(channel, useCase) BRISOL_LOG_UC(channel, ::brisol::logging::fatal, useCase)
