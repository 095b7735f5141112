#include "platform/linux/power_monitor.h"

#include "brisolutils/log.h"
#include "platform/linux/logind_power_source.h"

std::unique_ptr<IPowerMonitor> PowerMonitor::Create() { return Create(std::string()); }

std::unique_ptr<IPowerMonitor> PowerMonitor::Create(const std::string& busAddress) {
  return std::make_unique<PowerMonitor>(
      [busAddress](IPowerEventSink& sink) { return std::make_unique<LogindPowerSource>(sink, busAddress); });
}

PowerMonitor::PowerMonitor(const SourceFactory& makeSource) : source_(makeSource(*this)) {}

PowerMonitor::~PowerMonitor() { source_.reset(); }

void PowerMonitor::OnSuspending() {
  BLOG_TRACE(brisol::log_channel::power) << L"PowerMonitor::OnPowerBroadcast. PBT_APMSUSPEND";
  isSuspended_ = true;
  FireOnSuspend();
}

void PowerMonitor::OnResumed() {
  BLOG_TRACE(brisol::log_channel::power)
      << L"PowerMonitor::OnPowerBroadcast. PBT_APMRESUMECRITICAL or PBT_APMRESUMESUSPEND";
  OnResume();
}

void PowerMonitor::OnResume() {
  BLOG_TRACE(brisol::log_channel::power) << L"PowerMonitor::OnResume. isSuspended : " << isSuspended_;
  if (!isSuspended_) return;
  isSuspended_ = false;
  FireOnResume();
}

void PowerMonitor::OnSessionEnding() {
  BLOG_TRACE(brisol::log_channel::power) << L"PowerMonitor::OnQueryEndSession.";
  FireOnQueryEndSession();
}
