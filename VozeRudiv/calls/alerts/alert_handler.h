#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

#include "engine/call/ialert_handler.h"
#include "engine/media/sound_devices.h"

namespace wave {
class WavePlayer;
}

namespace gui {
class IMainView;
}

namespace mdl {

class ISettingsManager;

// The GUI's ring tones, call sounds and attention requests. Two sound
// slots: ring tones in one, alert tones and plain sounds in the other; a new
// sound replaces the one in its slot and leaves the other playing. A sound
// that does not play is logged and never reaches the caller. GUI thread.
class AlertHandler : public IAlertHandler, private boost::noncopyable {
 public:
  // What the handler reads; each getter may be empty or answer null, and is
  // asked afresh every time (the account, its calls and the window come
  // and go).
  struct Services {
    ISettingsManager* settings = nullptr;
    std::wstring soundsFolder;
    std::wstring localesFolder;
    // The wave devices chosen in the sound settings; empty: the defaults.
    std::function<SoundDeviceIds()> devices;
    // The number of local calls, in any state.
    std::function<std::size_t()> callCount;
    // The signed-in user's language from the configuration document.
    std::function<std::wstring()> language;
    std::function<gui::IMainView*()> mainView;
  };

  // The program's services: the application's settings, resources, engine,
  // account and main window.
  static Services ApplicationServices();

  explicit AlertHandler(Services services);
  ~AlertHandler() override;

  void StartAlertRing() override;
  void StartAlertRingInCall() override;
  void StopSound() override;
  void PlayHangupSound() override;
  void PlayAutoAnswerSound() override;
  std::wstring GetLocalAlertSoundPath() const override;
  void AlertMessage() override;
  void PlaySwoosh() override;
  void PlayBusyTone() override;
  void PlayConnectErrorTone(bool loop) override;
  void BringToFront(int reason) override;
  void RequestUserAttention() override;

  void PlayAlertSound(const std::wstring& file, bool loop);
  void PlayRingSound(const std::wstring& file, bool loop);
  // `path` as it is, not a file of the sounds folder.
  bool PlayRingSoundEx(const std::wstring& path, bool loop);
  void PlaySound(const std::wstring& file);
  // The alert of a call of the user's on another device, once, in a slot of
  // its own: its end leaves this device's ring and alerts playing, and
  // theirs leaves it.
  void PlayRemoteCallSound(const std::wstring& file);
  void StopRemoteCallSound();

  std::wstring GetSoundPath(const std::wstring& file) const;
  bool IsRinging() const { return ringPlayer_ != nullptr; }
  bool IsAlerting() const { return alertPlayer_ != nullptr; }
  bool IsPlayingRemoteCallSound() const { return remoteCallPlayer_ != nullptr; }

 private:
  int Setting(const wchar_t* key, int defaultValue) const;
  SoundDeviceIds Devices() const;
  gui::IMainView* MainView() const;
  void PopUpForIncomingCall();
  // Puts a player of `path` into `slot`; a sound that does not play leaves
  // the slot as it was and is logged after `failure` (when given).
  bool Play(std::unique_ptr<wave::WavePlayer>& slot, const std::wstring& path, int device, bool loop,
            const wchar_t* failure);

  Services services_;
  std::unique_ptr<wave::WavePlayer> ringPlayer_;
  std::unique_ptr<wave::WavePlayer> alertPlayer_;
  std::unique_ptr<wave::WavePlayer> remoteCallPlayer_;
};

}  // namespace mdl
