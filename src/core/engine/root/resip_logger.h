#pragma once

#include <atomic>

#include "resip/stack/log.h"

namespace mdl {

// Leads the SIP layer's own records into the program's log (channel
// "resiprocate") while enabled, and keeps the layer from writing them
// anywhere else. Called from any thread.
class ResipLogger : public resip::Log::ExternalLogger {
 public:
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }

  bool operator()(resip::Log::Level level, const resip::Log::Subsystem& subsystem, const std::string& appName,
                  const char* file, int line, const std::string& message,
                  const std::string& messageWithHeaders) override;

 private:
  std::atomic<bool> enabled_{false};
};

}  // namespace mdl
