#pragma once

#include <memory>

#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"

namespace audio {
class SoundServer;
}

namespace wave {

// The system-wide mute state and volume (0–255) of one audio line: the microphone of a capture
// device or the speaker of a playback device, named by wave device id. The signals tell of every
// change, whoever made it (the program or the user in the desktop's sound settings), on the
// thread that created the control; a change the program makes is told when the sound server
// confirms it. Create, use and destroy on the GUI thread.
//
// Nothing here waits for the sound server: reads come from the state last reported, and a change
// is sent and read back at once as asked for. The control follows its device through a restart of
// the server, and a state that changed meanwhile is signalled once the server is back. While the
// server or the device is not there, the operations throw MixerException.
class LineControl : private boost::noncopyable {
 public:
  typedef Signal<void(bool)> MuteChangedSignal;
  typedef Signal<void(int)> VolumeChangedSignal;

  // `isOutput`: the speaker line, else the microphone line. Throws MixerException, with
  // "VistaGetAudioEndpoint, unknown sound device id" and the id as err_code when no device
  // present has the id. While the server has not answered yet (or is away) the ids given so far
  // decide: a device numbered before gets a control whose state is signalled when it is known.
  static std::unique_ptr<LineControl> Create(bool isOutput, int waveDeviceId);
  static std::unique_ptr<LineControl> Create(bool isOutput, int waveDeviceId,
                                             const std::shared_ptr<audio::SoundServer>& server);

  virtual ~LineControl() = default;
  virtual bool HasMuteControl() = 0;
  virtual bool GetMute() = 0;
  virtual void SetMute(bool mute) = 0;
  // Values outside 0–255 are taken as the nearest end.
  virtual void SetVolume(int volume) = 0;
  virtual int GetVolume() = 0;

  // The audio manager's name for HasMuteControl.
  bool IsValid() { return HasMuteControl(); }

  MuteChangedSignal::Connection ConnectOnMuteChanged(const MuteChangedSignal::Slot& slot) {
    return muteChanged_.Connect(slot);
  }
  VolumeChangedSignal::Connection ConnectOnVolumeChanged(const VolumeChangedSignal::Slot& slot) {
    return volumeChanged_.Connect(slot);
  }

 protected:
  MuteChangedSignal muteChanged_;
  VolumeChangedSignal volumeChanged_;
};

}  // namespace wave
