#pragma once

#include "window/audio_controls/audio_control_panel.h"
#include "window/frame/abstract_view.h"

namespace gui {

// What a main window's audio controls are built with: the sound settings,
// and the window's settings, account, call control and configuration.
inline AudioControlServices ViewAudioServices(const AbstractView& view, const FrameServices& frame,
                                              mdl::ISoundSettings* sound) {
  AudioControlServices audio;
  audio.sound = sound;
  audio.settings = frame.settings;
  audio.account = frame.account;
  audio.ctiDevices = frame.ctiDevices;
  audio.ctiCallControl = frame.ctiCallControl;
  audio.callControl = frame.callControl;
  audio.remoteSettingsManager = frame.remoteSettingsManager;
  audio.callManager = frame.callManager;
  audio.remoteSettings = [&view]() -> boost::shared_ptr<const mdl::IRemoteSettings> {
    return view.GetCurrentRemoteSettings();
  };
  return audio;
}

}  // namespace gui
