#pragma once
// Brackets a function in the log: "---> <name> " on entry, "<--- <name> took
// <n>ms to complete" on the way out, and "Unknown error in <name>" (error
// level) after it when an exception leaves the scope.
//
//   brisol::logging::ExecutionTimeLogger timing(BOOST_CURRENT_FUNCTION, __FILE__, __LINE__,
//                                               brisol::logging::trace, s_channel);

#include <chrono>
#include <functional>
#include <string>

#include "brisolutils/log.h"

namespace brisol {
namespace logging {

class ExecutionTimeLogger {
 public:
  // A steady clock: a change of the system's time does not change durations.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  ExecutionTimeLogger(const char* function, const char* file, int line, int level, const LogChannel& channel,
                      const char* label = nullptr, Clock clock = Clock());
  ~ExecutionTimeLogger();
  ExecutionTimeLogger(const ExecutionTimeLogger&) = delete;
  ExecutionTimeLogger& operator=(const ExecutionTimeLogger&) = delete;

  // "void Class::Method(int)" is "Class::Method", with ":<label>" when given.
  std::string GetFunctionName() const;

 private:
  std::chrono::steady_clock::time_point Now() const;

  const char* function_;
  const char* file_;
  int line_;
  int level_;
  const LogChannel& channel_;
  const char* label_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  // Exceptions already in flight when the scope began are not its own.
  int uncaughtAtStart_;
};

}  // namespace logging
}  // namespace brisol
