#pragma once

#include <string>

#include "sonvex/sonvex.h"

namespace mdl {

// The media library's trace records, into the "voiceengine" log. Called on
// the library's threads; only formats and logs.
class GipsTrace : public webrtc::TraceCallback {
 public:
  ~GipsTrace() override = default;
  void Print(webrtc::TraceLevel level, const char* message, int length) override;

  // The record text, or empty when the record is not logged (no API-call bit).
  static std::wstring Format(unsigned level, const char* message, int length);
  // The log level a record goes to (brisol::logging::Level).
  static int LogLevel(unsigned level);
};

}  // namespace mdl
