/*
 * Makes the monitor that never reports a call; nothing needs setting up.
 */
#include "platform/linux/telephony_monitor.h"

namespace mdl {
namespace telephony {

std::unique_ptr<ITelephonyMonitor> TelephonyMonitor::Create() { return std::make_unique<TelephonyMonitor>(); }

}  // namespace telephony
}  // namespace mdl
