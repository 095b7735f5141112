#pragma once

#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

namespace audio {
class SoundServer;
}

namespace wave {

// Makes the desktop ready for voice calls. Creating it asks the media players that are playing
// to pause; SetSoundDevices keeps the program's call sound on the output device from ducking the
// other programs' sound. The voice engine keeps one for its lifetime; create, use and destroy it
// on the GUI thread.
class VoiceEnvironment : private boost::noncopyable {
 public:
  // The user's session bus and sound server.
  static std::unique_ptr<VoiceEnvironment> Create();
  // `sessionBusAddress` empty: the user's session bus.
  static std::unique_ptr<VoiceEnvironment> Create(const std::shared_ptr<audio::SoundServer>& server,
                                                  const std::string& sessionBusAddress);

  virtual ~VoiceEnvironment() = default;

  // The input device is not used. Does nothing (and logs so) when no sound server can be reached.
  // Throws MixerException "VistaGetAudioEndpoint, unknown sound device id" (the id as err_code)
  // when no playback device has the output id; the devices set before stay set then.
  virtual void SetSoundDevices(int inputWaveDeviceId, int outputWaveDeviceId) = 0;
};

}  // namespace wave
