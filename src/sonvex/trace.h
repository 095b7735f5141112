#pragma once

#include <string>

#include <webrtc/common_types.h>

namespace sonvex {

// The library's trace records, to the callback of Sonvex; cheap when the
// filter lets nothing through.
bool TraceEnabled(unsigned level);
void Trace(unsigned level, const std::string& message);
void SetTraceFilter(unsigned filter);
void SetTraceCallback(webrtc::TraceCallback* callback);

// An operation of the interfaces: API-call bit plus the given level.
inline void TraceApi(const std::string& message) {
  if (TraceEnabled(webrtc::kTraceApiCall | webrtc::kTraceInfo)) Trace(webrtc::kTraceApiCall | webrtc::kTraceInfo, message);
}
inline void TraceApiError(const std::string& message) {
  Trace(webrtc::kTraceApiCall | webrtc::kTraceError, message);
}

}  // namespace sonvex
