#include "brisolutils/execution_time_logger.h"

#include <exception>

#include "brisolutils/text_conversions.h"

namespace brisol {
namespace logging {

ExecutionTimeLogger::ExecutionTimeLogger(const char* function, const char* file, int line, int level,
                                         const LogChannel& channel, const char* label, Clock clock)
    : function_(function ? function : ""),
      file_(file ? file : ""),
      line_(line),
      level_(level),
      channel_(channel),
      label_(label),
      clock_(std::move(clock)),
      start_(Now()),
      uncaughtAtStart_(std::uncaught_exceptions()) {
  Record record(channel_, level_);
  if (record.IsOpen()) {
    record.Stream(line_, file_, function_) << L"---> " << Utf8ToWide(GetFunctionName()) << L" ";
    record.Push();
  }
}

ExecutionTimeLogger::~ExecutionTimeLogger() {
  try {
    {
      Record record(channel_, level_);
      if (record.IsOpen()) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Now() - start_).count();
        record.Stream(line_, file_, function_)
            << L"<--- " << Utf8ToWide(GetFunctionName()) << L" took " << elapsed << L"ms to complete";
        record.Push();
      }
    }
    if (std::uncaught_exceptions() > uncaughtAtStart_) {
      BLOG_ERROR(channel_) << L"Unknown error in " << Utf8ToWide(GetFunctionName());
    }
  } catch (...) {
    // Only log lines are written here; nothing may leave a destructor.
  }
}

std::chrono::steady_clock::time_point ExecutionTimeLogger::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

std::string ExecutionTimeLogger::GetFunctionName() const {
  std::string name = function_;
  const auto paren = name.find('(');
  if (paren != std::string::npos) name.erase(paren);
  const auto blank = name.rfind(' ');
  if (blank != std::string::npos) name.erase(0, blank + 1);
  if (!name.empty() && (name[0] == '*' || name[0] == '&')) name.erase(0, 1);
  if (label_) {
    name += ':';
    name += label_;
  }
  return name;
}

}  // namespace logging
}  // namespace brisol
