/*
 * Hands log records, on the calling thread, to one atomically swapped sink.
 */
#include "client/api/log_sink.h"

#include <atomic>

namespace varko {

namespace {
std::atomic<ILogSink*> g_sink{nullptr};
}

void SetLogSink(ILogSink* sink) { g_sink = sink; }

void Log(int level, const std::string& message, const char* file, int line, const char* function) {
  // One load, so the pointer tested is the one called.
  if (ILogSink* sink = g_sink.load()) sink->log(level, message, file, line, function);
}

}  // namespace varko
