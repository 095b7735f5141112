#pragma once

namespace webrtc {

class AudioDeviceModule;
class AudioProcessing;

// Channels and their three independent streams: receiving, playout and
// sending. 0 is success, -1 failure with the code in LastError().
class VoEBase {
 public:
  // Both modules must be null: the library brings its own devices and
  // processing.
  virtual int Init(AudioDeviceModule* adm = nullptr, AudioProcessing* apm = nullptr) = 0;
  virtual int Terminate() = 0;
  virtual int GetVersion(char version[1024]) = 0;
  virtual int LastError() = 0;

  virtual int CreateChannel() = 0;
  virtual int DeleteChannel(int channel) = 0;

  virtual int StartReceive(int channel) = 0;
  virtual int StopReceive(int channel) = 0;
  virtual int StartPlayout(int channel) = 0;
  virtual int StopPlayout(int channel) = 0;
  virtual int StartSend(int channel) = 0;
  virtual int StopSend(int channel) = 0;

 protected:
  virtual ~VoEBase() = default;
};

}  // namespace webrtc
