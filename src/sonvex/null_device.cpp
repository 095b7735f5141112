/*
 * Stands in for real audio hardware with one named device each way, whose capture side yields
 * zeroed frames.
 */
#include "sonvex/null_device.h"

#include <algorithm>

namespace sonvex {

bool NullCaptureDevice::Read(std::int16_t* frame) {
  std::fill(frame, frame + kFrameSamples, std::int16_t{0});
  return true;
}

std::vector<AudioDeviceInfo> NullDeviceLayer::PlayoutDevices() { return {{"Null output", "null-output"}}; }
std::vector<AudioDeviceInfo> NullDeviceLayer::RecordingDevices() { return {{"Null input", "null-input"}}; }

// The device asked for is ignored: whatever is passed, the caller gets and owns a new null device.
std::unique_ptr<IPlayoutDevice> NullDeviceLayer::OpenPlayout(const AudioDeviceInfo&) {
  return std::make_unique<NullPlayoutDevice>();
}
std::unique_ptr<ICaptureDevice> NullDeviceLayer::OpenRecording(const AudioDeviceInfo&) {
  return std::make_unique<NullCaptureDevice>();
}

}  // namespace sonvex
