#include "sonvex/trace.h"

#include <atomic>
#include <mutex>

namespace sonvex {
namespace {

std::atomic<unsigned> s_filter{webrtc::kTraceNone};
std::mutex s_callbackMutex;
webrtc::TraceCallback* s_callback = nullptr;

}  // namespace

bool TraceEnabled(unsigned level) { return (s_filter.load(std::memory_order_relaxed) & level) != 0; }

void Trace(unsigned level, const std::string& message) {
  if (!TraceEnabled(level)) return;
  // Held while calling, so that removing the callback waits for a call in
  // progress and none follows.
  std::lock_guard<std::mutex> lock(s_callbackMutex);
  if (s_callback)
    s_callback->Print(static_cast<webrtc::TraceLevel>(level), message.data(), static_cast<int>(message.size()));
}

void SetTraceFilter(unsigned filter) { s_filter = filter; }

void SetTraceCallback(webrtc::TraceCallback* callback) {
  std::lock_guard<std::mutex> lock(s_callbackMutex);
  s_callback = callback;
}

}  // namespace sonvex
