#pragma once

namespace webrtc {

class VoEVolumeControl {
 public:
  // A muted channel sends silence (its packets keep flowing).
  virtual int SetInputMute(int channel, bool enable) = 0;
  virtual int GetInputMute(int channel, bool& enabled) = 0;
  // Levels 0..9 of the last 100 ms (microphone after processing; a channel's
  // decoded output).
  virtual int GetSpeechInputLevel(unsigned int& level) = 0;
  virtual int GetSpeechOutputLevel(int channel, unsigned int& level) = 0;
  // The same on 0..32767.
  virtual int GetSpeechInputLevelFullRange(unsigned int& level) = 0;
  virtual int GetSpeechOutputLevelFullRange(int channel, unsigned int& level) = 0;

 protected:
  virtual ~VoEVolumeControl() = default;
};

}  // namespace webrtc
