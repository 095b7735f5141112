#pragma once

#include <webrtc/common_types.h>

namespace webrtc {

// Sound devices. Names are UTF-8, at most 127 bytes, written into caller
// buffers of 128 bytes.
class VoEHardware {
 public:
  virtual int SetAudioDeviceLayer(AudioLayers layer) = 0;
  virtual int GetAudioDeviceLayer(AudioLayers& layer) = 0;
  virtual int GetNumOfPlayoutDevices(int& devices) = 0;
  virtual int GetNumOfRecordingDevices(int& devices) = 0;
  virtual int GetPlayoutDeviceName(int index, char name[128], char guid[128]) = 0;
  virtual int GetRecordingDeviceName(int index, char name[128], char guid[128]) = 0;
  virtual int SetPlayoutDevice(int index) = 0;
  virtual int SetRecordingDevice(int index, StereoChannel recordingChannel = kStereoBoth) = 0;

 protected:
  virtual ~VoEHardware() = default;
};

}  // namespace webrtc
