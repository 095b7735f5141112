#pragma once

#include <memory>

#include <boost/noncopyable.hpp>
#include <boost/property_tree/ptree_fwd.hpp>

#include "brisolutils/signal.h"

namespace mdl {
class IEngine;
class ISoundSystem;
}  // namespace mdl

namespace sdk::rest {

class INotificationChannel;

// The sound devices and the audio state as the embedded web pages see
// them: trees for the web API's audio requests, and the sound settings'
// changes pushed as JSON events. The engine makes and owns it; it reaches
// the sound settings through the engine at each use. GUI thread, but for
// events, which leave on the thread of the change.
class SystemServices : private boost::noncopyable {
 public:
  // Null `channel`: events are dropped (no web API listens). Null `system`:
  // the desktop's sound server.
  explicit SystemServices(mdl::IEngine& engine, std::shared_ptr<INotificationChannel> channel = nullptr,
                          std::shared_ptr<mdl::ISoundSystem> system = nullptr);
  ~SystemServices();

  // "inputDevices" and "outputDevices": arrays of {"id", "name"} in id
  // order, read from the sound server now. A failure to read them leaves
  // the tree with what was filled before it.
  void GetAudioDevices(boost::property_tree::wptree& tree);
  // "speakerIsMute" and "micIsMute" (0/1), "volume", "profile" (0
  // loudspeaker, 1 headset), the ids and names of the input, output and
  // ringer devices. Throws MixerException when the speaker can't be read.
  void GetAudioInfo(boost::property_tree::wptree& tree);
  // Pushes "speakerVolumeChanged", "soundDevicesChanged",
  // "micStateChanged", "speakerMuteStateChanged" and
  // "onSoundCardExistsChanged" from now on. Once; the engine calls it as
  // it starts.
  void ConnectAudioEvents();

 private:
  void Push(const wchar_t* eventType, const wchar_t* key, const std::wstring& value);

  mdl::IEngine& engine_;
  std::shared_ptr<INotificationChannel> channel_;
  std::shared_ptr<mdl::ISoundSystem> system_;
  Signal<void(int)>::Connection volumeConnection_;
  Signal<void()>::Connection devicesConnection_;
  Signal<void(bool)>::Connection micConnection_;
  Signal<void(bool)>::Connection speakerConnection_;
  Signal<void(bool)>::Connection existsConnection_;
};

}  // namespace sdk::rest
