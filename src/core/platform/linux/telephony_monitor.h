#pragma once

#include <memory>

#include "platform/itelephony_monitor.h"

namespace mdl {
namespace telephony {

// Linux desktops have no telephony device to watch: the user is never busy
// in an outside call and the call-state signal never fires.
class TelephonyMonitor : public ITelephonyMonitor {
 public:
  static std::unique_ptr<ITelephonyMonitor> Create();

  bool IsBusyInGsmCall() override { return false; }
};

}  // namespace telephony
}  // namespace mdl
