#pragma once

#include <string>

namespace varko {

// Where the client library reports progress (level 4) and errors (level 0).
// Without a sink the records are dropped.
class ILogSink {
 public:
  virtual ~ILogSink() = default;
  virtual void log(int level, const std::string& message, const char* file, int line, const char* function) = 0;
};

// Installs the process-wide sink (null: none); the caller keeps it alive while installed.
void SetLogSink(ILogSink* sink);
void Log(int level, const std::string& message, const char* file, int line, const char* function);

}  // namespace varko
