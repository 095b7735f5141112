#include "platform/linux/audio/device_monitor.h"

#include <utility>

#include <boost/bind/bind.hpp>

#include "brisolutils/async_exec.h"
#include "brisolutils/log.h"
#include "platform/linux/audio/audio_log.h"

namespace audio {

DeviceMonitor::DeviceMonitor(std::unique_ptr<ISoundDeviceSource> source,
                             std::shared_ptr<wave::DeviceIdMap> ids, int rewatchIntervalMs)
    : ids_(std::move(ids)), rewatchIntervalMs_(rewatchIntervalMs), source_(std::move(source)) {}

DeviceMonitor::~DeviceMonitor() {
  // The source's thread may be posting right now; it must be gone before the switcher is.
  source_.reset();
}

std::function<void()> DeviceMonitor::ChangeReporter() {
  return [this] { switcher_.Post(boost::bind(&DeviceMonitor::OnSourceChanged, this)); };
}

bool DeviceMonitor::Start() {
  if (!source_->Watch(ChangeReporter())) {
    return false;
  }
  std::lock_guard<std::mutex> lock(lock_);
  dirty_ = true;
  RefreshLocked();
  return true;
}

wave::DeviceList DeviceMonitor::GetDevices(bool isOutput) {
  std::lock_guard<std::mutex> lock(lock_);
  if (dirty_) {
    RefreshLocked();
  }
  wave::DeviceList list;
  for (const auto& entry : isOutput ? renderDevices_ : captureDevices_) {
    list.emplace(entry.first, entry.second.description);
  }
  return list;
}

std::string DeviceMonitor::DeviceName(bool isOutput, int waveDeviceId) {
  std::lock_guard<std::mutex> lock(lock_);
  if (dirty_) {
    RefreshLocked();
  }
  const NumberedDevices& devices = isOutput ? renderDevices_ : captureDevices_;
  const auto found = devices.find(waveDeviceId);
  return found == devices.end() ? std::string() : found->second.name;
}

bool DeviceMonitor::IsDirty() {
  std::lock_guard<std::mutex> lock(lock_);
  return dirty_;
}

void DeviceMonitor::RefreshLocked() {
  // Both lists are built before either is replaced, and the mark goes only with success: a
  // server that fails to answer leaves the last good lists, and the next call asks again.
  NumberedDevices render = NumberDevices(source_->List(true), *ids_, true);
  NumberedDevices capture = NumberDevices(source_->List(false), *ids_, false);
  renderDevices_.swap(render);
  captureDevices_.swap(capture);
  dirty_ = false;
  BLOG_DEBUG(::wave::log_channel::audio) << L"Sound devices: " << renderDevices_.size() << L" playback, "
                                         << captureDevices_.size() << L" capture";
}

void DeviceMonitor::SetDirty() {
  std::lock_guard<std::mutex> lock(lock_);
  dirty_ = true;
}

void DeviceMonitor::OnSourceChanged() {
  SetDirty();
  if (!source_->IsWatching() && !rewatch_) {
    rewatch_ = std::make_unique<mdl::AsyncExec>(boost::bind(&DeviceMonitor::Rewatch, this),
                                                rewatchIntervalMs_, false);
  }
  devicesChanged_();
}

void DeviceMonitor::Rewatch() {
  if (!source_->IsWatching() && !source_->Watch(ChangeReporter())) {
    return;
  }
  BLOG_INFO(::wave::log_channel::audio) << L"Watching the sound devices again";
  rewatch_.reset();
  SetDirty();
  devicesChanged_();
}

}  // namespace audio
