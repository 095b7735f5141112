#pragma once

#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

namespace wave {

// Makes the desktop ready for voice calls. Creating it asks the media players that are playing
// to pause (over MPRIS, see PauseMediaPlayers); nothing else pauses or lowers them: the program's
// call streams declare no role that would have the sound server do so on its own
// (platform/stream_properties.h). The voice engine keeps one for its lifetime; create, use and
// destroy it on the GUI thread.
class VoiceEnvironment : private boost::noncopyable {
 public:
  // The user's session bus.
  static std::unique_ptr<VoiceEnvironment> Create();
  // `sessionBusAddress` empty: the user's session bus.
  static std::unique_ptr<VoiceEnvironment> Create(const std::string& sessionBusAddress);

  virtual ~VoiceEnvironment() = default;

  // The devices a call's sound goes to. No device ducks other programs' sound for the program's
  // streams, so there is nothing to opt out of: the ids are not used, the sound server is not
  // asked, and nothing is thrown.
  virtual void SetSoundDevices(int inputWaveDeviceId, int outputWaveDeviceId) = 0;
};

}  // namespace wave
